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
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool RestartSelf()
{
    QStringList args = QCoreApplication::arguments();
    if (args.isEmpty())
        return false;
    args.removeFirst();
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), args);
}

} // namespace platform
