#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Opens a file the way the desktop does ("open"): an executable is started detached, no wait, no parameters, in
// its own folder and without this program's KORVEL_ROOT; any other file goes to its associated program. False when
// nothing could be started.
bool ShellOpen(const QString &path);
// The same for an executable, with the id of the process started (pid, when given); false when none was started.
bool StartDetached(const QString &path, qint64 *pid);
// Whether the process with this id still runs (a process that has ended but was not yet reaped does not).
bool ProcessRunning(qint64 pid);
// Starts a new instance of this program, without parameters, detached. Call it last, once files are written
// and ports released.
bool RestartSelf();

} // namespace platform
