// The maintenance checklist: START and STOP, the 250 ms tick with the step table's sequences, and the results the
// pop-up, the windows and the steps themselves report.
#include "wartungtool.h"

#include "link/apptools.h"
#include "link/controllercodes.h"
#include "link/modbuspanel.h"
#include "platform/prompts.h"
#include "platform/timer.h"
#include "tools/betriebsstunden.h"
#include "tools/flashblocks.h"
#include "tools/servicebericht.h"
#include "tools/toolhost.h"
#include "tools/wartunglink.h"
#include "tools/wartungpopup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace {

using namespace WartungSteps;

// Registers the checklist writes (the values are the controller's command codes).
enum TRegister : int
{
    Functions = 16,
    BypassCommand = 21,
    Reg22 = 22,
    SliderCommand = 28,
    Reg30 = 30,
    Reg31 = 31,
    HeatPumpMode = 69,
    Reg71 = 71,
    Reg94 = 94,
    Reg96 = 96,
    PreheatSetting1 = 99,
    Reg101 = 101,
    OutputCode = 108,
    Override = 109,
    RunCode = 111,
    PreheatSetting2 = 114,
    ServiceState = 449
};
// Input registers the start step reads itself.
constexpr int SoftwareVersionInput = 5;
constexpr int StartBlockInput = 162;

constexpr int ManualMode = 99;
constexpr int ResetTicks = 3;

// A start-step reply as a number: its final ";" taken off, fallback when the rest is no integer.
int replyValue(const QString &Reply, int Fallback)
{
    QString text = Reply;
    text.chop(1);
    return AppTools::WholeOr(text, Fallback);
}

QString syncRead(TToolHost *Host, int Input)
{
    return WartungLink::Transfer(Host, WartungLink::TAfter::ClosePort,
                                 [Input](TModbusPanel &link) { return link.ReadInputRegisters(quint16(Input), 1); })
        .Text;
}

} // namespace

// ---- serialising

void TWartungtool::logEvent(const QString &Line) const
{
    if (Host)
        Host->LogEvent(Line);
}

void TWartungtool::Serialized(const std::function<void()> &Action, const QString &Key)
{
    if (Run.mayRunNow(Action, Key))
        runSerialized(Action, Key);
}

void TWartungtool::runSerialized(const std::function<void()> &Action, const QString &Key)
{
    Run.enterAction(Key);
    const auto guarded = [this](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            logEvent(QStringLiteral("Wartung action: ") + QString::fromUtf8(e.what()));
        }
    };
    guarded(Action);
    std::function<void()> next;
    bool tickNext = false;
    while (Run.takeNext(next, tickNext)) {
        if (tickNext)
            guarded([this] { tick(); });
        else
            guarded(next);
    }
    Run.leaveAction();
    for (const QString &notice : std::exchange(m_pendingNotices, QStringList()))
        platform::prompts().showMessage(notice);
}

void TWartungtool::tell(const QString &Text)
{
    if (Run.busy())
        m_pendingNotices << Text;
    else
        platform::prompts().showMessage(Text);
}

// ---- START and STOP

bool TWartungtool::readControllerCodes()
{
    const QString systemFile = Host && Host->Link() ? Host->Link()->SettingsFile() : QString();
    QString error;
    if (!ControllerCodes::Read(systemFile, ControllerCodes::Code::OutputOverride, m_overrideCode, &error) ||
        !ControllerCodes::Read(systemFile, ControllerCodes::Code::HeatPumpRun, m_runCode, &error)) {
        platform::prompts().showMessage(error + QStringLiteral(": the checklist does not start"));
        return false;
    }
    return true;
}

