/*
 * Write makes one confirmed register write by pumping events while TimerRetryControllerWrite
 * ticks; each tick runs retryTick, which either makes an attempt through the link's write slot or
 * counts one more tick of waiting. The main window's PollCycleDone counts WaitCycles down, and a
 * retry is made only once it reaches 0. finish sets WriteAttempt to -1, which ends Write's wait.
 * m_policy, WriteAttempt and m_lastResult are shared by every step of the running write and only
 * hold for that one write.
 */
#include "confirmedwrite.h"

#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"

#include <exception>

namespace {
// Timer intervals: a short one so the first attempt comes at once, then a longer one between
// waiting and retry ticks.
constexpr int FirstInterval = 10;
constexpr int RetryInterval = 1500;
// More than 15 waiting ticks, counted over the whole write and not per retry, end the write as
// WaitingGivenUp.
constexpr int WaitTicksLimit = 15;
constexpr int CyclesBeforeRetry = 2;
constexpr int WaitingGivenUp = 9;

// An empty policy function gives no reason, which the callers read as "go on".
QString reason(const std::function<QString()> &Ask)
{
    return Ask ? Ask() : QString();
}
} // namespace

TConfirmedWrite::TConfirmedWrite(TLinkSource Link, TLoggingSource Logging, QObject *Parent)
    : QObject(Parent), LinkSource(std::move(Link)), LoggingSource(std::move(Logging))
{
    TimerRetryControllerWrite = new platform::Timer(this, FirstInterval, false);
    TimerRetryControllerWrite->setObjectName(QStringLiteral("TimerRetryControllerWrite"));
    connect(TimerRetryControllerWrite, &platform::Timer::OnTimer, this,
            &TConfirmedWrite::TimerRetryControllerWriteTimer);
}

// A caller's Link function wins even when it returns null; only an empty one falls back to
// LinkSource.
TModbusPanel *TConfirmedWrite::link(const TPolicy &Policy) const
{
    if (Policy.Link)
        return Policy.Link();
    return LinkSource ? LinkSource() : nullptr;
}

QString TConfirmedWrite::ShownValue(int Value, int Address, const TPolicy &Policy) const
{
    return TModbusPanel::LoggedValue(link(Policy), Address, Value);
}

bool TConfirmedWrite::Write(int Value, int Address, const TPolicy &Policy)
{
    // Worked out before any check so that a refusal line also shows the value and register.
    const QString shown = ShownValue(Value, Address, Policy);
    const QString tail = QStringLiteral(" Value= ") + shown + QStringLiteral(" Adr= ") + QString::number(Address);
    const auto refuse = [&](const QString &Why) {
        if (Policy.Log)
            Policy.Log(QStringLiteral("Write refused, ") + Why + tail);
        if (Policy.Outcome)
            Policy.Outcome(false);
        return false;
    };
    // The fields are single: a second write from inside this one's event pumping would take them over.
    if (UnderWay())
        return refuse(QStringLiteral("another write is under way"));
    if (const QString why = reason(Policy.Refuse); !why.isEmpty())
        return refuse(why);
    // A register offset or value a 16-bit register cannot take would go out cut, or to the request's own register.
    if (!TModbusPanel::IsRegisterOffset(Address) || !TModbusPanel::FitsRegister(Value)) {
        // refuse already logged and reported false; this adds the program's usual failure line.
        refuse(QStringLiteral("register or value out of range"));
        if (Policy.Log)
            Policy.Log(QStringLiteral("Error setpoint not written"));
        return false;
    }
    // WriteAttempt 0 means the first attempt is due at the timer's first tick.
    m_policy = Policy;
    m_callActive = true;
    m_outcome = false;
    m_lastResult = -1;
    PendingValue = Value;
    PendingAddress = Address;
    WriteAttempt = 0;
    TimerRetryControllerWrite->setInterval(FirstInterval);
    TimerRetryControllerWrite->setEnabled(true);
    // The pumping lets the timer ticks and PollCycleDone run; only finish ends this loop.
    while (WriteAttempt != -1)
        platform::PumpWait(1);
    TimerRetryControllerWrite->setEnabled(false);
    const bool ok = m_outcome;
    if (m_policy.Outcome)
        m_policy.Outcome(ok); // a call refused between the end and this return must not stand
    // Cleared so that a tick left over does not log to or report to a caller that has already
    // returned.
    m_policy = TPolicy();
    m_callActive = false;
    return ok;
}

void TConfirmedWrite::log(const QString &Line) const
{
    if (m_policy.Log)
        m_policy.Log(Line);
}

void TConfirmedWrite::TimerRetryControllerWriteTimer()
{
    // Each branch that needs another tick enables the timer again, so a branch that does not stops
    // the ticking.
    TimerRetryControllerWrite->setEnabled(false);
    if (WriteAttempt == -1)
        return; // a tick left over after the write ended
    try {
        retryTick();
    } catch (const std::exception &e) {
        // The call waits for WriteAttempt -1: a write that cannot go on must still end.
        log(QStringLiteral("Write error: ") + QString::fromUtf8(e.what()));
        log(QStringLiteral("Error setpoint not written"));
        TimerRetryControllerWrite->setEnabled(false);
        finish(false);
        if (m_policy.Failed)
            m_policy.Failed();
    }
}

