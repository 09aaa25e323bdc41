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

constexpr int CycleFinished = 9999;
constexpr int PayloadInterval = 10;
constexpr int AfterWriteInterval = 100;
constexpr int StopInterval = 50;
constexpr int WaitRounds = 2000;

// Request values and descriptor rows are fields each ended by ";"; a value that lost its final ";" would swallow
// the fields we append to it.
QString endedBySemicolon(const QString &value)
{
    QString v = value;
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
    key = eq < 0 ? line : line.left(eq);
    value = eq < 0 ? QString() : line.mid(eq + 1);
}

// The function code of a request, its lowest 8 bits; -1 when it is no whole number.
int functionCode(const QString &text)
{
    int fc = -1;
    return AppTools::ReadWhole(text, fc) ? fc & 0xFF : -1;
}

bool pollFunction(int fc)
{
    return fc == 3 || fc == 4 || fc == 6 || fc == 17;
}

// Why the cycle does not send a read request of these fields; empty when it does. The control refuses a quantity
// that is no number (it becomes 0); an offset that is no number would read register 0 in its place.
QString readRefusal(const QStringList &fields)
{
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
    const int count = quantity % 256;
    return count <= 0 ? count + 256 : count;
}

// Where a read answer is kept: at its request's read position, or at its result slot for a request that is not
// one of the device's own (the error log's).
int answerPosition(const TMDevice &device, const QString &record, int slot)
{
    const int position = device.ReadPosition(record);
    return position < 0 ? slot : position;
}

