// The link's settings and status texts, the port, the stop request, the identification and the debug memo.

#include "modbuspanel.h"

#include "apptools.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/modbuscontrol.h"
#include "platform/serialports.h"
#include "platform/textfile.h"
#include "platform/timer.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>

namespace {

constexpr int MemoLimit = 100000;
constexpr int BusyWaitMs = 100;

// Restores a flag however the scope ends.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }

private:
    bool &m_flag;
};

// Hexadecimal digits only (no sign, no prefix); 0 for anything else.
qint64 hexValue(const QString &text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (digit < 0)
            return 0;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

void TModbusPanel::ReadSettings()
{
    if (m_dataRoot.isEmpty())
        return;
    const QString section = QStringLiteral("CommInitModbus");
    const platform::IniFile system(m_settingsFile);
    m_commPort.CommAdapter = system.readString(section, QStringLiteral("CommAdapter"));
    m_commPort.Commsettings = system.readString(section, QStringLiteral("Commsettings"));
    m_commPort.TimeOuttrans = system.readString(section, QStringLiteral("TimeOuttrans"));
    m_commPort.DelayBetween = system.readString(section, QStringLiteral("DelayBetween"));
    m_commPort.DataMode = system.readString(section, QStringLiteral("DataMode"));
    m_commPort.TimesBeforeNoCommError = system.readString(section, QStringLiteral("TimesBeforeNoCommError"));

    const auto requireSwitch = [&](const QString &key) {
        bool value = false;
        const QString text = system.readString(section, key);
        if (!system.valueExists(section, key))
            throw AppTools::ConvertError(QStringLiteral("[%1] %2 is missing in %3").arg(section, key, m_settingsFile));
        if (!AppTools::ParseBooleanWord(text, value))
            throw AppTools::ConvertError(
                QStringLiteral("[%1] %2 \"%3\" of %4 is not a valid switch (true, false or a number)")
                    .arg(section, key, text, m_settingsFile));
        return value;
    };
    m_debugEnable = requireSwitch(QStringLiteral("DebugEnable"));
    m_commPort.Enabled = requireSwitch(QStringLiteral("Enabled"));

    const QString texts = QStringLiteral("ModbusPanel");
    const platform::IniFile language(m_languageFile);
    m_labels.LabelPortClosed = language.readString(texts, QStringLiteral("LabelPortClosed"));
    m_labels.LabelPortOpen = language.readString(texts, QStringLiteral("LabelPortOpen"));
    m_labels.LabelPortWaiting = language.readString(texts, QStringLiteral("LabelPortWaiting"));
    m_labels.LabelPortNoComm = language.readString(texts, QStringLiteral("LabelPortNoComm"));
    m_labels.LabelPortCommError = language.readString(texts, QStringLiteral("LabelPortCommError"));
    m_labels.LabelPortCommOk = language.readString(texts, QStringLiteral("LabelPortCommOk"));
    m_labels.LabelPortErrorDevice = language.readString(texts, QStringLiteral("LabelPortErrorDevice"));
    m_labels.LabelPortNoDevices = language.readString(texts, QStringLiteral("LabelPortNoDevices"));
    m_labels.LabelPortEmptyFile = language.readString(texts, QStringLiteral("LabelPortEmptyFile"));
}

bool TModbusPanel::IsDevicePath(const QString &CommAdapter)
{
    // A port the machine lists by its device path has no number of its own: it opens by its path.
    return CommAdapter.trimmed().startsWith(QLatin1Char('/'));
}

bool TModbusPanel::PortCanOpen(const QString &CommAdapter)
{
    int adapter = 0;
    return IsDevicePath(CommAdapter) || (AppTools::ParseInt(CommAdapter, adapter) == 0 && adapter != 0);
}

void TModbusPanel::OpenPort()
{
    int adapter = 0;
    const bool devicePath = IsDevicePath(m_commPort.CommAdapter);
    if (!devicePath && AppTools::ParseInt(m_commPort.CommAdapter, adapter) != 0)
        throw AppTools::ConvertError(
            QStringLiteral("[CommInitModbus] CommAdapter \"%1\" names no port number").arg(m_commPort.CommAdapter));
    if (!devicePath && adapter == 0)
        return;
    int timeout = 0;
    if (!AppTools::ReadWhole(m_commPort.TimeOuttrans, timeout))
        throw AppTools::ConvertError(QStringLiteral("[CommInitModbus] TimeOuttrans \"%1\" is not a valid whole number")
                                         .arg(m_commPort.TimeOuttrans));

    // Opening an open port takes the new properties; the control moves to another port by itself.
    m_modbusControl->Adapter = adapter;
    // "1", "COM01" and "COM 1" are all COM1: the port is named by its digits, never by the raw text.
    m_modbusControl->AdapterName = platform::AdapterPortName(m_commPort.CommAdapter);
    m_modbusControl->SystemFile = m_settingsFile;
    m_modbusControl->CommSettings = m_commPort.Commsettings;
    m_modbusControl->TimeoutTrans = timeout;
    m_modbusControl->setEnabled(true);
    // A port that did not open is no communication that is OK.
    setStatusText(m_modbusControl->OpenError().isEmpty() ? m_labels.LabelPortCommOk : m_labels.LabelPortNoComm);
}

void TModbusPanel::ClosePort()
{
    if (StopRequested != 1 || m_closing)
        return;
    FlagGuard closing(m_closing);

    PollTimer->setEnabled(false);
    flushPendingPayload();
    // Told before the first wait: a completion inside it would otherwise seem to come before the waiting.
    while (m_modbusControl->Busy()) {
        setStatusText(m_labels.LabelPortWaiting);
        platform::PumpWait(BusyWaitMs);
    }
    // The completion of the last transaction may still be queued behind the control's idle state.
    for (int i = 0; m_inFlight && i < 50; ++i)
        platform::PumpWait(10);
    m_inFlight = false;
    // What ran meanwhile may have re-armed the cycle; an answer that arrived is stored, not lost.
    const bool rearmed = PollTimer->Enabled() || StopTimer->Enabled() || PayloadTimer->Enabled();
    flushPendingPayload();
    PollTimer->setEnabled(false);
    StopTimer->setEnabled(false);
    if (StopRequested != 1) {
        // A start (another ping, logging) came in while we waited: the port stays open and the cycle goes on.
        if (rearmed)
            PollTimer->setEnabled(true);
        return;
    }

    m_modbusControl->setEnabled(false);
    m_modbusControl->ReleasePort();
    newCycle();
    setStatusText(m_labels.LabelPortClosed);
    m_statusLed->setActive(false);
    StopRequested = 0;
}

void TModbusPanel::StopTimerTick()
{
    StopTimer->setEnabled(false);
    try {
        ClosePort();
    } catch (const std::exception &e) {
        logHandlerError("StopTimerTick", e.what());
    }
}

void TModbusPanel::SplitIdentification(QStringList &List, const QString &Text)
{
    List.clear();
    if (Text.size() != 16)
        return;
    List << QString::number(qint32(quint32(hexValue(Text.mid(0, 8))))) << QString::number(hexValue(Text.mid(8, 2)))
         << QString::number(hexValue(Text.mid(10, 2))) << QString::number(hexValue(Text.mid(12, 4)));
}

void TModbusPanel::AddDebugLine(const QString &Line)
{
    m_debugMemo.append(Line);
}

QString TModbusPanel::SaveDebugLog(QString *Error)
{
    if (m_dataRoot.isEmpty())
        return QString();
    const QString folder = QDir(m_dataRoot).filePath(QStringLiteral("log/systemlog"));
    QDir().mkpath(folder);
    // A second Korvel on the folder, or a full memo saved twice in one second, keeps both.
    const QString path = platform::claimNewFileName(
        folder + QLatin1Char('/') + AppTools::TimeStampDigits(QDateTime::currentDateTime()) + QStringLiteral("debug"),
        QStringLiteral(".log"));
    if (WriteDebugLog(path, Error))
        return path;
    platform::releaseFileName(path);
    return QString();
}

bool TModbusPanel::WriteDebugLog(const QString &Path, QString *Error) const
{
    return platform::writeTextLines(Path, m_debugMemo, Error);
}

// Checked after every completed transaction, failed ones too, so a dead link cannot grow the memo without end.
void TModbusPanel::applyMemoLimit()
{
    if (m_debugMemo.size() <= MemoLimit)
        return;
    QString error;
    const bool lost = m_debugEnable && SaveDebugLog(&error).isEmpty() && !error.isEmpty();
    m_debugMemo.clear();
    // The memo goes either way; the log that follows says what it could not keep.
    if (lost)
        m_debugMemo.append(QStringLiteral("Debug lines before this one were not saved: ") + error);
}

void TModbusPanel::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
    emit StatusTextChanged(text);
}

