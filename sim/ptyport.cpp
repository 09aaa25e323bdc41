/*
 * Gives the simulators a raw, non-blocking pseudo-terminal and a worker thread that serves it.
 * start opens the pty and a wake-up pipe, then launches the loop, which repeatedly calls
 * serveLines to wait on both descriptors and pass each LF-terminated line to a callback. stop sets
 * the stop flag and writes one byte to the pipe to end a waiting poll, then joins the thread
 * before it closes the descriptors. writeAllNonBlocking pushes replies through the non-blocking
 * master and waits for room while the line is full.
 */
#include "ptyport.h"

#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// cfmakeraw turns off echo, line editing and CR/LF translation, so bytes pass through unchanged in
// both directions.
bool makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Keeps the descriptors out of child processes; a failing fcntl is ignored.
void setCloseOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

} // namespace

int openPtyMaster(QString &slavePath, QString *error)
{
    const auto fail = [error](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(::strerror(errno)));
        return -1;
    };
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    setCloseOnExec(master);
    setCloseOnExec(slave);
    char name[256] = {};
    const bool named = ::ttyname_r(slave, name, sizeof name) == 0;
    // The slave is closed because clients open it by its path; from then on the master reports
    // POLLHUP whenever no client holds it open.
    const bool raw = makeRaw(slave) && makeRaw(master);
    ::close(slave);
    if (!named || !raw || ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        // errno is saved across close so that the message shows the failing call's cause.
        const int saved = errno;
        ::close(master);
        errno = saved;
        return fail(QStringLiteral("cannot set up the pseudo-terminal"));
    }
    slavePath = QString::fromLocal8Bit(name);
    return master;
}

// Writes until every byte is out, stop is set, or an error occurs. On EAGAIN it waits up to 10 ms
// for POLLOUT and retries until giveUpMs have passed since the start, then drops the rest without
// reporting it.
void writeAllNonBlocking(int fd, const QByteArray &bytes, int giveUpMs, const std::atomic<bool> *stop)
{
    qint64 written = 0;
    QElapsedTimer clock;
    clock.start();
    while (written < bytes.size() && !(stop && *stop)) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && clock.elapsed() < giveUpMs) {
            pollfd out = {fd, POLLOUT, 0};
            ::poll(&out, 1, 10);
            continue;
        }
        return;
    }
}

bool PtyThread::serveLines(QByteArray &buffer, const std::function<void(const QByteArray &)> &onLine, int timeoutMs)
{
    pollfd fds[2] = {{wakeFd(), POLLIN, 0}, {master(), POLLIN, 0}};
    // Returning false tells the loop to end: poll failed, or a stop was requested.
    if ((::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) || stopping())
        return false;
    if (fds[1].revents & (POLLHUP | POLLERR)) {
        // Nobody holds the port open: forget any half line and look again shortly.
        buffer.clear();
        ::usleep(5000);
    }
    char chunk[512];
    // Reads until the non-blocking read returns nothing more, which drains everything buffered.
    for (;;) {
        const ssize_t n = ::read(master(), chunk, sizeof chunk);
        if (n <= 0)
            break;
        buffer.append(chunk, int(n));
    }
    qsizetype lf;
    // Lines are split on LF only, so "VAL:PWR?\r\n" reaches onLine as "VAL:PWR?\r".
    while (!stopping() && (lf = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(lf);
        buffer.remove(0, lf + 1);
        onLine(line);
    }
    // More than 4096 bytes without an LF are thrown away, which bounds the buffer.
    if (buffer.size() > 4096)
        buffer.clear();
    return true;
}

// Does nothing and returns true if already running; a pipe failure closes the new master again.
bool PtyThread::start(const std::function<void()> &loop, QString *error)
{
    if (isRunning())
        return true;
    QString path;
    const int master = openPtyMaster(path, error);
    if (master < 0)
        return false;
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(master);
        if (error)
            *error = QStringLiteral("cannot create the wake-up pipe");
        return false;
    }
    {
        // The lock is needed because portPath() may be called from other threads while this one
        // runs.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_portPath = path;
    }
    m_master = master;
    m_stop = false;
    m_thread = std::thread(loop);
    return true;
}

void PtyThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    // The thread must finish before its descriptors are closed, so that it never uses a closed
    // descriptor.
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
    ::close(m_master);
    m_master = -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_portPath.clear();
}

QString PtyThread::portPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portPath;
}

} // namespace sim
