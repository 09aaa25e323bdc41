/*
 * Turns the first SIGTERM, SIGINT or SIGHUP into a call on the UI thread: the handler sets a flag
 * and writes one byte into a self-pipe, and a socket notifier on the pipe's read end runs the
 * callback from the event loop.
 */
#include "shutdownsignals.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
volatile std::sig_atomic_t g_requested = 0;

#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    if (g_requested) {
        // The shut-down is already under way and someone wants out now.
        ::_exit(128 + signal);
    }
    g_requested = 1;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}
#endif
} // namespace

void InstallShutdownSignals(std::function<void()> onRequest)
{
#ifdef Q_OS_UNIX
    // A pipe that already exists means this was installed before; a pipe that cannot be made
    // installs nothing.
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return;
    for (const int fd : g_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onRequest] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_pipe[0], &byte, 1);
        // Disabled after the first request, so later signals' bytes never call onRequest again.
        notifier->setEnabled(false);
        if (onRequest)
            onRequest();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
#else
    Q_UNUSED(onRequest);
#endif
}

bool ShutdownRequested()
{
    return g_requested != 0;
}

} // namespace platform
