/*
 * Drives Modbus polling of the loaded profile's devices from a panel with a status LED and label.
 * Each PollTimer tick starts at most one transaction on the ModbusControl, choosing in priority
 * order: a ping, a queued slot write, a queued slot read, or the next poll-list request. The
 * control's OnComplete ends it through TransactionComplete; a successful answer is stored on the
 * next PayloadTimer tick, which re-arms PollTimer, or StopTimer once a stop is requested.
 * SlotWrite and SlotRead hand work to this cycle through pending and complete flags. LoadProfile
 * must run first.
 */
#include "modbuspanel.h"

#include "apptools.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/modbuscontrol.h"
#include "platform/stringgrid.h"
#include "platform/timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <exception>

namespace {

// The poll index takes this value once a cycle has ended. As a node address it is never sent as it
// stands.
constexpr int CycleFinished = 9999;
constexpr int PayloadInterval = 10;
// After a function 6 transaction, both the payload delay and the next poll wait use this interval.
constexpr int AfterWriteInterval = 100;
constexpr int StopInterval = 50;
// Upper bound on event-pump rounds for each wait of the slot write and the slot read.
constexpr int WaitRounds = 2000;

// Request values and descriptor rows are fields each ended by ";"; a value that lost its final ";" would swallow
// the fields we append to it.
QString endedBySemicolon(const QString &value)
{
    QString v = value;
    // Example: "12;3 " becomes "12;3;", and "12;" stays as it is.
    while (!v.isEmpty() && v.back().isSpace())
        v.chop(1);
    if (!v.endsWith(QLatin1Char(';')))
        v += QLatin1Char(';');
    return v;
}

// "key=value" split at the first "=".
void splitEntry(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Without "=", the whole line is the key and the value is empty.
    key = eq < 0 ? line : line.left(eq);
    value = eq < 0 ? QString() : line.mid(eq + 1);
}

// The function code of a request, its lowest 8 bits; -1 when it is no whole number.
int functionCode(const QString &text)
{
    int fc = -1;
    // Masking keeps the low byte, so "259" counts as function 3.
    return AppTools::ReadWhole(text, fc) ? fc & 0xFF : -1;
}

bool pollFunction(int fc)
{
    // These are the standard Modbus functions: 3 and 4 read holding and input registers, 6 writes
    // a single register, and 17 asks for the device's identification.
    return fc == 3 || fc == 4 || fc == 6 || fc == 17;
}

// Why the cycle does not send a read request of these fields; empty when it does. The control refuses a quantity
// that is no number (it becomes 0); an offset that is no number would read register 0 in its place.
QString readRefusal(const QStringList &fields)
{
    // Fields 1 to 3 are function, offset and quantity; a missing field reads as empty and is
    // refused.
    const QString function = fields.value(1).trimmed();
    const QString offset = fields.value(2).trimmed();
    const QString quantity = fields.value(3).trimmed();
    int number = 0;
    if (!pollFunction(functionCode(function)))
        return QStringLiteral("function code \"%1\" is not 3, 4, 6 or 17").arg(function);
    if (!AppTools::ReadWhole(offset, number))
        return QStringLiteral("register offset \"%1\" is not a whole number").arg(offset);
    if (!AppTools::ReadWhole(quantity, number))
        return QStringLiteral("quantity \"%1\" is not a whole number").arg(quantity);
    return QString();
}

// Registers an answer of quantity stands for: the low byte, 0 meaning 256.
int answerCount(int quantity)
{
    // Examples: 10 gives 10, 0 and 256 give 256, 300 gives 44, and -10 gives 246.
    const int count = quantity % 256;
    return count <= 0 ? count + 256 : count;
}

// Where a read answer is kept: at its request's read position, or at its result slot for a request that is not
// one of the device's own (the error log's).
int answerPosition(const TMDevice &device, const QString &record, int slot)
{
    // A request found among the device's read requests uses its read position; any other request
    // uses the slot number taken from its record.
    const int position = device.ReadPosition(record);
    return position < 0 ? slot : position;
}

QString hex4(int value)
{
    // Four upper-case hex digits of the low 16 bits, e.g. 255 gives "00FF".
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString hex2(int value)
{
    // Two upper-case hex digits of the low byte, e.g. 10 gives "0A".
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Whether the cycle sends a request with this node address in poll mode Mode, and to which address.
bool sentInMode(const QString &Node, quint8 Mode, QString *Target = nullptr)
{
    const QString node = Node.trimmed();
    QString target = node;
    bool send = true;
    int number = 0;
    // A whole number other than CycleFinished goes out unchanged in every mode. Anything else
    // needs the form mark + "NU" + address.
    if (!AppTools::ReadWhole(node, number) || number == CycleFinished) {
        const QStringList parts = node.split(QStringLiteral("NU"));
        // Text without "NU", such as "9999", is never sent.
        if (parts.size() < 2) {
            send = false;
        } else {
            const QString mark = parts.at(0);
            // Mode 1 drops W-marked nodes and mode 2 drops I-marked ones; WI or IW go out only in
            // modes other than 1 and 2. For example, "WNU5" goes to address 5 in mode 2 but is
            // skipped in mode 1.
            if (mark == QLatin1String("W"))
                send = Mode != 1;
            else if (mark == QLatin1String("I"))
                send = Mode != 2;
            else if (mark == QLatin1String("WI") || mark == QLatin1String("IW"))
                send = Mode != 1 && Mode != 2;
            else if (mark.isEmpty())
                send = false;
            // Only for one of the four marks does the text after the first "NU" become the target
            // address.
            if (send && (mark == QLatin1String("W") || mark == QLatin1String("I") || mark == QLatin1String("WI") ||
                         mark == QLatin1String("IW")))
                target = parts.at(1);
        }
    }
    if (Target)
        *Target = target;
    return send;
}

} // namespace

TModbusPanel::TModbusPanel(QWidget *Owner, platform::ModbusControl *control) : QWidget(Owner)
{
    // A control passed in is adopted as this widget's child, so in either case it is destroyed
    // with the panel.
    m_modbusControl = control ? control : new platform::ModbusControl(this);
    m_modbusControl->setParent(this);
    m_statusLed = new platform::Led(this);
    m_statusLabel = new QLabel(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_statusLed);
    layout->addWidget(m_statusLabel, 1);

    // The 1000 interval is replaced from DelayBetween when LoadProfile succeeds.
    PollTimer = new platform::Timer(this, 1000, false);
    PayloadTimer = new platform::Timer(this, PayloadInterval, false);
    StopTimer = new platform::Timer(this, StopInterval, false);
    // TransactionComplete ends each transaction that startRequest began with StartTransaction.
    connect(m_modbusControl, &platform::ModbusControl::OnComplete, this, &TModbusPanel::TransactionComplete);
    connect(PollTimer, &platform::Timer::OnTimer, this, &TModbusPanel::PollTimerTick);
    connect(PayloadTimer, &platform::Timer::OnTimer, this, &TModbusPanel::PayloadTimerTick);
    connect(StopTimer, &platform::Timer::OnTimer, this, &TModbusPanel::StopTimerTick);
}

TModbusPanel::~TModbusPanel()
{
    // Stops the timers before Qt deletes the child objects.
    PollTimer->setEnabled(false);
    PayloadTimer->setEnabled(false);
    StopTimer->setEnabled(false);
}

// ---- profile

void TModbusPanel::LoadProfile()
{
    // A bad device section must not leave the lists of the previous profile behind: build them from what loaded.
    std::exception_ptr failure;
    try {
        LoadDevices();
    } catch (const AppTools::ConvertError &) {
        failure = std::current_exception();
    }
    BuildPollList();
    BuildWriteList();
    CreateDeviceGrids();
    // The pass restarts at index 0 with a new cycle, even when LoadDevices failed.
    m_pollIndex = 0;
    newCycle();
    m_writeIndex = 0;
    if (failure)
        std::rethrow_exception(failure);

    // Settings are read only after the profile loaded; a profile failure has already rethrown
    // above, leaving the poll interval as it was.
    ReadSettings();
    int delay = 0;
    // Here DelayBetween must be a whole number, while delayBetweenMs falls back to 1000 for the
    // same text.
    if (!AppTools::ReadWhole(m_commPort.DelayBetween, delay))
        throw AppTools::ConvertError(
            QStringLiteral("[CommInitModbus] DelayBetween \"%1\" of %2 is not a valid whole number")
                .arg(m_commPort.DelayBetween, m_settingsFile));
    PollTimer->setInterval(delay);
    int times = 0;
    // TimesBeforeNoCommError is only validated here; chargeFailure reads it again through
    // timesBeforeNoCommError.
    if (!AppTools::ReadWhole(m_commPort.TimesBeforeNoCommError, times))
        throw AppTools::ConvertError(
            QStringLiteral("[CommInitModbus] TimesBeforeNoCommError \"%1\" of %2 is not a valid whole number")
                .arg(m_commPort.TimesBeforeNoCommError, m_settingsFile));
    StopTimer->setEnabled(false);
    StopTimer->setInterval(StopInterval);
}

void TModbusPanel::LoadDevices()
{
    // Without a data root nothing is cleared, so the previous devices and refusals stay.
    if (m_dataRoot.isEmpty())
        return;
    m_devices.Clear();
    m_profileRefusals.clear();
    const platform::IniFile profile(m_profileFile);
    const QStringList sections = profile.readSections();
    // An empty profile leaves the device list empty and shows LabelPortEmptyFile.
    if (sections.isEmpty()) {
        setStatusText(m_labels.LabelPortEmptyFile);
        return;
    }
    for (const QString &section : sections) {
        // A section whose name lacks "Device" is skipped, and the label shows LabelPortClosed.
        if (!section.contains(QLatin1String("Device"))) {
            setStatusText(m_labels.LabelPortClosed);
            continue;
        }
        const QStringList keys = profile.readSection(section);
        // Only sections with an Enable key, in any case, become devices.
        const bool hasEnable = std::any_of(keys.begin(), keys.end(), [](const QString &k) {
            return k.compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0;
        });
        if (!hasEnable)
            continue;

        auto device = std::make_unique<TMDevice>();
        const QStringList lines = profile.readSectionValues(section);
        // The first value line is taken as the enable switch. A section holding only that line
        // becomes a device with no requests and Enabled false.
        if (lines.size() > 1) {
            QString key, value;
            splitEntry(lines.first(), key, value);
            if (!AppTools::ParseBooleanWord(value, device->Enabled))
                throw AppTools::ConvertError(
                    QStringLiteral("Profile %1, section [%2]: \"%3\" is not a valid switch (true, false or a number)")
                        .arg(m_profileFile, section, lines.first()));
            for (int k = 1; k < lines.size(); ++k) {
                splitEntry(lines.at(k), key, value);
                // Each record is the request value ended by ";", followed by the section name and
                // k - 1. For example, "1;3;0;10;Grp" as the second line of [Device1] gives
                // "1;3;0;10;Grp;Device1;0;". Fields 5 and 6 later locate the device and the slot.
                const QString record =
                    endedBySemicolon(value) + section + QLatin1Char(';') + QString::number(k - 1) + QLatin1Char(';');
                // Keys beginning with R are reads and keys beginning with W are writes. Any other
                // key is ignored but still uses up an index, since k counts every line.
                if (key.startsWith(QLatin1Char('R'))) {
                    device->ReadRequests << record;
                    const QString refusal = readRefusal(AppTools::ParseFields(record));
                    // A refused read stays in ReadRequests and in the poll list; only enabled
                    // devices have it listed in m_profileRefusals.
                    if (device->Enabled && !refusal.isEmpty())
                        m_profileRefusals
                            << QStringLiteral("request %1 of %2 refused: %3").arg(key.trimmed(), section, refusal);
                } else if (key.startsWith(QLatin1Char('W'))) {
                    device->WriteRequests << record;
                }
            }
        }
        device->Name = section;
        m_devices.Add(std::move(device));
    }
}

void TModbusPanel::BuildPollList()
{
    // Holds the read requests of enabled devices, in device order and then key order.
    m_pollList.clear();
    for (int i = 0; i < m_devices.Count(); ++i) {
        const TMDevice *device = m_devices.GetItem(i);
        if (device->Enabled)
            m_pollList << device->ReadRequests;
    }
}

void TModbusPanel::BuildWriteList()
{
    // The slot functions' write indices are positions in this list, and WriteIndexOfDevice counts
    // them in the same order.
    m_writeList.clear();
    for (int i = 0; i < m_devices.Count(); ++i) {
        const TMDevice *device = m_devices.GetItem(i);
        if (device->Enabled)
            m_writeList << device->WriteRequests;
    }
}

void TModbusPanel::CreateDeviceGrids()
{
    // The profile is read once for all grids.
    const platform::IniFile profile(m_profileFile);
    for (int i = 0; i < m_devices.Count(); ++i) {
        TMDevice *device = m_devices.GetItem(i);
        // Grids are rebuilt so that there is exactly one per read request, in read order, matching
        // Grids to ReadRequests by position.
        device->Grids.clear();
        for (const QString &request : std::as_const(device->ReadRequests)) {
            auto grid = std::make_unique<platform::StringGrid>();
            // Field 4 of the record names the profile section that holds the grid's rows.
            fillGrid(profile, AppTools::GetRecordField(request, 4), *grid);
            device->Grids.push_back(std::move(grid));
        }
    }
}

void TModbusPanel::FillGridFromSection(const QString &Section, platform::StringGrid &Grid)
{
    fillGrid(platform::IniFile(m_profileFile), Section, Grid);
}

void TModbusPanel::fillGrid(const platform::IniFile &Profile, const QString &Section, platform::StringGrid &Grid)
{
    // Without a data root the grid is left as it was.
    if (m_dataRoot.isEmpty())
        return;
    QStringList rows;
    QString key, value;
    for (const QString &line : Profile.readSectionValues(Section)) {
        splitEntry(line, key, value);
        // Each row is the value ended by ";" followed by its key, e.g. "Temp=1;2" gives
        // "1;2;Temp;".
        rows << endedBySemicolon(value) + key + QLatin1Char(';');
    }
    AppTools::ListToGrid(rows, Grid);
}

// ---- lists and lookups

void TModbusPanel::ClearPollList()
{
    m_pollList.clear();
    // Changing the list restarts the pass at index 0 with a new cycle.
    m_pollIndex = 0;
    newCycle();
}

void TModbusPanel::AddPollRequest(const QString &Record)
{
    // The record goes last, and the cycle restarts just as in ClearPollList.
    m_pollList << Record;
    m_pollIndex = 0;
    newCycle();
}

int TModbusPanel::DeviceIndexByName(const QString &Name) const
{
    for (int i = 0; i < m_devices.Count(); ++i) {
        // Names match case-insensitively. When no name matches, the result is Count(), which
        // callers test with >= Count().
        if (m_devices.GetItem(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return m_devices.Count();
}

int TModbusPanel::NodeAddressOfDevice(const QString &Name) const
{
    for (int i = 0; i < m_devices.Count(); ++i) {
        const TMDevice *device = m_devices.GetItem(i);
        // Unlike DeviceIndexByName, this match is exact, case included.
        if (device->Name != Name)
            continue;
        if (device->ReadRequests.isEmpty())
            throw AppTools::ListIndexError(QStringLiteral("Device %1 has no read request").arg(Name));
        int node = -1;
        // The node is field 0 of the first read request. A marked node such as "WNU5" is no whole
        // number and gives -1.
        return AppTools::ReadWhole(AppTools::GetRecordField(device->ReadRequests.first(), 0), node) ? node : -1;
    }
    return -1;
}

QString TModbusPanel::StoredAnswer(const QString &Record) const
{
    const QStringList fields = AppTools::ParseFields(Record);
    // Field 5 names the device and field 6 the slot, with 0 as the slot's fallback.
    const int d = DeviceIndexByName(fields.value(5));
    if (d >= m_devices.Count())
        return QString();
    const TMDevice *device = m_devices.GetItem(d);
    return device->ReadAnswer(answerPosition(*device, Record, AppTools::WholeOr(fields.value(6), 0)));
}

int TModbusPanel::WriteIndexOfDevice(int Index) const
{
    // Counts the write requests of enabled devices before Index, in the order BuildWriteList uses.
    // For example, enabled devices with 2 and 3 writes give 0 and 2. A disabled device, a device
    // without writes, or an index past the list gives -1.
    int position = 0;
    for (int i = 0; i < m_devices.Count(); ++i) {
        const TMDevice *device = m_devices.GetItem(i);
        if (!device->Enabled)
            continue;
        if (i == Index)
            return device->WriteRequests.isEmpty() ? -1 : position;
        position += int(device->WriteRequests.size());
    }
    return -1;
}

// ---- write slot

void TModbusPanel::WaitWriteTaken()
{
    int rounds = 0;
    // Waits while the write is queued but not yet taken by a poll tick; the rounds used are kept
    // in m_waitWriteCount.
    while (m_writePending == 1 && rounds < WaitRounds) {
        ++rounds;
        platform::PumpWait(1);
    }
    m_waitWriteCount = rounds;
}

void TModbusPanel::WaitWriteComplete()
{
    int rounds = 0;
    // Waits for completeTransaction or failSlotWrite to set m_writeComplete; the rounds used are
    // kept in m_waitCompleteCount.
    while (m_writeComplete == 0 && rounds < WaitRounds) {
        ++rounds;
        platform::PumpWait(1);
    }
    m_waitCompleteCount = rounds;
}

TModbusPanel::TSlotWriteOutcome TModbusPanel::QueueSlotWrite(int Index, int Address, int Value)
{
    // Index is a position in the write list.
    if (Index < 0 || Index >= m_writeList.size())
        return TSlotWriteOutcome::NoWriteRequest;
    // A negative offset would mean the request's own register, a wider value would go out cut.
    if (!IsRegisterOffset(Address) || !FitsRegister(Value))
        return TSlotWriteOutcome::OutOfRange;
    // One slot: a second write would replace the first one's value, or take its completion for its own.
    if (WriteUnderWay())
        return TSlotWriteOutcome::Busy;
    // m_writeComplete is cleared before m_writePending is raised, so an earlier completion is not
    // taken for this write.
    m_writeIndex = Index;
    m_writeAddress = Address;
    m_slotValue = quint16(Value);
    m_writeComplete = 0;
    m_writePending = 1;
    return TSlotWriteOutcome::Written;
}

TModbusPanel::TSlotWriteOutcome TModbusPanel::SlotWrite(int Index, int Address, int Value)
{
    const TSlotWriteOutcome queued = QueueSlotWrite(Index, Address, Value);
    if (queued != TSlotWriteOutcome::Written)
        return queued;
    // Waits in two phases: first until pollTick takes the write, then until its transaction ends.
    WaitWriteTaken();
    if (m_writePending == 1) {
        // Withdrawn, so it cannot go out later when nobody expects it any more.
        m_writePending = 0;
        m_writeAddress = -1;
        return TSlotWriteOutcome::NotTaken;
    }
    WaitWriteComplete();
    // A write that was taken but has not finished is left as it is, because its transaction is
    // already under way.
    if (m_writeComplete == 0)
        return TSlotWriteOutcome::NotCompleted;
    // m_lastWrite is filled either by completeTransaction or by failSlotWrite, so a refused or
    // skipped write also ends up as Failed.
    return m_lastWrite.Result == 0 ? TSlotWriteOutcome::Written : TSlotWriteOutcome::Failed;
}

bool TModbusPanel::QueueSlotRead(int Index, int Address)
{
    // Index names a write request whose node the read borrows; startRequest sends it as function 3
    // for one register.
    if (Index < 0 || Index >= m_writeList.size() || !IsRegisterOffset(Address) || ReadUnderWay())
        return false;
    m_readIndex = Index;
    m_readAddress = Address;
    m_readComplete = 0;
    m_readPending = 1;
    return true;
}

std::optional<int> TModbusPanel::SlotRead(int Index, int Address, int *Result)
{
    // Result, when given, receives the failure code, and every failure returns no value.
    const auto fail = [&](int Code) -> std::optional<int> {
        if (Result)
            *Result = Code;
        return std::nullopt;
    };
    if (!QueueSlotRead(Index, Address))
        return fail(platform::ModbusControl::ResultRefused);
    for (int rounds = 0; m_readPending == 1 && rounds < WaitRounds; ++rounds)
        platform::PumpWait(1);
    if (m_readPending == 1) {
        m_readPending = 0; // withdrawn: nobody waits for it any more
        return fail(platform::ModbusControl::ResultNoReply);
    }
    for (int rounds = 0; m_readComplete == 0 && rounds < WaitRounds; ++rounds)
        platform::PumpWait(1);
    if (m_readComplete == 0)
        return fail(platform::ModbusControl::ResultNoReply);
    if (Result)
        *Result = m_lastRead.Result;
    // An answer for a register other than the one asked for also returns no value, even with
    // Result 0.
    if (m_lastRead.Result != 0 || m_lastRead.Register != Address)
        return std::nullopt;
    // The value is the first answer register read as signed 16 bits, e.g. 65535 comes back as -1.
    return m_lastRead.Value;
}

std::optional<int> TModbusPanel::PolledHolding(int Index, int Register, int AfterCycle, bool *Polled) const
{
    if (Polled)
        *Polled = false;
    if (Index < 0 || Index >= m_writeList.size())
        return std::nullopt;
    const int d = DeviceIndexByName(AppTools::ParseFields(m_writeList.at(Index)).value(5));
    if (d >= m_devices.Count())
        return std::nullopt;
    const TMDevice *device = m_devices.GetItem(d);
    // Looks for the first function-3 read request of the write request's device whose range covers
    // Register, that is on the poll list and that is sent in the current mode. Polled reports
    // whether one was found. For example, offset 100, quantity 10 and Register 105 take answer
    // field 5.
    for (int k = 0; k < device->ReadRequests.size(); ++k) {
        const QString &record = device->ReadRequests.at(k);
        const QStringList fields = AppTools::ParseFields(record);
        int offset = 0;
        int quantity = 0;
        if (functionCode(fields.value(1)) != 3 || !AppTools::ReadWhole(fields.value(2), offset) ||
            !AppTools::ReadWhole(fields.value(3), quantity) || Register < offset || Register >= offset + quantity ||
            !m_pollList.contains(record) || !sentInMode(fields.value(0), m_pollMode))
            continue;
        if (Polled)
            *Polled = true;
        // Only an answer received in a cycle after AfterCycle counts; a stale answer has cycle -1
        // and never does for an AfterCycle of -1 or more.
        if (device->AnswerCycles.value(k, -1) <= AfterCycle)
            return std::nullopt;
        int value = 0;
        // The answer holds one "value;" field per register, so Register - offset picks this
        // register's field.
        if (!AppTools::ReadWhole(AppTools::ParseFields(device->ReadAnswer(k)).value(Register - offset), value))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

void TModbusPanel::ArmPollTimer()
{
    // Once a stop is requested, the next wait becomes a StopTimer tick instead of a poll.
    if (StopRequested == 1)
        StopTimer->setEnabled(true);
    else
        PollTimer->setEnabled(true);
}

void TModbusPanel::DoCycleDone()
{
    emit OnCycleDone(this);
}

void TModbusPanel::DoPingTestDone()
{
    emit OnPingTestDone(this);
}

// ---- poll cycle

void TModbusPanel::PollTimerTick()
{
    try {
        pollTick();
    } catch (const std::exception &e) {
        logHandlerError("PollTimerTick", e.what());
    }
}

void TModbusPanel::pollTick()
{
    // One transaction at a time: a tick that comes while one is under way waits for its completion to re-arm.
    if (m_inFlight)
        return;
    // When reopenAgreed returns false, the tick ends without sending anything.
    if (!reopenAgreed())
        return;

    // Ping mode comes before slot work and polling: each tick sends function 17 with offset 0 and
    // quantity 1 to m_pingAddress.
    if (m_pingMode == 1) {
        if (m_pingAddress.isEmpty())
            return;
        const Request ping{
            m_pingAddress, QStringLiteral("17"), QStringLiteral("0"), QStringLiteral("1"), QString(), QString(),
            QString()};
        AddDebugLine(QStringLiteral("Ping device:  PortNum -> ") + m_commPort.CommAdapter);
        AddDebugLine(QStringLiteral("PingData -> "));
        for (const QString &field :
             {ping.node, ping.function, ping.offset, ping.quantity, ping.group, ping.device, ping.slot})
            AddDebugLine(field);
        startRequest(Kind::Ping, QString(), ping);
        return;
    }

    QString record;
    Kind kind = Kind::Poll;
    // A queued slot write goes before a queued slot read, and both go before the next poll
    // request.
    if (m_writePending == 1) {
        if (m_writeIndex < 0 || m_writeIndex >= m_writeList.size()) {
            failSlotWrite(QStringLiteral("Write refused, no write request at index %1").arg(m_writeIndex));
            return;
        }
        record = m_writeList.at(m_writeIndex);
        kind = Kind::Write;
        AddDebugLine(QStringLiteral("Write device: ") + record);
    } else if (m_readPending == 1) {
        if (m_readIndex < 0 || m_readIndex >= m_writeList.size()) {
            failSlotRead(QStringLiteral("Read refused, no write request at index %1").arg(m_readIndex));
            return;
        }
        record = m_writeList.at(m_readIndex);
        kind = Kind::Read;
        AddDebugLine(QStringLiteral("Read back device: ") + record);
    } else {
        const int n = int(m_pollList.size());
        const int p = m_pollIndex;
        // Trace with 3 requests: after CycleFinished, a tick starts a new cycle at 0; the next two
        // ticks send 1 and 2; the tick after that ends the cycle without sending. With a single
        // request, the tick after it ends the cycle.
        if (p == CycleFinished && n > 0) {
            m_pollIndex = 0;
            newCycle();
        } else if (p >= 0 && p < n - 1) {
            m_pollIndex = p + 1;
        } else if (n > 0 && p == n - 1) {
            // Finish before telling anyone, so a handler that re-arms the poll timer at once is not undone here.
            m_pollIndex = CycleFinished;
            PollTimer->setEnabled(false);
            DoCycleDone();
            return;
        } else {
            // Nothing to poll: the timer keeps ticking, but a stop request must still close the port.
            if (StopRequested == 1) {
                PollTimer->setEnabled(false);
                StopTimer->setEnabled(true);
            }
            return;
        }
        record = m_pollList.at(m_pollIndex);
        AddDebugLine(QStringLiteral("Poll device: ") + record);
    }

    const QStringList fields = AppTools::ParseFields(record);
    // Missing fields read as empty, e.g. in a record without a slot field.
    const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    startRequest(kind, record, Request{field(0), field(1), field(2), field(3), field(4), field(5), field(6)});
}

void TModbusPanel::startRequest(Kind kind, const QString &record, const Request &request)
{
    // The read slot reads one holding register, whatever the write request it borrows its node from says.
    const int fc = kind == Kind::Read ? 3 : functionCode(request.function);
    // Only what the cycle knows how to send goes out; the slot only ever sends a single-register write.
    const bool allowed = kind == Kind::Write ? fc == 6 : pollFunction(fc);
    int offset = 0;
    QString reason;
    // Only poll requests have their offset checked here; writes and read-backs take their register
    // from the slot.
    if (!allowed)
        reason = QStringLiteral("Request refused, function code -> ") + request.function;
    else if (kind == Kind::Poll && !AppTools::ReadWhole(request.offset, offset))
        reason = QStringLiteral("Request refused, register offset -> ") + request.offset;
    if (!reason.isEmpty()) {
        if (kind == Kind::Write) {
            failSlotWrite(reason);
        } else if (kind == Kind::Read) {
            failSlotRead(reason);
        } else {
            AddDebugLine(reason);
            if (kind == Kind::Poll)
                failRead(request.device, record, platform::ModbusControl::ResultRefused);
            ArmPollTimer();
        }
        return;
    }

    // Registers go out in 30001 (input) or 40001 (holding) numbering; e.g. function 3 with offset
    // 10 gives MemStart "40011".
    const int base = (fc == 4 || fc == 17) ? 30001 : 40001;
    // For function 6 the slot value is written, and this holds for a function-6 poll request too.
    // m_writeValue keeps the slot value for m_lastWrite.
    if (fc == 6)
        m_modbusControl->SetRequestRegister(0, m_slotValue);
    m_writeValue = m_slotValue;
    if (kind == Kind::Write) {
        // Clearing m_writePending marks the write as taken, which ends WaitWriteTaken; clearing
        // m_readPending does the same for SlotRead.
        m_writePending = 0;
        m_writeComplete = 0;
    } else if (kind == Kind::Read) {
        m_readPending = 0;
        m_readComplete = 0;
    }
    m_modbusControl->Function_ = fc;
    int quantity = 1;
    // A read-back always asks for one register; a quantity that is no whole number becomes 0.
    if (kind != Kind::Read && !AppTools::ReadWhole(request.quantity, quantity))
        quantity = 0;
    m_modbusControl->MemQty = quantity;
    // m_writeAddress is used once and then reset to -1. Without a slot address, the request's own
    // offset, or 0, is used.
    if (kind == Kind::Write && m_writeAddress >= 0) {
        offset = m_writeAddress;
        m_writeAddress = -1;
    } else if (kind == Kind::Read) {
        offset = m_readAddress;
    } else if (!AppTools::ReadWhole(request.offset, offset)) {
        offset = 0;
    }
    m_modbusControl->MemStart = QString::number(base + offset);

    // Node address marks: a whole number other than 9999 is sent; otherwise mark + "NU" + address decides by mode.
    const QString node = request.node.trimmed();
    QString target;
    const bool send = sentInMode(node, m_pollMode, &target);
    m_modbusControl->NodeAddress = target;

    // The device, slot, kind, record, function and register kept here are what
    // completeTransaction, storePayload and failRead work from.
    m_currentDevice = request.device;
    if (!AppTools::ReadWhole(request.slot, m_currentSlot))
        m_currentSlot = 0;
    m_kind = kind;
    m_record = record;
    m_function = fc;
    m_register = offset;

    if (!send) {
        switch (kind) {
        case Kind::Write:
            failSlotWrite(QStringLiteral("Write skipped by node address mark -> ") + node);
            break;
        case Kind::Read:
            failSlotRead(QStringLiteral("Read skipped by node address mark -> ") + node);
            break;
        case Kind::Ping:
            failPing(QStringLiteral("Ping skipped by node address mark -> ") + node);
            break;
        default:
            // A skipped poll request is stored at once as a padded answer, one "0;" per register,
            // in the current cycle and without any transaction; PayloadTimerTick then re-arms the
            // poll.
            m_answerPadded = true;
            m_answerQty = quantity;
            m_answer.clear();
            PayloadTimerTick();
            break;
        }
        return;
    }

    // The control's own polling is off and PollTimer stops, so only the completion re-arms the
    // cycle; m_inFlight keeps further ticks out meanwhile.
    m_modbusControl->AutoPollInterval = delayBetweenMs();
    m_modbusControl->AutoPollEnabled = false;
    PollTimer->setEnabled(false);
    m_inFlight = true;
    m_modbusControl->StartTransaction();
}

// A write that cannot go out still ends, as a failed single-register write, so its caller does not wait in vain.
void TModbusPanel::failSlotWrite(const QString &reason)
{
    m_writePending = 0;
    // The outcome keeps the slot address, which is then reset so it cannot carry over to the next
    // write.
    m_lastWrite = {platform::ModbusControl::ResultRefused, m_writeAddress, m_slotValue};
    m_writeAddress = -1;
    AddDebugLine(reason);
    m_lastResult = platform::ModbusControl::ResultRefused;
    m_lastResultString = reason;
    m_lastFunction = 6;
    // Setting m_writeComplete ends WaitWriteComplete, with ResultRefused as the outcome.
    m_writeComplete = 1;
    ArmPollTimer();
}

void TModbusPanel::failSlotRead(const QString &reason)
{
    m_readPending = 0;
    // SlotRead then reports ResultRefused through Result and returns no value.
    m_lastRead = {platform::ModbusControl::ResultRefused, m_readAddress, 0};
    AddDebugLine(reason);
    m_readComplete = 1;
    ArmPollTimer();
}

void TModbusPanel::failPing(const QString &reason)
{
    AddDebugLine(reason);
    // The ping result takes the same "Error n" form a failed transaction gives.
    m_pingResult = QStringLiteral("Error ") + QString::number(platform::ModbusControl::ResultRefused);
    DoPingTestDone();
}

void TModbusPanel::TransactionComplete(int n)
{
    try {
        completeTransaction(n);
    } catch (const std::exception &e) {
        logHandlerError("TransactionComplete", e.what());
        // After an exception the cycle is re-armed only when no timer would carry it on, so it
        // resumes without starting a second tick chain. A ping is not re-armed.
        if (m_kind != Kind::Ping && !PollTimer->Enabled() && !PayloadTimer->Enabled() && !StopTimer->Enabled())
            ArmPollTimer();
    }
}

void TModbusPanel::completeTransaction(int n)
{
    // A completion with nothing in flight is logged and ignored, so it cannot finish a slot write
    // or read it did not start.
    if (!m_inFlight) {
        AddDebugLine(QStringLiteral("Complete without a transaction under way, resultat %1").arg(n));
        return;
    }
    m_inFlight = false;

    m_statusLed->toggle();
    const QString resultString = m_modbusControl->ResultString();
    AddDebugLine(QStringLiteral("Complete resultat %1 %2").arg(n).arg(resultString));
    // n is kept as a signed 16-bit result, e.g. 65535 becomes -1.
    m_lastResult = qint16(quint16(n));
    m_lastFunction = m_function;
    if (m_kind == Kind::Write) {
        m_lastWrite = {m_lastResult, m_register, m_writeValue};
        m_writeComplete = 1;
    }
    m_lastResultString = resultString;

    QString identification;
    if (n == 0) {
        m_answerQty = m_modbusControl->MemQty;
        int node = 0;
        // The answer counts as padded when the node address that was sent is no whole number or is
        // 9999.
        m_answerPadded = !AppTools::ReadWhole(m_modbusControl->NodeAddress, node) || node == CycleFinished;
        // Copies as many registers as the low byte of MemQty gives; a MemQty of 0 copies 256.
        const int count = answerCount(m_answerQty);
        m_answer.resize(count);
        for (int i = 0; i < count; ++i)
            m_answer[i] = quint16(m_modbusControl->AnswerRegister(i));

        QString dataword = QStringLiteral("dataword -> ");
        QString length;
        // These lines only affect the log. Functions 3 and 4 show registers from index 1 onward;
        // function 17 shows identification bytes 2 up to byte 0's count plus one.
        if (m_function == 3 || m_function == 4) {
            for (int i = 1; i < m_modbusControl->MemQty; ++i)
                dataword += hex4(m_modbusControl->AnswerRegister(i)) + QLatin1Char('-');
            length = QString::number(m_modbusControl->MemQty - 1);
        } else if (m_function == 17) {
            const int b = m_modbusControl->AnswerByte(0) & 0xFF;
            for (int i = 2; i <= b + 1; ++i)
                identification += hex2(m_modbusControl->AnswerByte(i));
            dataword += identification;
            length = QString::number(b + 1);
        } else {
            length = QStringLiteral("0");
        }
        AddDebugLine(dataword);
        AddDebugLine(QStringLiteral("length ->") + length);
    }

    if (m_kind == Kind::Read) {
        // The read-back value is the first register as signed 16 bits, or 0 after a failure.
        m_lastRead = {n, m_register, n == 0 ? int(qint16(m_answer.value(0))) : 0};
        m_readComplete = 1;
    }

    // A ping ends here without a payload or a re-armed poll timer.
    if (m_kind == Kind::Ping) {
        if (n != 0) {
            AddDebugLine(QStringLiteral("PingData result ErrorNumber -> %1").arg(n));
            m_pingResult = QStringLiteral("Error %1").arg(n);
        } else {
            AddDebugLine(QStringLiteral("PingData result -> ") + identification);
            m_pingResult = identification;
        }
        applyMemoLimit();
        DoPingTestDone();
        return;
    }

    // After a function 6 transaction, both the payload delay and the next poll wait are
    // AfterWriteInterval.
    PayloadTimer->setInterval(m_function == 6 ? AfterWriteInterval : PayloadInterval);
    PollTimer->setInterval(m_function == 6 ? AfterWriteInterval : delayBetweenMs());
    if (n != 0) {
        // The cycle goes on with the next request, so the other devices and the recovery keep working; this one
        // has no answer in this cycle.
        if (n == platform::ModbusControl::ResultPortError)
            setStatusText(m_labels.LabelPortNoComm);
        // Only poll requests turn stale; slot reads and writes report through their own outcome.
        if (m_kind == Kind::Poll)
            failRead(m_currentDevice, m_record, n);
        chargeFailure(n);
        ArmPollTimer();
    } else {
        setStatusText(m_labels.LabelPortCommOk);
        // On success the answer is stored only when PayloadTimer fires, and that tick re-arms the
        // poll.
        PayloadTimer->setEnabled(true);
    }
    applyMemoLimit();
}

void TModbusPanel::chargeFailure(int n)
{
    int d = -1;
    // A no-reply is charged to the request's device; any other failure, such as a port error, goes
    // to the first device.
    if (n == platform::ModbusControl::ResultNoReply) {
        d = DeviceIndexByName(m_currentDevice);
        if (d >= m_devices.Count())
            d = -1;
    } else if (m_devices.Count() > 0) {
        d = 0;
    }
    if (d < 0) {
        AddDebugLine(QStringLiteral("Failure charged to no device -> ") + m_currentDevice);
        return;
    }
    TMDevice *device = m_devices.GetItem(d);
    const int limit = timesBeforeNoCommError();
    ++device->ErrorCount;
    // The count is capped at the limit. With limit 3, the fourth failure and each one after it
    // shows the device and sets the count back to 3.
    if (device->ErrorCount > limit) {
        setStatusText(m_labels.LabelPortErrorDevice + QLatin1Char(' ') + device->Name);
        device->ErrorCount = limit;
    }
}

void TModbusPanel::PayloadTimerTick()
{
    // Acts as a one-shot: the timer is turned off first, and the poll is re-armed even when
    // storing threw.
    PayloadTimer->setEnabled(false);
    try {
        storePayload();
    } catch (const std::exception &e) {
        logHandlerError("PayloadTimerTick", e.what());
    }
    ArmPollTimer();
}

void TModbusPanel::storePayload()
{
    const int count = answerCount(m_answerQty);
    QString text;
    text.reserve(count * 4);
    for (int i = 0; i < count; ++i) {
        // Each register becomes its signed value plus ";", e.g. registers 5 and 65535 give
        // "5;-1;".
        if (m_answerPadded)
            text += QLatin1String("0;");
        else
            text += QString::number(qint16(m_answer.value(i))) + QLatin1Char(';');
    }
    // The answer of a write to the unlock register would show the unlock value.
    const bool secret = (m_kind == Kind::Write || m_kind == Kind::Read) && IsSecretRegister(m_register);
    AddDebugLine(m_answerPadded ? QStringLiteral("Padding Payload") : QStringLiteral("Payload"));
    AddDebugLine(secret ? QStringLiteral("****") : text);
    AddDebugLine(m_answerPadded ? QStringLiteral("End Padding Payload") : QStringLiteral("End Payload"));

    const int d = DeviceIndexByName(m_currentDevice);
    // An answer for a device that is not in the list is logged but not kept.
    if (d >= m_devices.Count())
        return;
    AddDebugLine(QStringLiteral("device num -> %1").arg(d));
    TMDevice *device = m_devices.GetItem(d);
    if (m_kind == Kind::Write) {
        device->LastWriteAnswer = text;
    } else if (m_kind == Kind::Read) {
        // A read-back belongs to its caller, never to a poll request's slot.
    } else if (!m_pollList.contains(m_record)) {
        // The poll list changed while the request was under way: its slot may now belong to another request.
        AddDebugLine(QStringLiteral("Answer of a request no longer polled, not stored"));
    } else {
        // The answer is stamped with m_cycleNumber, which HasAllReadAnswers and PolledHolding
        // compare against.
        if (!device->StoreAnswer(answerPosition(*device, m_record, m_currentSlot), text, m_cycleNumber))
            AddDebugLine(QStringLiteral("Answer not stored, slot -> %1").arg(m_currentSlot));
    }
    AddDebugLine(QStringLiteral("listnum -> %1").arg(m_currentSlot));
    for (const QString &line : std::as_const(device->Results))
        AddDebugLine(line);
    // Every answer that reaches this point, whether kept or not, clears the device's failure
    // count.
    device->ErrorCount = 0;
}

void TModbusPanel::failRead(const QString &Device, const QString &Record, int Result)
{
    const int d = DeviceIndexByName(Device);
    if (d >= m_devices.Count())
        return;
    TMDevice *device = m_devices.GetItem(d);
    const int position = device->ReadPosition(Record);
    // A request that is not one of the device's reads turns stale at the current slot.
    device->MarkStale(position < 0 ? m_currentSlot : position, Result);
}

void TModbusPanel::flushPendingPayload()
{
    // Stores at once an answer whose PayloadTimer tick is still pending, without re-arming the
    // poll.
    if (!PayloadTimer->Enabled())
        return;
    PayloadTimer->setEnabled(false);
    storePayload();
}

int TModbusPanel::delayBetweenMs() const
{
    int delay = 0;
    // Falls back to 1000 when DelayBetween is no whole number.
    return AppTools::ReadWhole(m_commPort.DelayBetween, delay) ? delay : 1000;
}

int TModbusPanel::timesBeforeNoCommError() const
{
    int times = 0;
    // A limit that is no whole number becomes 0, so every failure shows the device.
    return AppTools::ReadWhole(m_commPort.TimesBeforeNoCommError, times) ? times : 0;
}

void TModbusPanel::logHandlerError(const char *where, const char *what)
{
    AddDebugLine(QStringLiteral("Error in %1: %2").arg(QLatin1String(where), QString::fromUtf8(what)));
}
