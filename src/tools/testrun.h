#pragma once
// Where the controller test of one unit stands, in one place. Every button, timer and tick of the station asks it
// before acting:
//   Idle      no unit: the input strip is open
//   Prepared  a unit is started; its safety tests and its controller test may run
//   Running   the controller test runs its steps
//   Ending    the done sequence puts the unit back; nothing restarts or re-judges the run, its code is fixed
//   Ended     the run went through to its end; its report waits to be printed (the unit stays locked)
// A run that ended with a fail code goes from Ending straight back to Idle: the station unlocks the input strip.
// The object also holds the run's end: the fail code, set once; the done sequence's step; what the run put into
// the unit (test mode) and which registers the done sequence could not write. A unit leaves as passed only when its
// code is 0 and every write of its done sequence was confirmed. Writes the unit did not answer are kept past the
// run's end: the station keeps the unit (no next unit, bus actions refused, the program's end asks) until a resend
// put it back; the run stays failed.
// Steps pump events (confirmed writes, countdowns), so the object also knows whether a step has not returned yet
// and whether a tick came meanwhile (the tools' one rule, TRunGuard: it comes after the step); the done sequence
// waits for such a step before it writes.

#include "link/unitputback.h"
#include "tools/runguard.h"

#include <QList>

// The fail codes a run ends with; [FailStrings] holds their messages.
namespace RunFail {
enum : int
{
    Passed = 0,
    WriteFailed = 13,   // a confirmed write finally failed
    LinkLostCode = 14,  // the link lost, or the unit silent
    NothingToTest = 15, // no test enabled, or no data at the start
    Halted = 16,        // halted; also a setpoint writer with errors and a heat-pump run without confirmation
    SetpointsDiffer = 53
};
// A failed run is reported from this test on (results slot 115); a quick test marks the test about to run up to it.
constexpr int RetryBoundary = 33;
} // namespace RunFail

class TTestRun
{
public:
    enum class Phase
    {
        Idle,
        Prepared,
        Running,
        Ending,
        Ended
    };
    // The done sequence, in its order.
    enum class DoneStep
    {
        StopRun,        // the cycle, the pop-up and the safety tester stop
        ReleaseOutputs, // the outputs (after a failure the runs too) are put back
        LeaveTestMode,  // test mode off
        Close           // run log, verdict and report
    };

    Phase phase() const { return m_phase; }
    bool prepared() const { return m_phase == Phase::Prepared; }
    bool running() const { return m_phase == Phase::Running; }
    bool ending() const { return m_phase == Phase::Ending; }
    // From the start of the controller test to the end of its done sequence.
    bool underWay() const { return m_phase == Phase::Running || m_phase == Phase::Ending; }
    bool unitPrepared() const { return m_phase != Phase::Idle; }
    // A safety test may start: a unit is prepared and its controller test is not under way.
    bool safetyTestMayStart() const { return prepared() && !m_closed; }

    // A new unit: not while a run is under way, and not over a unit waiting for its printout (the printout lets it go
    // first).
    bool mayPrepare() const
    {
        return (m_phase == Phase::Idle || m_phase == Phase::Prepared) && !m_closed && m_kept.Empty();
    }
    bool prepare()
    {
        if (!mayPrepare())
            return false;
        m_phase = Phase::Prepared;
        clearEnd();
        return true;
    }
    // The controller test starts: only for a prepared unit, so a passed unit waiting for its printout never runs
    // again.
    bool start()
    {
        if (m_phase != Phase::Prepared || m_closed || !m_kept.Empty())
            return false;
        m_phase = Phase::Running;
        m_guard.dropTick();
        clearEnd();
        return true;
    }
    // The run ends with Code; the halt also ends a prepared unit whose controller test never started (its safety
    // tests stop). False once ending or ended: the code of the first end holds.
    bool end(int Code)
    {
        if (m_phase != Phase::Running && m_phase != Phase::Prepared)
            return false;
        m_phase = Phase::Ending;
        m_failCode = Code;
        m_doneStep = DoneStep::StopRun;
        m_notWritten.clear();
        return true;
    }
    // The done sequence is over: a run that went through keeps its unit until the printout, a failed one lets it
    // go. Only from Ending.
    bool ended()
    {
        if (m_phase != Phase::Ending)
            return false;
        m_phase = m_failCode == RunFail::Passed ? Phase::Ended : Phase::Idle;
        return true;
    }
    // The unit leaves the station (its report printed); not while a run is under way.
    bool release()
    {
        if (underWay())
            return false;
        m_phase = Phase::Idle;
        return true;
    }

