/*
 * Sends a list of single-register writes to one unit in order and records each write it missed,
 * with a reason; it then formats and filters those misses. Run reaches the unit only through a
 * TUnit's callbacks: Write, an optional Read that checks the value held, an optional SameUnit
 * asked before every write, and an optional WaitForUnit that rides out silence. DirectUnit builds
 * Write and Read on the link's synchronous calls, while PolledUnit reads back from answers the
 * poll cycle stored. CycleWait builds a time-bounded wait on the cycle number, and TPortWatch
 * compares port-loss counts to decide when to ask whether the unit is still the same one.
 */
#include "unitputback.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/shutdownsignals.h"
#include "platform/timer.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace UnitPutBack {

namespace {
// The flash block sequence's area and command registers.
constexpr int AreaRegister = 180;
constexpr int CommandRegister = 179;
// A polled register whose request keeps failing is not waited for longer than this many new cycles.
constexpr int CyclesToWait = 3;
// The pause between checks in PolledUnit's read; CycleWaitStepMs is the pause between checks in
// CycleWait.
constexpr int WaitStepMs = 5;
constexpr int CycleWaitStepMs = 50;
// A unit that answers the poll but not the write is not waited for without end.
constexpr int RideOutsPerWrite = 3;

// The result code of a synchronous operation's text ("_Error 514"); 0 for a text without an error.
int syncResult(const QString &Text)
{
    if (!Text.contains(QLatin1String("_Error"), Qt::CaseInsensitive))
        return 0;
    // "_Error 514" gives 514, while an error text without a number after it, such as "_Error No
    // device", gives ResultRefused. Any text without "_Error", a payload such as "12;" included,
    // gives 0.
    static const QRegularExpression code(QStringLiteral("_Error\\s+(\\d+)"));
    const QRegularExpressionMatch m = code.match(Text);
    return m.hasMatch() ? m.captured(1).toInt() : platform::ModbusControl::ResultRefused;
}

bool same(int Held, int Written)
{
    // Compares the low 16 bits, so a held -1 read back as signed matches a written 65535.
    return quint16(Held) == quint16(Written);
}
} // namespace

bool HoldsWrittenValue(int Register)
{
    return !TModbusPanel::IsControllerCode(Register) && Register != AreaRegister && Register != CommandRegister;
}

TResult Run(const QList<TWrite> &Writes, const TUnit &Unit)
{
    TResult result;
    int rodeOut = 0; // how often the write under way waited for the unit
    for (int i = 0; i < Writes.size(); ++i) {
        const TWrite &w = Writes.at(i);
        // Records the first miss and marks every later write as missed too: with the first miss's
        // reason when the unit is another one, otherwise as NotSent with result 0.
        const auto missRest = [&](TMissed First) {
            result.Missed << First;
            // Another unit on the port takes none of the rest either; after silence the rest is simply not sent.
            const bool other = First.Why == TMissed::TWhy::OtherUnit;
            for (int k = i + 1; k < Writes.size(); ++k)
                result.Missed << TMissed{Writes.at(k), other ? First.Why : TMissed::TWhy::NotSent, 0, std::nullopt,
                                         other ? First.Reason : QString()};
        };
        // A moment's silence: once the unit answers again within the caller's bound, the write goes out once more.
        const auto rideOut = [&] {
            // A retry needs a WaitForUnit callback that reports the unit answering again, and a
            // write gets at most RideOutsPerWrite of them.
            if (rodeOut >= RideOutsPerWrite || !Unit.WaitForUnit || !Unit.WaitForUnit())
                return false;
            ++rodeOut;
            // Stepping i back makes the loop's ++i repeat the same write.
            --i;
            return true;
        };
        // SameUnit is asked before each write: Other ends the run at once, and Unknown is ridden
        // out like silence.
        if (Unit.SameUnit) {
            const TSameUnit same = Unit.SameUnit();
            if (same.Is == TSameUnit::TIs::Other) {
                missRest({w, TMissed::TWhy::OtherUnit, 0, std::nullopt, same.Reason});
                break;
            }
            if (same.Is == TSameUnit::TIs::Unknown) {
                if (rideOut())
                    continue;
                missRest({w, TMissed::TWhy::Silent, platform::ModbusControl::ResultNoReply, std::nullopt, QString()});
                break;
            }
        }
        const TAnswer answer = Unit.Write(w);
        // A reason means the write never went out, so this write and every later one become
        // NotSent and the run ends.
        if (!answer.Reason.isEmpty()) {
            missRest({w, TMissed::TWhy::NotSent, answer.Result, std::nullopt, answer.Reason});
            break;
        }
        // An exception is still an answer: the write counts as Refused, the run goes on with the
        // next write and the retry allowance restarts.
        if (TModbusPanel::IsException(answer.Result)) {
            result.Missed << TMissed{w, TMissed::TWhy::Refused, answer.Result, std::nullopt, QString()};
            rodeOut = 0;
            continue;
        }
        if (answer.Result != 0) {
            if (rideOut())
                continue;
            missRest({w, TMissed::TWhy::Silent, answer.Result, std::nullopt, QString()});
            break;
        }
        if (HoldsWrittenValue(w.Register)) {
            // Without a Read callback, held stays empty and the write is handled as unanswered.
            const std::optional<int> held = Unit.Read ? Unit.Read(w.Register) : std::nullopt;
            if (!held) {
                if (rideOut())
                    continue;
                // Acknowledged, then nothing readable: whether it holds is unknown, so it goes out again.
                missRest({w, TMissed::TWhy::Silent, platform::ModbusControl::ResultNoReply, std::nullopt, QString()});
                break;
            }
            if (!same(*held, w.Value))
                result.Missed << TMissed{w, TMissed::TWhy::NotHeld, 0, held, QString()};
        }
        rodeOut = 0;
    }
    return result;
}

