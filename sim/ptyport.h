#pragma once
// The pseudo-terminal side the simulated peers share.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

// Opens a pseudo-terminal pair in raw mode and keeps only its master, non-blocking and closed on exec: with no
// slave descriptor of ours, the program's close of the port is seen as a hang-up. The master, or -1 with error
// set; slavePath is the path the program opens.
int openPtyMaster(QString &slavePath, QString *error);

// Writes bytes to the non-blocking fd, waiting up to giveUpMs in all for room: a full queue that nobody reads
// must not hang the peer. A set stop ends the write early.
void writeAllNonBlocking(int fd, const QByteArray &bytes, int giveUpMs, const std::atomic<bool> *stop = nullptr);

// A peer's pseudo-terminal and the thread that serves it. start() opens the master and a wake-up pipe and runs the
// peer's loop on a thread of its own; the loop polls wakeFd() beside master() and ends once stopping() is set.
// stop() sets it, wakes the loop, joins it and closes both. The owner stops it before its own members go.
class PtyThread
{
public:
    PtyThread() = default;
    ~PtyThread() { stop(); }
    PtyThread(const PtyThread &) = delete;
    PtyThread &operator=(const PtyThread &) = delete;

    bool start(const std::function<void()> &loop, QString *error);
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // The slave device the program opens; empty while stopped. Thread-safe.
    QString portPath() const;
    int master() const { return m_master; }
    int wakeFd() const { return m_wake[0]; }
    bool stopping() const { return m_stop; }
    // One round of a line peer's loop: waits up to timeoutMs for input and appends it to buffer (a hang-up, nobody
    // holding the port open, drops a half line), then hands every complete line to onLine without its line feed.
    // False once the thread is stopping or the wait failed.
    bool serveLines(QByteArray &buffer, const std::function<void(const QByteArray &)> &onLine, int timeoutMs = 20);
    const std::atomic<bool> *stopFlag() const { return &m_stop; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_master = -1;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    QString m_portPath;
};

} // namespace sim
