#pragma once
// The one path from the program to the controllers: the devices of the loaded profile, the poll cycle with its
// write slot and ping, the port, and the synchronous register operations that bypass the cycle.

#include "link/busaction.h"
#include "link/mdevice.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QLabel;

namespace platform {
class IniFile;
class Led;
class ModbusControl;
class StringGrid;
class Timer;
} // namespace platform

// [CommInitModbus] of the system file, as read.
struct TCommPortParameters
{
    bool Enabled = false;
    QString CommAdapter;
    QString Commsettings;
    QString TimeOuttrans;
    QString DelayBetween;
    QString DataMode;
    QString TimesBeforeNoCommError;
};

// [ModbusPanel] of the language file: the status texts.
struct TLabelstrings
{
    QString LabelPortClosed;
    QString LabelPortOpen;
    QString LabelPortWaiting;
    QString LabelPortNoComm;
    QString LabelPortCommError;
    QString LabelPortCommOk;
    QString LabelPortErrorDevice;
    QString LabelPortNoDevices;
    QString LabelPortEmptyFile;
};

class TModbusPanel;

// The owners' yes to one action. Only the link makes one (AskBusAction), so whoever starts polling has asked.
class TBusPermit
{
public:
    explicit operator bool() const { return m_agreed; }

private:
    friend class TModbusPanel;
    explicit TBusPermit(bool Agreed) : m_agreed(Agreed) {}
    bool m_agreed = false;
};

class TModbusPanel : public QWidget
{
    Q_OBJECT
public:
    // control: the bus control to host (the panel takes it over); null makes the real one.
    explicit TModbusPanel(QWidget *Owner = nullptr, platform::ModbusControl *control = nullptr);
    ~TModbusPanel() override;

    // The outcome of the last write from the slot. LastResult and LastFunction belong to whatever transaction
    // finished last, which may already be the next read by the time a waiting caller looks.
    struct TLastWrite
    {
        int Result = 0;
        int Register = -1; // register offset written (or meant to be)
        quint16 Value = 0;
    };

    // ---- what the link holds, read-only: each changes only through the link's own methods
    quint8 PollMode() const { return m_pollMode; }
    const QString &SettingsFile() const { return m_settingsFile; }
    const QString &DataRoot() const { return m_dataRoot; }
    const QString &ProfileFile() const { return m_profileFile; }
    const QString &LanguageFile() const { return m_languageFile; }
    int PollIndex() const { return m_pollIndex; }
    int CycleNumber() const { return m_cycleNumber; }
    const QStringList &PollList() const { return m_pollList; }
    const QStringList &WriteList() const { return m_writeList; }
    const QStringList &ProfileRefusals() const { return m_profileRefusals; }
    const QString &CurrentDevice() const { return m_currentDevice; }
    int CurrentSlot() const { return m_currentSlot; }
    const platform::ModbusControl *ModbusControl() const { return m_modbusControl; }
    quint8 WritePending() const { return m_writePending; }
    quint8 PingMode() const { return m_pingMode; }
    int AutoloadIndex() const { return m_autoloadIndex; }
    const QString &PingAddress() const { return m_pingAddress; }
    const QString &PingResult() const { return m_pingResult; }
    quint16 WriteValue() const { return m_slotValue; }
    int WriteIndex() const { return m_writeIndex; }
    int WriteAddress() const { return m_writeAddress; }
    const TCommPortParameters &CommPort() const { return m_commPort; }
    const QStringList &DebugMemo() const { return m_debugMemo; }
    bool DebugEnable() const { return m_debugEnable; }
    const TMDeviceList &Devices() const { return m_devices; }
    platform::Led *StatusLed() const { return m_statusLed; }
    QLabel *StatusLabel() const { return m_statusLabel; }
    const TLabelstrings &Labels() const { return m_labels; }
    int SelectedDevice() const { return m_selectedDevice; }
    int LastResult() const { return m_lastResult; }
    const QString &LastResultString() const { return m_lastResultString; }
    int WaitWriteCount() const { return m_waitWriteCount; }
    int WaitCompleteCount() const { return m_waitCompleteCount; }
    int LastFunction() const { return m_lastFunction; }
    quint8 WriteComplete() const { return m_writeComplete; }
    const TLastWrite &LastWrite() const { return m_lastWrite; }
    const QList<int> &SecretRegisters() const { return m_secretRegisters; }
    // The device whose write requests a value entry uses (the user's choice on the setpoint page).
    void SelectDevice(int Index) { m_selectedDevice = Index; }
    // A register whose values never go to a log in the clear (a tool's passwords).
    void AddSecretRegister(int Register)
    {
        if (!m_secretRegisters.contains(Register))
            m_secretRegisters.append(Register);
    }
    // The node the next ping goes to, and the position of the identification the scan tries.
    void SetPingAddress(const QString &Address) { m_pingAddress = Address; }
    void SetAutoloadIndex(int Index) { m_autoloadIndex = Index; }
    // The port the next open uses, as the user picked it.
    void SetCommAdapter(const QString &Adapter) { m_commPort.CommAdapter = Adapter; }
    // A text in the link's status label only (no StatusTextChanged).
    void ShowStatusLabel(const QString &Text);
    // Forgets every device's results, so what a reading takes is its own.
    void ClearDeviceResults();

