#pragma once
// The confirmed register write, one for the whole program: one holding register through the link's write slot,
// confirmed only by that write's own completed transaction; a failed attempt is retried twice, each time only after
// two more completed poll cycles; a write the unit refused (an exception answer) is an answer and is not retried.
// The call blocks (pumping events) until the write is confirmed or given up.
// One write at a time: a call made while another is under way, even from inside its wait, is refused.
// Each caller gives its policy: when to refuse, when to give up, where its lines go, what a final failure does.

#include <QObject>
#include <QString>
#include <functional>

class TModbusPanel;

namespace platform {
class Timer;
}

class TConfirmedWrite : public QObject
{
    Q_OBJECT
public:
    struct TPolicy
    {
        // Asked before the first attempt, after the single-write guard: a reason refuses the write
        // ("Write refused, " + reason + " Value= .. Adr= ..").
        std::function<QString()> Refuse;
        // Asked at every tick: a reason gives the write up ("Write given up, " + reason).
        std::function<QString()> GiveUp;
        // Where every line of the write goes; nowhere when empty.
        std::function<void(const QString &)> Log;
        // A write finally failed (attempts used up, waiting given up, no logging or link): not after a refusal
        // or a give-up of the policy.
        std::function<void()> Failed;
        // The link as this caller sees it (null once it let the link go); the service's own when empty.
        std::function<TModbusPanel *()> Link;
        // The outcome as it stands: true at every tick, then the write's own when it ends (before Failed), so a
        // caller's flag holds it from that moment on, whatever a refused call in between set.
        std::function<void(bool)> Outcome;
    };

    using TLinkSource = std::function<TModbusPanel *()>;
    using TLoggingSource = std::function<bool()>;
    TConfirmedWrite(TLinkSource Link, TLoggingSource Logging, QObject *Parent = nullptr);

    // Writes Value to the holding register at offset Address; true when the link's own completed write
    // transaction confirmed it.
    bool Write(int Value, int Address, const TPolicy &Policy = TPolicy());
    // The link's result of the last write's last attempt: 0 written, 256 no answer, 512 + the exception code when
    // the unit refused it, another link code when it could not go out; -1 when no attempt was made.
    int LastResult() const { return m_lastResult; }
    // A write has not returned to its caller yet.
    bool UnderWay() const { return WriteAttempt != -1 || m_callActive; }
    // Called by the main window at every completed poll cycle.
    void PollCycleDone();
    // One attempt or one waiting step; the handler of TimerRetryControllerWrite.
    void TimerRetryControllerWriteTimer();
    // The value as the write's lines show it ("****" for a secret register), on the link Policy gives.
    QString ShownValue(int Value, int Address, const TPolicy &Policy = TPolicy()) const;
    // Where the link and the logging state come from; tests may replace them.
    TLinkSource LinkSource;
    TLoggingSource LoggingSource;
    // The policy of the writes the program makes on a tool's behalf (the setpoint-file writer): the production
    // station gives its own, so those writes keep to its run and land in its run log as they always did.
    TPolicy ProgramPolicy;

    int PendingValue = 0;
    int PendingAddress = 0;
    int WriteAttempt = -1; // 0 first attempt due, 1 and 2 retry due, 3 retries used, 9 waiting given up, -1 done
    int WaitCycles = 0;    // completed poll cycles still to wait before a retry
    int WaitTicks = 0;     // retry-timer ticks spent waiting for those cycles
    platform::Timer *TimerRetryControllerWrite = nullptr;

private:
    void log(const QString &Line) const;
    TModbusPanel *link(const TPolicy &Policy) const;
    void retryTick();
    void finish(bool Ok);
    // The last attempt was refused by the unit: the write ends failed, not retried.
    bool refusedByUnit();
    bool attempt();

    TPolicy m_policy;
    bool m_callActive = false; // a call has not returned yet, even when its write is already finished
    bool m_outcome = false;    // the running write's own outcome
    int m_lastResult = -1;
};