void TWartungtool::StartBtnClick()
{
    Serialized([this] {
        if (!Run.mayStart() || !readControllerCodes())
            return;
        // An ID number that could not be read is asked for again; one the technician typed is stored.
        if (!IdNumberRead && IDNrEdit->text().size() != FlashBlocks::IdLength)
            ReadIdNumber();
        WriteIdNumber();
        // This visit's report shows this visit's results: a step that does not run shows as not run.
        for (int step = 0; step < StepCount; ++step)
            StepResults[step] = {step, 0};
        // The hours and report windows belong to the run now: closing them would leave it without a way on.
        for (QWidget *w : {static_cast<QWidget *>(BetriebsStundenForm), static_cast<QWidget *>(ServiceberichtForm)}) {
            if (w)
                w->installEventFilter(this);
        }
        // A stop's writes still missing from an earlier run are overtaken by this run's own end; the visit runs
        // from here (nothing below waits for events).
        if (!Run.start())
            return;
        // This visit's unit: the one whose ID number was read or stored now, confirmed by it after a port loss.
        m_unitId = IdNumberRead ? IDNrEdit->text() : QString();
        m_port.Stop();
        m_stepWriteTold = false;
        m_resendTimer->setEnabled(false);
        for (QPushButton *b : {StartBtn, BetriebsstundenBtn, ServiceberichtBtn})
            b->setEnabled(false);
        // A window left open from before would end the run with its result; the steps show them again.
        if (ServiceberichtForm)
            ServiceberichtForm->hide();
        if (BetriebsStundenForm)
            BetriebsStundenForm->hide();
        ProgressBar1->setValue(0);
        AbluftpunkteMemo->clear();
        // A run stopped mid-step leaves its sub-state behind; step 0 begins at its start.
        TickCount = 0;
        Timer1->setEnabled(true);
    });
}

void TWartungtool::StopBtnClick()
{
    stopRun(CurrentStep);
}

bool TWartungtool::stopRun(int StepUnderWay, bool Tell)
{
    if (!Run.stop())
        return false;
    Timer1->setEnabled(false);
    // First, as the writes below wait for the unit handling events: no button of these windows acts for this visit.
    withdrawWindows();
    // What an earlier step's end still owes the unit, what the step under way drives would stay driven (the
    // bypass, the slider, a heat-pump run, the pre-heat settings), then the controller's normal state.
    QList<TWrite> writes = Run.kept().Writes() + EndWrites(StepUnderWay, true);
    Run.setPreheatSaved(false);
    writes += {{Functions, 9}, {Override, m_overrideCode}, {OutputCode, 1000}, {Functions, 0}, {OutputCode, 0},
               {Override, 0},  {ServiceState, 2}};
    UnitPutBack::TResult result;
    // Without a link (no main window) there is no unit to put back.
    if (Host && Host->Link())
        result = putBack(writes, true);
    Run.kept().Keep(result);
    Run.stopped();
    if (Host)
        Host->StopLog();
    for (QPushButton *b : {StartBtn, BetriebsstundenBtn, ServiceberichtBtn})
        b->setEnabled(true);
    CurrentStep = 0;
    NextStep = 1;
    if (Host && Host->Link())
        Host->Link()->SetPollMode(0);
    return tellPutBack(result, Tell);
}

bool TWartungtool::tellPutBack(const UnitPutBack::TResult &Result, bool Tell)
{
    if (Result.Done())
        return true;
    const TModbusPanel *link = Host ? Host->Link() : nullptr;
    const QList<TWrite> resend = Result.ToResend();
    // What the unit refused or does not hold is final; the silent rest (the list's end) goes out again.
    QStringList named;
    QList<TWrite> toOther;
    QString otherWhy;
    for (int i = 0; i < Result.Missed.size() - resend.size(); ++i) {
        const UnitPutBack::TMissed &m = Result.Missed.at(i);
        if (m.Why == UnitPutBack::TMissed::TWhy::OtherUnit) {
            toOther << m.Write;
            otherWhy = m.Reason;
        } else {
            named << UnitPutBack::MissedText(m, link);
        }
    }
    // Another unit behind the port: one reason for every write it did not get.
    if (!toOther.isEmpty())
        named << QStringLiteral("nicht gesendet: %1 (%2)").arg(writesText(toOther), otherWhy);
    QStringList notice;
    logEvent(QStringLiteral("Wartung: unit not reset, not written: ") + Result.Text(link));
    if (!named.isEmpty()) {
        const QString line = QStringLiteral("Gerät nicht zurückgesetzt: ") + named.join(QStringLiteral(", "));
        // The tool stays marked as not reset: an idle window would look like a unit put back.
        AbluftpunkteMemo->appendPlainText(line);
        notice << line + QLatin1Char('.');
    }
    if (!resend.isEmpty()) {
        // The unit may be left in test mode with its heat pump running: the technician must know, and the writes
        // go out as soon as it answers again, the notice open or not.
        Run.setKeptReason(resendReason(Result));
        m_resendTimer->setEnabled(true);
        notice << QStringLiteral("Gerät nicht zurückgesetzt (%1). Nicht geschrieben: %2.\n"
                                 "Sie werden gesendet, sobald das Gerät wieder antwortet.")
                      .arg(Run.keptReason(), writesText(resend));
    }
    if (Tell)
        tell(notice.join(QLatin1Char('\n')));
    return false;
}

