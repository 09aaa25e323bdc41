#pragma once
// An action that stops, restarts or reopens the link or changes what is polled, and the one place that decides
// whether it may happen now. The link asks the gate inside its own start, stop and reopen, so no caller (a button,
// a timer, a tool's own start, the reopen of a lost port) can reach the bus around it.

#include <QString>

class QWidget;

// The logging button, the set-up, a profile load, a datalog open, ... Whoever works on a unit (a tool's run or the
// put-back after it, the firmware programmer) answers it first: it refuses, saying who holds the unit and why, or,
// for an action that lets the user get out, asks and puts the unit back first.
struct TBusAction
{
    QString Name;        // as the user knows it: "Setup (F8)"
    bool GetOut = false; // stopping logging: the owner may ask and put the unit back first, then agree
    // The tool window the action opens (its showing sets the poll mode or reads the unit); null for other actions.
    const QWidget *Opens = nullptr;
    // A start of polling, as the link asks it: an owner waiting for the poll to resend what its unit missed lets it.
    bool StartsPolling = false;
    // The reopen of a port the link lost: an owner is told (the unit behind it may be another) and lets it, since
    // nothing else brings its unit back; it confirms the unit before it writes to it again.
    bool Reopens = false;
    // The owner's refusal, in the program's words: "<Name> is not possible now: <Owner> holds the unit (<Why>)."
    QString Refusal(const QString &Owner, const QString &Why) const
    {
        return QStringLiteral("%1 is not possible now: %2 holds the unit (%3).").arg(Name, Owner, Why);
    }
};

// The owners of the unit as the link sees them (the program's list of tools). Without a gate the link agrees to
// everything: it has nobody to ask (tests of the link alone, a program without tools).
class TBusGate
{
public:
    virtual ~TBusGate() = default;
    // True when every owner agreed and those that had to put their unit back did so.
    virtual bool AgreeToBusAction(const TBusAction &Action) = 0;
};
