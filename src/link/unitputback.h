#pragma once
// Putting a unit back, and storing the user's data in it: one piece that every tool's end uses. The writes go out
// in order; a write is done only when the unit then holds the value (read back as the caller's unit says). A write
// the unit refused (an exception answer) is named and the writes after it still go out: asking again would get the
// same answer. A write the unit did not answer, and every one after it, is returned to be sent again: silence is the
// only thing worth a retry, and a later write would act on a unit that missed the one before. A write acknowledged
// but not held is named with what the unit holds. Registers that act and do not keep what was written (the
// controller codes, the flash block commands) count on their echo.

#include "link/confirmedwrite.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TModbusPanel;

namespace UnitPutBack {

struct TWrite
{
    int Register = 0;
    int Value = 0;
    bool operator==(const TWrite &Other) const { return Register == Other.Register && Value == Other.Value; }
};

// The unit's answer to one write: the link's result code (0 acknowledged, 256 no answer, 512 + the exception code
// refused), or Reason when the caller could not send it (no link, the program ends); such a write counts as unsent.
struct TAnswer
{
    int Result = 0;
    QString Reason;
};

// Whether the link still reaches the unit a put-back belongs to. Unknown (it could not be told now) counts as no
// answer; Other ends the put-back: none of the writes left goes to the unit behind the port, and none is kept.
struct TSameUnit
{
    enum class TIs
    {
        Same,
        Other,
        Unknown
    };
    TIs Is = TIs::Same;
    QString Reason; // for Other: why the unit behind the port is not the one the writes belong to
};

// How the writes reach the unit, and how what it holds is read back (nothing when it could not be read).
// WaitForUnit, where given, is asked after a write the unit did not answer (or whose read-back it did not answer):
// it waits, for a bound of its own, until the unit answers again; true and the write goes out once more.
// SameUnit, where given, is asked before each write: the port may have been lost and come back since.
struct TUnit
{
    std::function<TAnswer(const TWrite &)> Write;
    std::function<std::optional<int>(int Register)> Read;
    std::function<bool()> WaitForUnit;
    std::function<TSameUnit()> SameUnit;
};

// The port a tool's unit answered on. Once the link lost it (or could not open it), the port that comes back may
// have another unit behind it: the tool names the loss and confirms the unit before it writes to it again.
class TPortWatch
{
public:
    // The unit answers on the port as it is now (the tool's start, or the unit confirmed after a loss).
    void Start(const TModbusPanel *Link);
    void Stop()
    {
        m_losses.reset();
        m_other.reset();
    }
    bool Lost(const TModbusPanel *Link) const;
    // Another unit was found on the port and the port was not lost since: why nothing goes to it; else empty.
    QString KnownOther(const TModbusPanel *Link) const;
    // A confirmation of the tool's unit for TUnit::SameUnit: no loss is Same at once; after a loss Confirm decides
    // once: Same starts the watch anew on the port as it is now, Other holds until the port is lost again.
    TSameUnit Check(const TModbusPanel *Link, const std::function<TSameUnit()> &Confirm);

private:
    struct TOther
    {
        int Losses = 0;
        QString Reason;
    };
    std::optional<int> m_losses;
    std::optional<TOther> m_other;
};

// The technician confirms the unit where the tool has no identification of it: Question asked Yes/No (Yes: the
// same unit); on a signal's shut-down nobody is asked and the unit counts as another (Refused names why).
TSameUnit AskSameUnit(const QString &Question, const QString &Refused);

// "the link lost the port and opened it again", as reports and messages name the loss.
QString PortLossText();

struct TMissed
{
    enum class TWhy
    {
        Refused,  // an exception answer: named, the writes after it went out
        NotHeld,  // acknowledged, but the unit holds another value
        Silent,   // no answer (or acknowledged and then not readable): sent again later
        NotSent,  // after a silent one, or the caller could not send it
        OtherUnit // not sent: the port came back with another unit behind it (Reason); final
    };
    TWrite Write;
    TWhy Why = TWhy::Silent;
    int Result = 0;          // the link's result for Refused and Silent
    std::optional<int> Held; // what the unit holds, for NotHeld
    QString Reason;          // the caller's reason for NotSent, or why OtherUnit
};

struct TResult
{
    QList<TMissed> Missed;
    bool Done() const { return Missed.isEmpty(); }
    // The writes worth sending again: from the first the unit did not answer on.
    QList<TWrite> ToResend() const;
    // The registers of every write not made, in order.
    QList<int> Registers() const;
    // "16 := 0 (refused, exception 2), 22 := 2 (the unit holds 9)"; a code as "****" (Link knows the secret ones).
    QString Text(const TModbusPanel *Link) const;
};

// False for the registers whose echo confirms them: they act, and what they hold afterwards is not what was written.
bool HoldsWrittenValue(int Register);

TResult Run(const QList<TWrite> &Writes, const TUnit &Unit);

// "16 := 0, 22 := 2"; a code as "****".
QString WritesText(const QList<TWrite> &Writes, const TModbusPanel *Link);

// The writes a put-back still owes the unit: whoever holds them keeps the unit (refuses bus actions naming them,
// asks at the program's end) and sends them again once it answers. What the unit refused or does not hold is
// final and is not kept: asking again would get the same answer.
class TKeptWrites
{
public:
    bool Empty() const { return m_writes.isEmpty(); }
    const QList<TWrite> &Writes() const { return m_writes; }
    // A put-back's outcome: what it left unanswered is kept. True when nothing is kept.
    bool Keep(const TResult &Result)
    {
        m_writes = Result.ToResend();
        return m_writes.isEmpty();
    }
    // A later part of the same put-back: what it left unanswered is kept after the rest.
    void Add(const TResult &Result) { m_writes += Result.ToResend(); }
    // Sends what is kept through Send (a put-back, as Run); true once nothing is kept any more.
    bool Resend(const std::function<TResult(const QList<TWrite> &)> &Send)
    {
        if (m_writes.isEmpty())
            return true;
        m_last = Send(m_writes);
        return Keep(m_last);
    }
    // The outcome of the last resend (what it named as final too).
    const TResult &LastResend() const { return m_last; }
    void Clear()
    {
        m_writes.clear();
        m_last = TResult();
    }
    QString Text(const TModbusPanel *Link) const { return WritesText(m_writes, Link); }

private:
    QList<TWrite> m_writes;
    TResult m_last;
};

// A write through the program's confirmed write, as Run counts it (a write the policy refused counts as unsent).
TAnswer ConfirmedAnswer(TConfirmedWrite &Writer, const TWrite &W, const TConfirmedWrite::TPolicy &Policy);

// One missed write as Text shows it.
QString MissedText(const TMissed &Missed, const TModbusPanel *Link);

// The unit outside the poll cycle (port open, logging off): each write and read-back synchronous, on the selected
// device. Link must outlive the run.
TUnit DirectUnit(TModbusPanel &Link);

// How long a put-back waits for a silent unit to answer again, as a rule (real time: the bus is not scaled).
constexpr int RideOutMs = 5000;

// A TUnit::WaitForUnit for a unit the poll cycle reaches: waits, for at most BoundMs of real time, until a whole poll
// cycle after the call ended answered: Answered, where given, else its last transaction answered (a refusal is an
// answer); false at once when Going turns false (the cycle stopped, the program ends) or the link is gone.
std::function<bool()> CycleWait(std::function<TModbusPanel *()> Link, std::function<bool()> Going, int BoundMs,
                                std::function<bool()> Answered = {});

// The unit while the poll cycle runs: each write through Write (the caller's own: the confirmed write, a slot
// write), read back from the cycle's own answer once a read after the write came in where a request the cycle
// sends polls the register, else through the read slot, on the device of write request WriteIndex. Polling false
// (the cycle stopped, the program ends) or the register's request failing for three cycles: not readable.
TUnit PolledUnit(std::function<TModbusPanel *()> Link, int WriteIndex, std::function<TAnswer(const TWrite &)> Write,
                 std::function<bool()> Polling);

} // namespace UnitPutBack
