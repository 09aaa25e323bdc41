#pragma once
// How the maintenance tool and its windows use the link outside the poll cycle: logging stopped and the link
// closed first, then the port opened, the work done with the synchronous operations, and the port closed again
// (or left open, as the report window does).

#include "link/unitputback.h"

#include <QString>
#include <functional>

class TModbusPanel;
class TToolHost;

namespace WartungLink {

enum class TAfter
{
    ClosePort, // CloseComm after the work
    OpenAgain  // OpenComm again after the work: the port stays open
};

struct TResult
{
    QString Text;      // the work's result text, or "_Error ..." when it could not run
    bool Told = false; // the reason was already shown to the technician
    QString Reason;    // why it failed, for the technician; empty on success
};

// A result text of the synchronous operations that reports a failure.
bool Failed(const QString &Text);

// Why an operation failed, in the technician's words: from its result text when that names a reason, else from the
// result code of the link's last transaction.
QString FailureReason(const QString &Text, int Code);

// Runs Work between OpenComm and the chosen ending. A setting OpenComm cannot convert is shown and fails the
// transfer, as does a link that would not close or a program without one (no Host).
// Quiet: a link that would not close or a bad setting fails the transfer without a word (for a retry that comes
// again later).
TResult Transfer(TToolHost *Host, TAfter After, const std::function<QString(TModbusPanel &)> &Work, bool Quiet = false);

// Stores a protected flash block (Values: ";"-separated) and reads it back: "Succes" only when the unit holds
// every value written, else an "_Error" text that says why (for Transfer's Reason).
QString StoreBlock(TModbusPanel &Link, int Register, int Quantity, int Area, const QString &Values);

// A transfer is running (its waits handle events, so a timer may come in the middle of it).
bool TransferUnderWay();
// A transfer or a write-slot write is waiting for the link.
bool LinkInUse();

// The checklist's register write as the put-back counts it: through the link's write slot, to the selected device's
// write request, while the poll cycle runs. Acknowledged (0), the link's result (no answer, refused), or a Reason
// when it could not go out. Nothing is retried; a write that cannot go out or fails is noted in the event log (the
// controller codes as "****") unless Log is false.
UnitPutBack::TAnswer SlotAnswer(TToolHost *Host, int Register, int Value, bool Log = true);

} // namespace WartungLink