QString TWartungtool::resendReason(const UnitPutBack::TResult &Result)
{
    using UnitPutBack::TMissed;
    for (const TMissed &m : Result.Missed) {
        if (m.Why == TMissed::TWhy::Silent)
            return WartungLink::FailureReason(QString(), m.Result);
        if (m.Why == TMissed::TWhy::NotSent)
            return m.Reason.isEmpty() ? QStringLiteral("nicht gesendet") : m.Reason;
        if (m.Why == TMissed::TWhy::OtherUnit)
            return m.Reason;
    }
    return QString();
}

void TWartungtool::withdrawWindows()
{
    if (WartungPopupForm)
        WartungPopupForm->hide();
    if (ServiceberichtForm)
        ServiceberichtForm->Withdraw();
    if (BetriebsStundenForm)
        BetriebsStundenForm->Withdraw();
}

QString TWartungtool::writesText(const QList<TWrite> &Writes) const
{
    return UnitPutBack::WritesText(Writes, Host ? Host->Link() : nullptr);
}

UnitPutBack::TResult TWartungtool::putBack(const QList<TWrite> &Writes, bool Log)
{
    using UnitPutBack::TMissed;
    const auto unsent = [&Writes](TMissed::TWhy Why, const QString &Reason) {
        UnitPutBack::TResult result;
        for (const TWrite &w : Writes)
            result.Missed << TMissed{w, Why, 0, std::nullopt, Reason};
        return result;
    };
    if (Run.programEnded())
        return unsent(TMissed::TWhy::NotSent, QStringLiteral("Korvel endet"));
    if (!Host || !Host->Link())
        return unsent(TMissed::TWhy::NotSent, QStringLiteral("keine Verbindung zum Gerät"));
    TModbusPanel &link = *Host->Link();
    if (const QString other = m_port.KnownOther(&link); !other.isEmpty())
        return unsent(TMissed::TWhy::OtherUnit, other);
    // After a loss of the port the unit's ID number is read again before the first write: a synchronous read,
    // so outside the poll cycle.
    const bool readId = m_port.Lost(&link) && !m_unitId.isEmpty();
    if (!Host->PollingStopped() && !readId) {
        UnitPutBack::TUnit unit = UnitPutBack::PolledUnit(
            [this] { return Host->Link(); }, link.WriteIndexOfDevice(link.SelectedDevice()),
            [this, Log](const TWrite &w) { return WartungLink::SlotAnswer(Host, w.Register, w.Value, Log); },
            [this] { return !Host->PollingStopped() && !Run.programEnded(); });
        // A moment's silence is ridden out as at the other tools' put-backs.
        unit.WaitForUnit = UnitPutBack::CycleWait([this] { return Host->Link(); },
                                                  [this] { return !Host->PollingStopped() && !Run.programEnded(); },
                                                  UnitPutBack::RideOutMs);
        unit.SameUnit = sameUnit(nullptr);
        return UnitPutBack::Run(Writes, unit);
    }
    // Logging is off (the start, hours and report steps, or after a stop), or stopped for the read: the writes go
    // out directly. A visit's polling comes back after them.
    const bool restartLogging = !Host->PollingStopped() && Run.visitRunning();
    UnitPutBack::TResult result;
    bool ran = false;
    const WartungLink::TResult transfer = WartungLink::Transfer(
        Host, WartungLink::TAfter::ClosePort,
        [&](TModbusPanel &direct) {
            ran = true;
            UnitPutBack::TUnit unit = UnitPutBack::DirectUnit(direct);
            unit.SameUnit = sameUnit(&direct);
            result = UnitPutBack::Run(Writes, unit);
            return QStringLiteral("Succes");
        },
        !Log);
    if (restartLogging && Run.visitRunning() && Host)
        Host->StartLog(false, true, this);
    return ran ? result : unsent(TMissed::TWhy::NotSent, transfer.Reason);
}

