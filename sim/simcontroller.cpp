/*
 * Simulates Modbus RTU slave nodes on the master side of a pseudo-terminal, with injectable faults
 * and a transaction log. start opens the master and a wake-up pipe and runs run on its own thread.
 * run polls both descriptors, gathers bytes, and processBuffer cuts them into frames by expected
 * request length or by the silent gap, dropping one byte at a time on a bad CRC. handleFrame
 * numbers each frame under m_mutex, picks a fault through takeFaultLocked, lets the NodeState
 * answer, logs a Transaction and then calls the observer. Other threads set faults and read the
 * log under the same mutex.
 */
#include "simcontroller.h"

#include "nodestate.h"
#include "ptyport.h"
#include "rtu.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

// The log is cut back to this many entries once it grows a tenth past it.
constexpr int MaxLogEntries = 100000;
// 256 bytes is the largest RTU frame; a buffer of unknown function that is longer than this is no
// longer waited on.
constexpr int MaxFrame = 256;
// While no one holds the slave open the master reports a hang-up at once; look again this often.
constexpr int ClosedSlavePollMs = 5;

void closeFd(int &fd)
{
    // Resetting to -1 means a second call, such as the destructor's stop after an explicit stop,
    // closes nothing twice.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The request fields of the log, from the PDU alone.
void describeRequest(const QByteArray &pdu, Transaction &t)
{
    t.function = rtu::byteAt(pdu, 0);
    // pdu is the frame without address and CRC. For other functions, or a PDU too short, start,
    // quantity and written stay as they were.
    switch (t.function) {
    case 3:
    case 4:
        if (pdu.size() >= 5) {
            t.start = rtu::wordAt(pdu, 1);
            t.quantity = rtu::wordAt(pdu, 3);
        }
        break;
    case 6:
        if (pdu.size() >= 5) {
            t.start = rtu::wordAt(pdu, 1);
            t.quantity = 1;
            t.written = {rtu::wordAt(pdu, 3)};
        }
        break;
    case 16:
        if (pdu.size() >= 6) {
            t.start = rtu::wordAt(pdu, 1);
            t.quantity = rtu::wordAt(pdu, 3);
            // Values start after the byte count at offset 5: PDU 10 00 01 00 02 04 00 0A 00 0B
            // gives start 1, quantity 2 and written {10, 11}.
            for (int i = 6; i + 1 < pdu.size(); i += 2)
                t.written.append(rtu::wordAt(pdu, i));
        }
        break;
    default:
        break;
    }
}

} // namespace

QString outcomeName(Transaction::Outcome outcome)
{
    switch (outcome) {
    case Transaction::Answered:
        return QStringLiteral("ok");
    case Transaction::ExceptionReply:
        return QStringLiteral("exception");
    case Transaction::Silenced:
        return QStringLiteral("silence");
    case Transaction::CorruptedCrc:
        return QStringLiteral("bad crc");
    case Transaction::WrongSlave:
        return QStringLiteral("wrong slave");
    case Transaction::Broadcast:
        return QStringLiteral("broadcast");
    case Transaction::NotServed:
        return QStringLiteral("not served");
    }
    return QString();
}

QString describe(const Transaction &t)
{
    QString text = QStringLiteral("#%1 node %2 fc %3").arg(t.number).arg(t.node).arg(t.function);
    if (t.start >= 0)
        text += QStringLiteral(" start %1 qty %2").arg(t.start).arg(t.quantity);
    if (!t.written.isEmpty()) {
        QStringList values;
        for (quint16 v : t.written)
            values.append(QString::number(qint16(v)));
        text += QStringLiteral(" values ") + values.join(QLatin1Char(';'));
    }
    text += QStringLiteral(" -> ") + outcomeName(t.outcome);
    if (t.outcome == Transaction::ExceptionReply)
        text += QStringLiteral(" %1").arg(t.exceptionCode);
    if (t.delayMs > 0)
        text += QStringLiteral(" after %1 ms").arg(t.delayMs);
    if (t.injected)
        text += QStringLiteral(" (injected)");
    return text;
}

SimController::SimController(quint16 unlockValue, quint32 seed)
    : m_defaultIdentification(defaultIdentification()), m_unlockValue(unlockValue), m_random(seed)
{
    // All elapsed times in the log and in run count from construction.
    m_clock.start();
}

SimController::~SimController()
{
    stop();
}

