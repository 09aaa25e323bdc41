#include "hamegwattform.h"

#include "link/apptools.h"
#include "meterreadings.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/timer.h"

#include <QLabel>
#include <QScopeGuard>

THamegWattform *HamegWattform = nullptr;

namespace {

constexpr int Baud = 9600;
constexpr int ReceiveMs = 100;
constexpr int InitStepMs = 200;
constexpr int OpenSettleMs = 100;
constexpr int RestartMs = 1000;
// The meter sends a reading every second or so; ten without one is a meter that has stopped.
constexpr int SilenceMs = 10000;
// A close drops what is still queued; 40 characters at 9600 baud leave in well under this.
constexpr int DrainMs = 1000;
// What may wait unread in the port while ErrorFlag is set: some readings, never an unbounded flood.
constexpr int UnreadLimit = 64 * MaxMeterReplyLength;
const QString kSection = QStringLiteral("CommInitHameg");

} // namespace

THamegWattform::THamegWattform(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HamegWattform"));
    setWindowTitle(QStringLiteral("HamegWattform"));
    labhameg = new QLabel(this);
    labhameg->setObjectName(QStringLiteral("labhameg"));
    HamegCommLED = new platform::Led(this);
    HamegCommLED->setObjectName(QStringLiteral("HamegCommLED"));
    HamegCommLED->setFixedSize(12, 12);
    VaComm1 = new platform::SerialComm(this);
    VaComm1->setObjectName(QStringLiteral("VaComm1"));
    VaComm1->setBaudRate(Baud);
    Hameg_rx_Timer1 = new platform::Timer(this, ReceiveMs, false);
    Inittimer = new platform::Timer(this, InitStepMs, false);
    RestartTimer = new platform::Timer(this, RestartMs, false);
    for (int i = 0; i < 3; ++i) {
        ValueTimers[i] = new platform::Timer(this, SilenceMs, false);
        connect(ValueTimers[i], &platform::Timer::OnTimer, this, [this, i] { ValueTimerTick(i); });
    }
    connect(VaComm1, &platform::SerialComm::rxChar, this, &THamegWattform::VaComm1RxChar);
    connect(VaComm1, &platform::SerialComm::portLost, this, &THamegWattform::PortLost);
    connect(RestartTimer, &platform::Timer::OnTimer, this, &THamegWattform::RestartTimerTick);
    connect(Hameg_rx_Timer1, &platform::Timer::OnTimer, this, &THamegWattform::Hameg_rx_Timer1Timer);
    connect(Inittimer, &platform::Timer::OnTimer, this, &THamegWattform::InittimerTimer);
}

THamegWattform::~THamegWattform()
{
    // Shown in the status bar, owned here; whichever goes first, they are freed once.
    delete labhameg;
    delete HamegCommLED;
}

bool THamegWattform::ReadSettings()
{
    Reading1 = Reading2 = Reading3 = 0;
    for (int i = 0; i < 3; ++i)
        m_read[i] = m_fresh[i] = false;
    ErrorFlag = false;
    const QString file = MeterSettingsFile(SettingsFile);
    const platform::IniFile system(file);
    TCommPortParameters &settings = CommPortParameters;
    settings.CommAdapter = system.readString(kSection, QStringLiteral("CommAdapter"));
    settings.Name = system.readString(kSection, QStringLiteral("Name"));
    const QString enabled = system.readString(kSection, QStringLiteral("Enabled"));
    if (!AppTools::ParseBooleanWord(enabled, settings.Enabled)) {
        settings.Enabled = false;
        platform::prompts().showMessage(
            system.valueExists(kSection, QStringLiteral("Enabled"))
                ? QStringLiteral("[%1] Enabled \"%2\" of %3 is not a valid switch (true, false or a number). The "
                                 "power meter stays off.")
                      .arg(kSection, enabled, file)
                : QStringLiteral("[%1] Enabled is missing in %2. The power meter stays off.").arg(kSection, file));
        return false;
    }
    CommOkText = system.readString(kSection, QStringLiteral("str_commok"));
    ErrorDeviceText = system.readString(kSection, QStringLiteral("str_errordevice"));
    CommErrorText = system.readString(kSection, QStringLiteral("str_commerror"));
    NoCommText = system.readString(kSection, QStringLiteral("str_nocomm"));
    return true;
}

