/*
 * Runs a commissioning visit without its window: it loads the commissioning file, collects the
 * datalog lines the main window hands over, and sends the balancing writes and the balancing-off
 * writes through the host's link and confirmed-write path. Each single write goes through
 * WriteToUnit, which first asks Run whether a write may go out and then puts its outcome in the
 * memo. WriteSequence stops at the first write that fails. BalancingOffSequence sends all its
 * writes through UnitPutBack and keeps in m_kept the ones the unit did not answer, and ResendKept
 * sends those again after a later datalog line. The bus and program-end questions use Run's phase
 * to decide whether putBack must first return the unit. Saving setpoints waits for a fresh cycle
 * of the unit before the host saves.
 */
#include "tools/commissioningvisit.h"

#include "link/apptools.h"
#include "link/confirmedwrite.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/shutdownsignals.h"
#include "platform/timer.h"
#include "tools/toolhost.h"

#include <QHash>
#include <QTimer>
#include <algorithm>
#include <utility>

// The profile device whose setpoints SaveDeviceSetpoints saves; linkHasDevice compares this name
// exactly.
const QString TCommissioningVisit::DeviceName = QStringLiteral("Device QZV");

namespace {

// Countdown seconds: StartCountdown while logging starts in Start, WaitCountdown after the
// balancing-off writes and before a snapshot wait. The step counts are PumpWait steps of 100 ms.
constexpr int StartCountdown = 14;
constexpr int WaitCountdown = 10;
constexpr int FirstLineWaitSteps = 300; // of 100 ms: 30 s after the countdown
constexpr int CycleWaitSteps = 100;     // 10 s

// Used only to name the section in the memo when a register is missing; the rows themselves come
// from File's lists.
const QString SectionEinregulerung = QStringLiteral("einregulerung");
const QString SectionRaumkonfiguration = QStringLiteral("raumkonfiguration");

} // namespace

// Host may be null; methods that use it check it first and then do nothing or answer false.
TCommissioningVisit::TCommissioningVisit(TToolHost *Host) : Host(Host) {}

// ---- the link's own fields

std::optional<int> TCommissioningVisit::linkLastWriteResult(int Register) const
{
    // A last write counts only when it went to this register; any other register gives no result,
    // and WriteFailure then falls back to the silent or unconfirmed text.
    const TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (!link || link->LastWrite().Register != Register)
        return std::nullopt;
    return link->LastWrite().Result;
}

bool TCommissioningVisit::linkHasDevice(const QString &Name) const
{
    const TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (!link)
        return false;
    for (int d = 0; d < link->Devices().Count(); ++d) {
        if (link->Devices().GetItem(d)->Name == Name)
            return true;
    }
    return false;
}

bool TCommissioningVisit::linkDeviceFailing() const
{
    const TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (!link)
        return false;
    // The port's TimesBeforeNoCommError read as a whole number, 1 when it is not one, and never
    // below 1. With "3", a device with 3 errors counts as failing; with "0", the limit is 1.
    const int limit = std::max(1, AppTools::WholeOr(link->CommPort().TimesBeforeNoCommError, 1));
    const TMDeviceList &devices = link->Devices();
    for (int d = 0; d < devices.Count(); ++d) {
        if (devices.GetItem(d)->ErrorCount >= limit)
            return true;
    }
    return false;
}

// The link keeps the codes written to these registers out of its logs; LoadFile adds the two
// password registers.
void TCommissioningVisit::linkAddSecretRegister(int Register)
{
    TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (link)
        link->AddSecretRegister(Register);
}

// ---- shared

QString TCommissioningVisit::Text(const char *Key, const QString &English) const
{
    // A [Misch] key that is missing or has an empty value gives the English default, so the file
    // can leave out any message.
    const QString text = Commissioning::KeyValue(File.MischLines, QLatin1String(Key));
    return text.isEmpty() ? English : text;
}

bool TCommissioningVisit::AskYesNo(const QString &Question) const
{
    // A button whose key is missing or empty keeps the platform's own caption.
    platform::ButtonTexts captions;
    const std::pair<platform::Button, QLatin1String> keys[] = {{platform::Button::Yes, QLatin1String("MsgYes")},
                                                               {platform::Button::No, QLatin1String("MsgNo")}};
    for (const auto &[button, key] : keys) {
        const QString caption = Commissioning::KeyValue(File.MischLines, key);
        if (!caption.isEmpty())
            captions.insert(button, caption);
    }
    return platform::prompts().messageDlgCaptioned(Question, platform::MsgType::Confirmation, platform::YesNo,
                                                   captions) == platform::Button::Yes;
}

bool TCommissioningVisit::UnitSilent() const
{
    // Without a link or without logging, the unit never counts as silent, so no wait stops for
    // silence then.
    if (!Host || !Host->Link() || !Host->Logging())
        return false;
    return !Host->SilentDevices().isEmpty() || linkDeviceFailing();
}

void TCommissioningVisit::Memo(const QString &Line)
{
    // MemoLines keeps every line whether or not a view shows it; Prepare clears it.
    MemoLines << Line;
    if (View.Memo)
        View.Memo(Line);
}

void TCommissioningVisit::Message(const QString &Text) const
{
    platform::prompts().showMessage(Text);
}