QString hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Whether the cycle sends a request with this node address in poll mode Mode, and to which address.
bool sentInMode(const QString &Node, quint8 Mode, QString *Target = nullptr)
{
    const QString node = Node.trimmed();
    QString target = node;
    bool send = true;
    int number = 0;
    if (!AppTools::ReadWhole(node, number) || number == CycleFinished) {
        const QStringList parts = node.split(QStringLiteral("NU"));
        if (parts.size() < 2) {
            send = false;
        } else {
            const QString mark = parts.at(0);
            if (mark == QLatin1String("W"))
                send = Mode != 1;
            else if (mark == QLatin1String("I"))
                send = Mode != 2;
            else if (mark == QLatin1String("WI") || mark == QLatin1String("IW"))
                send = Mode != 1 && Mode != 2;
            else if (mark.isEmpty())
                send = false;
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
    ModbusControl = control ? control : new platform::ModbusControl(this);
    ModbusControl->setParent(this);
    StatusLed = new platform::Led(this);
    StatusLabel = new QLabel(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StatusLed);
    layout->addWidget(StatusLabel, 1);

    PollTimer = new platform::Timer(this, 1000, false);
    PayloadTimer = new platform::Timer(this, PayloadInterval, false);
    StopTimer = new platform::Timer(this, StopInterval, false);
    connect(ModbusControl, &platform::ModbusControl::OnComplete, this, &TModbusPanel::TransactionComplete);
    connect(PollTimer, &platform::Timer::OnTimer, this, &TModbusPanel::PollTimerTick);
    connect(PayloadTimer, &platform::Timer::OnTimer, this, &TModbusPanel::PayloadTimerTick);
    connect(StopTimer, &platform::Timer::OnTimer, this, &TModbusPanel::StopTimerTick);
}

TModbusPanel::~TModbusPanel()
{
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
    PollIndex = 0;
    newCycle();
    WriteIndex = 0;
    if (failure)
        std::rethrow_exception(failure);

    ReadSettings();
    int delay = 0;
    if (!AppTools::ReadWhole(CommPort.DelayBetween, delay))
        throw AppTools::ConvertError(
            QStringLiteral("[CommInitModbus] DelayBetween \"%1\" of %2 is not a valid whole number")
                .arg(CommPort.DelayBetween, SettingsFile));
    PollTimer->setInterval(delay);
    int times = 0;
    if (!AppTools::ReadWhole(CommPort.TimesBeforeNoCommError, times))
        throw AppTools::ConvertError(
            QStringLiteral("[CommInitModbus] TimesBeforeNoCommError \"%1\" of %2 is not a valid whole number")
                .arg(CommPort.TimesBeforeNoCommError, SettingsFile));
    StopTimer->setEnabled(false);
    StopTimer->setInterval(StopInterval);
}

void TModbusPanel::LoadDevices()
{
    if (DataRoot.isEmpty())
        return;
    Devices.Clear();
    ProfileRefusals.clear();
    const platform::IniFile profile(ProfileFile);
    const QStringList sections = profile.readSections();
    if (sections.isEmpty()) {
        setStatusText(Labels.LabelPortEmptyFile);
        return;
    }
    for (const QString &section : sections) {
        if (!section.contains(QLatin1String("Device"))) {
            setStatusText(Labels.LabelPortClosed);
            continue;
        }
        const QStringList keys = profile.readSection(section);
        const bool hasEnable = std::any_of(keys.begin(), keys.end(), [](const QString &k) {
            return k.compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0;
        });
        if (!hasEnable)
            continue;

        auto device = std::make_unique<TMDevice>();
        const QStringList lines = profile.readSectionValues(section);
        if (lines.size() > 1) {
            QString key, value;
            splitEntry(lines.first(), key, value);
            if (!AppTools::ParseBooleanWord(value, device->Enabled))
                throw AppTools::ConvertError(
                    QStringLiteral("Profile %1, section [%2]: \"%3\" is not a valid switch (true, false or a number)")
                        .arg(ProfileFile, section, lines.first()));
            for (int k = 1; k < lines.size(); ++k) {
                splitEntry(lines.at(k), key, value);
                const QString record =
                    endedBySemicolon(value) + section + QLatin1Char(';') + QString::number(k - 1) + QLatin1Char(';');
                if (key.startsWith(QLatin1Char('R'))) {
                    device->ReadRequests << record;
                    const QString refusal = readRefusal(AppTools::ParseFields(record));
                    if (device->Enabled && !refusal.isEmpty())
                        ProfileRefusals
                            << QStringLiteral("request %1 of %2 refused: %3").arg(key.trimmed(), section, refusal);
                } else if (key.startsWith(QLatin1Char('W'))) {
                    device->WriteRequests << record;
                }
            }
        }
        device->Name = section;
        Devices.Add(std::move(device));
    }
}

void TModbusPanel::BuildPollList()
{
    PollList.clear();
    for (int i = 0; i < Devices.Count(); ++i) {
        const TMDevice *device = Devices.GetItem(i);
        if (device->Enabled)
            PollList << device->ReadRequests;
    }
}

void TModbusPanel::BuildWriteList()
{
    WriteList.clear();
    for (int i = 0; i < Devices.Count(); ++i) {
        const TMDevice *device = Devices.GetItem(i);
        if (device->Enabled)
            WriteList << device->WriteRequests;
    }
}

void TModbusPanel::CreateDeviceGrids()
{
    // The profile is read once for all grids.
    const platform::IniFile profile(ProfileFile);
    for (int i = 0; i < Devices.Count(); ++i) {
        TMDevice *device = Devices.GetItem(i);
        device->Grids.clear();
        for (const QString &request : std::as_const(device->ReadRequests)) {
            auto grid = std::make_unique<platform::StringGrid>();
            fillGrid(profile, AppTools::GetRecordField(request, 4), *grid);
            device->Grids.push_back(std::move(grid));
        }
    }
}

void TModbusPanel::FillGridFromSection(const QString &Section, platform::StringGrid &Grid)
{
    fillGrid(platform::IniFile(ProfileFile), Section, Grid);
}

void TModbusPanel::fillGrid(const platform::IniFile &Profile, const QString &Section, platform::StringGrid &Grid)
{
    if (DataRoot.isEmpty())
        return;
    QStringList rows;
    QString key, value;
    for (const QString &line : Profile.readSectionValues(Section)) {
        splitEntry(line, key, value);
        rows << endedBySemicolon(value) + key + QLatin1Char(';');
    }
    AppTools::ListToGrid(rows, Grid);
}

// ---- lists and lookups

void TModbusPanel::ClearPollList()
{
    PollList.clear();
    PollIndex = 0;
    newCycle();
}

void TModbusPanel::AddPollRequest(const QString &Record)
{
    PollList << Record;
    PollIndex = 0;
    newCycle();
}

int TModbusPanel::DeviceIndexByName(const QString &Name) const
{
    for (int i = 0; i < Devices.Count(); ++i) {
        if (Devices.GetItem(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return Devices.Count();
}

int TModbusPanel::NodeAddressOfDevice(const QString &Name) const
{
    for (int i = 0; i < Devices.Count(); ++i) {
        const TMDevice *device = Devices.GetItem(i);
        if (device->Name != Name)
            continue;
        if (device->ReadRequests.isEmpty())
            throw AppTools::ListIndexError(QStringLiteral("Device %1 has no read request").arg(Name));
        int node = -1;
        return AppTools::ReadWhole(AppTools::GetRecordField(device->ReadRequests.first(), 0), node) ? node : -1;
    }
    return -1;
}

QString TModbusPanel::StoredAnswer(const QString &Record) const
{
    const QStringList fields = AppTools::ParseFields(Record);
    const int d = DeviceIndexByName(fields.value(5));
    if (d >= Devices.Count())
        return QString();
    const TMDevice *device = Devices.GetItem(d);
    return device->ReadAnswer(answerPosition(*device, Record, AppTools::WholeOr(fields.value(6), 0)));
}

int TModbusPanel::WriteIndexOfDevice(int Index) const
{
    int position = 0;
    for (int i = 0; i < Devices.Count(); ++i) {
        const TMDevice *device = Devices.GetItem(i);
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
    while (WritePending == 1 && rounds < WaitRounds) {
        ++rounds;
        platform::PumpWait(1);
    }
    WaitWriteCount = rounds;
}

void TModbusPanel::WaitWriteComplete()
{
    int rounds = 0;
    while (WriteComplete == 0 && rounds < WaitRounds) {
        ++rounds;
        platform::PumpWait(1);
    }
    WaitCompleteCount = rounds;
}

TModbusPanel::TSlotWriteOutcome TModbusPanel::QueueSlotWrite(int Index, int Address, int Value)
{
    if (Index < 0 || Index >= WriteList.size())
        return TSlotWriteOutcome::NoWriteRequest;
    // A negative offset would mean the request's own register, a wider value would go out cut.
    if (!IsRegisterOffset(Address) || !FitsRegister(Value))
        return TSlotWriteOutcome::OutOfRange;
    // One slot: a second write would replace the first one's value, or take its completion for its own.
    if (WriteUnderWay())
        return TSlotWriteOutcome::Busy;
    WriteIndex = Index;
    WriteAddress = Address;
    WriteValue = quint16(Value);
    WriteComplete = 0;
    WritePending = 1;
    return TSlotWriteOutcome::Written;
}

TModbusPanel::TSlotWriteOutcome TModbusPanel::SlotWrite(int Index, int Address, int Value)
{
    const TSlotWriteOutcome queued = QueueSlotWrite(Index, Address, Value);
    if (queued != TSlotWriteOutcome::Written)
        return queued;
    WaitWriteTaken();
    if (WritePending == 1) {
        // Withdrawn, so it cannot go out later when nobody expects it any more.
        WritePending = 0;
        WriteAddress = -1;
        return TSlotWriteOutcome::NotTaken;
    }
    WaitWriteComplete();
    if (WriteComplete == 0)
        return TSlotWriteOutcome::NotCompleted;
    return LastWrite.Result == 0 ? TSlotWriteOutcome::Written : TSlotWriteOutcome::Failed;
}

std::optional<int> TModbusPanel::SlotRead(int Index, int Address, int *Result)
{
    const auto fail = [&](int Code) -> std::optional<int> {
        if (Result)
            *Result = Code;
        return std::nullopt;
    };
    if (Index < 0 || Index >= WriteList.size() || !IsRegisterOffset(Address) || ReadUnderWay())
        return fail(platform::ModbusControl::ResultRefused);
    ReadIndex = Index;
    ReadAddress = Address;
    ReadComplete = 0;
    ReadPending = 1;
    for (int rounds = 0; ReadPending == 1 && rounds < WaitRounds; ++rounds)
        platform::PumpWait(1);
    if (ReadPending == 1) {
        ReadPending = 0; // withdrawn: nobody waits for it any more
        return fail(platform::ModbusControl::ResultNoReply);
    }
    for (int rounds = 0; ReadComplete == 0 && rounds < WaitRounds; ++rounds)
        platform::PumpWait(1);
    if (ReadComplete == 0)
        return fail(platform::ModbusControl::ResultNoReply);
    if (Result)
        *Result = LastRead.Result;
    if (LastRead.Result != 0 || LastRead.Register != Address)
        return std::nullopt;
    return LastRead.Value;
}

std::optional<int> TModbusPanel::PolledHolding(int Index, int Register, int AfterCycle, bool *Polled) const
{
    if (Polled)
        *Polled = false;
    if (Index < 0 || Index >= WriteList.size())
        return std::nullopt;
    const int d = DeviceIndexByName(AppTools::ParseFields(WriteList.at(Index)).value(5));
    if (d >= Devices.Count())
        return std::nullopt;
    const TMDevice *device = Devices.GetItem(d);
    for (int k = 0; k < device->ReadRequests.size(); ++k) {
        const QString &record = device->ReadRequests.at(k);
        const QStringList fields = AppTools::ParseFields(record);
        int offset = 0;
        int quantity = 0;
        if (functionCode(fields.value(1)) != 3 || !AppTools::ReadWhole(fields.value(2), offset) ||
            !AppTools::ReadWhole(fields.value(3), quantity) || Register < offset || Register >= offset + quantity ||
            !PollList.contains(record) || !sentInMode(fields.value(0), PollMode))
            continue;
        if (Polled)
            *Polled = true;
        if (device->AnswerCycles.value(k, -1) <= AfterCycle)
            return std::nullopt;
        int value = 0;
        if (!AppTools::ReadWhole(AppTools::ParseFields(device->ReadAnswer(k)).value(Register - offset), value))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

void TModbusPanel::ArmPollTimer()
{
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
    if (!reopenAgreed())
        return;

    if (PingMode == 1) {
        if (PingAddress.isEmpty())
            return;
        const Request ping{
            PingAddress, QStringLiteral("17"), QStringLiteral("0"), QStringLiteral("1"), QString(), QString(),
            QString()};
        AddDebugLine(QStringLiteral("Ping device:  PortNum -> ") + CommPort.CommAdapter);
        AddDebugLine(QStringLiteral("PingData -> "));
        for (const QString &field :
             {ping.node, ping.function, ping.offset, ping.quantity, ping.group, ping.device, ping.slot})
            AddDebugLine(field);
        startRequest(Kind::Ping, QString(), ping);
        return;
    }

    QString record;
    Kind kind = Kind::Poll;
    if (WritePending == 1) {
        if (WriteIndex < 0 || WriteIndex >= WriteList.size()) {
            failSlotWrite(QStringLiteral("Write refused, no write request at index %1").arg(WriteIndex));
            return;
        }
        record = WriteList.at(WriteIndex);
        kind = Kind::Write;
        AddDebugLine(QStringLiteral("Write device: ") + record);
    } else if (ReadPending == 1) {
        if (ReadIndex < 0 || ReadIndex >= WriteList.size()) {
            failSlotRead(QStringLiteral("Read refused, no write request at index %1").arg(ReadIndex));
            return;
        }
        record = WriteList.at(ReadIndex);
        kind = Kind::Read;
        AddDebugLine(QStringLiteral("Read back device: ") + record);
    } else {
        const int n = int(PollList.size());
        const int p = PollIndex;
        if (p == CycleFinished && n > 0) {
            PollIndex = 0;
            newCycle();
        } else if (p >= 0 && p < n - 1) {
            PollIndex = p + 1;
        } else if (n > 0 && p == n - 1) {
            // Finish before telling anyone, so a handler that re-arms the poll timer at once is not undone here.
            PollIndex = CycleFinished;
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
        record = PollList.at(PollIndex);
        AddDebugLine(QStringLiteral("Poll device: ") + record);
    }

    const QStringList fields = AppTools::ParseFields(record);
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

    const int base = (fc == 4 || fc == 17) ? 30001 : 40001;
    if (fc == 6)
        ModbusControl->SetRequestRegister(0, WriteValue);
    m_writeValue = WriteValue;
    if (kind == Kind::Write) {
        WritePending = 0;
        WriteComplete = 0;
    } else if (kind == Kind::Read) {
        ReadPending = 0;
        ReadComplete = 0;
    }
    ModbusControl->Function_ = fc;
    int quantity = 1;
    if (kind != Kind::Read && !AppTools::ReadWhole(request.quantity, quantity))
        quantity = 0;
    ModbusControl->MemQty = quantity;
    if (kind == Kind::Write && WriteAddress >= 0) {
        offset = WriteAddress;
        WriteAddress = -1;
    } else if (kind == Kind::Read) {
        offset = ReadAddress;
    } else if (!AppTools::ReadWhole(request.offset, offset)) {
        offset = 0;
    }
    ModbusControl->MemStart = QString::number(base + offset);

    // Node address marks: a whole number other than 9999 is sent; otherwise mark + "NU" + address decides by mode.
    const QString node = request.node.trimmed();
    QString target;
    const bool send = sentInMode(node, PollMode, &target);
    ModbusControl->NodeAddress = target;

    CurrentDevice = request.device;
    if (!AppTools::ReadWhole(request.slot, CurrentSlot))
        CurrentSlot = 0;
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
            m_answerPadded = true;
            m_answerQty = quantity;
            m_answer.clear();
            PayloadTimerTick();
            break;
        }
        return;
    }

    ModbusControl->AutoPollInterval = delayBetweenMs();
    ModbusControl->AutoPollEnabled = false;
    PollTimer->setEnabled(false);
    m_inFlight = true;
    ModbusControl->StartTransaction();
}

// A write that cannot go out still ends, as a failed single-register write, so its caller does not wait in vain.
void TModbusPanel::failSlotWrite(const QString &reason)
{
    WritePending = 0;
    LastWrite = {platform::ModbusControl::ResultRefused, WriteAddress, WriteValue};
    WriteAddress = -1;
    AddDebugLine(reason);
    LastResult = platform::ModbusControl::ResultRefused;
    LastResultString = reason;
    LastFunction = 6;
    WriteComplete = 1;
    ArmPollTimer();
}

void TModbusPanel::failSlotRead(const QString &reason)
{
    ReadPending = 0;
    LastRead = {platform::ModbusControl::ResultRefused, ReadAddress, 0};
    AddDebugLine(reason);
    ReadComplete = 1;
    ArmPollTimer();
}

void TModbusPanel::failPing(const QString &reason)
{
    AddDebugLine(reason);
    PingResult = QStringLiteral("Error ") + QString::number(platform::ModbusControl::ResultRefused);
    DoPingTestDone();
}

void TModbusPanel::TransactionComplete(int n)
{
    try {
        completeTransaction(n);
    } catch (const std::exception &e) {
        logHandlerError("TransactionComplete", e.what());
        if (m_kind != Kind::Ping && !PollTimer->Enabled() && !PayloadTimer->Enabled() && !StopTimer->Enabled())
            ArmPollTimer();
    }
}

void TModbusPanel::completeTransaction(int n)
{
    if (!m_inFlight) {
        AddDebugLine(QStringLiteral("Complete without a transaction under way, resultat %1").arg(n));
        return;
    }
    m_inFlight = false;

    StatusLed->toggle();
    const QString resultString = ModbusControl->ResultString();
    AddDebugLine(QStringLiteral("Complete resultat %1 %2").arg(n).arg(resultString));
    LastResult = qint16(quint16(n));
    LastFunction = m_function;
    if (m_kind == Kind::Write) {
        LastWrite = {LastResult, m_register, m_writeValue};
        WriteComplete = 1;
    }
    LastResultString = resultString;

    QString identification;
    if (n == 0) {
        m_answerQty = ModbusControl->MemQty;
        int node = 0;
        m_answerPadded = !AppTools::ReadWhole(ModbusControl->NodeAddress, node) || node == CycleFinished;
        const int count = answerCount(m_answerQty);
        m_answer.resize(count);
        for (int i = 0; i < count; ++i)
            m_answer[i] = quint16(ModbusControl->AnswerRegister(i));

        QString dataword = QStringLiteral("dataword -> ");
        QString length;
        if (m_function == 3 || m_function == 4) {
            for (int i = 1; i < ModbusControl->MemQty; ++i)
                dataword += hex4(ModbusControl->AnswerRegister(i)) + QLatin1Char('-');
            length = QString::number(ModbusControl->MemQty - 1);
        } else if (m_function == 17) {
            const int b = ModbusControl->AnswerByte(0) & 0xFF;
            for (int i = 2; i <= b + 1; ++i)
                identification += hex2(ModbusControl->AnswerByte(i));
            dataword += identification;
            length = QString::number(b + 1);
        } else {
            length = QStringLiteral("0");
        }
        AddDebugLine(dataword);
        AddDebugLine(QStringLiteral("length ->") + length);
    }

    if (m_kind == Kind::Read) {
        LastRead = {n, m_register, n == 0 ? int(qint16(m_answer.value(0))) : 0};
        ReadComplete = 1;
    }

    if (m_kind == Kind::Ping) {
        if (n != 0) {
            AddDebugLine(QStringLiteral("PingData result ErrorNumber -> %1").arg(n));
            PingResult = QStringLiteral("Error %1").arg(n);
        } else {
            AddDebugLine(QStringLiteral("PingData result -> ") + identification);
            PingResult = identification;
        }
        applyMemoLimit();
        DoPingTestDone();
        return;
    }

    PayloadTimer->setInterval(m_function == 6 ? AfterWriteInterval : PayloadInterval);
    PollTimer->setInterval(m_function == 6 ? AfterWriteInterval : delayBetweenMs());
    if (n != 0) {
        // The cycle goes on with the next request, so the other devices and the recovery keep working; this one
        // has no answer in this cycle.
        if (n == platform::ModbusControl::ResultPortError)
            setStatusText(Labels.LabelPortNoComm);
        if (m_kind == Kind::Poll)
            failRead(CurrentDevice, m_record, n);
        chargeFailure(n);
        ArmPollTimer();
    } else {
        setStatusText(Labels.LabelPortCommOk);
        PayloadTimer->setEnabled(true);
    }
    applyMemoLimit();
}

void TModbusPanel::chargeFailure(int n)
{
    int d = -1;
    if (n == platform::ModbusControl::ResultNoReply) {
        d = DeviceIndexByName(CurrentDevice);
        if (d >= Devices.Count())
            d = -1;
    } else if (Devices.Count() > 0) {
        d = 0;
    }
    if (d < 0) {
        AddDebugLine(QStringLiteral("Failure charged to no device -> ") + CurrentDevice);
        return;
    }
    TMDevice *device = Devices.GetItem(d);
    const int limit = timesBeforeNoCommError();
    ++device->ErrorCount;
    if (device->ErrorCount > limit) {
        setStatusText(Labels.LabelPortErrorDevice + QLatin1Char(' ') + device->Name);
        device->ErrorCount = limit;
    }
}

void TModbusPanel::PayloadTimerTick()
{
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

    const int d = DeviceIndexByName(CurrentDevice);
    if (d >= Devices.Count())
        return;
    AddDebugLine(QStringLiteral("device num -> %1").arg(d));
    TMDevice *device = Devices.GetItem(d);
    if (m_kind == Kind::Write) {
        device->LastWriteAnswer = text;
    } else if (m_kind == Kind::Read) {
        // A read-back belongs to its caller, never to a poll request's slot.
    } else if (!PollList.contains(m_record)) {
        // The poll list changed while the request was under way: its slot may now belong to another request.
        AddDebugLine(QStringLiteral("Answer of a request no longer polled, not stored"));
    } else {
        if (!device->StoreAnswer(answerPosition(*device, m_record, CurrentSlot), text, CycleNumber))
            AddDebugLine(QStringLiteral("Answer not stored, slot -> %1").arg(CurrentSlot));
    }
    AddDebugLine(QStringLiteral("listnum -> %1").arg(CurrentSlot));
    for (const QString &line : std::as_const(device->Results))
        AddDebugLine(line);
    device->ErrorCount = 0;
}

void TModbusPanel::failRead(const QString &Device, const QString &Record, int Result)
{
    const int d = DeviceIndexByName(Device);
    if (d >= Devices.Count())
        return;
    TMDevice *device = Devices.GetItem(d);
    const int position = device->ReadPosition(Record);
    device->MarkStale(position < 0 ? CurrentSlot : position, Result);
}

void TModbusPanel::flushPendingPayload()
{
    if (!PayloadTimer->Enabled())
        return;
    PayloadTimer->setEnabled(false);
    storePayload();
}

int TModbusPanel::delayBetweenMs() const
{
    int delay = 0;
    return AppTools::ReadWhole(CommPort.DelayBetween, delay) ? delay : 1000;
}

int TModbusPanel::timesBeforeNoCommError() const
{
    int times = 0;
    return AppTools::ReadWhole(CommPort.TimesBeforeNoCommError, times) ? times : 0;
}

void TModbusPanel::logHandlerError(const char *where, const char *what)
{
    AddDebugLine(QStringLiteral("Error in %1: %2").arg(QLatin1String(where), QString::fromUtf8(what)));
}
