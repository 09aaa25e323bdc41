// The station's confirmed register writes: the program's one confirmed write under the station's policy, every step
// in the run log.
#include "testform.h"

#include "link/confirmedwrite.h"
#include "link/modbuspanel.h"
#include "tools/toolhost.h"

namespace {
QString writtenText(const QString &Value, int Address)
{
    return QStringLiteral("Data written Value= ") + Value + QStringLiteral(" Adr= ") + QString::number(Address);
}
} // namespace

TConfirmedWrite::TPolicy TTestForm::writePolicy()
{
    TConfirmedWrite::TPolicy policy;
    policy.Refuse = [this]() -> QString {
        // Once the program ends nothing goes to the link any more, which the main window frees.
        if (m_linkReleased)
            return QStringLiteral("the program ends");
        // Once a run is ending only its done sequence puts anything into the unit.
        if (Run.ending() && !Run.doneWrite())
            return QStringLiteral("the run is ending");
        return QString();
    };
    policy.GiveUp = [this]() -> QString {
        // A step's write still retrying when its run began to end: no further attempt, the done sequence waits for it.
        if (Run.ending() && !Run.doneWrite())
            return QStringLiteral("the run is ending");
        // An ending program waits for this write only so long.
        if (m_endPending && endTimeUsedUp())
            return QStringLiteral("the program ends");
        return QString();
    };
    policy.Log = [this](const QString &Line) { log(Line); };
    policy.Link = [this] { return currentLink(); };
    // A call refused while this one pumped events set LastWriteOk to 0; this write's outcome is its own.
    policy.Outcome = [this](bool Ok) { LastWriteOk = Ok ? 1 : 0; };
    return policy;
}

QString TTestForm::WriteRegisterConfirmed(int Value, int Address)
{
    const QString shown = shownValue(Value, Address);
    TConfirmedWrite *writer = confirmedWrite();
    if (!writer) {
        // No program behind the station: as with no link.
        log(QStringLiteral("Error setpoint not written"));
        LastWriteOk = 0;
        return writtenText(shown, Address);
    }
    TConfirmedWrite::TPolicy policy = writePolicy();
    // Only a controller run ends here; the tools that share the write never start one.
    policy.Failed = [this] {
        if (FailOnWriteError == 1 && Run.running())
            FinishTest(RunFail::WriteFailed);
    };
    writer->Write(Value, Address, policy);
    return writtenText(shown, Address);
}

void TTestForm::TimerRetryControllerWriteTimer()
{
    if (TConfirmedWrite *writer = confirmedWrite())
        writer->TimerRetryControllerWriteTimer();
}

bool TTestForm::WriteUnderWay() const
{
    const TConfirmedWrite *writer = confirmedWrite();
    return writer && writer->UnderWay();
}

TConfirmedWrite *TTestForm::confirmedWrite() const
{
    return Host ? Host->ConfirmedWrite() : nullptr;
}

void TTestForm::PollCycleDone()
{
    if (TConfirmedWrite *writer = confirmedWrite())
        writer->PollCycleDone();
}

TModbusPanel *TTestForm::currentLink() const
{
    if (m_linkReleased || !Host)
        return nullptr;
    return Host->Link();
}

bool TTestForm::loggingRuns() const
{
    return Host && Host->Logging();
}

QString TTestForm::shownValue(int Value, int Address) const
{
    return TModbusPanel::LoggedValue(currentLink(), Address, Value);
}