QString TCommissioningVisit::Caption(const char *Name, const char *Design) const
{
    const QString name = QLatin1String(Name);
    // A non-empty caption from the view wins. Otherwise the last [ApplicationFormComponents] line
    // with that key is used: lines "x=A" then "x=B" give "B". With no such line, Design is used.
    if (View.Caption) {
        if (const QString shown = View.Caption(name); !shown.isEmpty())
            return shown;
    }
    // As the window shows it: the file's text for the control, the last one given.
    QString text = QString::fromUtf8(Design);
    for (const QString &line : File.ApplicationFormComponents) {
        if (AppTools::LineKey(line) == name)
            text = AppTools::LineValue(line).trimmed();
    }
    return text;
}

// ---- the visit

bool TCommissioningVisit::Prepare()
{
    // While balancing is still on, no new visit starts: the collected lines, memo and save failure
    // are kept and the open visit goes on.
    if (!Run.mayPrepare())
        return false;
    DatalogLines.clear();
    MemoLines.clear();
    m_saveFailure.clear();
    return Run.prepare();
}

bool TCommissioningVisit::LoadFile(const QString &FileName)
{
    // Only a plain name is joined to the cfg folder. Any other name clears the file, so a profile
    // naming a path loads nothing.
    if (Commissioning::IsPlainFileName(FileName)) {
        const QString cfg = Host ? Host->CfgDir() : QString();
        File.Load(cfg + FileName);
    } else {
        // The profile names a file in the cfg folder; a path there could read any file.
        File.Clear();
        Message(QStringLiteral("The commissioning file \"%1\" of the profile is not a file name in the cfg folder: "
                               "no commissioning file is loaded.")
                    .arg(FileName));
    }
    // The two passwords' registers join the link's secrets, so that no log shows a code written to them.
    for (const char *name : {"V10_MADR", "Q7_MADR"}) {
        // NoRegister comes back when [MAdrNumber] lacks the name or [einregulerung] lacks its row,
        // and then nothing is marked secret.
        const int reg = Commissioning::RegisterAddress(
            File.einregulerung, Commissioning::RegisterRowKey(File.MAdrNumber, QLatin1String(name)));
        if (reg != Commissioning::NoRegister)
            linkAddSecretRegister(reg);
    }
    // Success means only that [MAdrNumber] has a line; a cleared or empty file gives false.
    return !File.MAdrNumber.isEmpty();
}

void TCommissioningVisit::DatalogLine(const QString &Line)
{
    // Lines are collected only from the preparing on. Prepare clears them, so DatalogLines.last()
    // is always from this visit.
    if (Run.active())
        DatalogLines.append(Line);
    // A line is a whole cycle the unit answered: the writes it missed go out again, after the broadcast.
    if (HoldsUnit() && !m_resendDue) {
        m_resendDue = true;
        QTimer::singleShot(0, &m_context, [this] { ResendKept(); });
    }
}

bool TCommissioningVisit::Start()
{
    // Logging starts with a countdown unless lines have already come, then up to 30 s pass waiting
    // for a first line. A window close during either makes the action stop.
    if (!StartLogging(StartCountdown) || !WaitForFirstLine())
        return false;
    // The window closed meanwhile: nothing is started.
    if (!Run.start())
        return false;
    // The names come from the last line collected, which is the one that arrived during the wait.
    ReadRoomNames();
    return true;
}

void TCommissioningVisit::ActionReturned()
{
    // takePendingEnd also resets the pending end, so a window close or program end deferred during
    // the action happens exactly once, here.
    switch (Run.takePendingEnd()) {
    case TCommissioningRun::PendingEnd::Window:
        if (View.CloseWindow)
            View.CloseWindow();
        break;
    case TCommissioningRun::PendingEnd::Program:
        if (Host)
            Host->RequestProgramEnd();
        break;
    case TCommissioningRun::PendingEnd::None:
        break;
    }
}

bool TCommissioningVisit::StartBalancing()
{
    // From the first write on the unit may be in mode 9: a close now puts it back.
    if (!Run.startBalancing())
        return false;
    // The unit the balancing starts on: a port that comes back later may have another one behind it.
    m_port.Start(Host ? Host->Link() : nullptr);
    // The balancing writes go out in order and stop at the first failure. A01, the mode register,
    // is set to 9 first, which is why Run is already in Balancing: even a failed sequence leaves
    // Run there, so a later close still puts the unit back. The last write goes to the room
    // section's row.
    const bool done = WriteSequence({{"A01_MADR", 9, false},
                                     {"T01_MADR", 3, false},
                                     {"T06_MADR", 2, false},
                                     {"A02_MADR", 3, false},
                                     {"T05_MADR", 1, false},
                                     {"T18_MADR", 1, false},
                                     {"Lxxx_MADR", 0, true}},
                                    Caption("but_einregulerung_an", "Starten"));
    // The view shows balancing as on only when every write of the sequence went through.
    if (done && View.ShowBalancing)
        View.ShowBalancing(true);
    return done;
}