std::function<UnitPutBack::TSameUnit()> TWartungtool::sameUnit(TModbusPanel *Direct)
{
    return [this, Direct] {
        // Decided once per loss (the watch holds another unit's verdict): the writes after this one are not sent
        // either.
        return m_port.Check(Host ? Host->Link() : nullptr, [this, Direct] {
            const UnitPutBack::TSameUnit same = confirmUnit(Direct);
            if (same.Is == UnitPutBack::TSameUnit::TIs::Other)
                logEvent(QStringLiteral("Wartung: nothing is written to the unit on the port: ") + same.Reason);
            return same;
        });
    };
}

UnitPutBack::TSameUnit TWartungtool::confirmUnit(TModbusPanel *Direct)
{
    using UnitPutBack::TSameUnit;
    if (m_unitId.isEmpty())
        return UnitPutBack::AskSameUnit(
            QStringLiteral("Die Verbindung zum Gerät war unterbrochen und ist wieder da. Ist am Anschluss dasselbe "
                           "Gerät wie bei Ablauf START? Nur dann wird es zurückgesetzt."),
            QStringLiteral("am Anschluss ist seit der Unterbrechung nicht sicher dasselbe Gerät wie bei Ablauf START"));
    // The poll cycle runs: the put-back sends the rest once it can read the number.
    if (!Direct)
        return {TSameUnit::TIs::Unknown, QString()};
    const QString reply =
        Direct->ProtectedReadBlock(FlashBlocks::IdRegister, FlashBlocks::IdLength, FlashBlocks::IdArea);
    if (reply.isEmpty() || WartungLink::Failed(reply))
        return {TSameUnit::TIs::Unknown, QString()};
    const QString id = FlashBlocks::IdFromReply(reply);
    if (id == m_unitId)
        return {};
    return {TSameUnit::TIs::Other,
            QStringLiteral("am Anschluss ist ein anderes Gerät (ID-Nummer %1, bei Ablauf START %2)")
                .arg(id.isEmpty() ? QStringLiteral("keine gültige") : id, m_unitId)};
}

void TWartungtool::resendMissingWrites()
{
    if (Run.kept().Empty()) {
        m_resendTimer->setEnabled(false);
        return;
    }
    // A visit's tick and a stop send them before their own writes; never inside another transfer: the next tick
    // tries again.
    if (!Run.resendDue() || WartungLink::TransferUnderWay())
        return;
    resendKept();
}

void TWartungtool::resendKept()
{
    if (resendNow(false, false))
        tell(QStringLiteral("Gerät zurückgesetzt: die fehlenden Schreibbefehle wurden gesendet."));
}

// ---- the tick

void TWartungtool::Timer1Timer()
{
    Timer1->setEnabled(false);
    // The program's end waits for the action under way; no new tick begins meanwhile.
    if (Run.endDeferred())
        return;
    if (Run.busy()) {
        // A write of an action under way waits for the poll cycle; this tick comes right after it.
        Run.deferTick();
        return;
    }
    if (Run.visitRunning())
        runSerialized([this] { tick(); });
}

void TWartungtool::tick()
{
    if (!Run.visitRunning())
        return;
    Timer1->setEnabled(false);
    UpdateDisplay();
    // What a step's end owes the unit goes out before this tick's writes, in the order they were meant.
    if (!Run.kept().Empty())
        resendKept();
    if (!Run.visitRunning())
        return;
    if (Run.resetPending() && TickCount < ResetTicks) {
        ++TickCount;
    } else if (Run.resetPending()) {
        Run.outputResetOver();
        WriteRegister(OutputCode, 0);
        WriteRegister(Override, 0);
        TickCount = 0;
        PrepareStep();
    } else {
        StepTick();
        if (WartungPopupForm && Run.visitRunning())
            WartungPopupForm->ShowButtons(ButtonMask);
    }
    if (Run.visitRunning())
        Timer1->setEnabled(true);
}