bool SimController::start(QString *error)
{
    // Calling start while the thread runs changes nothing and reports success.
    if (isRunning())
        return true;
    auto fail = [error](const QString &what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(::strerror(errno)));
        return false;
    };
    QString path;
    int master = openPtyMaster(path, error);
    if (master < 0)
        return false;
    // A non-blocking pipe lets wake never block, and lets run's drain loop end at EAGAIN.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // errno is saved across the close so the message reports the pipe2 failure.
        const int saved = errno;
        closeFd(master);
        errno = saved;
        return fail(QStringLiteral("cannot create the wake-up pipe"));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The port path is guarded because portPath is read from other threads.
        m_portPath = path;
    }
    m_master = master;
    // m_stop is cleared before the thread starts, so an earlier stop does not end the new loop at
    // once.
    m_stop = false;
    m_thread = std::thread(&SimController::run, this);
    return true;
}

void SimController::stop()
{
    if (m_thread.joinable()) {
        // The flag and the wake byte together end a poll that might otherwise wait indefinitely.
        m_stop = true;
        wake();
        m_thread.join();
    }
    // The descriptors close only after the join, so run never polls a closed descriptor.
    closeFd(m_master);
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_portPath.clear();
}

bool SimController::isRunning() const
{
    return m_thread.joinable();
}

QString SimController::portPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portPath;
}

void SimController::wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 1;
        // A failed write is ignored: if the pipe is full, a wake is already pending.
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
}

void SimController::run()
{
    QByteArray buffer;
    QByteArray pending;
    qint64 pendingDue = 0;
    qint64 lastByte = 0;
    qint64 lastLive = m_clock.elapsed();
    bool slaveOpen = false;
    char chunk[512];

    while (!m_stop) {
        const qint64 now = m_clock.elapsed();
        const int gapMs = m_frameGapMs;
        const int tick = m_liveTickMs;
        // -1 makes poll wait until a descriptor is ready.
        qint64 timeout = -1;
        auto limit = [&timeout](qint64 ms) {
            // Keeps the earliest of all deadlines, clamped so that an overdue one polls without
            // waiting.
            timeout = timeout < 0 ? qMax<qint64>(ms, 0) : qMin(timeout, qMax<qint64>(ms, 0));
        };
        if (!slaveOpen)
            limit(ClosedSlavePollMs);
        if (!pending.isEmpty())
            limit(pendingDue - now);
        else if (!buffer.isEmpty())
            limit(lastByte + gapMs - now + 1);
        if (tick > 0)
            limit(lastLive + tick - now);

        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}};
        // While the slave is closed only the wake pipe is polled, and the master is retried every
        // ClosedSlavePollMs.
        const int count = ::poll(fds, slaveOpen ? 2 : 1, int(timeout));
        // An interrupted poll just runs the loop again; revents stay 0 from the initializer.
        if (count < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            // Every pending wake byte is drained so the next poll does not return at once.
            while (::read(m_wake[0], chunk, sizeof chunk) > 0) {
            }
        }
        if (m_stop)
            break;

        // Reads until the master has nothing left, so a whole burst lands in buffer with one
        // lastByte.
        if (!slaveOpen || fds[1].revents != 0) {
            for (;;) {
                const ssize_t n = ::read(m_master, chunk, sizeof chunk);
                if (n > 0) {
                    buffer.append(chunk, int(n));
                    lastByte = m_clock.elapsed();
                    slaveOpen = true;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // EAGAIN means a slave is open but nothing is waiting; any other end counts as
                // closed, but only once.
                if (n < 0 && errno == EAGAIN) {
                    slaveOpen = true;
                } else if (slaveOpen) {
                    // EIO: the last slave descriptor is gone, as when the program closes the port.
                    slaveOpen = false;
                    slaveClosed(buffer, pending);
                }
                break;
            }
        }

        const qint64 after = m_clock.elapsed();
        // A delayed reply is sent once its due time has passed.
        if (!pending.isEmpty() && after >= pendingDue) {
            writeAll(pending);
            pending.clear();
        }
        // New frames wait while a reply is pending, so replies keep request order and a delay also
        // holds back later requests.
        if (pending.isEmpty() && !buffer.isEmpty())
            processBuffer(buffer, after - lastByte >= gapMs, pending, pendingDue);

        // The setting as it is now, not as it was before the wait: a stop while the thread waited takes effect.
        std::lock_guard<std::mutex> lock(m_mutex);
        const int liveTick = m_liveTickMs;
        if (liveTick > 0 && after - lastLive >= liveTick) {
            // Example: tick 1000, 1500 ms since the last step and scale 2 give a 3.0 s step.
            const double seconds = double(after - lastLive) / 1000.0 * m_liveScale.load();
            lastLive = after;
            stepLiveLocked(seconds);
        } else if (liveTick <= 0) {
            // With the tick off, lastLive follows the clock so that turning it on again does not
            // step a long backlog.
            lastLive = after;
        }
    }
}