bool TCommissioningVisit::Finish(const QString &What)
{
    // The balancing-off writes come first and tell their own failure. After them the mode register
    // gets 3, labelled with the caller's What.
    if (!BalancingOffSequence())
        return false;
    // The countdown is shown only when the unit has sent lines; with none there is nothing to wait
    // for.
    if (ActionGoesOn() && !DatalogLines.isEmpty())
        Countdown(File.Misch.ProgressDialogWartenLn4, WaitCountdown);
    if (!WriteSequence({{"A01_MADR", 3, false}}, What))
        return false;
    // The file holds the last complete cycle's values: without two more cycles it would record the mode as it
    // was before this write, and loading it later would write that back.
    WaitForCycles(2);
    // WaitForCycles waits for two more lines or up to 10 s, whichever comes first. Only a window
    // close or program end stops the finish here.
    if (!ActionGoesOn())
        return false;
    if (!SaveDeviceSetpoints()) {
        // The saving may have stopped logging; the tool stays, shows the unit again, and the finish can be done
        // again.
        if (ActionGoesOn() && Host && !Host->Logging())
            Host->StartLog(false, true, Window);
        // %1 is the caller's button text; WhyNotSaved puts the save's own reason, if any, on a
        // line before this text.
        Message(WhyNotSaved(Text("MsgNotSaved", QStringLiteral("The setpoints were not saved: the tool stays open. "
                                                               "Press \"%1\" to save them and finish."))
                                .arg(What)));
        return false;
    }
    return ActionGoesOn();
}

bool TCommissioningVisit::SaveAndGoBack(const QString &What)
{
    // With no datalog line, the balancing-off writes and their countdown are skipped and the save
    // is tried at once.
    if (!DatalogLines.isEmpty()) {
        if (!BalancingOffSequence())
            return false;
        if (ActionGoesOn())
            Countdown(File.Misch.ProgressDialogWartenLn4, WaitCountdown);
    }
    if (!ActionGoesOn())
        return false;
    const bool saved = SaveDeviceSetpoints();
    if (!ActionGoesOn() || !Host)
        return false;
    if (!saved) {
        // As in the finish: the tool stays on this page, showing the unit, and the save can be done again.
        if (!Host->Logging())
            Host->StartLog(false, true, Window);
        Message(WhyNotSaved(Text("MsgBackNotSaved", QStringLiteral("The setpoints were not saved: the tool stays on "
                                                                   "this page. Press \"%1\" to save them and go "
                                                                   "back."))
                                .arg(What)));
        return false;
    }
    // After a successful save, logging is started again before going back, as it is after a failed
    // one.
    Host->StartLog(false, true, Window);
    return true;
}

// ---- the bus and the program end

TUnitOwner::Answer TCommissioningVisit::QueryBusAction(const TBusAction &Action)
{
    // A port reopening is always agreed. With balancing on, the memo and event log say that the
    // off writes will first ask whether the unit on the port is the same one.
    if (Action.Reopens) {
        if (Run.balancingOn() && !Run.released()) {
            const QString text =
                Text("MsgPortLost", QStringLiteral("The connection to the unit was lost and is opened again: before "
                                                   "\"%1\" writes, the tool asks whether it is the unit balancing "
                                                   "started on."))
                    .arg(Caption("but_einregulerung_aus", "Beenden"));
            Memo(text);
            if (Host)
                Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
        }
        return Answer::Agree;
    }
    // Showing the visit's own window restarts nothing: the open visit goes on.
    if (Run.released() || (Window && Action.Opens == Window) || (!Run.balancingOn() && !Run.actionRunning()))
        return Answer::Agree;
    // An action of the visit is further down the asker's own stack: nothing can wait for it here.
    if (Run.actionRunning() || !Action.GetOut) {
        // The refusal reason checks, in order, a running action, writes held for resend, then
        // balancing alone. A refusal comes whenever an action runs or the asker cannot get out.
        const QString why = Run.actionRunning() ? QStringLiteral("a write waits on the unit")
                            : HoldsUnit()       ? KeptText()
                                                : QStringLiteral("the air balancing runs, operating mode 9");
        Message(Action.Refusal(QStringLiteral("the commissioning tool"), why));
        return Answer::Refuse;
    }
    const QString question =
        Text("MsgEndBalancingLog", QStringLiteral("Balancing is still on: the unit may be in mode 9. \"%1\" now (the "
                                                  "unit is put back), then stop logging?"))
            .arg(Caption("but_einregulerung_aus", "Beenden"));
    // Yes answers PutBack; BusActionAgreed then puts the unit back, asked, with its failures
    // shown.
    return AskYesNo(question) ? Answer::PutBack : Answer::Refuse;
}

bool TCommissioningVisit::BusActionAgreed(const TBusAction &Action)
{
    // With Asked true, the writes are tried even to a silent unit. Agreement comes only if no
    // missed write keeps the unit held.
    putBack(true);
    if (!HoldsUnit())
        return true;
    Message(Action.Refusal(QStringLiteral("the commissioning tool"), KeptText()));
    return false;
}

TUnitOwner::Answer TCommissioningVisit::QueryProgramEnd()
{
    // QueryProgramEnd only answers; ProgramEndAgreed does the putting back. A running action
    // answers PutOff here, and ProgramEndAgreed later stops it through Run.queryProgramEnd.
    if (Run.released())
        return Answer::Agree;
    // The action under way stops only once every owner agreed.
    if (Run.actionRunning())
        return Answer::PutOff;
    if (!Run.balancingOn())
        return Answer::Agree;
    // A signal's shut-down asks nobody.
    m_endAsked = !platform::ShutdownRequested();
    if (m_endAsked && !AskYesNo(Text("MsgEndBalancing", QStringLiteral("Balancing is still on: the unit may be in "
                                                                       "mode 9. \"%1\" now, then close?"))
                                    .arg(Caption("but_einregulerung_aus", "Beenden"))))
        return Answer::Refuse;
    return Answer::PutBack;
}