void TConfirmedWrite::retryTick()
{
    if (m_policy.Outcome)
        m_policy.Outcome(true);
    if (const QString why = reason(m_policy.GiveUp); !why.isEmpty()) {
        log(QStringLiteral("Write given up, ") + why);
        log(QStringLiteral("Error setpoint not written"));
        finish(false);
        return;
    }
    // Without logging or a link no branch below makes an attempt, and the final else fails the
    // write.
    const bool canWrite = (LoggingSource && LoggingSource()) && link(m_policy) != nullptr;
    // Example: the first attempt fails silently, so WriteAttempt becomes 1 with 2 cycles to wait;
    // after two PollCycleDone calls retry 1 is made; it fails, so WriteAttempt becomes 2 with 2
    // more cycles; retry 2 fails, so WriteAttempt becomes 3, and the next tick ends in the else
    // branch.
    if (WriteAttempt == 0 && canWrite) {
        log(QStringLiteral("kick question first time "));
        if (attempt()) {
            finish(true);
        } else if (refusedByUnit()) {
            // refusedByUnit has already finished the write; the timer stays off.
            return;
        } else {
            WriteAttempt = 1;
            TimerRetryControllerWrite->setInterval(RetryInterval);
            TimerRetryControllerWrite->setEnabled(true);
            WaitCycles = CyclesBeforeRetry;
            WaitTicks = 0;
        }
    } else if ((WriteAttempt == 1 || WriteAttempt == 2) && canWrite) {
        if (WaitCycles != 0) {
            log(QStringLiteral("wait for on modbus cycle done"));
            ++WaitTicks;
            TimerRetryControllerWrite->setInterval(RetryInterval);
            TimerRetryControllerWrite->setEnabled(true);
            // The tick is still scheduled, so the next one reaches the else branch with
            // WriteAttempt 9.
            if (WaitTicks > WaitTicksLimit)
                WriteAttempt = WaitingGivenUp;
        } else {
            log(QStringLiteral("kick question Retry ") + QString::number(WriteAttempt));
            if (attempt()) {
                finish(true);
            } else if (refusedByUnit()) {
                return;
            } else {
                ++WriteAttempt;
                TimerRetryControllerWrite->setInterval(RetryInterval);
                TimerRetryControllerWrite->setEnabled(true);
                WaitCycles = CyclesBeforeRetry;
            }
        }
    } else {
        // Attempts used up (3), waiting given up (9), or no logging or link: no attempt is made.
        log(QStringLiteral("Error setpoint not written"));
        finish(false);
        if (m_policy.Failed)
            m_policy.Failed();
    }
}

bool TConfirmedWrite::refusedByUnit()
{
    // Asking again gets the same answer: only silence is worth a retry.
    if (!TModbusPanel::IsException(m_lastResult))
        return false;
    // An exception answer is 512 plus the unit's code, so the line shows the code alone.
    log(QStringLiteral("Write refused by the unit, exception %1").arg(m_lastResult - 512));
    log(QStringLiteral("Error setpoint not written"));
    finish(false);
    if (m_policy.Failed)
        m_policy.Failed();
    return true;
}

// WriteAttempt -1 is the value Write's loop waits for.
void TConfirmedWrite::finish(bool Ok)
{
    WriteAttempt = -1;
    m_outcome = Ok;
    if (m_policy.Outcome)
        m_policy.Outcome(Ok);
}

bool TConfirmedWrite::attempt()
{
    TModbusPanel *link = this->link(m_policy);
    log(QStringLiteral("Data Value= ") + ShownValue(PendingValue, PendingAddress, m_policy) + QStringLiteral(" Adr= ") +
        QString::number(PendingAddress));
    // Index 0: the first write request of the link's write list.
    const TModbusPanel::TSlotWriteOutcome outcome = link->SlotWrite(0, PendingAddress, PendingValue);
    // Written and Failed take the link's own result for this write; NotTaken and NotCompleted
    // count as no reply, so they are retried; every other outcome, Busy included, is set to
    // ResultRefused.
    switch (outcome) {
    case TModbusPanel::TSlotWriteOutcome::Written:
    case TModbusPanel::TSlotWriteOutcome::Failed:
        m_lastResult = link->LastWrite().Result;
        break;
    case TModbusPanel::TSlotWriteOutcome::NotTaken:
    case TModbusPanel::TSlotWriteOutcome::NotCompleted:
        m_lastResult = platform::ModbusControl::ResultNoReply;
        break;
    default:
        m_lastResult = platform::ModbusControl::ResultRefused;
        break;
    }
    if (outcome == TModbusPanel::TSlotWriteOutcome::Busy)
        log(QStringLiteral("Write refused, another write is under way in the link"));
    // Diagnostic lines only; none of these values decides the outcome.
    log(QStringLiteral("Result of Datawrite -> ") + QString::number(link->LastResult()));
    log(QStringLiteral("function -> ") + QString::number(link->LastFunction()));
    log(QStringLiteral("wait write  ") + QString::number(link->WaitWriteCount()));
    log(QStringLiteral("wait complete  ") + QString::number(link->WaitCompleteCount()));
    // LastResult and LastFunction may belong to an earlier write or to the next read; only this write's own
    // completed transaction confirms it.
    const bool ok = outcome == TModbusPanel::TSlotWriteOutcome::Written &&
                    link->LastWrite().Register == PendingAddress && link->LastWrite().Value == quint16(PendingValue);
    if (ok)
        log(QStringLiteral("Setpoint written -> OK"));
    return ok;
}

// Stops at 0, so cycles that complete while no retry is waiting are not stored up.
void TConfirmedWrite::PollCycleDone()
{
    if (WaitCycles > 0)
        --WaitCycles;
}
