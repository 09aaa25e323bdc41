// The confirmed register write: one holding register through the link's write slot, retried twice after completed
// poll cycles, every step in the run log.
#include "testform.h"

#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "platform/timer.h"

#include <QPlainTextEdit>
#include <exception>

namespace {
constexpr int FirstInterval = 10;
constexpr int RetryInterval = 1500;
constexpr int WaitTicksLimit = 15;
constexpr int CyclesBeforeRetry = 2;
constexpr int WaitingGivenUp = 9;

QString writtenText(const QString &Value, int Address)
{
    return QStringLiteral("Data written Value= ") + Value + QStringLiteral(" Adr= ") + QString::number(Address);
}
} // namespace

QString TTestForm::WriteRegisterConfirmed(int Value, int Address)
{
    const QString shown = shownValue(Value, Address);
    // The fields are single: a second write from inside this one's event pumping would take them over.
    if (WriteAttempt != -1 || m_callActive) {
        log(QStringLiteral("Write refused, another write is under way Value= ") + shown + QStringLiteral(" Adr= ") +
            QString::number(Address));
        LastWriteOk = 0;
        return writtenText(shown, Address);
    }
    // Once the program ends nothing goes to the link any more, which the main window frees.
    if (m_linkReleased) {
        log(QStringLiteral("Write refused, the program ends Value= ") + shown + QStringLiteral(" Adr= ") +
            QString::number(Address));
        LastWriteOk = 0;
        return writtenText(shown, Address);
    }
    // Once a run is ending only its done sequence puts anything into the unit.
    if (Run.ending() && !Run.doneWrite()) {
        log(QStringLiteral("Write refused, the run is ending Value= ") + shown + QStringLiteral(" Adr= ") +
            QString::number(Address));
        LastWriteOk = 0;
        return writtenText(shown, Address);
    }
    // A register offset or value a 16-bit register cannot take would go out cut, or to the request's own register.
    if (!TModbusPanel::IsRegisterOffset(Address) || !TModbusPanel::FitsRegister(Value)) {
        log(QStringLiteral("Write refused, register or value out of range Value= ") + shown + QStringLiteral(" Adr= ") +
            QString::number(Address));
        log(QStringLiteral("Error setpoint not written"));
        LastWriteOk = 0;
        return writtenText(shown, Address);
    }
    m_callActive = true;
    m_outcome = 0;
    PendingValue = Value;
    PendingAddress = Address;
    WriteAttempt = 0;
    TimerRetryControllerWrite->setInterval(FirstInterval);
    TimerRetryControllerWrite->setEnabled(true);
    while (WriteAttempt != -1)
        platform::PumpWait(1);
    TimerRetryControllerWrite->setEnabled(false);
    LastWriteOk = m_outcome;
    m_callActive = false;
    return writtenText(shown, Address);
}

void TTestForm::TimerRetryControllerWriteTimer()
{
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
        finishWrite(false);
        if (FailOnWriteError == 1 && Run.running())
            FinishTest(RunFail::WriteFailed);
    }
}

void TTestForm::retryTick()
{
    LastWriteOk = 1;
    // A step's write still retrying when its run began to end: no further attempt, the done sequence waits for it.
    if (Run.ending() && !Run.doneWrite()) {
        log(QStringLiteral("Write given up, the run is ending"));
        log(QStringLiteral("Error setpoint not written"));
        finishWrite(false);
        return;
    }
    // An ending program waits for this write only so long.
    if (m_endPending && endTimeUsedUp()) {
        log(QStringLiteral("Write given up, the program ends"));
        log(QStringLiteral("Error setpoint not written"));
        finishWrite(false);
        return;
    }
    const bool canWrite = loggingRuns() && currentLink() != nullptr;
    if (WriteAttempt == 0 && canWrite) {
        log(QStringLiteral("kick question first time "));
        if (attempt()) {
            finishWrite(true);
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
            if (WaitTicks > WaitTicksLimit)
                WriteAttempt = WaitingGivenUp;
        } else {
            log(QStringLiteral("kick question Retry ") + QString::number(WriteAttempt));
            if (attempt()) {
                finishWrite(true);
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
        finishWrite(false);
        // Only a controller run ends here; the tools that share the write never start one.
        if (FailOnWriteError == 1 && Run.running())
            FinishTest(RunFail::WriteFailed);
    }
}

void TTestForm::finishWrite(bool Ok)
{
    WriteAttempt = -1;
    m_outcome = Ok ? 1 : 0;
    // A call refused while the attempt pumped events set LastWriteOk to 0; this write's outcome is its own.
    LastWriteOk = m_outcome;
}

bool TTestForm::attempt()
{
    TModbusPanel *link = currentLink();
    log(QStringLiteral("Data Value= ") + shownValue(PendingValue, PendingAddress) + QStringLiteral(" Adr= ") +
        QString::number(PendingAddress));
    // Index 0: the first write request of the link's write list.
    const TModbusPanel::TSlotWriteOutcome outcome = link->SlotWrite(0, PendingAddress, PendingValue);
    if (outcome == TModbusPanel::TSlotWriteOutcome::Busy)
        log(QStringLiteral("Write refused, another write is under way in the link"));
    log(QStringLiteral("Result of Datawrite -> ") + QString::number(link->LastResult));
    log(QStringLiteral("function -> ") + QString::number(link->LastFunction));
    log(QStringLiteral("wait write  ") + QString::number(link->WaitWriteCount));
    log(QStringLiteral("wait complete  ") + QString::number(link->WaitCompleteCount));
    // LastResult and LastFunction may belong to an earlier write or to the next read; only this write's own
    // completed transaction confirms it.
    const bool ok = outcome == TModbusPanel::TSlotWriteOutcome::Written && link->LastWrite.Register == PendingAddress &&
                    link->LastWrite.Value == quint16(PendingValue);
    if (ok)
        log(QStringLiteral("Setpoint written -> OK"));
    return ok;
}

void TTestForm::PollCycleDone()
{
    if (WaitCycles > 0)
        --WaitCycles;
}

TModbusPanel *TTestForm::currentLink() const
{
    if (m_linkReleased)
        return nullptr;
    if (LinkSource)
        return LinkSource();
    return FormMain ? FormMain->ModbusPanel : nullptr;
}

bool TTestForm::loggingRuns() const
{
    if (LoggingSource)
        return LoggingSource();
    return FormMain && FormMain->Logging;
}

QString TTestForm::shownValue(int Value, int Address) const
{
    return TModbusPanel::LoggedValue(currentLink(), Address, Value);
}