QString WritesText(const QList<TWrite> &Writes, const TModbusPanel *Link)
{
    QStringList out;
    for (const TWrite &w : Writes) {
        // A code stays hidden; a 0 (released) tells nothing about it.
        const QString value = w.Value != 0 ? TModbusPanel::LoggedValue(Link, w.Register, w.Value) : QStringLiteral("0");
        out << QStringLiteral("%1 := %2").arg(w.Register).arg(value);
    }
    return out.join(QStringLiteral(", "));
}

QList<TWrite> TResult::ToResend() const
{
    QList<TWrite> out;
    for (const TMissed &m : Missed) {
        // Silent and NotSent misses are sent again, and once one is taken every later miss
        // follows, whatever its reason: [NotHeld 10, Silent 11, NotSent 12] gives 11 and 12.
        if (m.Why == TMissed::TWhy::Silent || m.Why == TMissed::TWhy::NotSent || !out.isEmpty())
            out << m.Write;
    }
    return out;
}

QList<int> TResult::Registers() const
{
    QList<int> out;
    for (const TMissed &m : Missed)
        out << m.Write.Register;
    return out;
}

QString MissedText(const TMissed &Missed, const TModbusPanel *Link)
{
    const TWrite &w = Missed.Write;
    // A code stays hidden; a 0 (released) tells nothing about it.
    const QString value = w.Value != 0 ? TModbusPanel::LoggedValue(Link, w.Register, w.Value) : QStringLiteral("0");
    QString why;
    switch (Missed.Why) {
    case TMissed::TWhy::Refused:
        // The exception number is Result less 512, so 514 shows as exception 2.
        why = QStringLiteral("refused, exception %1").arg(Missed.Result - 512);
        break;
    case TMissed::TWhy::NotHeld:
        // Run fills Held on each NotHeld miss it records.
        why = QStringLiteral("the unit holds %1").arg(TModbusPanel::LoggedValue(Link, w.Register, *Missed.Held));
        break;
    case TMissed::TWhy::Silent:
        why = QStringLiteral("no answer");
        break;
    case TMissed::TWhy::NotSent:
        why = Missed.Reason.isEmpty() ? QStringLiteral("not sent") : Missed.Reason;
        break;
    case TMissed::TWhy::OtherUnit:
        why = QStringLiteral("not sent: ") + Missed.Reason;
        break;
    }
    return QStringLiteral("%1 := %2 (%3)").arg(w.Register).arg(value, why);
}

QString TResult::Text(const TModbusPanel *Link) const
{
    QStringList out;
    for (const TMissed &m : Missed)
        out << MissedText(m, Link);
    return out.join(QStringLiteral(", "));
}

TAnswer ConfirmedAnswer(TConfirmedWrite &Writer, const TWrite &W, const TConfirmedWrite::TPolicy &Policy)
{
    if (Writer.Write(W.Value, W.Register, Policy))
        return {0, QString()};
    // A negative last result is treated as the write never going out, so Run stops and marks the
    // rest NotSent.
    if (Writer.LastResult() < 0)
        return {platform::ModbusControl::ResultRefused, QStringLiteral("not sent")};
    // Any other failure passes its result code on, and Run tells exceptions from silence by it.
    return {Writer.LastResult(), QString()};
}

void TPortWatch::Start(const TModbusPanel *Link)
{
    // The loss count at the start becomes the base; a missing link counts as 0 losses.
    m_losses = Link ? Link->PortLosses() : 0;
    m_other.reset();
}

bool TPortWatch::Lost(const TModbusPanel *Link) const
{
    return m_losses && Link && Link->PortLosses() != *m_losses;
}