QString TModbusPanel::OpenComm()
{
    StopRequested = 0;
    ReadSettings();
    OpenPort();
    return QStringLiteral("_Succes");
}

QString TModbusPanel::CloseComm()
{
    StopRequested = 1;
    ClosePort();
    return QStringLiteral("_Succes");
}

// ---- the gate, and starting and stopping the cycle

TBusPermit TModbusPanel::AskBusAction(const TBusAction &Action)
{
    return TBusPermit(!m_gate || m_gate->AgreeToBusAction(Action));
}

TBusPermit TModbusPanel::AskToStart(const TBusAction &Action)
{
    if (Polling())
        return TBusPermit(true);
    TBusAction start = Action;
    start.StartsPolling = true;
    return AskBusAction(start);
}

bool TModbusPanel::Polling() const
{
    return StopRequested == 0 && m_modbusControl && m_modbusControl->Enabled();
}

bool TModbusPanel::StartPolling(const TBusPermit &Permit, bool ArmCycle)
{
    if (!Permit)
        return false;
    ReadSettings();
    if (!m_commPort.Enabled)
        return false;
    OpenPort();
    StopRequested = 0;
    // A port the owners agreed to open counts as agreed to reopen until it is open.
    m_reopenAgreed = true;
    if (ArmCycle)
        PollTimer->setEnabled(true);
    return true;
}

