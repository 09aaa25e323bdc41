/*
 * Simulates a bench power meter behind a pseudo-terminal on its own thread. run polls the master
 * side, tracks when the program opens and closes the port, and cuts input into commands. For
 * Metrahit it cuts at LF and handleMetrahitLine answers a query line. For Hameg it cuts at CR,
 * where ma1 and ma0 switch output on and off, and run itself sends a reading every interval while
 * output is on. Readings, faults, counters and the event log live under m_mutex. Accessors and the
 * thread share them, and each fault counter is used up one reply at a time.
 */
#include "metersim.h"

#include "ptyport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

constexpr int MetrahitFields = 6;
constexpr int HamegValues = 3;

// Scientific form with four decimals: 1.25 becomes 1.2500E+00.
QByteArray metrahitField(double value)
{
    return QByteArray::number(value, 'E', 4);
}

// The value in the meter's engineering form: mantissa, "E", then "+3", "+0" or "-3".
QByteArray hamegValue(double value)
{
    // For example, 1500 becomes "1.500E+3", 0.5 becomes "500.000E-3", 230 becomes "230.000E+0",
    // and 0 falls to "0.000E+0".
    const double size = std::fabs(value);
    if (size >= 1000)
        return QByteArray::number(value / 1000, 'f', 3) + "E+3";
    if (size > 0 && size < 1)
        return QByteArray::number(value * 1000, 'f', 3) + "E-3";
    return QByteArray::number(value, 'f', 3) + "E+0";
}

// Digits, commas and letters, never CR or LF: a reply that never ends by itself.
QByteArray garbage(int size)
{
    // The trailing NUL is excluded, so the 12 characters repeat.
    static const char pattern[] = "1.2E+0,U=9x;";
    QByteArray bytes(size, ' ');
    for (int i = 0; i < size; ++i)
        bytes[i] = pattern[i % (sizeof pattern - 1)];
    return bytes;
}

bool hungUp(int fd)
{
    // A zero timeout makes this a check that never waits; it is true only when poll reports a
    // hangup or an error.
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
}

} // namespace

MeterSim::MeterSim(Kind kind) : m_kind(kind)
{
    m_readings = kind == Kind::Metrahit ? QVector<double>{1.25, 0, 0, 0, 250, 0.5} : QVector<double>{230, 1.5, 345};
}

MeterSim::~MeterSim()
{
    stop();
}

// fields.value gives 0 for any missing index, so the reply always has six fields.
QByteArray MeterSim::metrahitReply(const QVector<double> &fields)
{
    QByteArray reply;
    for (int i = 0; i < MetrahitFields; ++i) {
        if (i > 0)
            reply += ',';
        reply += metrahitField(fields.value(i));
    }
    return reply + "\r\n";
}

// With the defaults the reading is "U=230.000E+0 I=1.500E+0 A  P=345.000E+0 W" followed by CR LF.
QByteArray MeterSim::hamegReading(const QVector<double> &values)
{
    return "U=" + hamegValue(values.value(0)) + " I=" + hamegValue(values.value(1)) +
           " A  P=" + hamegValue(values.value(2)) + " W\r\n";
}

bool MeterSim::start(QString *error)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The clock restarts only when the thread is not already running, so a second start does
        // not move the event times.
        if (!m_pty.isRunning())
            m_clock.start();
    }
    return m_pty.start([this] { run(); }, error);
}

void MeterSim::stop()
{
    m_pty.stop();
}

QString MeterSim::portPath() const
{
    return m_pty.portPath();
}

// Takes m_mutex itself, so no caller may hold it here.
void MeterSim::logEvent(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events << Event{text, m_clock.elapsed()};
}