bool TCommissioningVisit::ProgramEndAgreed()
{
    // While an action runs, Run marks it stopped and records a pending program end, and
    // ActionReturned requests the end again once the action returns.
    switch (Run.queryProgramEnd()) {
    case TCommissioningRun::EndAnswer::Agree:
        return true;
    case TCommissioningRun::EndAnswer::Wait:
        return false;
    case TCommissioningRun::EndAnswer::PutBack:
        break;
    }
    // The flag is read, then set to true, so a ProgramEndAgreed that comes without a
    // QueryProgramEnd before it counts as asked.
    const bool asked = m_endAsked;
    m_endAsked = true;
    putBack(asked);
    if (!HoldsUnit())
        return true;
    // The writes the unit missed keep it: the end asks once more (a signal's end asks nobody).
    const QString owed = m_kept.Text(Host ? Host->Link() : nullptr);
    if (asked && !platform::ShutdownRequested() &&
        !AskYesNo(Text("MsgEndAnyway", QStringLiteral("The unit is not put back: %1 not written. They are sent as "
                                                      "soon as it answers. End Korvel all the same?"))
                      .arg(owed)))
        return false;
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: Korvel ends with the unit not put back, not written: ") +
                       owed);
    // The user let go of it: nothing is resent.
    m_kept.Clear();
    Run.giveUpBalancing();
    return true;
}

void TCommissioningVisit::ProgramEnds()
{
    // After release Run.mayWrite is false, so WriteToUnit refuses every later write, and HoldsUnit
    // and the end questions treat nothing as held.
    Run.release();
    if (View.Stopped)
        View.Stopped();
}

bool TCommissioningVisit::EndBalancing(bool Ask, const QString &Question)
{
    // With balancing off there is nothing to put back. A non-empty Question replaces the default
    // one.
    if (!Run.balancingOn())
        return true;
    if (Ask) {
        const QString question =
            !Question.isEmpty() ? Question
                                : Text("MsgEndBalancing", QStringLiteral("Balancing is still on: the unit may be in "
                                                                         "mode 9. \"%1\" now, then close?"))
                                      .arg(Caption("but_einregulerung_aus", "Beenden"));
        if (!AskYesNo(question))
            return false;
    }
    // The result is false when the user says no or when missed writes still hold the unit, so the
    // window stays open.
    putBack(Ask);
    // The writes the unit missed keep it, and the window with it.
    return !HoldsUnit();
}

void TCommissioningVisit::putBack(bool Asked)
{
    if (!Run.balancingOn())
        return;
    bool told = false;
    // m_lastOff starts empty, so a put-back that sends nothing leaves no earlier result behind.
    m_lastOff = UnitPutBack::TResult();
    // A signal's shut-down does not wait for the retries of writes that a silent unit cannot confirm.
    if ((Asked || !UnitSilent()) && Run.beginAction()) {
        if (View.HoldActions)
            View.HoldActions(true);
        // What it could not put back, it tells itself, unless the program's end stopped it.
        told = BalancingOffSequence(Asked) || ActionGoesOn();
        if (View.HoldActions)
            View.HoldActions(false);
        Run.endAction();
    } else {
        Run.beginEndWrites(registersOf(BalancingOffWrites())); // none of them written
        m_kept.Clear();
    }
    // Writes the unit did not answer: the tool keeps the unit and sends them once it answers.
    if (!Run.balancingOn() || !m_kept.Empty())
        return;
    const QString text = Text("MsgLeftInMode9", QStringLiteral("The unit was not put back (\"%1\" was not "
                                                               "written completely): it may stay in mode 9."))
                             .arg(Caption("but_einregulerung_aus", "Beenden"));
    if (!told) {
        Memo(text);
        if (Host)
            Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
        if (Asked)
            Message(text);
    }
    Run.giveUpBalancing();
}

bool TCommissioningVisit::HoldsUnit() const
{
    // The unit is held only while balancing is on, missed writes wait to be resent, and the
    // program has not released the link.
    return Run.balancingOn() && !m_kept.Empty() && !Run.released();
}

QString TCommissioningVisit::KeptText() const
{
    return Text("MsgKeptWrites", QStringLiteral("the unit is not put back: %1 not written"))
        .arg(m_kept.Text(Host ? Host->Link() : nullptr));
}

void TCommissioningVisit::ResendKept()
{
    m_resendDue = false;
    // Nothing is resent while another action runs or the unit is still silent; a later datalog
    // line schedules the next try.
    if (!HoldsUnit() || Run.actionRunning() || UnitSilent() || !Run.beginAction())
        return;
    if (View.HoldActions)
        View.HoldActions(true);
    // Tell is false, so failures go to the memo and event log but open no dialog on every line.
    const bool back = BalancingOffSequence(false);
    if (View.HoldActions)
        View.HoldActions(false);
    Run.endAction();
    if (!back) {
        // Still silent: the next line tries again. What the unit refused or does not hold is final and was told.
        if (m_kept.Empty())
            Run.giveUpBalancing();
        return;
    }
    const QString text = Text("MsgPutBackLater", QStringLiteral("\"%1\" has put the unit back: the missing writes "
                                                                "were sent."))
                             .arg(Caption("but_einregulerung_aus", "Beenden"));
    Memo(text);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    Message(text);
}

// ---- writes

bool TCommissioningVisit::ConfirmedWrite(int Value, int Register, const QString &What)
{
    const UnitPutBack::TAnswer answer = WriteToUnit(Value, Register, What);
    // Success needs both result 0 and an empty reason.
    return answer.Result == 0 && answer.Reason.isEmpty();
}

