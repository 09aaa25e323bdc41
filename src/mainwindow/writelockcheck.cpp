#include "writelockcheck.h"

#include "link/modbuspanel.h"

namespace {
// A register whose read keeps failing is not waited for longer than this many new cycles.
constexpr int CyclesToWait = 3;
} // namespace

void TWriteLockCheck::Queued(int Index, const UnitPutBack::TWrite &Write)
{
    m_index = Index;
    m_write = Write;
    m_stage = TStage::Writing;
}

std::optional<UnitPutBack::TResult> TWriteLockCheck::Step(TModbusPanel &Link)
{
    switch (m_stage) {
    case TStage::Idle:
        return std::nullopt;
    case TStage::Writing: {
        if (Link.WriteUnderWay())
            return std::nullopt;
        const TModbusPanel::TLastWrite &last = Link.LastWrite();
        const bool own = last.Register == m_write.Register && last.Value == quint16(m_write.Value);
        const bool holds = UnitPutBack::HoldsWrittenValue(m_write.Register);
        if (own && (last.Result != 0 || !holds))
            return count(last.Result, std::nullopt);
        if (!holds) {
            // Its echo went with a later write's: nothing is known, and the next line looks at the lock again.
            m_stage = TStage::Idle;
            return std::nullopt;
        }
        // Acknowledged, or its answer taken by a later write: what the unit holds after it tells.
        m_after = Link.CycleNumber();
        bool polled = false;
        Link.PolledHolding(m_index, m_write.Register, m_after, &polled);
        if (polled) {
            m_stage = TStage::Polled;
            return std::nullopt;
        }
        return readNext(Link);
    }
    case TStage::Polled: {
        bool polled = false;
        if (const std::optional<int> held = Link.PolledHolding(m_index, m_write.Register, m_after, &polled))
            return count(0, held);
        if (polled && Link.CycleNumber() <= m_after + CyclesToWait)
            return std::nullopt;
        return count(0, std::nullopt);
    }
    case TStage::ToRead:
        return readNext(Link);
    case TStage::SlotRead: {
        if (Link.ReadUnderWay())
            return std::nullopt;
        const TModbusPanel::TLastRead &read = Link.LastRead();
        const bool answered = read.Result == 0 && read.Register == m_write.Register;
        return count(0, answered ? std::optional<int>(read.Value) : std::nullopt);
    }
    }
    return std::nullopt;
}

std::optional<UnitPutBack::TResult> TWriteLockCheck::readNext(TModbusPanel &Link)
{
    if (Link.QueueSlotRead(m_index, m_write.Register)) {
        m_stage = TStage::SlotRead;
        return std::nullopt;
    }
    // Another read holds the slot: the next line tries again, for a while.
    if (Link.ReadUnderWay() && Link.CycleNumber() <= m_after + CyclesToWait) {
        m_stage = TStage::ToRead;
        return std::nullopt;
    }
    return count(0, std::nullopt);
}

UnitPutBack::TResult TWriteLockCheck::count(int Result, std::optional<int> Held)
{
    m_stage = TStage::Idle;
    // The answers are in already; they are counted as every write of a put-back is.
    UnitPutBack::TUnit known;
    known.Write = [Result](const UnitPutBack::TWrite &) { return UnitPutBack::TAnswer{Result, QString()}; };
    known.Read = [Held](int) { return Held; };
    return UnitPutBack::Run({m_write}, known);
}