void MeterSim::run()
{
    QByteArray buffer;
    char chunk[512];
    // -1 means no reading is scheduled. The first one comes one interval after output goes on, and
    // leaving output on or off clears the schedule.
    qint64 nextReading = -1;
    while (!m_pty.stopping()) {
        int timeout = 20;
        bool readingDue = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kind == Kind::Hameg && m_outputOn) {
                const qint64 now = m_clock.elapsed();
                if (nextReading < 0)
                    nextReading = now + m_intervalMs;
                readingDue = now >= nextReading;
                // The wait is the time to the next reading, capped at 20 ms, so stopping and new
                // input are still noticed.
                timeout = int(std::clamp<qint64>(nextReading - now, 0, timeout));
            } else {
                nextReading = -1;
            }
        }
        if (readingDue) {
            // The next reading is scheduled from the time this one was sent, and the loop goes
            // round without polling.
            sendHamegReading();
            std::lock_guard<std::mutex> lock(m_mutex);
            nextReading = m_clock.elapsed() + m_intervalMs;
            continue;
        }
        pollfd fds[2] = {{m_pty.wakeFd(), POLLIN, 0}, {m_pty.master(), POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (m_pty.stopping())
            break;
        // What came before a close is still read: the program's last command precedes its close.
        QByteArray received;
        for (;;) {
            const ssize_t n = ::read(m_pty.master(), chunk, sizeof chunk);
            if (n <= 0)
                break;
            received.append(chunk, int(n));
        }
        const bool closed = fds[1].revents & (POLLHUP | POLLERR);
        bool open = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            open = m_open;
        }
        // The port counts as opened when there is no hangup, or when bytes arrived even though it
        // was closed again within the same round.
        if (!open && (!closed || !received.isEmpty())) {
            logEvent(QLatin1String(Opened));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = open = true;
        }
        buffer += received;
        if (m_kind == Kind::Metrahit) {
            qsizetype lf;
            while ((lf = buffer.indexOf('\n')) >= 0) {
                QByteArray line = buffer.left(lf);
                buffer.remove(0, lf + 1);
                // Trailing CRs are stripped and empty lines skipped, so either LF or CR LF ends a
                // query.
                while (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    handleMetrahitLine(line);
            }
        } else {
            // LFs are dropped anywhere and only CR ends a command. Every command is logged, but
            // only ma1 and ma0 change state.
            buffer.replace('\n', QByteArray());
            qsizetype cr;
            while ((cr = buffer.indexOf('\r')) >= 0) {
                const QString command = QString::fromLatin1(buffer.left(cr));
                buffer.remove(0, cr + 1);
                logEvent(command);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (command == QLatin1String("ma1"))
                    m_outputOn = true;
                else if (command == QLatin1String("ma0"))
                    m_outputOn = false;
            }
        }
        // Input that never ends a line is discarded once it passes 4096 bytes.
        if (buffer.size() > 4096)
            buffer.clear();
        if (closed) {
            if (open) {
                logEvent(QLatin1String(Closed));
                std::lock_guard<std::mutex> lock(m_mutex);
                m_open = false;
            }
            // Nobody holds the port: a half command is gone, and the next look comes shortly.
            buffer.clear();
            ::usleep(5000);
        }
    }
}

void MeterSim::handleMetrahitLine(const QByteArray &line)
{
    logEvent(QString::fromLatin1(line));
    if (line != "VAL:PWR?")
        return;
    QByteArray reply;
    int delay = 0;
    int pause = 0;
    int floodFor = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Faults &f = m_faults;
        // m_requests counts only while everyOther is set. The first request is answered, the
        // second is skipped, and the pattern continues.
        if (f.silence || (f.everyOther && m_requests++ % 2 == 1))
            return;
        QVector<double> fields = m_readings;
        fields.resize(MetrahitFields);
        reply = metrahitReply(fields);
        // At most one of these faults shapes each reply, taken in this order.
        if (f.tooShort > 0) {
            --f.tooShort;
            reply = "0,0,0,0,0,0\r\n";
        } else if (f.fiveFields > 0) {
            --f.fiveFields;
            reply = reply.left(reply.lastIndexOf(',')) + "\r\n";
        } else if (f.badExponent > 0) {
            --f.badExponent;
            const qsizetype e = reply.indexOf('E');
            // Overwrites the two exponent digits of the first field: "E+00" becomes "E+0x".
            reply.replace(e + 2, 2, "0x");
        } else if (f.flood > 0) {
            --f.flood;
            reply = garbage(f.floodBytes);
        } else if (f.floodForMs > 0) {
            floodFor = std::exchange(f.floodForMs, 0);
        }
        delay = f.delayMs;
        pause = f.splitPauseMs;
        // Counted once it is decided here, including a reply that a timed flood replaces.
        ++m_sent;
    }
    // All sleeps and writes happen after the lock is released, so accessors stay responsive while
    // a reply is delayed.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (floodFor > 0) {
        // Small pieces close together: the line never falls quiet until the time is up.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(floodFor);
        const QByteArray piece = garbage(64);
        // A 64-byte piece is sent every 1 ms until the time is up or the thread is asked to stop.
        while (std::chrono::steady_clock::now() < end && !m_pty.stopFlag()->load()) {
            writeWhileOpen(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        logEvent(QLatin1String(FloodEnd));
        return;
    }
    if (pause > 0) {
        // A 26-byte reply goes out as 13 bytes, then the pause, then 13 bytes.
        const int half = int(reply.size() / 2);
        writeWhileOpen(reply.left(half));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        writeWhileOpen(reply.mid(half));
    } else {
        writeWhileOpen(reply);
    }
}

