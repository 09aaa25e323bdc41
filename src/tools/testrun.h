#pragma once
// Where the controller test of one unit stands, in one place. Every button, timer and tick of the station asks it
// before acting:
//   Idle      no unit: the input strip is open
//   Prepared  a unit is started; its safety tests and its controller test may run
//   Running   the controller test runs its steps
//   Ending    the done sequence puts the unit back; nothing restarts or re-judges the run, its code is fixed
//   Ended     a passed run's report waits to be printed (the unit stays locked)
// A failed run goes from Ending straight back to Idle: the station unlocks the input strip itself.
// Steps pump events (confirmed writes, countdowns), so the object also knows whether a step has not returned yet
// and whether a tick came meanwhile; the done sequence waits for such a step before it writes.

// The fail codes a run ends with; [FailStrings] holds their messages.
namespace RunFail {
enum : int
{
    Passed = 0,
    WriteFailed = 13,  // a confirmed write finally failed
    LinkLostCode = 14, // the link lost, or the unit silent
    NothingToTest = 15,
    Halted = 16,
    SetpointsDiffer = 53
};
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

    Phase phase() const { return m_phase; }
    bool running() const { return m_phase == Phase::Running; }
    bool ending() const { return m_phase == Phase::Ending; }
    // From the start of the controller test to the end of its done sequence.
    bool underWay() const { return m_phase == Phase::Running || m_phase == Phase::Ending; }
    bool unitPrepared() const { return m_phase != Phase::Idle; }

    // A new unit; refused while a run is under way.
    bool prepare()
    {
        if (underWay())
            return false;
        m_phase = Phase::Prepared;
        return true;
    }
    // The controller test starts; a run under way or a passed run waiting for its printout cannot start again.
    bool start()
    {
        if (m_phase != Phase::Idle && m_phase != Phase::Prepared)
            return false;
        m_phase = Phase::Running;
        m_deferredTick = false;
        return true;
    }
    // The run ends with its code; the halt also ends a prepared unit whose controller test never started (its
    // safety tests stop). False once ending or ended: the code of the first end holds.
    bool end()
    {
        if (m_phase != Phase::Running && m_phase != Phase::Prepared)
            return false;
        m_phase = Phase::Ending;
        return true;
    }
    // The done sequence is over: a passed unit waits for its printout, a failed one is let go.
    void ended(bool keepUnit) { m_phase = keepUnit ? Phase::Ended : Phase::Idle; }
    // The unit leaves the station (its report printed); not while a run is under way.
    void release()
    {
        if (!underWay())
            m_phase = Phase::Idle;
    }

    // A step of the table runs; false when one has not returned yet (the tick then comes again once it has).
    bool enterStep()
    {
        if (m_stepRunning) {
            m_deferredTick = true;
            return false;
        }
        m_stepRunning = true;
        return true;
    }
    // The step returned; true when a tick came meanwhile and the run still runs.
    bool leaveStep()
    {
        m_stepRunning = false;
        const bool again = m_deferredTick && running();
        m_deferredTick = false;
        return again;
    }
    bool stepRunning() const { return m_stepRunning; }

private:
    Phase m_phase = Phase::Idle;
    bool m_stepRunning = false;
    bool m_deferredTick = false;
};