    // Result of handing a value to the write slot.
    enum class TSlotWriteOutcome
    {
        Written,        // taken, and its own transaction ended with result 0
        NoWriteRequest, // no write request at that index: nothing queued
        NotTaken,       // the link did not take it in time: withdrawn from the slot
        NotCompleted,   // taken, but no completion reported in time
        Failed,         // completed with an error result
        OutOfRange,     // register offset or value a 16-bit register cannot take: nothing queued
        Busy            // another write still waits in the slot or for its answer: nothing queued or overwritten
    };
    // A raw register value, signed or unsigned; a holding register's offset.
    static bool FitsRegister(qint64 Value) { return Value >= -32768 && Value <= 0xFFFF; }
    static bool IsRegisterOffset(qint64 Offset) { return Offset >= 0 && Offset <= 0xFFFF; }
    // A link result that is the unit's exception answer (512 + the exception code): it refused the request.
    static bool IsException(int Result) { return Result > 512 && Result < 768; }

    // The controller codes (unlock, output override, heat-pump run), and the registers a tool adds (the
    // commissioning passwords), never go to a log in the clear.
    static bool IsControllerCode(int Register) { return Register == 438 || Register == 109 || Register == 111; }
    bool IsSecretRegister(int Register) const
    {
        return IsControllerCode(Register) || m_secretRegisters.contains(Register);
    }
    // Value as a log shows it: "****" for a secret register; without a link only the controller codes are known.
    static QString LoggedValue(const TModbusPanel *Link, int Register, int Value)
    {
        const bool secret = Link ? Link->IsSecretRegister(Register) : IsControllerCode(Register);
        return secret ? QStringLiteral("****") : QString::number(Value);
    }

    // ---- the gate, and starting and stopping the cycle
    // The owners of the unit; null (the default) agrees to everything. The link does not own it.
    void SetBusGate(TBusGate *Gate) { m_gate = Gate; }
    // Asks the owners once for a user action; the permit then starts what that action starts.
    TBusPermit AskBusAction(const TBusAction &Action);
    // As AskBusAction for a start of polling; while the link polls already such a start changes nothing on the
    // bus, and nobody is asked.
    TBusPermit AskToStart(const TBusAction &Action);
    // The port is open and the cycle is to go on (no stop requested).
    bool Polling() const;
    // Reads the settings and, when the port is enabled, opens it and lets the cycle run (ArmCycle: arm the poll
    // timer now; false leaves it to a line or delay still due). False without a permit (nothing is done) or with
    // the port disabled in the settings. Throws AppTools::ConvertError for a bad setting; the port stays as it was.
    bool StartPolling(const TBusPermit &Permit, bool ArmCycle);
    // Opens Port and pings PingAddress on it; its callers asked for the scan or the ping. Failure: why the port
    // did not open (then nothing is sent and the ping is answered as one that found no port).
    bool StartPing(const QString &Port, QString &Failure);
    // The cycle closes the port at its next turn.
    void RequestStop() { StopRequested = 1; }
    // Ends the ping mode and lets the cycle close the port.
    void EndPing()
    {
        m_pingMode = 0;
        StopRequested = 1;
    }
    // A requested stop taken to the link now (the stop timer), when the pacing of lines holds the cycle.
    void HonourStop();
    bool StopPending() const { return StopRequested == 1; }
    bool PollArmed() const;
    bool PayloadDue() const;
    bool StopDue() const;
    int PollInterval() const;
    int PayloadWait() const;
    // A transaction under way, an answer waiting to be stored or the next request due: the cycle goes on by itself
    // and ends with OnCycleDone.
    bool CycleUnderWay() const;
    // Why the port did not open or was lost; empty while it is open (or was never asked to open).
    QString OpenError() const;
    // How often the port was lost or could not be opened (see ModbusControl::PortLosses).
    int PortLosses() const;

    // ---- paths and profile
    void SetDataRoot(const QString &Path) { m_dataRoot = Path; }
    void SetSettingsFile(const QString &Path) { m_settingsFile = Path; }
    void SetLanguageFile(const QString &Path) { m_languageFile = Path; }
    void SetProfileFile(const QString &Path) { m_profileFile = Path; }
    // Devices, lists, grids, settings. Throws AppTools::ConvertError for a bad profile switch or setting; the
    // devices that did load, the lists and the grids are in place even then.
    void LoadProfile();
    void LoadDevices();
    void BuildPollList();
    void BuildWriteList();
    void CreateDeviceGrids();
    void FillGridFromSection(const QString &Section, platform::StringGrid &Grid);

