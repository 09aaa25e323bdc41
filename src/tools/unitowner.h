#pragma once
// One tool that may hold the unit (production station, commissioning, maintenance, the PC tool's firmware start),
// as the program's list of tools asks it. Every question comes in two phases: every owner answers first, and only
// when none refused does any of them act (put its unit back, end). So an owner that agreed has done nothing yet
// when a later one refuses.

#include "link/busaction.h"

#include <QString>

class TUnitOwner
{
public:
    enum class Answer
    {
        Agree,   // holds nothing the action touches
        Refuse,  // holds the unit; the owner has told the user why
        PutBack, // holds the unit and may let go (the user agreed): it puts the unit back when told to act
        PutOff   // program end only: busy now; told to act, it puts the unit back itself and asks for the end again
    };
    virtual ~TUnitOwner() = default;

    // ---- a bus action
    // Phase one: answers, and may ask the user; puts nothing back.
    virtual Answer QueryBusAction(const TBusAction &Action) = 0;
    // Phase two, only when no owner refused, for an owner that answered PutBack: puts the unit back now. True when
    // the unit is back and the action may go on.
    virtual bool BusActionAgreed(const TBusAction &Action) = 0;

    // ---- the program's end
    virtual Answer QueryProgramEnd() = 0;
    // Phase two, only when no owner refused, for an owner that answered PutBack or PutOff: puts the unit back (or
    // starts to). True when it has let go and the program may end now.
    virtual bool ProgramEndAgreed() = 0;
    // Every owner let go: the program ends. Only here does an owner commit its end and let go of the link for good.
    virtual void ProgramEnds() = 0;
    // The owner put the end off and asks for it again itself once its unit is back.
    virtual bool ProgramEndPending() const = 0;

    // ---- every datalog line, in the list's order
    virtual void DatalogLine(const QString &Line) = 0;
};

// The program's tools in the order they are asked (and get their datalog lines). Both questions go in two phases:
// every owner answers, and only when none refused does any owner act. A question that comes while the owners still
// answer another of its kind (an answer may pump events) is refused: it waits for the first one's outcome. Bus
// actions and the end are guarded apart, so a signal's end still comes through while a bus action is asked.
class TUnitOwnerList : public TBusGate
{
public:
    struct TEntry
    {
        QString Name; // as an event log names it: "production test"
        TUnitOwner *Owner = nullptr;
    };
    void Add(const QString &Name, TUnitOwner *Owner);
    void Clear() { m_entries.clear(); }
    const QList<TEntry> &Entries() const { return m_entries; }

    bool AgreeToBusAction(const TBusAction &Action) override;

    enum class EndOutcome
    {
        Agreed,  // every owner let go and has been told the program ends
        Refused, // an owner keeps the program (or one could not let go)
        PutOff   // an owner puts its unit back first and asks for the end again itself (or another end is
                 // being asked: that one decides)
    };
    EndOutcome AgreeToProgramEnd();

private:
    QList<TEntry> m_entries;
    bool m_askingAction = false;
    bool m_askingEnd = false;
};
