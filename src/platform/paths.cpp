/*
 * Finds the program's root folder, from KORVEL_ROOT when set or else the executable's folder, as
 * an absolute path ending in "/", and the one system_*.inn file in its cfg folder.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("KORVEL_ROOT");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    folder = QDir(folder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString FindSystemFileIn(const QString &programFolder)
{
    const QDir cfg(QDir(programFolder).filePath(QStringLiteral("cfg")));
    // Hidden and system files count too: only folders are left out.
    const QFileInfoList found =
        cfg.entryInfoList({QStringLiteral("system_*.inn")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Two or more matches give an empty result like none, so no file is picked by name order.
    if (found.size() != 1)
        return QString();
    return found.first().absoluteFilePath();
}

} // namespace platform
