#pragma once
// The Metrahit bench power meter: asked for its reading once a second ("VAL:PWR?" CR LF at 38400 baud), its
// reply taken 50 ms after the last character that came. Six comma-separated fields; fields 4, 5 and 0 become the
// meter text. The one instance lives for the whole run, made before the first window and freed after the last;
// its status label and LED have no parent until the main window's status bar takes them.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;

namespace platform {
class Led;
class SerialComm;
class Timer;
} // namespace platform

class TMetrahitWattmeter : public QObject
{
    Q_OBJECT
public:
    TMetrahitWattmeter();
    ~TMetrahitWattmeter() override;

    QPointer<QLabel> StatusLabel;
    QPointer<platform::Led> StatusLed;
    int FailureCount = 0; // replies that failed since the last good one
    QString CommOkText, ErrorDeviceText, CommErrorText, NoCommText;
    // A new meter text is ready; the sender is this meter.
    std::function<void(QObject *Sender)> OnCycleDone;
    // The meter is lost (its port failed, or the tenth failed reply in a row): its last meter text is no reading
    // any more. Raised once per loss; the next good reply raises OnCycleDone again.
    std::function<void(QObject *Sender)> OnReadingLost;
    double Reading1 = 0, Reading2 = 0, Reading3 = 0; // reply fields 4, 5 and 0
    platform::Timer *ReplyTimer = nullptr;
    platform::Timer *RequestTimer = nullptr;
    // A flood is over once the meter has sent nothing for this timer's whole interval (a request interval).
    platform::Timer *QuietTimer = nullptr;
    platform::SerialComm *Port = nullptr;
    QStringList ReplyFields;
    struct TCommPortParametersMetrahit
    {
        bool Enabled = false;
        int PortNumber = 0; // the digits of CommAdapter
        QString Name;
        bool Initialised = false;
    } CommPortParameters;
    QString MeterText;
    // The system file; empty: the running program's.
    QString SettingsFile;
    // Why the last Init left the meter off; empty when its settings were read.
    QString SettingsError;

    // [CommInitHameg] MetraHit read as a Boolean; missing or unreadable: false.
    bool IsSelected() const;
    // Reads the settings and prepares port and timers; the port is closed afterwards.
    void Init();
    // Opens the port and starts asking; a port that cannot be opened is told and nothing is asked.
    void Start();
    void Stop();

    // Each request opens a port that failed under the meter again (at most once a second); while it cannot, the
    // request counts as not written.
    void RequestTimerTick();
    void ReplyTimerTick();
    void RxChar();
    // The meter fell quiet after a flood: unless something still waits at the port, the next request goes out.
    void QuietTimerTick();
    // The port failed: LED off and the CommErrorText label; the requests go on and reopen it.
    void PortLost();
    // The reply steps after the port was read: fields, readings, failure count, label and LED. A reply of
    // MaxMeterReplyLength characters or more is a failed one.
    void TakeReply(const QString &Reply);

protected:
    virtual void DoCycleDone();

private:
    QString portText() const;
    void readingLost();

    bool m_awaiting = false; // a request went out and its reply has not been taken
    bool m_overlong = false; // the reply under way grew beyond any valid one and was dropped
    bool m_lost = false;     // OnReadingLost was raised and no good reply came since
    // An over-long reply, or characters nobody asked for, started a flood: one failed reply at most, however long
    // it goes on. It ends when QuietTimer runs out; no request goes out before.
    bool m_flooding = false;
    int m_floodIntervals = 0; // request intervals the flood has lasted
};

extern TMetrahitWattmeter *MetrahitWattmeter;