UnitPutBack::TAnswer TCommissioningVisit::WriteToUnit(int Value, int Register, const QString &What)
{
    // mayWrite is false after a window close, a program end during the action, or a release; the
    // link is then not touched.
    if (!Run.mayWrite())
        return {platform::ModbusControl::ResultRefused, WriteFailure(Register)};
    TConfirmedWrite *writer = Host ? Host->ConfirmedWrite() : nullptr;
    if (!writer) {
        const QString text =
            Text("MsgNoWritePath", QStringLiteral("No write path to the controller: register %1 not written"))
                .arg(Register);
        Memo(text);
        return {platform::ModbusControl::ResultRefused, text};
    }
    TConfirmedWrite::TPolicy policy;
    // Both policy questions give "the program ends" once the link is released, and an empty text
    // before that.
    policy.Refuse = [this]() -> QString {
        // Once the program ends nothing goes to the link any more, which the main window frees.
        return Run.released() ? QStringLiteral("the program ends") : QString();
    };
    policy.GiveUp = policy.Refuse;
    // Every step of the write goes to the link's debug log, beside the transactions it made; the memo gets the
    // outcome in the installer's words.
    policy.Log = [this](const QString &Line) {
        // Host is not checked here because this runs only inside ConfirmedAnswer, after writer was
        // taken from Host.
        if (TModbusPanel *link = Host->Link())
            link->AddDebugLine(Line);
    };
    UnitPutBack::TAnswer answer = UnitPutBack::ConfirmedAnswer(*writer, {Register, Value}, policy);
    // A code written to a secret register stays hidden.
    const QString shown = writer->ShownValue(Value, Register);
    if (answer.Result == 0 && answer.Reason.isEmpty()) {
        Memo(Text("MsgWriteOk", QStringLiteral("%1: %2 written to register %3")).arg(What, shown).arg(Register));
        return answer;
    }
    const QString why = WriteFailure(Register);
    Memo(Text("MsgWriteFailed", QStringLiteral("%1: %2 not written to register %3: %4"))
             .arg(What, shown)
             .arg(Register)
             .arg(why));
    // A failure that has a reason gets the installer's explanation as its reason; a failure shown
    // by its result alone keeps an empty reason.
    if (!answer.Reason.isEmpty())
        answer.Reason = why;
    return answer;
}

QString TCommissioningVisit::WriteFailure(int Register) const
{
    // The checks run in order: logging off or released; then this register's last result, where
    // 512 to 767 is an exception code plus 512 (514 gives exception 2) and 768 is an invalid
    // answer; then silence; else unconfirmed.
    if (!Host || !Host->Logging() || Run.released())
        return Text("MsgWhyNotLogging", QStringLiteral("logging is off"));
    if (const std::optional<int> result = linkLastWriteResult(Register)) {
        if (*result >= 512 && *result < 768)
            return Text("MsgWhyRefused", QStringLiteral("the unit refused it (exception %1)")).arg(*result - 512);
        if (*result == 768)
            return Text("MsgWhyInvalid", QStringLiteral("the unit's answer was not valid"));
    }
    if (UnitSilent())
        return Text("MsgWhySilent", QStringLiteral("the unit does not answer"));
    return Text("MsgWhyUnconfirmed", QStringLiteral("the unit did not confirm it"));
}

int TCommissioningVisit::RegisterOf(const QStringList &Rows, const QString &RegisterName) const
{
    return Commissioning::RegisterAddress(Rows, Commissioning::RegisterRowKey(File.MAdrNumber, RegisterName));
}

QString TCommissioningVisit::RowName(const QStringList &Rows, const QString &RegisterName) const
{
    // The row's own name ("Betriebsart"), as the setpoint tree shows it; the register name when it has none.
    const QString key = Commissioning::RegisterRowKey(File.MAdrNumber, RegisterName);
    const QString row = Commissioning::KeyValue(Rows, key);
    const QString name = AppTools::GetRecordField(row, 1).trimmed();
    return name.isEmpty() ? RegisterName : name;
}

bool TCommissioningVisit::NamedWrite(const QString &RegisterName, const QStringList &Rows, const QString &Section,
                                     int Value, const QString &What)
{
    // A stopped action sends nothing and reports nothing.
    if (!ActionGoesOn())
        return false;
    const int reg = RegisterOf(Rows, RegisterName);
    if (reg == Commissioning::NoRegister) {
        Memo(Text("MsgNoRegister", QStringLiteral("No register for %1 in [%2]: nothing written"))
                 .arg(RegisterName, Section));
        return false;
    }
    // With an empty What, the row's own name labels the memo line.
    return ConfirmedWrite(Value, reg, What.isEmpty() ? RowName(Rows, RegisterName) : What);
}

bool TCommissioningVisit::WriteSequence(const QVector<TNamedValue> &Writes, const QString &What, bool Tell)
{
    for (const TNamedValue &w : Writes) {
        const QString name = QLatin1String(w.Name);
        // Rooms picks [raumkonfiguration], otherwise [einregulerung]; each write is labelled
        // "What, row name".
        const QStringList &rows = w.Rooms ? File.raumkonfiguration : File.einregulerung;
        const QString row = RowName(rows, name);
        const bool ok = NamedWrite(name, rows, w.Rooms ? SectionRaumkonfiguration : SectionEinregulerung, w.Value,
                                   What + QStringLiteral(", ") + row);
        // A stop ends the sequence without a text, whatever the write's result.
        if (!ActionGoesOn())
            return false;
        if (!ok) {
            // The reason is either that the file names no register or the link's WriteFailure for
            // that register.
            const int reg = RegisterOf(rows, name);
            const QString why = reg == Commissioning::NoRegister
                                    ? Text("MsgWhyNoRegister", QStringLiteral("the commissioning file names no "
                                                                              "register for it"))
                                    : WriteFailure(reg);
            const QString text = Text("MsgSequenceStopped", QStringLiteral("\"%1\" stopped: \"%2\" was not written "
                                                                           "(%3), and nothing after it was sent."))
                                     .arg(What, row, why);
            Memo(text);
            if (Tell)
                Message(text);
            return false;
        }
    }
    return true;
}

