/*
 * Simulates a firmware loader on a pseudo-terminal. A worker serves text lines from the port and
 * decodes each ':' command record or '*' data record from upper-case hex. It checks the record's
 * length, hex digits and zero-sum checksum, updates the loader's mode, image and counters, and
 * answers with a '!' status record. One mutex guards all state, the Faults settings included, and
 * is shared by the worker and the query and setter methods. handleLine releases it before calling
 * reply, which takes it again to apply and consume the one-shot faults, then writes outside the
 * lock.
 */
#include "bootloadersim.h"

#include "ptyport.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {

// Status bits of a reply: baseStatus joins the mode bit with CodeInvalid, and each check or
// command adds one more bit.
constexpr quint16 InLoader = 0x4000;
constexpr quint16 TransparentSet = 0x0400;
constexpr quint16 CodeInvalid = 0x2000;
constexpr quint16 NotInLoader = 0x1000;
constexpr quint16 FrameLength = 0x0800;
constexpr quint16 Framing = 0x0200;
constexpr quint16 Unsupported = 0x0100;
constexpr quint16 ChecksumError = 0x0040;
constexpr quint16 RecordDone = 0x0010;
constexpr quint16 EepromUpdated = 0x0004;
constexpr quint16 ResetPending = 0x8000;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // the loader writes upper case only
}

// Decodes hex pairs after the mark; false when a character is not an upper-case hex digit.
bool decode(const QByteArray &line, QByteArray &bytes)
{
    bytes.clear();
    for (int i = 1; i + 1 < line.size(); i += 2) {
        const int hi = hexValue(line.at(i));
        const int lo = hexValue(line.at(i + 1));
        if (hi < 0 || lo < 0)
            return false;
        bytes.append(char(hi * 16 + lo));
    }
    // An odd count of hex characters after the mark fails here. A 10-character line leaves 9
    // characters, decodes four bytes and returns false.
    return (line.size() - 1) % 2 == 0;
}

bool sumsToZero(const QByteArray &bytes)
{
    // A record's checksum byte makes all its bytes add up to a multiple of 256; 0x12, 0x34, 0xBA
    // sum to 0x100 and pass.
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return (sum & 0xFF) == 0;
}

quint16 sequenceOf(const QByteArray &bytes)
{
    // The sequence is the first two bytes, high byte first. A record too short to hold one gives
    // 0, so error replies to it carry sequence 0.
    return bytes.size() >= 2 ? quint16((quint8(bytes.at(0)) << 8) | quint8(bytes.at(1))) : 0;
}

} // namespace

BootloaderSim::BootloaderSim(quint16 targetId) : m_id(targetId) {}

BootloaderSim::~BootloaderSim()
{
    stop();
}

QByteArray BootloaderSim::response(quint16 id, quint16 seq, quint8 code, quint16 status)
{
    // Target id, sequence and status go high byte first.
    const quint8 bytes[7] = {quint8(id >> 8),     quint8(id),    quint8(seq >> 8), quint8(seq), code,
                             quint8(status >> 8), quint8(status)};
    QByteArray out("!");
    unsigned sum = 0;
    for (quint8 b : bytes) {
        out += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        sum += b;
    }
    // This byte brings the sum to zero modulo 256: a sum of 0x1A3 gives 0x100 - 0xA3 = 0x5D, and a
    // sum ending in 0x00 gives 0x100, which the cast turns into 0. The record is '!', 16 hex
    // characters and CRLF, 19 characters in all.
    out += QByteArray::number(quint8(0x100 - (sum & 0xFF)), 16).rightJustified(2, '0').toUpper();
    out += "\r\n";
    return out;
}

bool BootloaderSim::start(QString *error)
{
    return m_pty.start([this] { run(); }, error);
}

void BootloaderSim::stop()
{
    m_pty.stop();
}

QString BootloaderSim::portPath() const
{
    return m_pty.portPath();
}

void BootloaderSim::run()
{
    QByteArray buffer;
    const auto onLine = [this](QByteArray line) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            handleLine(line);
    };
    // Serves until serveLines returns false. Each line reaches onLine with its trailing carriage
    // returns cut, and blank lines are dropped.
    while (m_pty.serveLines(buffer, onLine)) {
    }
}

