#pragma once
// Where a commissioning visit stands, in one place. Every button, timer, tick and the program-end question of the
// commissioning tool asks it before acting:
//   Idle       the window is closed: the main window keeps the datalog lines for itself
//   Prepared   the window is prepared and shown; the main window hands every datalog line to the tool
//   Started    the start action went through: the refresh ticks, the pages follow one another
//   Balancing  balancing was started (its first write may have gone out): the unit may be in mode 9
//   Finishing  the balancing-off writes run to put the unit back; until they all went through it may stay in mode 9
// The object also holds the one action under way (a button's sequence, a write, a value entry), under the tools'
// one rule (TRunGuard): another one that comes meanwhile runs once it is over, the same one again is done once; a
// window close or a program end that comes meanwhile stops the action at its next step, drops those waiting and is
// done once it has returned. And it holds the end writes: which registers of the balancing-off writes
// were not written yet, and whether the program's end released the link.

#include "tools/runguard.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class TCommissioningRun
{
public:
    enum class Phase
    {
        Idle,
        Prepared,
        Started,
        Balancing,
        Finishing
    };
    // What waits for the action under way to return.
    enum class PendingEnd
    {
        None,
        Window,
        Program
    };
    // The tool's answer to the program-end question.
    enum class EndAnswer
    {
        Agree,  // nothing of the unit's is under way, or the link is released already
        Wait,   // an action runs: it ends at its next step, then the program end comes again
        PutBack // balancing is on: the balancing-off writes first
    };

    Phase phase() const { return m_phase; }
    // From the preparing until the window closes: the main window hands every datalog line to the tool.
    bool active() const { return m_phase != Phase::Idle; }
    bool started() const { return m_phase == Phase::Started || balancingOn(); }
    // Balancing was started and not ended since: the unit may be in mode 9.
    bool balancingOn() const { return m_phase == Phase::Balancing || m_phase == Phase::Finishing; }
    bool finishing() const { return m_phase == Phase::Finishing; }

    // A new visit: not over balancing still on (the unit may be in mode 9, the open visit goes on). A program end
    // that released the link did not happen if the tool is prepared again.
    bool mayPrepare() const { return !balancingOn(); }
    bool prepare()
    {
        if (!mayPrepare())
            return false;
        m_phase = Phase::Prepared;
        m_released = false;
        m_notWritten.clear();
        return true;
    }
    // The start action went through; only while the window is prepared (a start again leaves the phase).
    bool start()
    {
        if (m_phase == Phase::Idle)
            return false;
        if (m_phase == Phase::Prepared)
            m_phase = Phase::Started;
        return true;
    }
    // Balancing starts: from its first write on the unit may be in mode 9. Only in a started visit.
    bool startBalancing()
    {
        if (m_phase != Phase::Started && m_phase != Phase::Balancing)
            return false;
        m_phase = Phase::Balancing;
        return true;
    }
    // The balancing-off writes begin to put the unit back; Registers: all of them, none written yet. Only while
    // balancing is on (the writes of a unit never put into mode 9 put nothing back).
    bool beginEndWrites(const QList<int> &Registers)
    {
        if (m_phase != Phase::Balancing)
            return false;
        m_phase = Phase::Finishing;
        m_notWritten = Registers;
        return true;
    }
    // A balancing-off write was confirmed.
    void written(int Register)
    {
        if (finishing())
            m_notWritten.removeOne(Register);
    }
    // The balancing-off writes are over: all confirmed, the unit is back; else balancing stays on and the
    // registers not yet written stay named.
    bool endWritesOver(bool AllWritten)
    {
        if (!finishing())
            return false;
        m_phase = AllWritten ? Phase::Started : Phase::Balancing;
        if (AllWritten)
            m_notWritten.clear();
        return true;
    }
    // The window goes or the program ends with the unit not put back: balancing counts as ended, the registers not
    // written stay named.
    bool giveUpBalancing()
    {
        if (!balancingOn())
            return false;
        m_phase = Phase::Started;
        return true;
    }
    const QList<int> &notWrittenAtEnd() const { return m_notWritten; }
    // The window closed: the action under way ends at its next step.
    void close()
    {
        if (actionRunning())
            m_actionStopped = true;
        m_guard.drop();
        m_phase = Phase::Idle;
    }

    // ---- the action under way
    // An action that cannot wait starts (a put-back); false while another runs.
    bool beginAction()
    {
        if (actionRunning())
            return false;
        m_guard.enter();
        m_actionStopped = false;
        return true;
    }
    // Body starts now (true), or, while another action runs, waits to run after it (false; taken by
    // takeNextAction); the same Key again while it runs or waits is passed over.
    bool beginAction(const std::function<void()> &Body, const QString &Key)
    {
        if (m_guard.arrive(TRunGuard::Kind::Action, Body, Key) != TRunGuard::Answer::Now)
            return false;
        m_guard.enter(Key);
        m_actionStopped = false;
        return true;
    }
    // The action under way returned: the next one that waited, which runs as part of it. False when none waits.
    bool takeNextAction(std::function<void()> &Next)
    {
        bool tick = false;
        return m_guard.takeNext(Next, tick) && !tick;
    }
    // The action returned. What came meanwhile stays pending until taken.
    void endAction() { m_guard.leave(); }
    bool actionRunning() const { return m_guard.held(); }
    // False once the window closed or the program end came during the action: it ends at its next step. Stays so
    // until the next action begins.
    bool actionGoesOn() const { return !m_actionStopped; }
    // The window's close during an action: done once the action has returned; a program end already waiting
    // stays the one.
    bool deferWindowClose()
    {
        if (!actionRunning())
            return false;
        m_actionStopped = true;
        m_guard.drop();
        if (m_pendingEnd == PendingEnd::None)
            m_pendingEnd = PendingEnd::Window;
        return true;
    }
    PendingEnd takePendingEnd() { return std::exchange(m_pendingEnd, PendingEnd::None); }
    PendingEnd pendingEnd() const { return m_pendingEnd; }

    // ---- the program end
    // Asked before the program ends. An action under way is further down the asker's own stack: it ends at its
    // next step, and the program end comes again once it has returned.
    EndAnswer queryProgramEnd()
    {
        if (m_released)
            return EndAnswer::Agree;
        if (actionRunning()) {
            m_actionStopped = true;
            m_guard.drop();
            m_pendingEnd = PendingEnd::Program;
            return EndAnswer::Wait;
        }
        return balancingOn() ? EndAnswer::PutBack : EndAnswer::Agree;
    }
    // Every tool agreed: the tool used the link for the last time.
    void release() { m_released = true; }
    bool released() const { return m_released; }
    // A write may go out: the action goes on and the link is not released.
    bool mayWrite() const { return actionGoesOn() && !m_released; }

private:
    Phase m_phase = Phase::Idle;
    QList<int> m_notWritten;
    PendingEnd m_pendingEnd = PendingEnd::None;
    TRunGuard m_guard;
    bool m_actionStopped = false;
    bool m_released = false;
};