void TWartungtool::EnterNextStep()
{
    CurrentStep = NextStep;
    const TStepRow row = StepRow(CurrentStep);
    ButtonMask = row.Mask;
    if (row.OptionalNext < 0) {
        NextStep = quint8(row.Next < 0 ? CurrentStep : row.Next);
    } else {
        int option = 0;
        // An unreadable choice repeats the step, to ask again with the next line.
        if (!readField(OptionField, option))
            NextStep = CurrentStep;
        else
            NextStep = quint8(option == 1 ? row.OptionalNext : row.Next);
    }
    if (CurrentStep == 30)
        Run.setPreheatSaved(false);
}

void TWartungtool::PrepareStep()
{
    EnterNextStep();
    if (WartungPopupForm) {
        // The label shows text as it is, so a name with "&" needs no doubling.
        WartungPopupForm->TitelLbl->setText(StepName(CurrentStep));
        if (CurrentStep >= 1 && CurrentStep <= 31) {
            PlacePopup();
            WartungPopupForm->show();
            WartungPopupForm->raise();
        } else {
            WartungPopupForm->hide();
        }
    }
    if (CurrentStep == 32)
        Run.setOutputsForced(false);
    if (CurrentStep == 33 && ServiceberichtForm) {
        ServiceberichtForm->ClearFields();
        ServiceberichtForm->LoadReport();
        // The customer and the readings come from the unit; what the last visit noted is not this one's.
        ServiceberichtForm->ClearVisitFields();
        ServiceberichtForm->show();
        ServiceberichtForm->raise();
    }
}

void TWartungtool::StepTick()
{
    const TStepRow row = StepRow(CurrentStep);
    Run.setOutputsForced(row.Forced);
    switch (CurrentStep) {
    case 0:
        startStateTest();
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        sensorTest(row.SensorField);
        break;
    case 19:
        valveTest(1002, 1001);
        break;
    case 20:
        valveTest(1003, 1004);
        break;
    case 21:
        valveTest(1005, 1006);
        break;
    case 22:
        valveTest(1000, 1013);
        break;
    case 23:
        valveTest(1000, 1012);
        break;
    case 24:
        bypassSequence();
        break;
    case 25:
        sliderSequence();
        break;
    case 26:
    case 27:
        if (TickCount == 0) {
            WriteRegister(Override, m_overrideCode);
            WriteRegister(OutputCode, CurrentStep == 26 ? 1050 : 1051);
            TickCount = 1;
        }
        break;
    case 29:
    case 31:
        heatPumpRun(CurrentStep);
        break;
    case 30:
        preheatRun();
        break;
    case 32:
        if (TickCount == 1) {
            LoadOperatingHours();
            if (BetriebsStundenForm) {
                BetriebsStundenForm->show();
                BetriebsStundenForm->raise();
            }
        }
        ++TickCount;
        break;
    default:
        TickCount = 0;
        break;
    }
}

bool TWartungtool::readField(int Field, int &Value) const
{
    return !DatalogLines.isEmpty() && AppTools::ParseInt(m_newestFields.field(DatalogLines.last(), Field), Value) == 0;
}

void TWartungtool::startStateTest()
{
    switch (TickCount) {
    case 0: {
        const QString reply = syncRead(Host, SoftwareVersionInput);
        if (reply.isEmpty() || WartungLink::Failed(reply))
            return;
        const int version = replyValue(reply, 0);
        if (version >= 10000)
            return;
        if (version % 100 <= 44) {
            // Once per START: a box on every tick would leave no moment to reach "Ablauf STOP".
            if (Run.tellVersionOnce()) {
                platform::prompts().showMessage(
                    QStringLiteral("HP Software zu alt, Version 45 wird mindestens benötigt"));
            }
            return;
        }
        // The unit answers on the port as it is now: a port that comes back later may have another behind it.
        m_port.Start(Host ? Host->Link() : nullptr);
        // A write not made leaves the step waiting: it is tried again.
        if (!WriteRegister(Functions, 0))
            return;
        TickCount = 1;
        break;
    }
    case 1: {
        const QString reply = syncRead(Host, StartBlockInput);
        if (reply.isEmpty() || WartungLink::Failed(reply) || replyValue(reply, 99) > 1)
            return;
        if (!WriteRegister(HeatPumpMode, 0) || !WriteRegister(ServiceState, 1))
            return;
        if (Host)
            Host->StartLog(false, true, this);
        TickCount = 2;
        break;
    }
    case 2:
        PrepareStep();
        TickCount = 0;
        break;
    default:
        break;
    }
}