quint16 BootloaderSim::baseStatus() const
{
    // Loader mode reports InLoader and the other mode TransparentSet. CodeInvalid is added until a
    // reset has validated a written image.
    return quint16((m_mode == Mode::Loader ? InLoader : TransparentSet) | (m_programValid ? 0 : CodeInvalid));
}

void BootloaderSim::handleLine(const QByteArray &line)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Every line, record or not, is logged before any check.
    m_lines << QString::fromLatin1(line);
    const char mark = line.at(0);
    if (mark != ':' && mark != '*')
        return;
    const bool isData = mark == '*';
    // Lengths are in characters: the mark plus two hex digits a byte. A command record thus holds
    // 5 bytes (sequence, type, command, checksum) and a data record 27 (sequence, 24 image bytes,
    // checksum).
    const int expected = isData ? 55 : 11;
    QByteArray bytes;
    const bool hex = decode(line, bytes);
    const quint16 seq = sequenceOf(bytes);
    // Rejected data records get code 4, as accepted ones do, and rejected commands get code 0. The
    // checks run in the order length, hex, checksum, so only the first failure is reported.
    const quint8 errorCode = isData ? 4 : 0;
    if (line.size() != expected) {
        // The lock is released before each reply because reply takes the same non-recursive mutex.
        lock.unlock();
        reply(seq, errorCode, quint16(baseStatus() | FrameLength), isData);
        return;
    }
    if (!hex) {
        lock.unlock();
        reply(seq, errorCode, quint16(baseStatus() | Framing), isData);
        return;
    }
    if (!sumsToZero(bytes)) {
        lock.unlock();
        reply(seq, errorCode, quint16(baseStatus() | ChecksumError), isData);
        return;
    }
    if (isData) {
        // Counted before the mode check, so records refused outside loader mode count too.
        ++m_dataRecords;
        if (m_mode != Mode::Loader) {
            const quint16 status = quint16(baseStatus() | NotInLoader);
            lock.unlock();
            reply(seq, 4, status, true);
            return;
        }
        // A resend of the record just written is acknowledged again but not written twice.
        if (!(m_haveData && seq == m_lastDataSeq)) {
            // Only the 24 payload bytes are kept. Records are appended in arrival order, whatever
            // their sequence.
            m_image.append(bytes.mid(2, 24));
            m_dataSequences << seq;
            m_lastDataSeq = seq;
            m_haveData = true;
            // A restart (a power dip, a watchdog) between two records: this one was written, the next finds the
            // target out of loader mode.
            if (m_faults.resetAfterData > 0 && --m_faults.resetAfterData == 0)
                m_mode = Mode::Transparent;
        }
        const quint16 status = quint16(baseStatus() | RecordDone);
        lock.unlock();
        reply(seq, 4, status, true);
        return;
    }
    const quint8 type = quint8(bytes.at(2));
    const quint8 command = quint8(bytes.at(3));
    // Only type 1 carries commands. Any other type gets Unsupported with code 0 and is not logged
    // in m_commands.
    if (type != 1) {
        const quint16 status = quint16(baseStatus() | Unsupported);
        lock.unlock();
        reply(seq, 0, status, false);
        return;
    }
    m_commands << command;
    quint16 status = 0;
    bool answer = true;
    switch (command) {
    case 3:
        m_mode = Mode::Loader;
        status = baseStatus();
        break;
    case 6:
    case 7:
    case 8:
        // With noAnswerErase set, the command still takes effect but gets no reply.
        answer = !m_faults.noAnswerErase;
        if (m_mode != Mode::Loader) {
            status = quint16(baseStatus() | NotInLoader);
            break;
        }
        // Commands 6 and 7 clear the image and mark the program invalid, 6 and 8 count an erase,
        // and only 8 reports EepromUpdated.
        if (command != 8) {
            m_image.clear();
            m_haveData = false;
            m_programValid = false;
        }
        if (command != 7)
            ++m_eepromErases;
        status = quint16(baseStatus() | (command == 8 ? EepromUpdated : 0));
        break;
    case 9:
        answer = !m_faults.noAnswerReset;
        ++m_resets;
        // A reset makes the program valid only when an image exists. The mode then turns
        // transparent, so later data records get NotInLoader.
        if (!m_image.isEmpty())
            m_programValid = true;
        status = quint16(baseStatus() | ResetPending);
        m_mode = Mode::Transparent;
        break;
    default:
        // An unknown command is logged and echoed back as the code, with Unsupported.
        status = quint16(baseStatus() | Unsupported);
        break;
    }
    lock.unlock();
    if (answer)
        reply(seq, command, status, false);
}