    // ---- poll cycle and write slot
    void SetPollMode(quint8 Mode) { m_pollMode = Mode; }
    void ClearPollList();
    void AddPollRequest(const QString &Record);
    int PollRequestCount() const { return int(m_pollList.size()); }
    // First device whose name equals Name ignoring case; the device count when there is none.
    int DeviceIndexByName(const QString &Name) const;
    // Node address of the device named exactly Name (its first read request), -1 when there is none or it is no
    // number. Throws AppTools::ListIndexError for a device without read requests.
    int NodeAddressOfDevice(const QString &Name) const;
    // The answer the cycle stored for a poll request record (at its device's read position, or at its result slot
    // for a request that is not the device's own); empty while it has none.
    QString StoredAnswer(const QString &Record) const;
    // Position in WriteList of the first write request of device Index; -1 when it has none there.
    int WriteIndexOfDevice(int Index) const;
    void WaitWriteTaken();
    void WaitWriteComplete();
    // Places Value in the slot for write request Index at register offset Address and waits, pumping events,
    // until the link has taken and completed it or the waits run out.
    TSlotWriteOutcome SlotWrite(int Index, int Address, int Value);
    // The one way into the write slot: the same checks, the value queued for the cycle's next turn without waiting.
    // Written here means queued.
    TSlotWriteOutcome QueueSlotWrite(int Index, int Address, int Value);
    // A write waits in the slot or its transaction is under way.
    bool WriteUnderWay() const { return m_writePending == 1 || (m_inFlight && m_kind == Kind::Write); }
    // Switches the stop timer on while a stop is requested, else the poll timer.
    void ArmPollTimer();

    // ---- reading back what a write left in the unit, while the cycle runs
    // The read slot: one holding register read with function 3 before the cycle's next read request, on the node
    // and device of write request Index (the unit a tool writes to). Waits, pumping events, as the write slot does.
    // The value the unit sent, or nothing when the read did not answer (Result: the link's result code, 256 when it
    // was never sent).
    std::optional<int> SlotRead(int Index, int Address, int *Result = nullptr);
    // The same read queued without waiting (false: no such request or offset, or a read under way); its answer is
    // LastRead once ReadUnderWay is false again.
    bool QueueSlotRead(int Index, int Address);
    bool ReadUnderWay() const { return m_readPending == 1 || (m_inFlight && m_kind == Kind::Read); }
    // Holding register Register of the device of write request Index as the cycle's own read stored it in a cycle
    // numbered above AfterCycle; nothing while no such answer is there. Polled false: no request the cycle sends
    // in this poll mode reads that register.
    std::optional<int> PolledHolding(int Index, int Register, int AfterCycle, bool *Polled = nullptr) const;
    struct TLastRead
    {
        int Result = 0;
        int Register = -1;
        int Value = 0;
    };
    const TLastRead &LastRead() const { return m_lastRead; }

    // ---- settings, port, stop, ping
    // Throws AppTools::ConvertError for a missing or bad DebugEnable or Enabled (the rest is then not read).
    void ReadSettings();
    // A device path, or a name whose digits give a port number other than 0.
    static bool IsDevicePath(const QString &CommAdapter);
    static bool PortCanOpen(const QString &CommAdapter);
    void ClosePort();
    // The four numbers of a 16-digit identification; List stays empty for any other text.
    static void SplitIdentification(QStringList &List, const QString &Text);

    // ---- synchronous operations: each runs to its end, without pumping events, on the selected device's node
    QString ReadHoldingRegisters(quint16 Register, int Quantity);
    QString ReadInputRegisters(quint16 Register, int Quantity);
    QString WriteSingleRegister(quint16 Register, int Value);
    QString WriteMultipleRegisters(quint16 Register, int Quantity, const QString &Values);
    QString ProtectedReadBlock(quint16 Register, int Quantity, quint16 Area);
    QString ProtectedWriteBlock(quint16 Register, int Quantity, quint16 Area, const QString &Values);
    QString OpenComm();
    QString CloseComm();

    // ---- debug memo
    void AddDebugLine(const QString &Line);
    // The memo as a debug log file below DataRoot; the file's path, or empty when it could not be written (Error
    // then says why).
    QString SaveDebugLog(QString *Error = nullptr);
    // The memo written as the file Path, replacing it.
    bool WriteDebugLog(const QString &Path, QString *Error = nullptr) const;

    virtual void DoCycleDone();
    virtual void DoPingTestDone();