void TWartungtool::sensorTest(int Field)
{
    int value = 0;
    if (!readField(Field, value))
        return;
    if (TickCount == 0) {
        Reference = value;
        TickCount = 1;
    } else if (value < Reference - 500) {
        Reference = 0;
        PopupResult(OkAuto);
    }
}

void TWartungtool::valveTest(int FirstCode, int SecondCode)
{
    if (TickCount % 10 == 0) {
        if (TickCount == 0 && CurrentStep == 19) {
            WriteRegister(Functions, 9);
            WriteRegister(Override, m_overrideCode);
            WriteRegister(OutputCode, 1000);
        } else if (TickCount == 0 && (CurrentStep == 22 || CurrentStep == 23)) {
            WriteRegister(Override, m_overrideCode);
            WriteRegister(OutputCode, 1000);
        } else {
            WriteRegister(OutputCode, FirstCode);
        }
    } else if (TickCount % 5 == 0) {
        WriteRegister(OutputCode, SecondCode);
    }
    ++TickCount;
}

void TWartungtool::bypassSequence()
{
    int state = 0;
    const bool readable = readField(127, state);
    switch (TickCount) {
    case 0:
        Reference = 0;
        WriteRegister(BypassCommand, 2);
        NextText = QStringLiteral("Hoch");
        TickCount = 1;
        break;
    case 1:
        if (readable && state != 0) {
            TickCount = 2;
            ButtonMask = 1456;
        }
        break;
    case 3:
        WriteRegister(BypassCommand, 1);
        NextText = QStringLiteral("Oben");
        TickCount = 4;
        break;
    case 4:
        if (readable && state == 0) {
            TickCount = 5;
            ButtonMask = 1456;
        }
        break;
    case 8:
        TickCount = 0;
        break;
    default:
        break; // 2 and 5..7 wait for OK; 99 is the manual mode
    }
    if (!WartungPopupForm)
        return;
    if (TickCount == ManualMode)
        WartungPopupForm->SetDescription(QStringLiteral("Manual"));
    else if (readable)
        WartungPopupForm->SetDescription(QStringLiteral("AUTO\r\nBypass position: ") +
                                         (state == 0 ? QStringLiteral("Oben") : QStringLiteral("Hoch")) +
                                         QStringLiteral("\r\n") + QStringLiteral("Nächster: ") + NextText);
}

void TWartungtool::sliderSequence()
{
    int position = 0;
    const bool readable = readField(64, position);
    switch (TickCount) {
    case 0:
        Reference = 0;
        WriteRegister(SliderCommand, 5);
        TickCount = 1;
        break;
    case 1:
        if (readable && position == 0) {
            TickCount = 2;
            ButtonMask = 1584;
        }
        break;
    case 3:
    case 6:
    case 9:
    case 12:
        Reference = TickCount / 3;
        WriteRegister(SliderCommand, Reference);
        ++TickCount;
        break;
    case 4:
    case 7:
    case 10:
    case 13:
        if (readable && position == Reference) {
            ++TickCount;
            ButtonMask = 1584;
        }
        break;
    case 20:
        TickCount = 0;
        break;
    default:
        break; // 2, 5, 8, 11 and 14 wait for OK; 99 is the manual mode
    }
    if (!WartungPopupForm || !readable)
        return;
    if (TickCount == ManualMode)
        WartungPopupForm->SetDescription(QStringLiteral("Manuel\r\nSchieber position:") + QString::number(position));
    else
        WartungPopupForm->SetDescription(QStringLiteral("AUTO\r\nSchieber position: ") + QString::number(position) +
                                         QStringLiteral("\r\n") + QStringLiteral("Nächster: ") +
                                         QString::number(Reference));
}

void TWartungtool::heatPumpStart(bool Heating)
{
    const std::pair<int, int> start[] = {{OutputCode, 0}, {Override, 0}, {HeatPumpMode, 0}, {Reg22, 3},
                                         {Reg31, 10},     {Reg94, 10},   {Reg30, 10},       {Functions, 9},
                                         {Reg96, 100},    {Reg71, 5000}};
    for (const auto &[reg, value] : start)
        WriteRegister(reg, value);
    if (Heating) {
        WriteRegister(HeatPumpMode, 1);
        WriteRegister(RunCode, m_runCode);
    } else {
        WriteRegister(HeatPumpMode, 2);
    }
}

