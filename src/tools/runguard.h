#pragma once
// What a tool does with something that comes while one of its actions holds the unit. Such an action (a step, a
// button's sequence, a confirmed write, a countdown, a transfer) pumps events while it waits on the unit, so a click,
// a timer, a close, the program end or an action of the main window can arrive inside it. The one rule of all three
// tools: nothing that changes the unit nests in the action holding it.
//   Action     a click or an entry of the tool: runs once the action under way is over, after those that came
//              before it; asked again while it runs or waits (the same Key) it is the same wish and is done once
//   Tick       a timer's turn: comes once, after the actions waiting
//   GetOut     a stop, the window's close, the program end: done once the action under way has returned (the tool
//              stops that one at its next step)
//   BusAction  an action of the main window that takes the bus: its asker is further down the stack than the action
//              under way, so it cannot wait for it; it is refused and the tool says why in its own words
// While nothing holds the unit, everything runs now.

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class TRunGuard
{
public:
    enum class Kind
    {
        Action,
        Tick,
        GetOut,
        BusAction
    };
    enum class Answer
    {
        Now,
        After,
        Refuse
    };

    // The rule.
    static Answer rule(Kind What, bool Held)
    {
        if (!Held)
            return Answer::Now;
        return What == Kind::BusAction ? Answer::Refuse : Answer::After;
    }
    Answer answer(Kind What) const { return rule(What, m_held); }

    // An action, tick or get-out arrives. After: the guard keeps Run (an action or a get-out the tool hands over) or
    // the tick and gives it back through takeNext; nothing is kept for a refusal or for what runs now (the caller
    // runs it between enter and leave).
    Answer arrive(Kind What, const std::function<void()> &Run = {}, const QString &Key = {})
    {
        const Answer a = answer(What);
        if (a != Answer::After)
            return a;
        if (What == Kind::Tick) {
            m_tickDue = true;
        } else if (Run && !(!Key.isEmpty() && (Key == m_heldKey || waits(Key)))) {
            m_waiting.append({Key, Run});
        }
        return a;
    }

    // The action that runs now holds the unit until it leaves; Key names it for the ones asked again meanwhile.
    void enter(const QString &Key = {})
    {
        m_held = true;
        m_heldKey = Key;
    }
    void leave()
    {
        m_held = false;
        m_heldKey.clear();
    }
    bool held() const { return m_held; }

    // What runs next while the unit is still held: the first action waiting, else the tick that fell due (Tick
    // true). False when nothing waits.
    bool takeNext(std::function<void()> &Next, bool &Tick)
    {
        Tick = false;
        if (!m_waiting.isEmpty()) {
            auto [key, run] = m_waiting.takeFirst();
            m_heldKey = key;
            Next = std::move(run);
            return true;
        }
        if (m_tickDue) {
            m_tickDue = false;
            m_heldKey.clear();
            Tick = true;
            return true;
        }
        return false;
    }
    bool tickDue() const { return m_tickDue; }
    int waiting() const { return int(m_waiting.size()); }

    // What waited belongs to a visit or run that ended: none of it runs.
    void drop()
    {
        m_waiting.clear();
        m_tickDue = false;
    }
    void dropTick() { m_tickDue = false; }

private:
    bool waits(const QString &Key) const
    {
        for (const auto &w : m_waiting) {
            if (w.first == Key)
                return true;
        }
        return false;
    }

    bool m_held = false;
    QString m_heldKey;
    bool m_tickDue = false;
    QList<std::pair<QString, std::function<void()>>> m_waiting;
};
