#include "metrahitwattmeter.h"

#include "link/apptools.h"
#include "meterreadings.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/timer.h"

#include <QLabel>

TMetrahitWattmeter *MetrahitWattmeter = nullptr;

namespace {

constexpr int ReplyMs = 50;
constexpr int RequestMs = 1000;
constexpr int Baud = 38400;
constexpr int MinReplyLength = 14;
constexpr int ReplyFieldCount = 6;
constexpr int FailuresBeforeError = 10;
const QString kSection = QStringLiteral("CommInitHameg");

QString requestText()
{
    return QStringLiteral("VAL:PWR?\r\n");
}

QString openErrorName(platform::SerialComm::OpenError kind)
{
    switch (kind) {
    case platform::SerialComm::OpenError::NotFound:
        return QStringLiteral("PortNotFound");
    case platform::SerialComm::OpenError::Permission:
        return QStringLiteral("PortAccessDenied");
    case platform::SerialComm::OpenError::Busy:
        return QStringLiteral("PortBusy");
    case platform::SerialComm::OpenError::Settings:
        return QStringLiteral("PortSettings");
    default:
        return QStringLiteral("SerialPort");
    }
}

} // namespace

TMetrahitWattmeter::TMetrahitWattmeter()
{
    setObjectName(QStringLiteral("MetrahitWattmeter"));
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("MetrahitStatusLabel"));
    StatusLed = new platform::Led;
    StatusLed->setObjectName(QStringLiteral("MetrahitStatusLed"));
    ReplyTimer = new platform::Timer(this, ReplyMs, false);
    RequestTimer = new platform::Timer(this, RequestMs, false);
    QuietTimer = new platform::Timer(this, RequestMs, false);
    Port = new platform::SerialComm(this);
    connect(ReplyTimer, &platform::Timer::OnTimer, this, &TMetrahitWattmeter::ReplyTimerTick);
    connect(RequestTimer, &platform::Timer::OnTimer, this, &TMetrahitWattmeter::RequestTimerTick);
    connect(QuietTimer, &platform::Timer::OnTimer, this, &TMetrahitWattmeter::QuietTimerTick);
    connect(Port, &platform::SerialComm::rxChar, this, &TMetrahitWattmeter::RxChar);
    connect(Port, &platform::SerialComm::portLost, this, &TMetrahitWattmeter::PortLost);
}

TMetrahitWattmeter::~TMetrahitWattmeter()
{
    // The status bar shows them but does not own them; whichever goes first, they are freed once.
    delete StatusLabel;
    delete StatusLed;
}

bool TMetrahitWattmeter::IsSelected() const
{
    bool selected = false;
    const platform::IniFile system(MeterSettingsFile(SettingsFile));
    return AppTools::ParseBooleanWord(system.readString(kSection, QStringLiteral("MetraHit")), selected) && selected;
}

void TMetrahitWattmeter::Init()
{
    TCommPortParametersMetrahit &settings = CommPortParameters;
    if (!settings.Name.isEmpty())
        StatusLabel->setText(settings.Name + QStringLiteral(": Init"));
    Reading1 = Reading2 = Reading3 = 0;
    m_awaiting = m_overlong = m_lost = m_flooding = false;
    ReplyTimer->setEnabled(false);
    ReplyTimer->setInterval(ReplyMs);
    RequestTimer->setEnabled(false);
    RequestTimer->setInterval(RequestMs);
    QuietTimer->setEnabled(false);

    const QString file = MeterSettingsFile(SettingsFile);
    const platform::IniFile system(file);
    QString device;
    SettingsError.clear();
    const QString enabledText = system.readString(kSection, QStringLiteral("Enabled"));
    const QString adapter = system.readString(kSection, QStringLiteral("CommAdapter"));
    int number = 0;
    if (!AppTools::ParseBooleanWord(enabledText, settings.Enabled)) {
        SettingsError = QStringLiteral("[%1] Enabled \"%2\" of %3 is not a valid switch (true, false or a number)")
                            .arg(kSection, enabledText, file);
    } else if (!MeterPortNumber(adapter, number)) {
        SettingsError = QStringLiteral("[%1] CommAdapter \"%2\" of %3 names no port").arg(kSection, adapter, file);
    } else {
        settings.PortNumber = number;
        settings.Name = system.readString(kSection, QStringLiteral("Name"));
        CommOkText = system.readString(kSection, QStringLiteral("str_commok"));
        ErrorDeviceText = system.readString(kSection, QStringLiteral("str_errordevice"));
        CommErrorText = system.readString(kSection, QStringLiteral("str_commerror"));
        NoCommText = system.readString(kSection, QStringLiteral("str_nocomm"));
        device = MeterDevice(adapter, file);
    }
    if (!SettingsError.isEmpty()) {
        settings.Enabled = false;
        settings.PortNumber = 0;
        settings.Name = QStringLiteral("Metrahit");
    }

    Port->close();
    Port->setBaudRate(Baud);
    Port->setDeviceName(device);
    settings.Initialised = true;
}

void TMetrahitWattmeter::Start()
{
    if (!CommPortParameters.Initialised)
        Init();
    if (!Port->open()) {
        platform::prompts().showMessage(openErrorName(Port->errorKind()) +
                                        QStringLiteral(" error raised, with message : ") + Port->errorString());
        return;
    }
    RequestTimer->setEnabled(true);
}

