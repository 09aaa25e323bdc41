/*
 * Shared setup for the simulator executables: turns SIGINT, SIGTERM and SIGHUP into a synchronous
 * wait, and gives the pseudo-terminal a fixed name through a symbolic link. BlockStopSignals runs
 * first and its set goes to WaitForStopSignal; RemovePortLink undoes MakePortLink given the same
 * target.
 */
#include "simmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pthread.h>

namespace sim {

sigset_t BlockStopSignals()
{
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSet, nullptr);
    return stopSet;
}

void WaitForStopSignal(const sigset_t &stopSet)
{
    int signal = 0;
    sigwait(&stopSet, &signal);
}

bool MakePortLink(const QString &link, const QString &target, QString &error)
{
    const QFileInfo info(link);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // Tested before exists(), which is false for a dangling link left by a crashed run; that link
    // is still replaced.
    if (info.isSymLink()) {
        QFile::remove(link);
    } else if (info.exists()) {
        error = QStringLiteral("%1 exists and is not a link").arg(link);
        return false;
    }
    if (!QFile::link(target, link)) {
        error = QStringLiteral("cannot link %1 to %2").arg(link, target);
        return false;
    }
    return true;
}

void RemovePortLink(const QString &link, const QString &target)
{
    if (!link.isEmpty() && QFileInfo(link).symLinkTarget() == target)
        QFile::remove(link);
}

} // namespace sim
