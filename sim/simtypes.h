#pragma once
// Value types of the simulated controller: register kinds, faults, the transaction record, live values.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <random>

namespace sim {

enum class RegisterKind
{
    Holding,
    Input
};

// Modbus exception codes the controller answers with.
enum ExceptionCode : quint8
{
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    ServerDeviceFailure = 0x04,
};

// What goes wrong with one transaction. Silence and Exception leave the map untouched (the request is treated as
// never executed); CorruptCrc and WrongSlave execute the request and spoil the answer; Unstored answers a write as
// done but stores nothing (a relay or unit that acknowledges and drops it; reads are served as usual). delayMs holds
// the answer back and combines with every kind.
struct Fault
{
    enum Kind
    {
        None,
        Silence,
        Exception,
        CorruptCrc,
        WrongSlave,
        Unstored
    };
    Kind kind = None;
    quint8 exceptionCode = ServerDeviceFailure;
    int delayMs = 0;

    static Fault silence() { return Fault{Silence, ServerDeviceFailure, 0}; }
    static Fault exception(quint8 code) { return Fault{Exception, code, 0}; }
    static Fault corruptCrc() { return Fault{CorruptCrc, ServerDeviceFailure, 0}; }
    static Fault wrongSlave() { return Fault{WrongSlave, ServerDeviceFailure, 0}; }
    static Fault unstored() { return Fault{Unstored, ServerDeviceFailure, 0}; }
    static Fault delay(int ms) { return Fault{None, ServerDeviceFailure, ms}; }
    Fault withDelay(int ms) const
    {
        Fault f = *this;
        f.delayMs = ms;
        return f;
    }
    bool isNone() const { return kind == None && delayMs <= 0; }
};

// One request frame the controller received (CRC good), and what it did with it.
struct Transaction
{
    enum Outcome
    {
        Answered,       // normal reply
        ExceptionReply, // exception reply, from the map's rules or injected
        Silenced,       // injected: no answer
        CorruptedCrc,   // injected: answer with a wrong CRC
        WrongSlave,     // injected: answer from another slave address
        Broadcast,      // write to address 0: executed on every node, never answered
        NotServed,      // address of no simulated node: ignored
    };

    int number = 0;       // 1, 2, ... since the controller was created; clearTransactions() keeps counting
    qint64 elapsedMs = 0; // since the controller was created (monotonic)
    int node = 0;
    int function = 0;
    int start = -1; // PDU register offset; -1 for functions without one
    int quantity = 0;
    QVector<quint16> written;
    Outcome outcome = Answered;
    int exceptionCode = 0; // when outcome is ExceptionReply
    int delayMs = 0;       // injected delay before the answer
    bool injected = false; // the outcome comes from a fault injection
    QByteArray request;    // whole frame, CRC included
    QByteArray reply;      // whole frame as sent; empty when nothing was sent

    bool ok() const { return outcome == Answered; }
};

QString outcomeName(Transaction::Outcome outcome);
// One line for logs: "#12 node 1 fc 3 start 0 qty 40 -> ok".
QString describe(const Transaction &t);

// A register that moves around a centre: a sine of the given period plus a bounded random walk of +-noise.
struct Drift
{
    double centre = 0;
    double amplitude = 0;
    double periodSeconds = 600;
    double noise = 0;
};

// Register access for live models; values are the raw 16-bit patterns.
class RegisterAccess
{
public:
    virtual ~RegisterAccess() = default;
    virtual quint16 holding(int reg) const = 0;
    virtual void setHolding(int reg, quint16 value) = 0;
    virtual quint16 input(int reg) const = 0;
    virtual void setInput(int reg, quint16 value) = 0;
};

// Behaviour of one node over simulated time. step() runs with the controller's lock held: it must not call back into
// the controller.
class LiveModel
{
public:
    virtual ~LiveModel() = default;
    virtual void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) = 0;
    // A master writes a holding register, before it is stored: an exception code refuses it (nothing is stored),
    // 0 lets it through and value, which the unit may change, is stored; a unit that reacts to a command itself
    // rather than to the level it leaves reacts here. unlocked: register 438 holds the unlock value. Runs with the
    // controller's lock held, like step().
    virtual quint8 write(RegisterAccess & /*registers*/, int /*reg*/, quint16 & /*value*/, bool /*unlocked*/)
    {
        return 0;
    }
};

} // namespace sim
