#include "process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool ShellOpen(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.isExecutable()) {
        // KORVEL_ROOT names this program's folder; the program started here finds its own (its executable's).
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KORVEL_ROOT"));
        QProcess process;
        process.setProgram(info.absoluteFilePath());
        process.setWorkingDirectory(info.absolutePath());
        process.setProcessEnvironment(environment);
        return process.startDetached();
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool RestartSelf()
{
    // No parameters: a production command line must not run its write again in the new instance.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

} // namespace platform