const QVector<TCommissioningVisit::TNamedValue> &TCommissioningVisit::BalancingOffWrites()
{
    // Built once. The order is the order the writes are sent, and A01, the mode register, comes
    // first for the mode text in BalancingOffSequence.
    static const QVector<TNamedValue> writes = {{"A01_MADR", 0, false}, {"T01_MADR", 0, false}, {"T06_MADR", 0, false},
                                                {"T07_MADR", 0, false}, {"T05_MADR", 0, false}, {"T18_MADR", 0, false},
                                                {"V04_MADR", 1, false}, {"Lxxx_MADR", 1, true}};
    return writes;
}

QList<int> TCommissioningVisit::registersOf(const QVector<TNamedValue> &Writes) const
{
    QList<int> registers;
    for (const TNamedValue &w : Writes) {
        // Writes whose register the file does not name are skipped, so Run names only real
        // registers as not yet written.
        const int reg = RegisterOf(w.Rooms ? File.raumkonfiguration : File.einregulerung, QLatin1String(w.Name));
        if (reg != Commissioning::NoRegister)
            registers << reg;
    }
    return registers;
}

QString TCommissioningVisit::MissedText(const UnitPutBack::TMissed &Missed, const QString &Row) const
{
    QString why;
    switch (Missed.Why) {
    case UnitPutBack::TMissed::TWhy::Refused:
        // A refusal shows its result minus 512 as the exception number. NotHeld shows the value
        // the unit holds, 0 when it is unknown.
        why = Text("MsgWhyRefused", QStringLiteral("the unit refused it (exception %1)")).arg(Missed.Result - 512);
        break;
    case UnitPutBack::TMissed::TWhy::NotHeld:
        why = Text("MsgWhyNotHeld", QStringLiteral("the unit holds %1")).arg(Missed.Held.value_or(0));
        break;
    case UnitPutBack::TMissed::TWhy::Silent:
        why = Text("MsgWhySilent", QStringLiteral("the unit does not answer"));
        break;
    case UnitPutBack::TMissed::TWhy::NotSent:
    case UnitPutBack::TMissed::TWhy::OtherUnit:
        why = Missed.Reason;
        break;
    }
    return Text("MsgMissedWrite", QStringLiteral("\"%1\" %2 to register %3: %4"))
        .arg(Row)
        .arg(Missed.Write.Value)
        .arg(Missed.Write.Register)
        .arg(why);
}