    int failCode() const { return m_failCode; }
    // The unit passes: its code is 0 and its done sequence put everything back.
    bool passed() const { return m_failCode == RunFail::Passed && m_notWritten.isEmpty() && !m_portLost; }
    // The link lost its port during the run and opened it again: whatever answered after may be another unit.
    void portLost() { m_portLost = true; }
    bool portWasLost() const { return m_portLost; }

    DoneStep doneStep() const { return m_doneStep; }
    // The done sequence moves on; only forward and only while the run is ending.
    bool toDoneStep(DoneStep Next)
    {
        if (!ending() || Next <= m_doneStep)
            return false;
        m_doneStep = Next;
        m_waitNoted = false;
        return true;
    }
    // The done sequence waits for a step that has not returned; true the first time of a wait, so it is told once.
    bool noteWaitForStep()
    {
        const bool first = !m_waitNoted;
        m_waitNoted = true;
        return first;
    }
    void waitForStepOver() { m_waitNoted = false; }

    // The run began to put the unit into test mode: from now on the done sequence must put it back.
    void enteringTestMode() { m_testMode = true; }
    bool unitInTestMode() const { return m_testMode; }
    // A write of the done sequence is under way: only such a write reaches the unit once the run is ending.
    void setDoneWrite(bool Under) { m_doneWrite = Under; }
    bool doneWrite() const { return m_doneWrite; }
    // A register the done sequence could not write.
    void notWritten(int Register) { m_notWritten << Register; }
    const QList<int> &notWrittenAtEnd() const { return m_notWritten; }

    // The writes of the done sequence the unit still misses (from the first it did not answer on); the station holds
    // the unit while there are any.
    UnitPutBack::TKeptWrites &kept() { return m_kept; }
    const UnitPutBack::TKeptWrites &kept() const { return m_kept; }
    // The station holds the unit: its run is under way, or the put-back still misses writes.
    bool holdsUnit() const { return underWay() || !m_kept.Empty(); }

    // The program ends: no unit is prepared and no run starts any more. Lifted again when the end did not happen.
    void setClosed(bool Closed) { m_closed = Closed; }
    bool closed() const { return m_closed; }

    // A step of the table runs; false when one has not returned yet (the tick then comes again once it has).
    bool enterStep()
    {
        if (m_guard.arrive(TRunGuard::Kind::Tick) != TRunGuard::Answer::Now)
            return false;
        m_guard.enter();
        return true;
    }
    // The step returned; true when a tick came meanwhile and the run still runs.
    bool leaveStep()
    {
        std::function<void()> none;
        bool tick = false;
        const bool again = m_guard.takeNext(none, tick) && tick && running();
        m_guard.leave();
        return again;
    }
    bool stepRunning() const { return m_guard.held(); }

private:
    void clearEnd()
    {
        m_failCode = RunFail::Passed;
        m_doneStep = DoneStep::StopRun;
        m_notWritten.clear();
        m_portLost = false;
        m_testMode = false;
        m_waitNoted = false;
    }

    Phase m_phase = Phase::Idle;
    int m_failCode = RunFail::Passed;
    DoneStep m_doneStep = DoneStep::StopRun;
    QList<int> m_notWritten;
    bool m_portLost = false;
    UnitPutBack::TKeptWrites m_kept;
    bool m_testMode = false;
    bool m_doneWrite = false;
    bool m_waitNoted = false;
    bool m_closed = false;
    TRunGuard m_guard;
};
