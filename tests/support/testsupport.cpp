/*
 * Gives each test its own program folder, copied from the sample and made the program root through
 * KORVEL_ROOT. It also swaps in scripted prompts for a scope and restores the previous service on
 * destruction, and writes or reads whole fixture files.
 */
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

static bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Hidden entries are included and subfolders walked, so the copy holds dot files and the whole
    // tree.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The path relative to the source keeps the sample's folder structure under the target.
        const QString dst = to + "/" + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else if (!QFile::copy(src, dst)) {
            return false;
        } else {
            // Copies get owner read and write, so a test can change them even when the sample
            // files are read-only.
            QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
    }
    return true;
}

QString useSampleCopy(const QTemporaryDir &dir)
{
    const QString root = dir.path() + "/korvel/";
    // Without the copy no test of the run can work, so the run stops here.
    if (!copyTree(QStringLiteral(KORVEL_SAMPLE_DIR), root))
        qFatal("cannot copy the sample folder to %s", qPrintable(root));
    qputenv("KORVEL_ROOT", root.toLocal8Bit());
    return root;
}

ScopedPrompts::ScopedPrompts()
{
    auto script = std::make_unique<platform::ScriptedPrompts>();
    m_script = script.get();
    // installPrompts hands back the service it replaces; it is kept for the destructor to put
    // back.
    m_previous = platform::installPrompts(std::move(script));
}

ScopedPrompts::~ScopedPrompts()
{
    platform::installPrompts(std::move(m_previous));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // False when the file cannot be opened or fewer bytes are written than given.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
