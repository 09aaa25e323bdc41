#pragma once
// The write lock's enable value, counted by what the unit then holds. It is queued from inside a datalog line's
// build, where nothing may wait; the lines after it take the write's own answer, then the register as read after it
// (the cycle's own answer where a request polls it, else the read slot's), and count them as every put-back counts
// its writes.

#include "link/unitputback.h"

#include <optional>

class TModbusPanel;

class TWriteLockCheck
{
public:
    // Write was queued in the link's slot for write request Index.
    void Queued(int Index, const UnitPutBack::TWrite &Write);
    // Queued and not counted yet.
    bool UnderWay() const { return m_stage != TStage::Idle; }
    // One step at every datalog line: the count once the unit's answer and what it then holds are known.
    std::optional<UnitPutBack::TResult> Step(TModbusPanel &Link);

private:
    enum class TStage
    {
        Idle,
        Writing, // waits in the slot or for its answer
        Polled,  // for the cycle's read of the register after the write
        ToRead,  // for the read slot, which another read holds
        SlotRead // for the read slot's answer
    };
    std::optional<UnitPutBack::TResult> readNext(TModbusPanel &Link);
    UnitPutBack::TResult count(int Result, std::optional<int> Held);

    TStage m_stage = TStage::Idle;
    int m_index = 0;
    UnitPutBack::TWrite m_write;
    int m_after = 0; // only a read in a cycle numbered above this one comes after the write
};