void SimController::slaveClosed(QByteArray &buffer, QByteArray &pending)
{
    // What the closed port had sent, or would still have been answered, must not greet the next opener.
    buffer.clear();
    pending.clear();
    ::tcflush(m_master, TCOFLUSH);
}

void SimController::processBuffer(QByteArray &buffer, bool gap, QByteArray &pending, qint64 &pendingDue)
{
    // Each dropped byte counts in m_discarded; dropping one byte at a time lets a later frame
    // start be found.
    auto drop = [this, &buffer]() {
        buffer.remove(0, 1);
        ++m_discarded;
    };
    while (!buffer.isEmpty()) {
        const int length = rtu::requestLength(buffer);
        QByteArray frame;
        if (length < 0) {
            // A function without a known length ends at the silent gap.
            if (!gap && buffer.size() <= MaxFrame)
                return;
            // After the gap the whole buffer is one frame if its size fits and its CRC matches.
            if (buffer.size() >= 4 && buffer.size() <= MaxFrame && rtu::crcMatches(buffer)) {
                frame = buffer;
                buffer.clear();
            } else {
                drop();
                continue;
            }
        } else if (length == 0 || buffer.size() < length) {
            if (!gap)
                return;
            drop();
            continue;
        } else {
            frame = buffer.left(length);
            // A known-length frame with a bad CRC loses its first byte, and the search resumes one
            // byte later.
            if (!rtu::crcMatches(frame)) {
                drop();
                continue;
            }
            buffer.remove(0, length);
        }
        const Outgoing out = handleFrame(frame);
        if (out.bytes.isEmpty())
            continue;
        // A delayed reply ends processing; the rest of the buffer waits until the reply is sent.
        if (out.delayMs > 0) {
            pending = out.bytes;
            pendingDue = m_clock.elapsed() + out.delayMs;
            return;
        }
        writeAll(out.bytes);
    }
}

void SimController::writeAll(const QByteArray &bytes)
{
    writeAllNonBlocking(m_master, bytes, 100);
}

SimController::Outgoing SimController::handleFrame(const QByteArray &frame)
{
    Transaction t;
    t.request = frame;
    t.node = rtu::byteAt(frame, 0);
    // The frame already passed the CRC check; the address byte and the two CRC bytes are cut off.
    const QByteArray pdu = frame.mid(1, frame.size() - 3);
    describeRequest(pdu, t);

    Outgoing out;
    std::function<void(const Transaction &)> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        t.number = ++m_lastNumber;
        t.elapsedMs = m_clock.elapsed();
        const auto it = m_nodes.find(t.node);
        // Broadcasts never get a reply. Only writes (6 and 16) are executed, on every node; reads
        // are only logged.
        if (t.node == 0) {
            t.outcome = Transaction::Broadcast;
            if (t.function == 6 || t.function == 16) {
                for (auto &entry : m_nodes)
                    entry.second->execute(pdu, m_unlockValue);
            }
        } else if (it == m_nodes.end()) {
            // An unknown node gets no reply and no fault is consumed.
            t.outcome = Transaction::NotServed;
        } else {
            NodeState &node = *it->second;
            const Fault fault = takeFaultLocked(t, node);
            t.injected = !fault.isNone();
            t.delayMs = fault.delayMs;
            QByteArray reply;
            if (fault.kind == Fault::Silence) {
                t.outcome = Transaction::Silenced;
                // Silence sends nothing, so no delay is logged, even if the fault carried one.
                t.delayMs = 0;
            } else {
                if (fault.kind == Fault::Exception) {
                    reply = rtu::exceptionPdu(quint8(t.function), fault.exceptionCode);
                } else if (fault.kind == Fault::Unstored && (t.function == 6 || t.function == 16)) {
                    // The answer a stored write gets: function 6 echoes its request, 16 its start and quantity, both
                    // the first five bytes of the request.
                    reply = pdu.left(5);
                } else {
                    // An Unstored write never reaches node.execute, so its registers keep their
                    // old values.
                    reply = node.execute(pdu, m_unlockValue);
                }
                t.outcome = Transaction::Answered;
                // The 0x80 bit marks both injected exceptions and the node's own exception
                // replies.
                if (rtu::byteAt(reply, 0) & 0x80) {
                    t.outcome = Transaction::ExceptionReply;
                    t.exceptionCode = rtu::byteAt(reply, 1);
                }
                quint8 address = quint8(t.node);
                if (fault.kind == Fault::WrongSlave) {
                    // The reply claims another address: node 5 answers as 6, and node 247 as 1.
                    address = quint8(t.node % 247 + 1);
                    t.outcome = Transaction::WrongSlave;
                }
                out.bytes = rtu::withCrc(char(address) + reply);
                if (fault.kind == Fault::CorruptCrc) {
                    // XOR with 0x5A changes the last CRC byte, so the CRC no longer matches.
                    out.bytes[out.bytes.size() - 1] = char(out.bytes.at(out.bytes.size() - 1) ^ 0x5A);
                    t.outcome = Transaction::CorruptedCrc;
                }
                out.delayMs = fault.delayMs;
                t.reply = out.bytes;
            }
        }
        m_log.append(t);
        // Trimmed a tenth at a time: dropping one entry per transaction would shift the whole log each time.
        if (m_log.size() > MaxLogEntries + MaxLogEntries / 10)
            m_log.remove(0, m_log.size() - MaxLogEntries);
        // The observer is copied here and called after the lock is released, so it may call back
        // into this controller without deadlocking on m_mutex.
        observer = m_observer;
    }
    m_logChanged.notify_all();
    if (observer)
        observer(t);
    return out;
}

