#pragma once
// The production test window. For now it carries the confirmed register write that every tool writing registers
// during the poll cycle uses, its run log and whether a production run is under way; the test station itself
// grows on it.

#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class TModbusPanel;

namespace platform {
class Timer;
}

class TTestForm : public QWidget
{
    Q_OBJECT
public:
    explicit TTestForm(QWidget *parent = nullptr);
    ~TTestForm() override;

    // The run log of a production run; the confirmed write logs every step here.
    QPlainTextEdit *Memo1 = nullptr;
    platform::Timer *TimerRetryControllerWrite = nullptr;

    // ---- confirmed write
    int PendingValue = 0;
    int PendingAddress = 0;
    int WriteAttempt = -1; // 0 first attempt due, 1 and 2 retry due, 3 retries used, 9 waiting given up, -1 done
    int WaitCycles = 0;    // completed poll cycles still to wait before a retry
    int WaitTicks = 0;     // retry-timer ticks spent waiting for those cycles
    quint8 LastWriteOk = 0;
    quint8 FailOnWriteError = 0;

    // A production run is under way: FinishTest ends it.
    bool TestRunning = false;
    int LastFailCode = 0;

    // Where the link and the logging state come from: the main window's, unless a test sets its own.
    std::function<TModbusPanel *()> LinkSource;
    std::function<bool()> LoggingSource;

    // Writes Value to the holding register at offset Address through the link's write slot and returns once the
    // write is confirmed or given up; the outcome is in LastWriteOk. Pumps events while it waits. A call made while
    // another is under way is refused (LastWriteOk 0) and leaves the running one alone.
    QString WriteRegisterConfirmed(int Value, int Address);
    bool WriteUnderWay() const { return WriteAttempt != -1; }
    void TimerRetryControllerWriteTimer();
    // Called by the main window at every completed poll cycle.
    void PollCycleDone();
    // Ends the running production run with FailCode; without a run it does nothing.
    void FinishTest(int FailCode);

private:
    bool attempt();
    void log(const QString &Line);

    TModbusPanel *currentLink() const;
    bool loggingRuns() const;
    void retryTick();
    void finishWrite(bool Ok);
    // Controller codes (unlock, output overrides) and the link's other secret registers never appear in clear in a log.
    QString shownValue(int Value, int Address) const;

    bool m_callActive = false; // a call has not returned yet, even when its write is already finished
    quint8 m_outcome = 0;      // the running write's own outcome, whatever a refused call did to LastWriteOk
};

extern TTestForm *TestForm;