bool TCommissioningVisit::BalancingOffSequence(bool Tell)
{
    // The writes go out in order; one the unit refused is named and the ones after it still go out. A write counts
    // once the unit holds its value.
    const QString what = Caption("but_einregulerung_aus", "Beenden");
    // Only writes whose register is found are sent. A missing register goes into missed at once,
    // and then the result cannot count as done even if every sent write went through.
    QList<UnitPutBack::TWrite> writes;
    QHash<int, QString> rows;
    QStringList missed;
    for (const TNamedValue &w : BalancingOffWrites()) {
        const QString name = QLatin1String(w.Name);
        const QStringList &section = w.Rooms ? File.raumkonfiguration : File.einregulerung;
        const int reg = RegisterOf(section, name);
        if (reg == Commissioning::NoRegister) {
            missed << QStringLiteral("\"%1\": %2")
                          .arg(RowName(section, name), Text("MsgWhyNoRegister", QStringLiteral("the commissioning "
                                                                                               "file names no register "
                                                                                               "for it")));
            continue;
        }
        writes << UnitPutBack::TWrite{reg, w.Value};
        rows.insert(reg, RowName(section, name));
    }
    // With balancing on these are the writes that put the unit back: the run names those not written yet.
    Run.beginEndWrites(registersOf(BalancingOffWrites()));
    // Once released, the link getter gives null and the logging check gives false; each write goes
    // through WriteToUnit with its row's label.
    UnitPutBack::TUnit unit = UnitPutBack::PolledUnit(
        [this] { return Host && !Run.released() ? Host->Link() : nullptr; }, 0,
        [this, &rows, &what](const UnitPutBack::TWrite &W) {
            return WriteToUnit(W.Value, W.Register, what + QStringLiteral(", ") + rows.value(W.Register));
        },
        [this] { return Host && Host->Logging() && !Run.released(); });
    // A cycle the unit answered is a datalog line without a silent device.
    unit.WaitForUnit = UnitPutBack::CycleWait([this] { return Host && !Run.released() ? Host->Link() : nullptr; },
                                              [this] { return Run.mayWrite() && Host && Host->Logging(); },
                                              UnitPutBack::RideOutMs, [this] { return !UnitSilent(); });
    // The commissioning file names no identification of the unit: after a loss the installer says.
    unit.SameUnit = [this, &what] {
        // m_port was started on the link in StartBalancing. Check takes the question below, which
        // asks the installer whether the unit is the same one and otherwise gives the other-unit
        // reason.
        return m_port.Check(Host ? Host->Link() : nullptr, [this, &what] {
            return UnitPutBack::AskSameUnit(
                Text("MsgSameUnit", QStringLiteral("The connection to the unit was lost and is back. Is the unit on "
                                                   "the port the one balancing started on? \"%1\" writes to it only "
                                                   "then."))
                    .arg(what),
                Text("MsgWhyOtherUnit", QStringLiteral("the unit on the port since the connection came back is not "
                                                       "known to be the one balancing started on")));
        });
    };
    const UnitPutBack::TResult result = UnitPutBack::Run(writes, unit);
    m_lastOff = result;
    // m_kept takes the result; HoldsUnit, KeptText and ResendKept read it afterwards.
    m_kept.Keep(result);
    const QList<int> notMade = result.Registers();
    // Every sent write whose register is not among the result's missed registers counts as written
    // for Run.
    for (const UnitPutBack::TWrite &w : writes) {
        if (!notMade.contains(w.Register))
            Run.written(w.Register);
    }
    const bool done = result.Done() && missed.isEmpty();
    // Done puts Run back into Started. Otherwise Run returns to Balancing and keeps naming the
    // unwritten registers.
    Run.endWritesOver(done);
    if (done) {
        if (View.ShowBalancing)
            View.ShowBalancing(false);
        return true;
    }
    // A close or the program's end stopped the writes: it says what happens next.
    if (!ActionGoesOn())
        return false;
    QStringList unsent, notToOther;
    QString otherWhy;
    for (const UnitPutBack::TMissed &m : result.Missed) {
        // NotSent with no reason marks writes skipped after an earlier one stopped the run. Writes
        // held back for another unit are gathered with the last reason given.
        if (m.Why == UnitPutBack::TMissed::TWhy::NotSent && m.Reason.isEmpty())
            unsent << QString::number(m.Write.Register);
        else if (m.Why == UnitPutBack::TMissed::TWhy::OtherUnit) {
            notToOther << QString::number(m.Write.Register);
            otherWhy = m.Reason;
        } else
            missed << MissedText(m, rows.value(m.Write.Register));
    }
    if (!unsent.isEmpty())
        missed << Text("MsgNotSentAfter", QStringLiteral("nothing after it was sent (registers %1)"))
                      .arg(unsent.join(QStringLiteral(", ")));
    if (!notToOther.isEmpty())
        missed << Text("MsgNotSentOther", QStringLiteral("registers %1 not sent: %2"))
                      .arg(notToOther.join(QStringLiteral(", ")), otherWhy);
    // Once the mode write went through, the unit is in that mode: the text says so, not mode 9.
    const int modeRegister = writes.isEmpty() ? Commissioning::NoRegister : writes.first().Register;
    const bool modeBack = modeRegister != Commissioning::NoRegister && !result.Registers().contains(modeRegister);
    QString text = modeBack ? Text("MsgNotPutBackMode", QStringLiteral("\"%1\" did not put the unit back: %2. It is "
                                                                       "in mode %3, the writes named are missing."))
                                  .arg(what, missed.join(QStringLiteral("; ")))
                                  .arg(writes.first().Value)
                            : Text("MsgNotPutBack", QStringLiteral("\"%1\" did not put the unit back: %2. It may "
                                                                   "stay in mode 9."))
                                  .arg(what, missed.join(QStringLiteral("; ")));
    // The text says the unit is kept only when m_kept holds writes to resend.
    if (!m_kept.Empty())
        text += QLatin1Char(' ') + Text("MsgSentWhenAnswers", QStringLiteral("The tool keeps the unit and sends them "
                                                                             "as soon as it answers."));
    Memo(text);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    if (Tell)
        Message(text);
    return false;
}

// ---- room names

void TCommissioningVisit::ReadRoomNames()
{
    // With no line yet, an empty line is decoded.
    RoomNames = Commissioning::DecodeRoomNames(DatalogLines.isEmpty() ? QString() : DatalogLines.last());
}

QString TCommissioningVisit::RoomNameFault(const QString &Name) const
{
    // Length is checked before characters, so "a" repeated 21 times gets the too-long text with 20
    // as the limit.
    if (Name.size() > Commissioning::RoomNameCharacters)
        return Text("MsgNameTooLong", QStringLiteral("\"%1\" has %2 characters; the unit holds at most %3."))
            .arg(Name)
            .arg(Name.size())
            .arg(Commissioning::RoomNameCharacters);
    const QString foreign = Commissioning::UnstorableCharacters(Name);
    if (!foreign.isEmpty())
        return Text("MsgNameCharacters", QStringLiteral("The unit cannot store the characters %1.")).arg(foreign);
    return QString();
}

bool TCommissioningVisit::WriteRoomName(const QString &Name, int Index)
{
    // Indices run from 0 to 20, one for each of the 21 names.
    if (Index < 0 || Index >= Commissioning::RoomNameCount) {
        Memo(Text("MsgRoomIndex", QStringLiteral("Room name index %1 is not 0 to 20: nothing written")).arg(Index));
        return false;
    }
    const QVector<int> values = Commissioning::EncodeRoomName(Name);
    const QString what = Text("MsgRoomNameWhat", QStringLiteral("Room name \"%1\"")).arg(Name.trimmed());
    // Name Index uses registers 620 + 10 × Index onward: Index 2 writes 640 to 649. The first
    // failure stops it, and the registers before it keep their new characters.
    for (int j = 0; j < values.size(); ++j) {
        if (!ConfirmedWrite(values.at(j),
                            Commissioning::RoomNameFirstRegister + Commissioning::RoomNameRegisters * Index + j, what))
            return false;
    }
    return true;
}