Fault SimController::takeFaultLocked(const Transaction &t, NodeState &node)
{
    // Precedence: a fault for this transaction number, then the first matching request fault, then
    // the node's counted faults, then its persistent fault. Only the last one is not used up.
    const auto it = m_transactionFaults.find(t.number);
    if (it != m_transactionFaults.end()) {
        const Fault fault = it->second;
        m_transactionFaults.erase(it);
        return fault;
    }
    for (auto r = m_requestFaults.begin(); r != m_requestFaults.end(); ++r) {
        // Request faults are checked in the order added; an entry is removed when its count
        // reaches zero.
        if (r->node == t.node && r->function == t.function && r->start == t.start) {
            const Fault fault = r->fault;
            if (--r->count <= 0)
                m_requestFaults.erase(r);
            return fault;
        }
    }
    if (node.failCount > 0) {
        --node.failCount;
        return node.failFault;
    }
    return node.persistentFault;
}

void SimController::setFault(int node, const Fault &fault)
{
    // Node numbers outside 1..247 are ignored.
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    nodeLocked(node).persistentFault = fault;
}

void SimController::failNext(int node, int count, const Fault &fault)
{
    if (node < 1 || node > 247)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    NodeState &n = nodeLocked(node);
    // Replaces any remaining count rather than adding to it; a negative count becomes 0.
    n.failCount = qMax(count, 0);
    n.failFault = fault;
}

void SimController::failTransaction(int number, const Fault &fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The number is the one handleFrame will assign, as nextTransactionNumber tells; a second call
    // for the same number replaces the first.
    m_transactionFaults[number] = fault;
}

void SimController::failRequests(int node, int function, int start, int count, const Fault &fault)
{
    // No node range check here; a count of zero or less adds nothing.
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestFaults.push_back({node, function, start, count, fault});
}

void SimController::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transactionFaults.clear();
    m_requestFaults.clear();
    // failFault is left in place, but with failCount 0 it is not used.
    for (auto &entry : m_nodes) {
        entry.second->persistentFault = Fault();
        entry.second->failCount = 0;
    }
}

QVector<Transaction> SimController::transactions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, taken under the lock, so the caller may keep it while the thread logs on.
    return m_log;
}

int SimController::transactionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // This is the log size, which trimming and clearTransactions reduce; it is not the last
    // transaction number.
    return int(m_log.size());
}

int SimController::nextTransactionNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastNumber + 1;
}

void SimController::clearTransactions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbering continues after a clear; m_lastNumber is not reset.
    m_log.clear();
}

bool SimController::waitForTransactions(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits for the log size, so after clearTransactions the count starts again from zero; false
    // when the timeout passes first.
    return m_logChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_log.size() >= count; });
}

quint64 SimController::discardedBytes() const
{
    return m_discarded;
}

void SimController::setTransactionObserver(std::function<void(const Transaction &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

void SimController::setFrameGap(int ms)
{
    // At least 1 ms; run picks up the new gap on its next loop turn.
    m_frameGapMs = qMax(ms, 1);
}

} // namespace sim