void THamegWattform::InittimerTimer()
{
    // A phase waits and writes; a tick that comes meanwhile must not start the next phase inside it.
    if (m_inPhase)
        return;
    m_inPhase = true;
    const auto done = qScopeGuard([this] { m_inPhase = false; });
    const bool enabled = CommPortParameters.Enabled;
    switch (InitPhase) {
    case 0:
        m_running = enabled;
        if (enabled)
            SendInit(*VaComm1, *labhameg, CommPortParameters, *HamegCommLED);
        break;
    case 1:
        if (enabled)
            SendStart(*VaComm1, *labhameg, CommPortParameters, *Hameg_rx_Timer1);
        break;
    default:
        Inittimer->setEnabled(false);
        InitPhase = 0;
        if (enabled)
            Hameg_rx_Timer1->setEnabled(true);
        return;
    }
    // A stop during the phase has switched the timer off and reset the phase.
    if (Inittimer->Enabled())
        ++InitPhase;
}

// Who holds a device another opener has, for the status text; empty for any other failure.
QString THamegWattform::heldBy(const platform::SerialComm &Port)
{
    return Port.errorKind() == platform::SerialComm::OpenError::Held ? QStringLiteral(": ") + Port.errorString()
                                                                     : QString();
}

bool THamegWattform::preparePort(platform::SerialComm &Port, const TCommPortParameters &Parameters, int &number) const
{
    Port.setBaudRate(Baud);
    number = 0;
    const bool numbered = MeterPortNumber(Parameters.CommAdapter, number);
    const QString device = MeterDevice(Parameters.CommAdapter, MeterSettingsFile(SettingsFile));
    Port.setDeviceName(device);
    return numbered && !device.isEmpty();
}

bool THamegWattform::sendCommands(platform::SerialComm &Port, const QStringList &commands)
{
    bool written = false;
    for (const QString &command : commands) {
        for (const QChar c : command + QLatin1Char('\r'))
            written = Port.writeText(QString(c)) == 1;
    }
    return written;
}

void THamegWattform::SendInit(platform::SerialComm &Port, QLabel &Label, const TCommPortParameters &Parameters,
                              platform::Led &Led)
{
    Label.setText(Parameters.Name + QStringLiteral(": Init"));
    Port.close();
    Hameg_rx_Timer1->setEnabled(false);
    Led.setActive(false);
    int number = 0;
    bool written = false;
    const bool named = preparePort(Port, Parameters, number);
    const bool opened = named && Port.open();
    const QString held = named && !opened ? heldBy(Port) : QString();
    if (opened) {
        const int stops = m_stops;
        platform::PumpWait(OpenSettleMs);
        if (m_stops != stops)
            return; // stopped meanwhile: the stop has closed the port and said so
        written = sendCommands(Port, {QStringLiteral("watt"), QStringLiteral("watt"), QStringLiteral("auto:u"),
                                      QStringLiteral("auto:u"), QStringLiteral("auto:i"), QStringLiteral("auto:i")});
        Port.waitWritten(DrainMs);
    }
    Port.close();
    if (written) {
        Label.setText(Parameters.Name + QStringLiteral(": Init OK"));
        ErrorFlag = false;
    } else {
        Label.setText(NoCommText + Parameters.Name + QStringLiteral("Port %1").arg(number) + held);
        ErrorFlag = true;
    }
}

void THamegWattform::SendStart(platform::SerialComm &Port, QLabel &Label, const TCommPortParameters &Parameters,
                               platform::Timer &ReceiveTimer)
{
    ReceiveTimer.setEnabled(false);
    int number = 0;
    const bool named = preparePort(Port, Parameters, number);
    Port.close();
    const bool opened = named && Port.open();
    const bool written = opened && sendCommands(Port, {QStringLiteral("ma1")});
    const QString tail = QLatin1Char(' ') + Parameters.Name + QStringLiteral(" COM %1").arg(number) +
                         (named && !opened ? heldBy(Port) : QString());
    Label.setText((written ? CommOkText : CommErrorText) + tail);
    ErrorFlag = !written;
}

void THamegWattform::SendStop(platform::SerialComm &Port, platform::Led &Led, platform::Timer &ReceiveTimer,
                              QLabel &Label)
{
    const bool written = sendCommands(Port, {QStringLiteral("ma0")});
    Port.waitWritten(DrainMs);
    Port.close();
    ReceiveTimer.setEnabled(false);
    Led.setActive(false);
    int number = 0;
    MeterPortNumber(CommPortParameters.CommAdapter, number);
    Label.setText(written ? QStringLiteral("Hameg: Stop RX OK") : QStringLiteral("TX error: Port %1").arg(number));
    ErrorFlag = !written;
}