    // Handlers of the timers and the control; they never let an exception out.
    void PollTimerTick();
    void TransactionComplete(int n);
    void PayloadTimerTick();
    void StopTimerTick();

signals:
    void OnCycleDone(QObject *Sender);
    void OnPingTestDone(QObject *Sender);
    void StatusTextChanged(const QString &text);

private:
    friend struct TModbusPanelTestAccess; // tests that drive the cycle or the port without the owners

    // Throws AppTools::ConvertError for a CommAdapter without digits or a TimeOuttrans that is no whole number.
    void OpenPort();
    // Before a transaction on a port the control must open again (it was lost or never opened): the owners agree
    // first, or the link stops instead of reaching the bus.
    bool reopenAgreed();

    quint8 StopRequested = 0;
    platform::Timer *PollTimer = nullptr;
    platform::Timer *PayloadTimer = nullptr;
    platform::Timer *StopTimer = nullptr;
    TBusGate *m_gate = nullptr;
    quint8 m_pollMode = 0; // 0 normal, 1 maintenance tool open, 2 commissioning tool open
    QString m_settingsFile;
    QString m_dataRoot; // empty: nothing is read from the profile or the system file
    QString m_profileFile;
    QString m_languageFile;
    int m_pollIndex = 0;   // position of the last polled request; 9999 = cycle finished
    int m_cycleNumber = 0; // the cycle under way; a device is complete in it when every read answered in it
    QStringList m_pollList;
    QStringList m_writeList;
    // "request R2 of Device1 refused: ..." for each read request of an enabled device that the cycle will not send.
    QStringList m_profileRefusals;
    QString m_currentDevice;
    int m_currentSlot = 0;
    platform::ModbusControl *m_modbusControl = nullptr;
    quint8 m_writePending = 0;
    quint8 m_pingMode = 0;
    int m_autoloadIndex = 0;
    QString m_pingAddress;
    QString m_pingResult;
    quint16 m_slotValue = 0;
    int m_writeIndex = 0;
    int m_writeAddress = -1; // register offset for the next write from the slot; -1 = the request's own
    TCommPortParameters m_commPort;
    QStringList m_debugMemo; // transaction log lines
    bool m_debugEnable = false;
    TMDeviceList m_devices;
    platform::Led *m_statusLed = nullptr;
    QLabel *m_statusLabel = nullptr;
    TLabelstrings m_labels;
    int m_selectedDevice = 0;
    int m_lastResult = 0;
    QString m_lastResultString;
    int m_waitWriteCount = 0;
    int m_waitCompleteCount = 0;
    int m_lastFunction = 0;
    quint8 m_writeComplete = 0;
    TLastWrite m_lastWrite;
    quint8 m_readPending = 0;
    quint8 m_readComplete = 0;
    int m_readIndex = 0;
    int m_readAddress = 0;
    TLastRead m_lastRead;
    QList<int> m_secretRegisters;
    bool m_reopenAgreed = false;

    enum class Kind
    {
        None,
        Poll,
        Write,
        Read,
        Ping
    };
    struct Request
    {
        QString node, function, offset, quantity, group, device, slot;
    };

    void fillGrid(const platform::IniFile &Profile, const QString &Section, platform::StringGrid &Grid);
    void pollTick();
    void completeTransaction(int n);
    void startRequest(Kind kind, const QString &record, const Request &request);
    void failSlotWrite(const QString &reason);
    void failSlotRead(const QString &reason);
    void failPing(const QString &reason);
    void storePayload();
    void flushPendingPayload();
    // An answer counts only in the cycle that received it. A new number begins with every cycle, at every reset
    // of the poll position and when the port closes (a cycle resumed later would mix in answers of another time).
    void newCycle() { ++m_cycleNumber; }
    void failRead(const QString &Device, const QString &Record, int Result);
    void chargeFailure(int n);
    void applyMemoLimit();
    void setStatusText(const QString &text);
    void logHandlerError(const char *where, const char *what);
    int delayBetweenMs() const;
    int timesBeforeNoCommError() const;

    bool syncNode(QString &error);
    int runSync(int function, int memStart, int quantity);
    QString syncPayload() const;
    bool unlockSequence(quint16 Area, QString &failure);
    bool checkBlockWrite(int Quantity, const QString &Values, QVector<int> &values, QString &failure);
    QString writeBlocks(quint16 Register, int Quantity, const QVector<int> &values);

    // The transaction under way and the answer it left for the payload step, taken when it completed so that
    // nothing done on the control in between can change what is stored.
    Kind m_kind = Kind::None;
    QString m_record;
    int m_function = 0;
    int m_register = 0;
    quint16 m_writeValue = 0;
    bool m_inFlight = false;
    bool m_answerPadded = false;
    int m_answerQty = 0;
    QVector<quint16> m_answer;

    bool m_closing = false;
};