void TWartungtool::secondsText()
{
    NextText = QStringLiteral("\r\n") + QString::number(602 - TickCount / 4) + QStringLiteral(" SEC");
    ++TickCount;
}

void TWartungtool::heatPumpRun(int Step)
{
    const bool heating = Step == 29;
    if (TickCount == 0) {
        heatPumpStart(heating);
        TickCount = 1;
    } else {
        int v = 0;
        switch (TickCount) {
        case 1:
            NextText.clear();
            if (readField(126, v) && v != 0)
                TickCount = 2;
            break;
        case 2:
            NextText.clear();
            if (readField(126, v) && v == 0)
                TickCount = 3;
            break;
        case 3:
            NextText.clear();
            if (readField(67, v) && v >= 2 && v <= 4)
                TickCount = 4;
            break;
        default:
            secondsText();
            break;
        }
        int supply = 0, evaporator = 0;
        const bool passed =
            heating ? readField(100, supply) && supply > 4200
                    : (readField(100, supply) && supply < 1000) || (readField(81, evaporator) && evaporator > 4600);
        if (passed) {
            PopupResult(OkAuto);
            return;
        }
    }
    if (WartungPopupForm)
        WartungPopupForm->SetDescription(QStringLiteral("BITTE WARTEN\r\nZULUFT = %1°C >> ").arg(heating ? 42 : 10) +
                                         T1Lbl->text() + QStringLiteral(" <<") + NextText);
}

void TWartungtool::preheatRun()
{
    if (TickCount == 0) {
        // The run begins only with both settings in hand: they are written back when it ends.
        int first = 0, second = 0;
        if (readField(371, first) && readField(386, second)) {
            SavedPreheatValues[0] = first;
            SavedPreheatValues[1] = second;
            Run.setPreheatSaved(true);
            WriteRegister(PreheatSetting1, 5000);
            WriteRegister(PreheatSetting2, 5000);
            WriteRegister(Reg101, 0);
            TickCount = 1;
        }
    } else {
        int v = 0;
        if (TickCount == 1) {
            NextText.clear();
            if (readField(67, v) && v >= 2 && v <= 4)
                TickCount = 2;
        } else {
            secondsText();
        }
        int afterPreheat = 0, fresh = 0;
        if (readField(82, afterPreheat) && readField(103, fresh) && afterPreheat > fresh + 500) {
            PopupResult(OkAuto);
            return;
        }
    }
    if (WartungPopupForm)
        WartungPopupForm->SetDescription(
            QStringLiteral("BITTE WARTEN\r\nbis Temperatur nach Vorwärme 5°C höher wie Frischluft\r\nTemperatur nach "
                           "Vorwärme >> ") +
            T8Lbl->text() + QStringLiteral(" <<") + QStringLiteral("\r\n") + QStringLiteral("Frischluft ") +
            T3Lbl->text() + NextText);
}

// ---- results