void MeterSim::sendHamegReading()
{
    QByteArray reading;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Faults &f = m_faults;
        // Nothing is sent or counted while the port is closed, so no stale reading waits for the
        // next opener.
        if (f.silence || !m_open)
            return;
        reading = hamegReading(m_readings);
        const qsizetype firstExponent = reading.indexOf('E');
        // Unlike the Metrahit faults, these can stack and apply in this order. A later full
        // replacement overwrites what the earlier ones changed.
        if (f.otherExponent > 0) {
            --f.otherExponent;
            // Replaces the sign and digit after U's "E", so "230.000E+0" becomes "230.000E+6".
            reading.replace(firstExponent + 1, 2, "+6");
        }
        if (f.unreadableValue > 0) {
            --f.unreadableValue;
            // Index 2 is the first character of U's mantissa.
            reading.replace(2, 1, "x");
        }
        if (f.withoutU > 0) {
            --f.withoutU;
            reading.replace(0, 2, "V:");
        }
        if (f.onlyFirstValue > 0) {
            --f.onlyFirstValue;
            reading = reading.left(reading.indexOf(" I=")) + " I=----E+0 A  P=----E+0 W\r\n";
        }
        if (f.nothingReadable > 0) {
            --f.nothingReadable;
            reading = "U=----E+0 I=----E+0 A  P=----E+0 W\r\n";
        }
        if (f.flood > 0) {
            --f.flood;
            reading = garbage(f.floodBytes);
        }
        ++m_sent;
    }
    writeWhileOpen(reading);
}

void MeterSim::writeWhileOpen(const QByteArray &bytes)
{
    // A pseudo-terminal keeps what is written while nobody holds it and hands it to the next opener; a closed
    // serial line loses it.
    if (hungUp(m_pty.master()))
        return;
    writeAllNonBlocking(m_pty.master(), bytes, 200, m_pty.stopFlag());
}

MeterSim::Faults MeterSim::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void MeterSim::setFaults(const Faults &faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

QVector<double> MeterSim::readings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readings;
}

void MeterSim::setReadings(const QVector<double> &values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readings = values;
    // The readings are fitted to 6 or 3 values, so the reply builders always find each one.
    m_readings.resize(m_kind == Kind::Metrahit ? MetrahitFields : HamegValues);
}

void MeterSim::setIntervalMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any value below 1 becomes 1 ms.
    m_intervalMs = std::max(1, ms);
}

QList<MeterSim::Event> MeterSim::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

QStringList MeterSim::eventTexts() const
{
    QStringList texts;
    for (const Event &e : events())
        texts << e.text;
    return texts;
}

int MeterSim::sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

bool MeterSim::outputOn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputOn;
}

bool MeterSim::portOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void MeterSim::clearLog()
{
    // m_requests is left as it is, so the everyOther alternation continues across a clear.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_sent = 0;
}

} // namespace sim