void TMetrahitWattmeter::Stop()
{
    m_awaiting = false;
    m_flooding = false;
    ReplyTimer->setEnabled(false);
    RequestTimer->setEnabled(false);
    QuietTimer->setEnabled(false);
    Port->close();
    ReplyFields.clear();
    StatusLed->setActive(false);
    StatusLabel->setText(CommPortParameters.Name + QStringLiteral(": Stop RX OK"));
}

void TMetrahitWattmeter::RequestTimerTick()
{
    RequestTimer->setEnabled(false);
    if (m_flooding) {
        // Still flooding: no request is heard in it, and the flood counted once. Lasting as long as ten failed
        // replies, it is a lost meter all the same.
        if (++m_floodIntervals == FailuresBeforeError - 1) {
            StatusLed->setActive(false);
            StatusLabel->setText(CommErrorText + QLatin1Char(' ') + CommPortParameters.Name + portText());
            readingLost();
        }
        RequestTimer->setEnabled(true);
        return;
    }
    Port->reopenIfLost();
    // The reply is what comes after this request; anything before it answers no question of ours.
    Port->readAllText();
    const QString request = requestText();
    if (Port->writeText(request) == request.size()) {
        m_awaiting = true;
        ReplyTimer->setEnabled(true);
        return;
    }
    StatusLabel->setText(CommErrorText + QLatin1Char(' ') + CommPortParameters.Name + portText());
    readingLost(); // a port that takes no request gives no reading
    RequestTimer->setEnabled(true);
}

void TMetrahitWattmeter::PortLost()
{
    StatusLed->setActive(false);
    StatusLabel->setText(CommErrorText + QLatin1Char(' ') + CommPortParameters.Name + portText());
    readingLost();
}

void TMetrahitWattmeter::RxChar()
{
    if (!m_awaiting) {
        // Nothing was asked: a flood, or a reply that came after its time (on a busy machine a flood can begin
        // only then). Its end is a whole quiet interval from this character; a request sent before would take
        // the tail for its answer.
        Port->readAllText();
        if (!m_flooding)
            m_floodIntervals = 0;
        m_flooding = true;
        QuietTimer->setEnabled(false);
        QuietTimer->setEnabled(true);
        return;
    }
    if (Port->bufferedCount() >= MaxMeterReplyLength) {
        // No reply is this long: it is dropped, and taken as failed at once, not once the line falls quiet.
        Port->readAllText();
        m_overlong = true;
        ReplyTimerTick();
        RxChar(); // the flood has begun
        return;
    }
    // The reply is taken once the meter has been quiet for the whole interval.
    ReplyTimer->setEnabled(false);
    ReplyTimer->setEnabled(true);
}

void TMetrahitWattmeter::QuietTimerTick()
{
    QuietTimer->setEnabled(false);
    if (!m_flooding)
        return;
    // A busy machine may run this before the port handed over the last characters that came: taken in now, they
    // raise RxChar, which starts the quiet interval again.
    Port->discardInput();
    if (QuietTimer->Enabled() || !m_flooding)
        return;
    m_flooding = false;
    RequestTimer->setEnabled(false);
    RequestTimerTick();
}

void TMetrahitWattmeter::ReplyTimerTick()
{
    ReplyTimer->setEnabled(false);
    m_awaiting = false;
    TakeReply(Port->readText());
}

void TMetrahitWattmeter::readingLost()
{
    if (m_lost)
        return;
    m_lost = true;
    if (OnReadingLost)
        OnReadingLost(this);
}

void TMetrahitWattmeter::TakeReply(const QString &Reply)
{
    const bool overlong = m_overlong || Reply.size() >= MaxMeterReplyLength;
    m_overlong = false;
    try {
        if (overlong || Reply.size() < MinReplyLength) {
            ++FailureCount;
        } else {
            ReplyFields = Reply.split(QLatin1Char(','));
            if (ReplyFields.size() != ReplyFieldCount) {
                ++FailureCount;
            } else {
                bool read[3] = {};
                const double third = ParseMetrahitNumber(ReplyFields.at(0), &read[0]);
                const double first = ParseMetrahitNumber(ReplyFields.at(4), &read[1]);
                const double second = ParseMetrahitNumber(ReplyFields.at(5), &read[2]);
                // A field that is no number is a failed reply, never a reading of 0.
                if (!read[0] || !read[1] || !read[2]) {
                    ++FailureCount;
                } else {
                    Reading3 = third;
                    Reading1 = first;
                    Reading2 = second;
                    MeterText = FormatMeterText(Reading1, Reading2, Reading3);
                    FailureCount = 0;
                    m_lost = false;
                    StatusLed->setActive(true);
                    StatusLabel->setText(CommPortParameters.Name + QStringLiteral(": Start RX OK") +
                                         QStringLiteral(" COM %1").arg(CommPortParameters.PortNumber));
                    DoCycleDone();
                }
            }
        }
    } catch (const std::exception &) {
        Port->close();
        FailureCount = FailuresBeforeError;
    }
    if (FailureCount == FailuresBeforeError) {
        StatusLed->setActive(false);
        StatusLabel->setText(CommErrorText + QLatin1Char(' ') + CommPortParameters.Name + portText());
    }
    if (FailureCount >= FailuresBeforeError)
        readingLost();
    RequestTimer->setEnabled(true);
    ReplyFields.clear();
}

void TMetrahitWattmeter::DoCycleDone()
{
    if (OnCycleDone)
        OnCycleDone(this);
}

QString TMetrahitWattmeter::portText() const
{
    return QStringLiteral(" Port %1").arg(CommPortParameters.PortNumber);
}
