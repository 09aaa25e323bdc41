#pragma once
// The Hameg bench power meter, a window that is never shown: at a logging start it sets the meter up ("watt",
// "auto:u", "auto:i", each twice), then starts its output ("ma1"); from then on the meter sends its readings by
// itself at 9600 baud and each one is taken 100 ms after its last character. "ma0" stops the output. The status
// label and LED are shown in the main window's status bar.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;

namespace platform {
class Led;
class SerialComm;
class Timer;
} // namespace platform

class THamegWattform : public QWidget
{
    Q_OBJECT
public:
    explicit THamegWattform(QWidget *parent = nullptr);
    ~THamegWattform() override;

    QPointer<QLabel> labhameg;
    QPointer<platform::Led> HamegCommLED;
    platform::SerialComm *VaComm1 = nullptr;
    platform::Timer *Hameg_rx_Timer1 = nullptr;
    platform::Timer *Inittimer = nullptr;

    // A new meter text is ready; the sender is this window.
    std::function<void(QObject *Sender)> OnCycleDone;
    // The meter's port failed under it, or it sent none of its three values for SilenceMs: its last meter text is
    // no reading any more. Raised once per loss; the next complete reading raises OnCycleDone again.
    std::function<void(QObject *Sender)> OnReadingLost;
    QString CommOkText, ErrorDeviceText, CommErrorText, NoCommText;
    double Reading1 = 0, Reading2 = 0, Reading3 = 0;
    bool ErrorFlag = false; // the last set-up, start or stop failed; no reply is read while it is set
    int InitPhase = 0;      // 0 set-up, 1 start, 2 reception: the step of Inittimer
    struct TCommPortParameters
    {
        bool Enabled = false;
        QString CommAdapter;
        QString Name;
    } CommPortParameters;
    QString MeterText;
    // The system file; empty: the running program's.
    QString SettingsFile;

    // [CommInitHameg]. An Enabled that is no Boolean is told, leaves the meter off and ends the reading: false.
    bool ReadSettings();
    void InittimerTimer();
    void SendInit(platform::SerialComm &Port, QLabel &Label, const TCommPortParameters &Parameters, platform::Led &Led);
    void SendStart(platform::SerialComm &Port, QLabel &Label, const TCommPortParameters &Parameters,
                   platform::Timer &ReceiveTimer);
    void SendStop(platform::SerialComm &Port, platform::Led &Led, platform::Timer &ReceiveTimer, QLabel &Label);
    // Ends a start still under way and stops the meter's output.
    void Stop();
    void VaComm1RxChar();
    void Hameg_rx_Timer1Timer();
    // The reply steps after the port was read: LED, readings, meter text. The meter text is announced only once
    // each of the three readings has been read since the logging start (or since the meter was lost). A reply
    // of MaxMeterReplyLength characters or more is none, and so is one without a readable value: it keeps no
    // reading alive and the label says the meter sent nothing readable (str_errordevice) until it does again.
    // Each value has its own loss rule: one not read for SilenceMs is an empty field of the meter text until it is
    // read again, whatever the other two do; with none of the three left the meter is lost.
    void TakeReply(const QString &Reply);
    // The port failed under a running meter: said on the label, then started again once a second until it works.
    void PortLost();
    void RestartTimerTick();
    platform::Timer *RestartTimer = nullptr;
    // Value i's timer runs from each reading of it: a value the meter has not sent for the whole interval is gone.
    void ValueTimerTick(int Value);
    platform::Timer *ValueTimers[3] = {};

protected:
    virtual void DoCycleDone();

private:
    // Sets baud rate and device; false when CommAdapter names no port. number: the port number the texts show.
    bool preparePort(platform::SerialComm &Port, const TCommPortParameters &Parameters, int &number) const;
    // Each command character by character, each ended by CR; true when the last character was written.
    static bool sendCommands(platform::SerialComm &Port, const QStringList &commands);
    static QString heldBy(const platform::SerialComm &Port);
    // The readings are no measurement any more: they come back once all three have been read anew.
    void readingLost();
    // " " + Name + " COM n": what the label's texts end with.
    QString statusTail() const;
    // The meter text of the values still sent, to the line.
    void announce();

    int m_stops = 0;         // counts Stop calls, so a set-up whose wait a stop ran in sends nothing more
    bool m_inPhase = false;  // a tick of Inittimer is under way
    bool m_read[3] = {};     // each reading has been read since the logging start
    bool m_fresh[3] = {};    // each reading has been read within its value timer's interval
    bool m_running = false;  // from the start's first tick to the stop: a lost port is started again
    bool m_overlong = false; // the reply under way grew beyond any valid one and was dropped
};

extern THamegWattform *HamegWattform;