void TWartungtool::PopupResult(int Bits)
{
    if (Bits == FahrenRunter || Bits == FahrenAuf) {
        TickCount = ManualMode;
        ButtonMask = 1456;
        return;
    }
    if (Bits == Ok && CurrentStep == 24 && TickCount < 5) {
        ++TickCount;
        ButtonMask = 1440;
        return;
    }
    if (Bits == SliderPosition) {
        TickCount = ManualMode;
        ButtonMask = 9776;
        return;
    }
    if (Bits == Ok && CurrentStep == 25 && TickCount < 14) {
        ++TickCount;
        ButtonMask = 9760;
        return;
    }
    Timer1->setEnabled(false);
    if (Bits == TestNeuStarten) {
        ResetOutputs();
        TickCount = 0;
        NextStep = 29;
        if (Run.visitRunning())
            Timer1->setEnabled(true);
        return;
    }
    if (WartungPopupForm)
        WartungPopupForm->ShowButtons(0);
    if (Bits == Abbrechen) {
        const int step = CurrentStep;
        CurrentStep = 0;
        NextStep = 1;
        stopRun(step);
        return;
    }
    if (Bits == HoursStored) {
        if (BetriebsStundenForm)
            BetriebsStundenForm->hide();
        if (CurrentStep != 32)
            return;
    }
    if (WartungPopupForm)
        WartungPopupForm->SetDescription(QString());
    StepResults[CurrentStep] = {CurrentStep, Bits};
    ResetAfterStep(CurrentStep);
    addProgressLine(CurrentStep);
    if (Bits == ReportStored) {
        for (QWidget *w : {static_cast<QWidget *>(ServiceberichtForm), static_cast<QWidget *>(BetriebsStundenForm),
                           static_cast<QWidget *>(WartungPopupForm)}) {
            if (w)
                w->hide();
        }
        if (CurrentStep == 33) {
            // The picture first: the start of logging clears the graph of the run.
            SaveGraphPicture();
            if (Host)
                Host->StartLog(false, true, this);
            if (CreatePdfReport())
                StopBtnClick();
        }
        return;
    }
    if (WartungPopupForm) {
        for (QPushButton *b :
             {WartungPopupForm->GeprueftBtn, WartungPopupForm->GewechseltBtn, WartungPopupForm->OKBtn,
              WartungPopupForm->ManuelleBtn, WartungPopupForm->AbbrechenBtn, WartungPopupForm->GereinigtBtn})
            b->setEnabled(false);
    }
    TickCount = 0;
    NextText.clear();
    if (Run.outputsForced())
        ResetOutputs();
    else
        PrepareStep();
    if (Run.visitRunning())
        Timer1->setEnabled(true);
}

void TWartungtool::ResetOutputs()
{
    WriteRegister(Override, m_overrideCode);
    WriteRegister(OutputCode, 1000);
    WriteRegister(Reg71, 0);
    WriteRegister(Functions, 9);
    Run.beginOutputReset();
}

QList<TWartungtool::TWrite> TWartungtool::EndWrites(int Step, bool Stopping) const
{
    QList<TWrite> writes;
    switch (Step) {
    case 24:
        writes << TWrite{BypassCommand, 0};
        break;
    case 25:
        writes << TWrite{SliderCommand, 0};
        break;
    case 29:
    case 30:
    case 31:
        // The pre-heat run follows the heating run with the heat pump as it is; only a stop ends it there.
        if (Step == 29 && !Stopping)
            break;
        writes << TWrite{HeatPumpMode, 0};
        // Only what this step read goes back: never an earlier run's values, never a 0 for an unread field.
        if (Step == 30 && Run.preheatSaved())
            writes << TWrite{PreheatSetting1, SavedPreheatValues[0]} << TWrite{PreheatSetting2, SavedPreheatValues[1]};
        if (Stopping || Step != 30 || NextStep != 31)
            writes << TWrite{ServiceState, 2} << TWrite{RunCode, 0};
        break;
    default:
        break;
    }
    return writes;
}

void TWartungtool::ResetAfterStep(int Step)
{
    const QList<TWrite> writes = EndWrites(Step, false);
    if (Step == 30)
        Run.setPreheatSaved(false);
    // Without a link (no main window) there is no unit to put back.
    if (writes.isEmpty() || Run.programEnded() || !Host || !Host->Link())
        return;
    // What the unit did not answer keeps it, as after a stop: sent again before the next write of the visit.
    const UnitPutBack::TResult result = putBack(writes, true);
    Run.kept().Add(result);
    tellPutBack(result, true);
}

bool TWartungtool::WriteRegister(int Register, int Value)
{
    // Without a link (no main window) there is no unit to tell about.
    if (Run.programEnded() || !Host || !Host->Link())
        return false;
    const UnitPutBack::TResult result = putBack({{Register, Value}}, false);
    if (result.Done()) {
        m_stepWriteTold = false;
        return true;
    }
    const QString text = result.Text(Host ? Host->Link() : nullptr);
    logEvent(QStringLiteral("Wartung: not written: ") + text);
    // Once while the unit goes on missing them: a step writes every few ticks. A stop or the program's end that came
    // meanwhile puts the unit back itself.
    if (Run.visitRunning() && !Run.endDeferred() && !std::exchange(m_stepWriteTold, true))
        tell(QStringLiteral("Schreibbefehl nicht ausgeführt: %1.").arg(text));
    return false;
}

QString TWartungtool::ResultText(int Step) const
{
    return Step >= 0 && Step < StepCount ? WartungSteps::ResultText(StepResults[Step].Bits) : QString();
}
