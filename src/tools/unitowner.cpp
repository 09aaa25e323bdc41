#include "tools/unitowner.h"

namespace {
// Set while the owners answer; a question that comes in meanwhile finds it set and is refused.
class TAsking
{
public:
    explicit TAsking(bool &Flag) : m_flag(Flag), m_entered(!Flag) { m_flag = true; }
    ~TAsking()
    {
        if (m_entered)
            m_flag = false;
    }
    bool entered() const { return m_entered; }

private:
    bool &m_flag;
    bool m_entered;
};
} // namespace

void TUnitOwnerList::Add(const QString &Name, TUnitOwner *Owner)
{
    if (Owner)
        m_entries.append(TEntry{Name, Owner});
}

bool TUnitOwnerList::AgreeToBusAction(const TBusAction &Action)
{
    TAsking asking(m_askingAction);
    if (!asking.entered())
        return false;
    // Every owner answers, even after one refused: each says for itself why it holds the unit.
    QList<TUnitOwner *> puttingBack;
    bool refused = false;
    for (const TEntry &entry : std::as_const(m_entries)) {
        switch (entry.Owner->QueryBusAction(Action)) {
        case TUnitOwner::Answer::Agree:
            break;
        case TUnitOwner::Answer::PutBack:
            puttingBack.append(entry.Owner);
            break;
        case TUnitOwner::Answer::Refuse:
        case TUnitOwner::Answer::PutOff: // no way out of a bus action is put off
            refused = true;
            break;
        }
    }
    if (refused)
        return false;
    for (TUnitOwner *owner : std::as_const(puttingBack)) {
        if (!owner->BusActionAgreed(Action))
            return false; // the ones after it keep their units: the action does not happen
    }
    return true;
}

TUnitOwnerList::EndOutcome TUnitOwnerList::AgreeToProgramEnd()
{
    TAsking asking(m_askingEnd);
    if (!asking.entered())
        return EndOutcome::PutOff; // the end under way decides, and a restart with it

    QList<TUnitOwner *> lettingGo;
    bool refused = false;
    for (const TEntry &entry : std::as_const(m_entries)) {
        const TUnitOwner::Answer answer = entry.Owner->QueryProgramEnd();
        if (answer == TUnitOwner::Answer::Refuse)
            refused = true;
        else if (answer != TUnitOwner::Answer::Agree)
            lettingGo.append(entry.Owner);
    }
    bool agreed = !refused;
    if (agreed) {
        // Each is told: one that has to wait for its unit must not keep the others from starting theirs.
        for (TUnitOwner *owner : std::as_const(lettingGo))
            agreed = owner->ProgramEndAgreed() && agreed;
    }
    if (agreed) {
        for (const TEntry &entry : std::as_const(m_entries))
            entry.Owner->ProgramEnds();
        return EndOutcome::Agreed;
    }
    for (const TEntry &entry : std::as_const(m_entries)) {
        if (entry.Owner->ProgramEndPending())
            return EndOutcome::PutOff;
    }
    return EndOutcome::Refused;
}