void BootloaderSim::reply(quint16 seq, quint8 code, quint16 status, bool isData)
{
    QByteArray out;
    int delay = 0;
    bool split = false;
    {
        // Each fault counter is consumed by one reply. A reply swallowed by silentData,
        // dropDataReplies or dropReplies returns before any later counter is touched.
        std::lock_guard<std::mutex> lock(m_mutex);
        Faults &f = m_faults;
        if (isData && f.silentData)
            return;
        if (isData && f.dropDataReplies > 0) {
            --f.dropDataReplies;
            return;
        }
        if (f.dropReplies > 0) {
            --f.dropReplies;
            return;
        }
        if (f.statusOverrides > 0) {
            --f.statusOverrides;
            status = f.overrideStatus;
        }
        quint16 sentSeq = seq;
        if (f.staleSequence > 0) {
            --f.staleSequence;
            // The sequence wraps, so a stale reply to sequence 0 carries 0xFFFF.
            sentSeq = quint16(seq - 1);
        }
        QByteArray record = response(m_id, sentSeq, code, status);
        if (f.badChecksum > 0) {
            --f.badChecksum;
            // Index 15 is the first hex digit of the checksum byte. Swapping '0' and '1', or
            // writing '0' over any other digit, changes the byte by a multiple of 16, so the sum
            // always fails.
            record[15] = record.at(15) == '0' ? '1' : '0';
        }
        if (f.garbageLine > 0) {
            --f.garbageLine;
            out += "#noise 0xZZ\r\n";
        }
        if (f.joinedReplies > 0) {
            --f.joinedReplies;
            // The joined record, with the previous sequence, goes ahead of the real one in the
            // same write.
            out += response(m_id, quint16(seq - 1), code, status);
        }
        out += record;
        delay = f.replyDelayMs;
        split = f.splitReplies;
    }
    // The delay and the writes happen after the lock is released, so a slow reply does not hold up
    // queries or setFaults.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (split && out.size() > 1) {
        const int half = int(out.size() / 2);
        writeAll(out.left(half));
        // Split replies go out in two halves 5 ms apart, so a reader first sees a partial line.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        writeAll(out.mid(half));
    } else {
        writeAll(out);
    }
}

void BootloaderSim::writeAll(const QByteArray &bytes)
{
    writeAllNonBlocking(m_pty.master(), bytes, 200, m_pty.stopFlag());
}

BootloaderSim::Faults BootloaderSim::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void BootloaderSim::setFaults(const Faults &faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

BootloaderSim::Mode BootloaderSim::mode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

QByteArray BootloaderSim::image() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

void BootloaderSim::setImage(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_image = bytes;
    // Clearing m_haveData lets the next data record be written even if its sequence matches the
    // last one.
    m_haveData = false;
}

bool BootloaderSim::programValid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_programValid;
}

QList<int> BootloaderSim::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

QList<quint16> BootloaderSim::dataSequences() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataSequences;
}

int BootloaderSim::dataRecordsReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataRecords;
}

int BootloaderSim::eepromErases() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_eepromErases;
}

int BootloaderSim::resets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

QStringList BootloaderSim::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

void BootloaderSim::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the log is cleared: mode, image, program validity and the erase and reset counts stay.
    m_lines.clear();
    m_commands.clear();
    m_dataSequences.clear();
    m_dataRecords = 0;
}

} // namespace sim
