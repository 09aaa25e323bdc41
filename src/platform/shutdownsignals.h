#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to end the program through its normal shut-down. The signal handler only
// writes to a pipe; a socket notifier hands the request to the UI thread, where all the work is done. A second
// signal while the first one's shut-down runs ends the program at once. Elsewhere than on POSIX systems nothing is
// installed.

#include <functional>

namespace platform {

// Calls onRequest on the UI thread for the first of those signals. Once per program; later calls change nothing.
void InstallShutdownSignals(std::function<void()> onRequest);
// A request has come in.
bool ShutdownRequested();

} // namespace platform