QString TPortWatch::KnownOther(const TModbusPanel *Link) const
{
    // An Other answer is remembered only for the loss count it was given at, so a further loss
    // asks again.
    return m_other && Link && Link->PortLosses() == m_other->Losses ? m_other->Reason : QString();
}

TSameUnit TPortWatch::Check(const TModbusPanel *Link, const std::function<TSameUnit()> &Confirm)
{
    // With no loss since the base, the default answer comes back without asking.
    if (!Lost(Link))
        return {};
    const QString other = KnownOther(Link);
    if (!other.isEmpty())
        return {TSameUnit::TIs::Other, other};
    const TSameUnit same = Confirm();
    // Same makes the current loss count the new base; Unknown keeps nothing, so the next check
    // asks again.
    if (same.Is == TSameUnit::TIs::Same)
        Start(Link);
    else if (same.Is == TSameUnit::TIs::Other)
        m_other = TOther{Link->PortLosses(), same.Reason};
    return same;
}

TSameUnit AskSameUnit(const QString &Question, const QString &Refused)
{
    // During shutdown no prompt is shown and the unit counts as another one.
    if (platform::ShutdownRequested())
        return {TSameUnit::TIs::Other, Refused};
    if (platform::prompts().messageDlg(Question, platform::MsgType::Confirmation, platform::YesNo) ==
        platform::Button::Yes)
        return {};
    return {TSameUnit::TIs::Other, Refused};
}

QString PortLossText()
{
    return QStringLiteral("the link lost the port and opened it again");
}

TUnit DirectUnit(TModbusPanel &Link)
{
    TUnit unit;
    // The callbacks hold Link by reference, so the panel must outlive the returned unit. No reason
    // is ever set, so Run judges every failure by its code alone.
    unit.Write = [&Link](const TWrite &W) {
        return TAnswer{syncResult(Link.WriteSingleRegister(quint16(W.Register), W.Value)), QString()};
    };
    unit.Read = [&Link](int Register) -> std::optional<int> {
        // One holding register is read back, and its first field, such as "-1" from "-1;", is the
        // held value.
        const QString text = Link.ReadHoldingRegisters(quint16(Register), 1);
        int value = 0;
        if (syncResult(text) != 0 || !AppTools::ReadWhole(AppTools::ParseFields(text).value(0), value))
            return std::nullopt;
        return value;
    };
    return unit;
}

std::function<bool()> CycleWait(std::function<TModbusPanel *()> Link, std::function<bool()> Going, int BoundMs,
                                std::function<bool()> Answered)
{
    return [Link = std::move(Link), Going = std::move(Going), BoundMs, Answered = std::move(Answered)] {
        TModbusPanel *link = Link();
        if (!link)
            return false;
        // Only a cycle numbered above the one current at the call counts.
        const int cycle = link->CycleNumber();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < BoundMs) {
            if (!Going())
                return false;
            link = Link(); // the program may have freed it meanwhile
            if (!link)
                return false;
            const int last = link->LastResult();
            // Without an Answered callback, a later cycle whose last result is 0 or an exception
            // counts as the unit answering.
            if (link->CycleNumber() > cycle && (Answered ? Answered() : last == 0 || TModbusPanel::IsException(last)))
                return true;
            // Events are pumped here, so timer ticks and the poll cycle run during the wait.
            platform::PumpWait(CycleWaitStepMs);
        }
        return false;
    };
}

TUnit PolledUnit(std::function<TModbusPanel *()> Link, int WriteIndex, std::function<TAnswer(const TWrite &)> Write,
                 std::function<bool()> Polling)
{
    TUnit unit;
    unit.Write = std::move(Write);
    unit.Read = [Link = std::move(Link), WriteIndex, Polling = std::move(Polling)](int Register) -> std::optional<int> {
        TModbusPanel *link = Link();
        if (!link)
            return std::nullopt;
        // Only an answer read after the write counts: one stored in a later cycle.
        const int after = link->CycleNumber();
        for (;;) {
            bool polled = false;
            if (const std::optional<int> value = link->PolledHolding(WriteIndex, Register, after, &polled))
                return value;
            // When no value comes and polled is left false, SlotRead gives the answer without
            // waiting.
            if (!polled)
                return link->SlotRead(WriteIndex, Register);
            // Gives up when polling stops or more than CyclesToWait cycles have passed: with after
            // at 10, a check at cycle 14 returns nothing.
            if (!Polling() || link->CycleNumber() > after + CyclesToWait)
                return std::nullopt;
            platform::PumpWait(WaitStepMs);
            link = Link(); // the program may have freed it meanwhile
            if (!link)
                return std::nullopt;
        }
    };
    return unit;
}

} // namespace UnitPutBack
