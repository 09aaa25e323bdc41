#pragma once
// What both simulator executables do around their peer: stop on a signal, and offer the port under a fixed name.

#include <QString>
#include <csignal>

namespace sim {

// Blocks SIGINT, SIGTERM and SIGHUP; call before any thread starts, so that only WaitForStopSignal sees them.
sigset_t BlockStopSignals();
void WaitForStopSignal(const sigset_t &stopSet);

// Points link at target, replacing a link left by an earlier run but never a real file.
bool MakePortLink(const QString &link, const QString &target, QString &error);
// Removes the link only while it is still ours; another run may have taken the name meanwhile.
void RemovePortLink(const QString &link, const QString &target);

} // namespace sim
