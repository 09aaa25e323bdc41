#pragma once
// Where the maintenance checklist stands, in one place. Every button, timer and tick of the tool and the program's
// end question ask it before acting:
//   Idle      no visit
//   Visit     from START to its stop: the tick runs the steps
//   Stopping  the stop's writes go out (they wait for the unit, handling events)
//   Ended     the program ends: the tool uses the link no more; nothing leaves this phase
// Beside the phase it holds the writes a put-back of the unit still owes it (a stop's, a step's end) and why the
// first failed: while there are any the tool keeps the unit, in any phase but the end; the tool's actions, which
// never nest (the tools' one rule, TRunGuard: one runs, the others wait in order, a tick that fell due comes after
// them); the output reset of a step; the program-end question and its deferral; and whether the main window feeds
// datalog lines (from START until the window closes, so after a stop too).

#include "link/unitputback.h"
#include "tools/runguard.h"

#include <QList>
#include <QString>
#include <functional>

class TWartungRun
{
public:
    enum class Phase
    {
        Idle,
        Visit,
        Stopping,
        Ended
    };
    // A register write of the checklist.
    using TWrite = UnitPutBack::TWrite;

    Phase phase() const { return m_phase; }
    // Between START and its stop (a pop-up button queued behind a stop belongs to the stopped visit).
    bool visitRunning() const { return m_phase == Phase::Visit; }
    bool programEnded() const { return m_phase == Phase::Ended; }

    // ---- START and the stop
    // Not during a visit or its stop, and not while the program's end is asked about.
    bool mayStart() const { return m_phase == Phase::Idle && !m_endAsked; }
    // A new visit: an earlier stop's missing writes are overtaken by this visit's own end.
    bool start()
    {
        if (!mayStart())
            return false;
        m_phase = Phase::Visit;
        m_kept.Clear();
        m_reason.clear();
        m_resetPending = false;
        m_outputsForced = false;
        m_versionTold = false;
        m_linesWanted = true;
        return true;
    }
    // The stop begins; STOP puts the unit back in any phase but the program's end. Its tick is no longer due.
    bool stop()
    {
        if (m_phase == Phase::Ended)
            return false;
        m_phase = Phase::Stopping;
        m_guard.dropTick();
        m_resetPending = false;
        return true;
    }
    // The stop's writes are out: the tool is idle (holding the unit while writes are kept). Only from Stopping.
    bool stopped()
    {
        if (m_phase != Phase::Stopping)
            return false;
        m_phase = Phase::Idle;
        return true;
    }

    // ---- the writes that put the unit back
    // What the unit missed of a put-back (from the first that failed on), until they are written, a new visit starts
    // or the program ends; and why the first of them failed.
    UnitPutBack::TKeptWrites &kept() { return m_kept; }
    const UnitPutBack::TKeptWrites &kept() const { return m_kept; }
    const QString &keptReason() const { return m_reason; }
    void setKeptReason(const QString &Reason) { m_reason = Reason; }
    // The tool keeps the unit: a visit or its stop, or writes it still owes the unit.
    bool holdsUnit() const { return m_phase == Phase::Visit || m_phase == Phase::Stopping || !m_kept.Empty(); }
    // Kept writes are sent again by the resend's timer while no visit runs (a visit's tick sends them before its
    // own writes, a stop before its own).
    bool resendDue() const { return m_phase == Phase::Idle && !m_kept.Empty(); }

    // ---- the tool's actions, which never nest
    bool busy() const { return m_guard.held(); }
    // Action runs now (true), or, while another is under way, waits behind the ones already waiting; one with a
    // Key already under way or waiting is the same one again and is not kept twice. Nothing runs once the program
    // ends.
    bool mayRunNow(const std::function<void()> &Action, const QString &Key = {})
    {
        if (m_phase == Phase::Ended)
            return false;
        return m_guard.arrive(TRunGuard::Kind::Action, Action, Key) == TRunGuard::Answer::Now;
    }
    void enterAction(const QString &Key = {}) { m_guard.enter(Key); }
    void leaveAction() { m_guard.leave(); }
    // A tick came while an action was under way: it comes right after the actions waiting.
    void deferTick() { m_guard.arrive(TRunGuard::Kind::Tick); }
    bool tickDue() const { return m_guard.tickDue(); }
    // What runs next once an action is over: the first waiting action, else the tick that fell due (Tick true).
    // False when nothing waits.
    bool takeNext(std::function<void()> &Action, bool &Tick) { return m_guard.takeNext(Action, Tick); }
    int waiting() const { return m_guard.waiting(); }

    // ---- the steps
    // A step forces outputs: when it ends, they are reset before the next step begins.
    bool outputsForced() const { return m_outputsForced; }
    void setOutputsForced(bool Forced) { m_outputsForced = Forced; }
    // The output reset is under way: the tick waits three ticks, then releases the override.
    bool resetPending() const { return m_resetPending; }
    void beginOutputReset() { m_resetPending = true; }
    void outputResetOver() { m_resetPending = false; }
    // The software-version message comes once per START; true the first time.
    bool tellVersionOnce()
    {
        const bool first = !m_versionTold;
        m_versionTold = true;
        return first;
    }
    // Both pre-heat settings were read in this step 30: only then are they written back.
    bool preheatSaved() const { return m_preheatSaved; }
    void setPreheatSaved(bool Saved) { m_preheatSaved = Saved; }

    // ---- the datalog lines
    // The main window feeds the tool its datalog lines: from START until the window closes.
    bool linesWanted() const { return m_linesWanted; }
    void windowClosed() { m_linesWanted = false; }

    // ---- the program's end
    // Nothing of the unit is out of its normal state: the end may come at once.
    bool nothingToPutBack() const { return m_phase != Phase::Visit && m_kept.Empty(); }
    // Asked in the middle of one of the tool's waits: no tick begins, and the end is asked again once it is over.
    void deferEnd() { m_endWanted = true; }
    bool endDeferred() const { return m_endWanted; }
    void deferredEndAsked() { m_endWanted = false; }
    // The end is asked about: nothing starts a visit meanwhile. Refused: the tool goes on as it stands.
    bool askEnd()
    {
        if (m_phase == Phase::Ended)
            return false;
        m_endAsked = true;
        return true;
    }
    bool endAsked() const { return m_endAsked; }
    void endRefused() { m_endAsked = false; }
    // Agreed to the end: no waiting action or tick runs any more.
    void endProgram()
    {
        m_phase = Phase::Ended;
        m_endAsked = false;
        m_endWanted = false;
        m_guard.drop();
    }

private:
    Phase m_phase = Phase::Idle;
    UnitPutBack::TKeptWrites m_kept;
    QString m_reason;
    TRunGuard m_guard;
    bool m_outputsForced = false;
    bool m_resetPending = false;
    bool m_versionTold = false;
    bool m_preheatSaved = false;
    bool m_linesWanted = false;
    bool m_endAsked = false;
    bool m_endWanted = false;
};