bool TModbusPanel::StartPing(const QString &Port, QString &Failure)
{
    m_commPort.CommAdapter = Port;
    Failure.clear();
    // A name without a port number opens nothing, and the ping would go out on the port opened before.
    if (!PortCanOpen(Port)) {
        Failure = QStringLiteral("the port name has no port number");
    } else {
        try {
            OpenPort();
        } catch (const std::exception &e) {
            Failure = QString::fromUtf8(e.what());
        }
    }
    m_pingMode = 1;
    if (Failure.isEmpty()) {
        m_reopenAgreed = true;
        PollTimer->setEnabled(true);
        StopRequested = 0;
        return true;
    }
    PollTimer->setEnabled(false);
    StopRequested = 1;
    m_pingResult = QStringLiteral("Error %1").arg(platform::ModbusControl::ResultPortError);
    return false;
}

void TModbusPanel::HonourStop()
{
    if (StopRequested == 1)
        StopTimer->setEnabled(true);
}

bool TModbusPanel::PollArmed() const
{
    return PollTimer->Enabled();
}

bool TModbusPanel::PayloadDue() const
{
    return PayloadTimer->Enabled();
}

bool TModbusPanel::StopDue() const
{
    return StopTimer->Enabled();
}

int TModbusPanel::PollInterval() const
{
    return PollTimer->Interval();
}

int TModbusPanel::PayloadWait() const
{
    return PayloadTimer->Interval();
}

bool TModbusPanel::CycleUnderWay() const
{
    return (m_modbusControl && m_modbusControl->Busy()) || PayloadTimer->Enabled() || PollTimer->Enabled();
}

QString TModbusPanel::OpenError() const
{
    return m_modbusControl ? m_modbusControl->OpenError() : QString();
}

int TModbusPanel::PortLosses() const
{
    return m_modbusControl ? m_modbusControl->PortLosses() : 0;
}

bool TModbusPanel::reopenAgreed()
{
    if (m_modbusControl->OpenError().isEmpty()) {
        m_reopenAgreed = false; // open: the next loss is asked anew
        return true;
    }
    if (!m_modbusControl->Enabled() || m_reopenAgreed)
        return true;
    // An owner's answer may pump events: no tick may start a transaction while it is asked.
    const bool armed = PollTimer->Enabled();
    PollTimer->setEnabled(false);
    TBusAction reopen{QStringLiteral("Reopen the lost port")};
    reopen.Reopens = true;
    if (AskBusAction(reopen)) {
        m_reopenAgreed = true;
        PollTimer->setEnabled(armed);
        return true;
    }
    AddDebugLine(QStringLiteral("Reopen of the port refused by the unit's owner: the link stops"));
    StopRequested = 1;
    StopTimer->setEnabled(true);
    return false;
}

void TModbusPanel::ShowStatusLabel(const QString &Text)
{
    m_statusLabel->setText(Text);
}

void TModbusPanel::ClearDeviceResults()
{
    for (int d = 0; d < m_devices.Count(); ++d)
        m_devices.GetItem(d)->Results.clear();
}