void THamegWattform::Stop()
{
    // A start still under way would reopen the port and send "ma1" after the stop.
    Inittimer->setEnabled(false);
    RestartTimer->setEnabled(false);
    for (platform::Timer *timer : ValueTimers)
        timer->setEnabled(false);
    m_running = false;
    InitPhase = 0;
    ++m_stops;
    SendStop(*VaComm1, *HamegCommLED, *Hameg_rx_Timer1, *labhameg);
}

void THamegWattform::VaComm1RxChar()
{
    // With ErrorFlag set what came stays in the port, but not without end.
    const int limit = ErrorFlag ? UnreadLimit : MaxMeterReplyLength;
    if (VaComm1->bufferedCount() >= limit) {
        VaComm1->readAllText();
        if (!ErrorFlag) {
            // No reading is this long: one dropped reply, taken at once, however long the line goes on.
            m_overlong = true;
            Hameg_rx_Timer1Timer();
            return;
        }
    }
    Hameg_rx_Timer1->setEnabled(false);
    Hameg_rx_Timer1->setEnabled(true);
}

void THamegWattform::Hameg_rx_Timer1Timer()
{
    Hameg_rx_Timer1->setEnabled(false);
    TakeReply(ErrorFlag ? QString() : VaComm1->readText());
}

void THamegWattform::TakeReply(const QString &Reply)
{
    HamegCommLED->toggle();
    const bool overlong = m_overlong || Reply.size() >= MaxMeterReplyLength;
    m_overlong = false;
    if (overlong)
        return;
    bool read[3] = {};
    if (!ReadHamegReply(Reply, Reading1, Reading2, Reading3, read))
        return;
    // A reply without one readable value is no reading: the meter is not heard by it, and it says so.
    if (!read[0] && !read[1] && !read[2]) {
        if (m_running)
            labhameg->setText(ErrorDeviceText + statusTail());
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (!read[i])
            continue;
        m_read[i] = m_fresh[i] = true;
        ValueTimers[i]->setEnabled(false);
        ValueTimers[i]->setEnabled(m_running);
    }
    // Until then a reading would be the 0 of the start, a value the meter never sent.
    if (!m_read[0] || !m_read[1] || !m_read[2])
        return;
    if (m_running)
        labhameg->setText(CommOkText + statusTail());
    announce();
}

void THamegWattform::announce()
{
    MeterText = FormatMeterText(Reading1, Reading2, Reading3, m_fresh);
    DoCycleDone();
}

void THamegWattform::PortLost()
{
    // Under a stop the stop's own text says what could not be sent.
    if (!m_running)
        return;
    labhameg->setText(CommErrorText + statusTail());
    HamegCommLED->setActive(false);
    Hameg_rx_Timer1->setEnabled(false);
    ErrorFlag = true;
    RestartTimer->setEnabled(true);
    readingLost();
}

QString THamegWattform::statusTail() const
{
    int number = 0;
    MeterPortNumber(CommPortParameters.CommAdapter, number);
    return QLatin1Char(' ') + CommPortParameters.Name + QStringLiteral(" COM %1").arg(number);
}

void THamegWattform::ValueTimerTick(int Value)
{
    ValueTimers[Value]->setEnabled(false);
    if (!m_running)
        return;
    m_fresh[Value] = false;
    if (!m_fresh[0] && !m_fresh[1] && !m_fresh[2])
        readingLost();
    else if (m_read[0] && m_read[1] && m_read[2])
        announce(); // the line loses this value now, not with the next reading
}

void THamegWattform::readingLost()
{
    for (platform::Timer *timer : ValueTimers)
        timer->setEnabled(false);
    const bool announced = m_read[0] && m_read[1] && m_read[2];
    for (int i = 0; i < 3; ++i)
        m_read[i] = m_fresh[i] = false;
    if (announced && OnReadingLost)
        OnReadingLost(this);
}

void THamegWattform::RestartTimerTick()
{
    // A start still under way opens the port itself; its set-up waits, and this tick must not reopen under it.
    if (m_inPhase || Inittimer->Enabled())
        return;
    // The start sends "ma1" again: a meter that was unplugged with its output on goes on where it was.
    SendStart(*VaComm1, *labhameg, CommPortParameters, *Hameg_rx_Timer1);
    if (!ErrorFlag)
        RestartTimer->setEnabled(false);
}

void THamegWattform::DoCycleDone()
{
    if (OnCycleDone)
        OnCycleDone(this);
}