// ---- waits and saves

void TCommissioningVisit::Countdown(const QString &Info, int Seconds)
{
    // The first line is always ProgressDialogWartenLn1; Info is the second.
    if (Host)
        Host->Countdown(File.Misch.ProgressDialogWartenLn1, Info, QString(), Seconds, true);
}

bool TCommissioningVisit::StartLogging(int Seconds)
{
    if (!Host)
        return false;
    // Logging is started even when lines are already coming; the countdown runs only while none
    // has come.
    Host->StartLog(false, true, Window);
    if (DatalogLines.isEmpty())
        Countdown(File.Misch.ProgressDialogWartenLn2, Seconds);
    return ActionGoesOn();
}

bool TCommissioningVisit::WaitForFirstLine()
{
    // The loop runs for up to 300 × 100 ms = 30 s. PumpWait lets events run, so DatalogLine can
    // append a line meanwhile.
    for (int step = 0; step < FirstLineWaitSteps && DatalogLines.isEmpty() && ActionGoesOn(); ++step)
        platform::PumpWait(100);
    if (!ActionGoesOn())
        return false;
    if (DatalogLines.isEmpty()) {
        Message(Text("MsgNoFirstLine", QStringLiteral("No datalog line came from the controller within 30 seconds: "
                                                      "the commissioning does not start. Check the connection and "
                                                      "start again.")));
        return false;
    }
    return true;
}

bool TCommissioningVisit::WaitForCycles(int Count)
{
    // The count starts from the lines already there: with 5 lines and Count 2 it waits for 7, for
    // at most 10 s.
    const qsizetype wanted = DatalogLines.size() + Count;
    for (int step = 0; step < CycleWaitSteps && DatalogLines.size() < wanted && ActionGoesOn(); ++step)
        platform::PumpWait(100);
    return DatalogLines.size() >= wanted;
}

bool TCommissioningVisit::WaitForFreshCycle()
{
    const qsizetype wanted = DatalogLines.size() + 1;
    // The wait also ends early when logging stops or the unit falls silent, and then it fails.
    for (int step = 0; step < FirstLineWaitSteps && DatalogLines.size() < wanted && ActionGoesOn() && Host->Logging() &&
                       !UnitSilent();
         ++step)
        platform::PumpWait(100);
    return DatalogLines.size() >= wanted && !UnitSilent();
}

bool TCommissioningVisit::WaitForSnapshot()
{
    if (!Host)
        return false;
    // While logging runs it goes on as it is: a restart would drop the cycle already there.
    if (!Host->Logging())
        Host->StartLog(false, true, Window);
    // The snapshot is ready once the host holds cycle data.
    const auto ready = [this] { return !Host->CycleData().isEmpty(); };
    if (!ready())
        Countdown(File.Misch.ProgressDialogWartenLn2, WaitCountdown);
    for (int step = 0; step < FirstLineWaitSteps && !ready() && ActionGoesOn(); ++step)
        platform::PumpWait(100);
    if (!ActionGoesOn())
        return false;
    if (!ready()) {
        Message(Text("MsgNoSnapshot", QStringLiteral("No complete set of values came from the controller: nothing "
                                                     "is saved. Check the connection and try again.")));
        return false;
    }
    return true;
}

bool TCommissioningVisit::SaveDeviceSetpoints()
{
    if (!Host)
        return false;
    // The checks run in order: device in the profile, logging on, unit answering with a complete
    // cycle plus a new line. Each failure records its reason through NotSaved.
    const bool found = linkHasDevice(DeviceName);
    m_saveFailure.clear();
    if (!found) {
        NotSaved(Text("MsgNoDevice", QStringLiteral("The profile has no device \"%1\": its setpoints cannot be saved."))
                     .arg(DeviceName));
        return false;
    }
    if (!Host->Logging()) {
        NotSaved(Text("MsgNotLoggingNotSaved", QStringLiteral("Logging is off: no values come from the unit, so the "
                                                              "setpoints were not saved.")));
        return false;
    }
    // Values of a unit that no longer answers would be saved as if it still held them: a cycle that ends from now
    // on shows that it does.
    if (UnitSilent() || Host->CycleData().isEmpty() || !WaitForFreshCycle()) {
        NotSaved(Text("MsgSilentNotSaved", QStringLiteral("The unit does not answer: it has sent no complete set of "
                                                          "values, so the setpoints were not saved.")));
        return false;
    }
    if (Host->SaveSetpoints(DeviceName))
        return true;
    // A false from the host's save counts as the user cancelling, so no reason is recorded.
    NotSaved(QString());
    return false;
}

void TCommissioningVisit::NotSaved(const QString &Why)
{
    // The memo and event log get a text in every case, but m_saveFailure keeps only a real reason
    // and stays empty when the save was cancelled.
    const QString text = Why.isEmpty() ? Text("MsgSaveCancelled", QStringLiteral("Not saved: no setpoint file was "
                                                                                 "written."))
                                       : Why;
    Memo(text);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    // A cancelled dialog was the user's own choice; the caller's message tells what happens next.
    m_saveFailure = Why;
}

QString TCommissioningVisit::WhyNotSaved(const QString &Then) const
{
    // With reason R and text T the result is R, a line break, then T; with no reason it is T
    // alone.
    return m_saveFailure.isEmpty() ? Then : m_saveFailure + QLatin1Char('\n') + Then;
}
