/*
 * Serves Modbus request PDUs against one node's sparse register maps: execute picks a handler by
 * function code, and each handler returns either a reply PDU or an exception PDU built by rtu.
 * Holding registers from 20000 form a window onto one flash area. The window can be read and
 * written only while a transfer is open, and writes go to a staging copy until transfer command 2
 * commits them, which needs a prior write of the right unlock value. The clock is kept in six
 * holding registers plus a fractional seconds carry, and the error log in two parallel register
 * columns. stepLive moves drifting values, the live model and the clock forward together.
 */
#include "nodestate.h"

#include "rtu.h"

#include <QStringList>
#include <cmath>

namespace sim {

namespace {

// The largest counts one read (functions 3 and 4) and one multiple write (function 16) accept; a
// larger count gets IllegalDataValue.
constexpr int MaxReadQuantity = 125;
constexpr int MaxWriteQuantity = 123;

// Operating-hour counters of a unit that has run a few years (registers 470..506, 0 where the controller keeps
// nothing the tools show).
const int DefaultHours[NodeState::HoursCount] = {
    312,  0,    0,    845,  6120, 0,   4210, 9875, 2140, 388, 0,   0,   0,   0,   0,   0,   0,   0,   0,
    1204, 1187, 1150, 1121, 1096, 980, 955,  940,  902,  880, 860, 845, 823, 801, 790, 770, 752, 731,
};

// Order of the counters in the operating-hours snapshot (flash area 4).
const int SnapshotRegisters[27] = {476, 477, 478, 479, 473, 474, 470, 487, 488, 489, 490, 491, 492, 493,
                                   494, 495, 496, 497, 498, 499, 500, 501, 502, 503, 504, 505, 506};

// One register per UTF-16 code unit, so a character outside the basic plane takes two registers.
QVector<quint16> textCodes(const QString &text)
{
    QVector<quint16> codes;
    for (QChar c : text)
        codes.append(c.unicode());
    return codes;
}

// A service report as the maintenance tool stores it: the fields' character codes, fields separated by the value
// 1, a final 1 after the last field, an empty field as a single 0.
QVector<quint16> reportCodes(const QStringList &fields)
{
    // Example: fields {"ab", ""} give 97, 98, 1, 0, 1.
    QVector<quint16> values;
    for (const QString &field : fields) {
        if (field.isEmpty())
            values.append(0);
        else
            values += textCodes(field);
        values.append(1);
    }
    return values;
}

// Builds area 6: the 23 identification codes fill offsets 0 to 22, offsets 23 to 29 stay 0xFFFF,
// the service report starts at 30, and every later word is 0xFFFF.
QVector<quint16> defaultIdArea()
{
    QVector<quint16> area(NodeState::FlashWindowSize, 0xFFFF);
    // series 6000, built week 12 of 2024, type 4 size 3 left, serial 00042, versions 1.2, 1.30, 2.1
    const QVector<quint16> id = textCodes(QStringLiteral("6000"
                                                         "24"
                                                         "12"
                                                         "431"
                                                         "00042"
                                                         "12"
                                                         "130"
                                                         "21"));
    std::copy(id.begin(), id.end(), area.begin());
    const QVector<quint16> report =
        reportCodes({QStringLiteral("Demo Customer"), QStringLiteral("Example Street 1"),
                     QStringLiteral("12345 Sampletown"), QStringLiteral("0123 456789"), QStringLiteral("2"),
                     QStringLiteral("1"), QStringLiteral("12345"), QStringLiteral("6789"), QStringLiteral("Demo Haus"),
                     QStringLiteral("23"), QStringLiteral("Filters changed.\r\nUnit runs quietly.")});
    // The report must fit in the 2018 words after offset 30, since std::copy does not check the
    // end.
    std::copy(report.begin(), report.end(), area.begin() + 30);
    return area;
}

// Area 4 holds 27 counters in SnapshotRegisters order, each four fifths of the register's default
// with integer division: entry 0 is register 476, default 4210, stored as 16840 / 5 = 3368.
QVector<quint16> defaultHoursArea()
{
    QVector<quint16> area(NodeState::FlashWindowSize, 0xFFFF);
    for (int i = 0; i < 27; ++i)
        area[i] = quint16(DefaultHours[SnapshotRegisters[i] - NodeState::HoursFirstRegister] * 4 / 5);
    return area;
}

} // namespace

// The server id defaults to the low byte of the node address.
NodeState::NodeState(int address, const QByteArray &identification)
    : m_address(address), m_identification(identification), m_serverId(quint8(address))
{
    seedFixedRegisters();
}

// Mapping with keepExisting leaves any register already present untouched, so the seeding never
// overwrites a value.
void NodeState::seedFixedRegisters()
{
    // Registers the program and its service tools address by number, whatever the profile polls.
    for (int reg : {21, 28, 69, 71, 108, 109, 111, 129, 130, 449, TransferRegister, AreaRegister, UnlockRegister})
        map(RegisterKind::Holding, reg, 1, 0, true);
    // 210 registers, 620 through 829.
    map(RegisterKind::Holding, 620, 21 * 10, 0, true); // room names
    map(RegisterKind::Input, 162, 1, 0, true);
    for (int i = 0; i < HoursCount; ++i)
        map(RegisterKind::Holding, HoursFirstRegister + i, 1, quint16(DefaultHours[i]), true);
    // setClock writes registers 451 to 456 through setValue, which maps them, and sets the seconds
    // carry to 0.
    setClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    // Only areas 4 and 6 exist until setFlashArea adds others; transfer command 1 refuses any
    // other area number.
    m_areas[4] = defaultHoursArea();
    m_areas[6] = defaultIdArea();
}

// The range is clipped to 0..0xFFFF: first -3 with count 5 maps only registers 0 and 1. With
// keepExisting, emplace leaves a present entry as it is; otherwise operator[] overwrites it.
void NodeState::map(RegisterKind kind, int first, int count, quint16 value, bool keepExisting)
{
    auto &regs = kind == RegisterKind::Holding ? m_holding : m_input;
    for (int reg = qMax(first, 0); reg < first + count && reg <= 0xFFFF; ++reg) {
        if (keepExisting)
            regs.emplace(reg, value);
        else
            regs[reg] = value;
    }
}

bool NodeState::isMapped(RegisterKind kind, int reg) const
{
    const auto &regs = kind == RegisterKind::Holding ? m_holding : m_input;
    return regs.count(reg) > 0;
}

// An unmapped register reads as 0; readRegisters refuses it first unless the node is permissive.
quint16 NodeState::value(RegisterKind kind, int reg) const
{
    const auto &regs = kind == RegisterKind::Holding ? m_holding : m_input;
    const auto it = regs.find(reg);
    return it == regs.end() ? 0 : it->second;
}

// An out-of-range register number is dropped silently; any other assignment also maps the
// register.
void NodeState::setValue(RegisterKind kind, int reg, quint16 value)
{
    if (reg < 0 || reg > 0xFFFF)
        return;
    (kind == RegisterKind::Holding ? m_holding : m_input)[reg] = value;
}

// Any code other than 3, 4, 6, 16 and 17 gets IllegalFunction; 17 does not look at the bytes after
// the code.
QByteArray NodeState::execute(const QByteArray &pdu, quint16 unlockValue)
{
    const quint8 fc = rtu::byteAt(pdu, 0);
    switch (fc) {
    case 3:
        return readRegisters(pdu, RegisterKind::Holding);
    case 4:
        return readRegisters(pdu, RegisterKind::Input);
    case 6:
        return writeSingle(pdu, unlockValue);
    case 16:
        return writeMultiple(pdu, unlockValue);
    case 17:
        return reportServerId();
    default:
        return rtu::exceptionPdu(fc, IllegalFunction);
    }
}

bool NodeState::inWindow(int first, int count) const
{
    return first >= FlashWindowStart && first + count <= FlashWindowStart + FlashWindowSize;
}

// Any overlap counts: first 19999 with count 2 touches the window but is not inside it, so
// inWindow rejects it. There is no window while no flash area exists.
bool NodeState::touchesWindow(int first, int count) const
{
    return !m_areas.empty() && first < FlashWindowStart + FlashWindowSize && first + count > FlashWindowStart;
}

// The checks run in this order: a length of exactly 5 (code, start, count), a count of 1 to 125,
// then the range ending within 65536 registers.
QByteArray NodeState::readRegisters(const QByteArray &pdu, RegisterKind kind)
{
    const quint8 fc = rtu::byteAt(pdu, 0);
    if (pdu.size() != 5)
        return rtu::exceptionPdu(fc, IllegalDataValue);
    const int first = rtu::wordAt(pdu, 1);
    const int count = rtu::wordAt(pdu, 3);
    if (count < 1 || count > MaxReadQuantity)
        return rtu::exceptionPdu(fc, IllegalDataValue);
    // Example: first 65500 with count 40 ends at 65540, which gives IllegalDataAddress.
    if (first + count > 0x10000)
        return rtu::exceptionPdu(fc, IllegalDataAddress);

    QByteArray reply;
    reply.append(char(fc));
    // At most 125 * 2 = 250, which fits the byte.
    reply.append(char(count * 2));
    // Only holding reads see the window; input registers at 20000 and above are ordinary map
    // entries.
    if (kind == RegisterKind::Holding && touchesWindow(first, count)) {
        // The window shows the committed flash of the open area; outside an open transfer it is not there.
        if (!inWindow(first, count) || !transferOpen())
            return rtu::exceptionPdu(fc, IllegalDataAddress);
        // Staged writes are therefore not read back before command 2 commits them.
        const QVector<quint16> &area = m_areas.at(m_openArea);
        for (int i = 0; i < count; ++i)
            rtu::appendWord(reply, area.at(first - FlashWindowStart + i));
        return reply;
    }
    // The first unmapped register aborts the whole read and drops the words already appended. In
    // permissive mode unmapped registers read as 0.
    for (int reg = first; reg < first + count; ++reg) {
        if (!m_permissive && !isMapped(kind, reg))
            return rtu::exceptionPdu(fc, IllegalDataAddress);
        rtu::appendWord(reply, value(kind, reg));
    }
    return reply;
}

// Returns 0 or an exception code. All addressing is checked before anything is written, but
// writeHolding can still refuse a later register after earlier ones were stored.
quint8 NodeState::checkWritable(int first, int count) const
{
    if (first + count > 0x10000)
        return IllegalDataAddress;
    if (touchesWindow(first, count))
        return inWindow(first, count) && transferOpen() ? 0 : IllegalDataAddress;
    // Permissive writes to unmapped registers map them through setValue.
    if (m_permissive)
        return 0;
    for (int reg = first; reg < first + count; ++reg) {
        if (!isMapped(RegisterKind::Holding, reg))
            return IllegalDataAddress;
    }
    return 0;
}

QByteArray NodeState::writeSingle(const QByteArray &pdu, quint16 unlockValue)
{
    if (pdu.size() != 5)
        return rtu::exceptionPdu(6, IllegalDataValue);
    const int reg = rtu::wordAt(pdu, 1);
    if (const quint8 code = checkWritable(reg, 1))
        return rtu::exceptionPdu(6, code);
    if (const quint8 code = writeHolding(reg, rtu::wordAt(pdu, 3), unlockValue))
        return rtu::exceptionPdu(6, code);
    // Function 6 answers with an echo of the request.
    return pdu;
}

QByteArray NodeState::writeMultiple(const QByteArray &pdu, quint16 unlockValue)
{
    if (pdu.size() < 6)
        return rtu::exceptionPdu(16, IllegalDataValue);
    const int first = rtu::wordAt(pdu, 1);
    const int count = rtu::wordAt(pdu, 3);
    const int bytes = rtu::byteAt(pdu, 5);
    // Example: count 2 needs byte count 4 and 10 bytes in all.
    if (count < 1 || count > MaxWriteQuantity || bytes != count * 2 || pdu.size() != 6 + bytes)
        return rtu::exceptionPdu(16, IllegalDataValue);
    if (const quint8 code = checkWritable(first, count))
        return rtu::exceptionPdu(16, code);
    for (int i = 0; i < count; ++i) {
        if (const quint8 code = writeHolding(first + i, rtu::wordAt(pdu, 6 + 2 * i), unlockValue))
            return rtu::exceptionPdu(16, code);
    }
    // The reply is the code, start and count of the request.
    return pdu.left(5);
}

quint8 NodeState::writeHolding(int reg, quint16 value, quint16 unlockValue)
{
    // The staging copy has FlashWindowSize words, because a transfer is open here and areas are
    // always stored at that size.
    if (touchesWindow(reg, 1)) {
        m_staging[reg - FlashWindowStart] = value;
        return 0;
    }
    switch (reg) {
    case UnlockRegister:
        // Never readable: a wrong value locks again and drops an open transfer.
        m_unlocked = value == unlockValue;
        if (!m_unlocked)
            closeTransfer();
        return 0;
    case TransferRegister:
        // The written value is not stored as such: transferCommand itself sets register 179 to 1
        // or 0.
        return transferCommand(value);
    default:
        if (m_model) {
            // The model gets the unlock state, so it can refuse protected registers with its own
            // exception code before anything is stored.
            if (const quint8 code = m_model->write(*this, reg, value, m_unlocked))
                return code;
        }
        setValue(RegisterKind::Holding, reg, value);
        return 0;
    }
}

// Command 1 takes the area number from register 180, needs the unlock, and copies the committed
// area into staging; repeating it while a transfer is open discards the staged writes. Command 2
// commits and relocks, so each commit needs a fresh unlock write. Command 0 closes without
// committing.
quint8 NodeState::transferCommand(quint16 command)
{
    switch (command) {
    case 0:
        closeTransfer();
        return 0;
    case 1: {
        const int area = value(RegisterKind::Holding, AreaRegister);
        if (!m_unlocked || m_areas.count(area) == 0)
            return ServerDeviceFailure;
        m_openArea = area;
        m_staging = m_areas.at(area);
        setValue(RegisterKind::Holding, TransferRegister, 1);
        return 0;
    }
    case 2:
        if (!transferOpen())
            return ServerDeviceFailure;
        m_areas[m_openArea] = m_staging;
        closeTransfer();
        m_unlocked = false;
        return 0;
    default:
        return IllegalDataValue;
    }
}

// Staged writes are discarded; the unlock state stays as it is.
void NodeState::closeTransfer()
{
    m_openArea = -1;
    m_staging.clear();
    setValue(RegisterKind::Holding, TransferRegister, 0);
}

QByteArray NodeState::reportServerId() const
{
    QByteArray reply;
    reply.append(char(17));
    // The byte count covers the server id plus the identification; setIdentification keeps this
    // within a byte.
    reply.append(char(1 + m_identification.size()));
    reply.append(char(m_serverId));
    reply.append(m_identification);
    return reply;
}

QVector<quint16> NodeState::flashArea(int area) const
{
    const auto it = m_areas.find(area);
    return it == m_areas.end() ? QVector<quint16>() : it->second;
}

// The area is cut or padded with 0xFFFF to exactly FlashWindowSize words, so window accesses at
// any offset stay in range. If this area is open, staging is replaced and its staged writes are
// lost.
void NodeState::setFlashArea(int area, const QVector<quint16> &values)
{
    QVector<quint16> stored = values.mid(0, FlashWindowSize);
    while (stored.size() < FlashWindowSize)
        stored.append(0xFFFF);
    m_areas[area] = stored;
    if (m_openArea == area)
        m_staging = stored;
}

// The weekday register is ignored, and the seconds are the whole part of the carry. Example:
// registers 7, 9, –, 5, 3, 24 with a carry of 12.6 give 2024-03-05 09:07:12. Month 13 or day 0
// gives an invalid value.
QDateTime NodeState::clock() const
{
    const int minute = value(RegisterKind::Holding, ClockFirstRegister);
    const int hour = value(RegisterKind::Holding, ClockFirstRegister + 1);
    const int day = value(RegisterKind::Holding, ClockFirstRegister + 3);
    const int month = value(RegisterKind::Holding, ClockFirstRegister + 4);
    const int year = value(RegisterKind::Holding, ClockFirstRegister + 5);
    const QDate date(2000 + year, month, day);
    const QTime time(hour, minute, int(m_clockCarry));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

// Years before 2000 are stored as 0; the weekday follows Qt, with 1 for Monday.
void NodeState::setClock(const QDateTime &time)
{
    const QDate date = time.date();
    setValue(RegisterKind::Holding, ClockFirstRegister, quint16(time.time().minute()));
    setValue(RegisterKind::Holding, ClockFirstRegister + 1, quint16(time.time().hour()));
    setValue(RegisterKind::Holding, ClockFirstRegister + 2, quint16(date.dayOfWeek()));
    setValue(RegisterKind::Holding, ClockFirstRegister + 3, quint16(date.day()));
    setValue(RegisterKind::Holding, ClockFirstRegister + 4, quint16(date.month()));
    setValue(RegisterKind::Holding, ClockFirstRegister + 5, quint16(qMax(date.year() - 2000, 0)));
    m_clockCarry = time.time().second();
}

// Only whole minutes are applied. Example: a carry of 50 plus 25 s makes 75, so the clock moves
// one minute and the carry becomes 15.
void NodeState::advanceClock(double seconds)
{
    m_clockCarry += seconds;
    const double minutes = std::floor(m_clockCarry / 60.0);
    if (minutes < 1)
        return;
    m_clockCarry -= minutes * 60.0;
    // setClock would replace the carry with its whole seconds and lose the fraction, so the carry
    // is saved here and restored afterwards.
    const double carry = m_clockCarry;
    const QDateTime now = clock();
    // A clock someone set to nonsense stands still, as the controller's would.
    if (!now.isValid())
        return;
    setClock(now.addSecs(qint64(minutes) * 60));
    m_clockCarry = carry;
}

// Month in bits 15 to 12, day in bits 11 to 7, year minus 2000 in bits 6 to 0: 2024-03-05 gives
// 12288 + 640 + 24 = 12952.
quint16 NodeState::errorLogDateWord(const QDate &date)
{
    return quint16((date.month() & 0xF) << 12 | (date.day() & 0x1F) << 7 | (qMax(date.year() - 2000, 0) & 0x7F));
}

// Five-minute steps of the day in bits 15 to 7, the error number in bits 6 to 1, on in bit 0:
// 09:07, error 12, on gives (547 / 5 = 109) << 7 = 13952, + 24 + 1 = 13977.
quint16 NodeState::errorLogStateWord(const QTime &time, int errorNumber, bool on)
{
    const int steps = (time.hour() * 60 + time.minute()) / 5;
    return quint16((steps & 0x1FF) << 7 | (errorNumber & 0x3F) << 1 | (on ? 1 : 0));
}

// Date words occupy firstRegister to firstRegister + entries - 1, and the state words follow
// directly after them.
void NodeState::setErrorLogBlock(int firstRegister, int entries)
{
    m_errorLogStart = firstRegister;
    m_errorLogEntries = qMax(entries, 0);
    // The block starts empty, whatever the registers held before.
    map(RegisterKind::Holding, firstRegister, 2 * m_errorLogEntries, 0, false);
}

// A slot is free when both its words are 0. A full log moves every entry down by one, dropping
// entry 0, and writes the new entry into the last slot.
bool NodeState::addErrorLogEntry(const QDateTime &time, int errorNumber, bool on)
{
    if (m_errorLogStart < 0 || m_errorLogEntries == 0)
        return false;
    const int a = m_errorLogStart;
    const int b = m_errorLogStart + m_errorLogEntries;
    int slot = 0;
    while (slot < m_errorLogEntries && (holding(a + slot) != 0 || holding(b + slot) != 0))
        ++slot;
    if (slot == m_errorLogEntries) {
        for (int i = 1; i < m_errorLogEntries; ++i) {
            setHolding(a + i - 1, holding(a + i));
            setHolding(b + i - 1, holding(b + i));
        }
        slot = m_errorLogEntries - 1;
    }
    setHolding(a + slot, errorLogDateWord(time.date()));
    setHolding(b + slot, errorLogStateWord(time.time(), errorNumber, on));
    return true;
}

void NodeState::clearErrorLog()
{
    if (m_errorLogStart >= 0)
        map(RegisterKind::Holding, m_errorLogStart, 2 * m_errorLogEntries, 0, false);
}

// An unmapped register starts at the centre, stored as signed 16 bits: a centre of -12.4 becomes
// -12, which is 0xFFF4.
void NodeState::addDrift(RegisterKind kind, int reg, const Drift &drift, double phase)
{
    m_drifts.push_back(DriftState{kind, reg, drift, phase, 0.0});
    if (!isMapped(kind, reg))
        setValue(kind, reg, quint16(qint16(qRound(drift.centre))));
}

// Each drift adds a random-walk step of noise * 0.2 * sqrt(dt), kept within ±noise, to a sine
// around the centre; the sine depends on the absolute time and the drift's phase. The drifts are
// written before the model steps, so the model sees this step's values; the clock advances last.
void NodeState::stepLive(double time, double dt, std::mt19937 &random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (DriftState &d : m_drifts) {
        if (d.drift.noise > 0) {
            d.walk += unit(random) * d.drift.noise * 0.2 * std::sqrt(qMax(dt, 0.0));
            d.walk = qBound(-d.drift.noise, d.walk, d.drift.noise);
        }
        const double period = d.drift.periodSeconds > 0 ? d.drift.periodSeconds : 600.0;
        const double v = d.drift.centre + d.drift.amplitude * std::sin(2 * M_PI * time / period + d.phase) + d.walk;
        setValue(d.kind, d.reg, quint16(qint16(qBound(-32768.0, std::round(v), 32767.0))));
    }
    if (m_model)
        m_model->step(*this, time, dt, random);
    advanceClock(dt);
}

} // namespace sim
