// The end of a controller run: the done sequence that puts the unit back (waiting first for a step still under
// way), what it could not write, and the watch that ends a run whose unit stopped answering.
#include "testform.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "link/unitputback.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/shutdownsignals.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "tools/toolhost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {
constexpr int ShortInterval = 500;
// How long the unit may stay silent during a step, as at the start (real time: the bus is not scaled).
constexpr int SilenceLimitMs = 5000;
// How often the done sequence looks again whether the step under way has returned.
constexpr int EndWaitMs = 50;
} // namespace

using namespace RunFail;

// ---- the done sequence

void TTestForm::TimerTestDoneTimer()
{
    // Its messages and the report's save dialog pump events: the program does not end under them.
    m_doneTickRunning = true;
    const auto over = qScopeGuard([this] { m_doneTickRunning = false; });
    TimerTestDone->setInterval(ShortInterval);
    TimerTestDone->setEnabled(false);
    if (!Run.ending())
        return; // a tick left over after the end
    // A step that has not returned yet (in its confirmed write, a countdown or the setpoint writer) finishes first,
    // so nothing of it runs after the done sequence has written; its own writes give up once the run is ending.
    if (Run.stepRunning() || WriteUnderWay()) {
        if (Run.noteWaitForStep())
            log(QStringLiteral("Testdone waits for the step under way"));
        TimerTestDone->setInterval(EndWaitMs);
        TimerTestDone->setEnabled(true);
        return;
    }
    Run.waitForStepOver();
    using Step = TTestRun::DoneStep;
    log(QStringLiteral("Testdone state ") + QString::number(int(Run.doneStep())));
    // What puts the unit back: the outputs, after a failure the runs, then test mode.
    const int code = Run.failCode();
    QList<std::pair<int, int>> outputs{{0, 108}, {0, 109}};
    if (code != Passed && code != NothingToTest)
        outputs += {{0, 69}, {3000, 71}, {0, 111}, {0, 80}, {0, 28}, {0, 21}, {0, 101}};
    const QList<std::pair<int, int>> testMode{{0, 16}, {2, 22}};
    switch (Run.doneStep()) {
    case Step::StopRun:
        Timer_CycleLoop->setEnabled(false);
        Timer_CycleLoop->setInterval(ShortInterval);
        Timer_start->setEnabled(false);
        ShowStopPopup();
        showEndNotice();
        StopWaitClock();
        Label_test_result->setText(TestSpecs.Test_Done_string);
        // The test buttons stay locked until the run is over (FinishTest locked them).
        // The safety tester stops with the run.
        stopTester();
        Run.toDoneStep(Step::ReleaseOutputs);
        TimerTestDone->setEnabled(true);
        break;
    case Step::ReleaseOutputs:
        // A unit the run never put into test mode and no link: nothing to put back. Otherwise every write is
        // tried: the confirmed write's retries ride out a moment's silence.
        if (!Run.unitInTestMode() && LinkLost()) {
            TestPanel_ExpextedValue->setText(QStringLiteral("---"));
            Run.toDoneStep(Step::Close);
        } else {
            TestPanel_ExpextedValue->setText(QStringLiteral("Lade Sollwert Test zu stoppen "));
            m_owed.Clear();
            m_owed.Add(putBack(outputs));
            StartWaitClock();
            Run.toDoneStep(Step::LeaveTestMode);
            TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 5 Sec Warten "));
            TimerTestDone->setInterval(5000);
        }
        TimerTestDone->setEnabled(true);
        break;
    case Step::LeaveTestMode:
        StopWaitClock();
        m_owed.Add(putBack(testMode));
        TestPanel_ExpextedValue->setText(QStringLiteral("---"));
        Run.toDoneStep(Step::Close);
        TimerTestDone->setInterval(ShortInterval);
        TimerTestDone->setEnabled(true);
        break;
    case Step::Close: {
        TestPopUpPanel->setVisible(false);
        if (m_port.Lost(currentLink())) {
            Run.portLost();
            log(portLostText());
        }
        m_port.Stop();
        // What the unit did not answer is kept: the station holds the unit, and logging goes on so the writes go
        // out again once it answers.
        Run.kept() = m_linkReleased ? UnitPutBack::TKeptWrites() : m_owed;
        m_owed.Clear();
        if (Run.kept().Empty())
            StopLogging();
        else
            m_resendTimer->setEnabled(true);
        VrProgressBar_RM240Test->setValue(0);
        tellNotWritten();
        const QString logFile = platform::claimNewFileName(
            programFolder() + QStringLiteral("log/systemlog/statemachinelog_") + AppTools::TimeStampDigits(now()),
            QStringLiteral(".txt"));
        QString error;
        if (!platform::writeTextLines(logFile, Memo1->toPlainText().split(QLatin1Char('\n')), &error)) {
            platform::releaseFileName(logFile);
            log(QStringLiteral("The run log %1 could not be saved: %2").arg(logFile, error));
        }
        // The run is over before its report: printing it (at once or later) lets the unit go.
        Run.ended();
        if (code != Passed) {
            tell(TestSpecs.Err_string + QLatin1Char(' ') + TestSpec::At(TestSpecs.FailStrings, code));
            label_OK->setText(TestSpecs.Err_string);
            setFill(label_OK, TestSpec::Colour::Failed);
            fillReportHead();
            PanelUserInput->setEnabled(true);
            PanelTestModeEnable->setVisible(false);
            ButTestHalt->setVisible(false);
            UnitTestVar.OkPressed = 0;
            // Only the tests 1..50 have a state; the test-mode entry counts as before test 33.
            if (UnitTestVar.Results[TUnitTestVar::RetrySlot] > 0 && CurrentTest >= RetryBoundary &&
                CurrentTest != TestModeEntry) {
                if (CurrentTest <= TestCount)
                    UnitTestVar.Results[size_t(CurrentTest - 1)] = StateFailed;
                BuildReport();
            }
        } else {
            // A unit left in test mode fails here: its report names the registers (BuildReport).
            BuildReport();
            LockTestButtons();
        }
        CurrentTest = 0;
        break;
    }
    }
}

void TTestForm::stopTester()
{
    EcState = 0;
    HvState = 0;
    UnitTestVar.EcPassed = 0;
    UnitTestVar.HvPassed = 0;
    VaComm1->close();
    Timer_RX->setEnabled(false);
    Timer_EC_test->setEnabled(false);
    Timer_HV_test->setEnabled(false);
    VrProgressBar_EC_test->setValue(0);
    VrProgressBar_HV_test->setValue(0);
}

UnitPutBack::TResult TTestForm::putBack(const QList<std::pair<int, int>> &ValueRegister)
{
    QList<UnitPutBack::TWrite> writes;
    for (const auto &[value, reg] : ValueRegister)
        writes << UnitPutBack::TWrite{reg, value};
    const UnitPutBack::TResult result = putBack(writes);
    for (const UnitPutBack::TMissed &missed : result.Missed)
        Run.notWritten(missed.Write.Register);
    return result;
}

// Each write through the confirmed write, done once the unit holds it: read back from the poll where the profile
// polls the register, else through the read slot.
UnitPutBack::TResult TTestForm::putBack(const QList<UnitPutBack::TWrite> &Writes)
{
    const auto write = [this](const UnitPutBack::TWrite &W) -> UnitPutBack::TAnswer {
        // An ending program gives the done sequence a bounded time: what is left is told as not written.
        if (m_endPending && endTimeUsedUp())
            return {0, QStringLiteral("the program ends")};
        TConfirmedWrite *writer = confirmedWrite();
        if (!writer) {
            log(QStringLiteral("Error setpoint not written"));
            return {0, QStringLiteral("no link")};
        }
        FailOnWriteError = 0;
        Run.setDoneWrite(true);
        const UnitPutBack::TAnswer answer = UnitPutBack::ConfirmedAnswer(*writer, W, writePolicy());
        Run.setDoneWrite(false);
        return answer;
    };
    UnitPutBack::TUnit unit = UnitPutBack::PolledUnit([this] { return currentLink(); }, 0, write,
                                                      [this] { return !m_linkReleased && loggingRuns(); });
    // As long as the run's own silence limit.
    unit.WaitForUnit = UnitPutBack::CycleWait(
        [this] { return currentLink(); },
        [this] { return !m_linkReleased && loggingRuns() && !(m_endPending && endTimeUsedUp()); }, SilenceLimitMs);
    const UnitPutBack::TResult result = UnitPutBack::Run(Writes, unit);
    for (const UnitPutBack::TMissed &missed : result.Missed) {
        if (missed.Why == UnitPutBack::TMissed::TWhy::NotSent && m_endPending && endTimeUsedUp())
            log(QStringLiteral("Write not made, the program ends Value= %1 Adr= %2")
                    .arg(shownValue(missed.Write.Value, missed.Write.Register))
                    .arg(missed.Write.Register));
        else
            log(QStringLiteral("Not written: ") + UnitPutBack::MissedText(missed, currentLink()));
    }
    return result;
}

bool TTestForm::silenceOver() const
{
    return m_silentSince.isValid() && m_silentSince.elapsed() >= SilenceLimitMs;
}

bool TTestForm::UnitGone() const
{
    return !loggingRuns() || !currentLink() || silenceOver();
}

QString TTestForm::portLostText() const
{
    return QStringLiteral("Link lost during the run: %1; the unit behind it may be another, the run does not pass")
        .arg(UnitPutBack::PortLossText());
}

QString TTestForm::NotWrittenText() const
{
    const QList<int> &missing = Run.notWrittenAtEnd();
    if (missing.isEmpty())
        return QString();
    QStringList regs;
    for (const int reg : missing)
        regs << QString::number(reg);
    const bool testMode = missing.contains(16) || missing.contains(22);
    return (testMode ? QStringLiteral("Unit still in test mode: ") : QStringLiteral("Unit outputs not released: ")) +
           QStringLiteral("register %1 not written at the end of the run").arg(regs.join(QStringLiteral(", ")));
}

void TTestForm::tellNotWritten()
{
    const QString text = NotWrittenText();
    if (text.isEmpty())
        return;
    log(text);
    if (Run.kept().Empty())
        tell(text + QStringLiteral(". Put the unit back before it leaves the station."));
    else
        tell(text + QStringLiteral(". The station keeps the unit and sends %1 again as soon as it answers.")
                        .arg(Run.kept().Text(currentLink())));
}

QString TTestForm::keptReason() const
{
    return QStringLiteral("the unit is not put back: %1 not written").arg(Run.kept().Text(currentLink()));
}

void TTestForm::resendKeptWrites()
{
    if (Run.kept().Empty() || m_linkReleased) {
        m_resendTimer->setEnabled(false);
        return;
    }
    // Never inside a write, a step or a done tick of the station's; and only once the unit answers the poll again,
    // so a still silent unit costs no retries.
    if (busy() || m_resending || m_endPending || LinkLost())
        return;
    m_resending = true;
    const auto over = qScopeGuard([this] { m_resending = false; });
    const QString owed = Run.kept().Text(currentLink());
    log(QStringLiteral("The unit answers again: sending ") + owed);
    if (!Run.kept().Resend([this](const QList<UnitPutBack::TWrite> &W) { return putBack(W); }))
        return; // silent again: the next tick tries once more
    m_resendTimer->setEnabled(false);
    const UnitPutBack::TResult &last = Run.kept().LastResend();
    const QString text =
        last.Done() ? QStringLiteral("The unit of %1 is put back: %2 written").arg(Edit_serienummer->text(), owed)
                    : QStringLiteral("The unit of %1 answers again, but not every write was made: %2")
                          .arg(Edit_serienummer->text(), last.Text(currentLink()));
    if (Host && mayAsk())
        Host->LogEvent(QStringLiteral("Production test: ") + text);
    // The run stays as it ended: its report names the registers its done sequence missed.
    StopLogging();
    tell(text + QLatin1Char('.'));
}

void TTestForm::tell(const QString &Text)
{
    if (mayAsk()) {
        platform::prompts().showMessage(Text);
        return;
    }
    log(Text);
    if (Host)
        Host->LogEvent(QStringLiteral("Production test: ") + Text);
}

bool TTestForm::mayAsk() const
{
    return !platform::ShutdownRequested();
}

// ---- a unit that stops answering

bool TTestForm::stepHasOwnTimeOut() const
{
    // A confirmed write gives up by itself (13); the heat-pump run waits its 600 s for field 79.
    return WriteUnderWay() || ((CurrentTest == 42 || CurrentTest == 46) && StepState == 1);
}

void TTestForm::watchSilence()
{
    if (!Run.running()) {
        m_silenceWatch->stop();
        return;
    }
    const TModbusPanel *link = currentLink();
    if (loggingRuns() && link && link->LastResult() == 0) {
        if (m_silentSince.isValid())
            log(QStringLiteral("The controller answers again"));
        m_silentSince.invalidate();
        if (m_silenceShown)
            testpanel_labwarning->setVisible(false);
        m_silenceShown = false;
        return;
    }
    if (!m_silentSince.isValid()) {
        m_silentSince.start();
        log(QStringLiteral("No answer from the controller"));
    }
    // Shown at once, over the wait clock.
    testpanel_labwarning->setText(
        QStringLiteral("No answer from the controller (%1 s)").arg(m_silentSince.elapsed() / 1000));
    testpanel_labwarning->setVisible(true);
    m_silenceShown = true;
    if (silenceOver() && !stepHasOwnTimeOut())
        endSilentRun();
}

void TTestForm::endSilentRun()
{
    log(QStringLiteral("No answer from the controller for %1 s: the run ends").arg(SilenceLimitMs / 1000));
    FinishTest(LinkLostCode);
}

// ---- the end of the program

namespace {
constexpr int EndWatchMs = 50;
} // namespace

bool TTestForm::busy() const
{
    return Run.underWay() || Run.stepRunning() || WriteUnderWay() || m_doneTickRunning;
}

TUnitOwner::Answer TTestForm::QueryProgramEnd()
{
    if (m_linkReleased)
        return Answer::Agree; // every tool agreed already: the end is asked once more on its way
    if (m_endPending)
        return Answer::PutOff; // the run's end is under way; the station closes the main window again once it is over
    if (Run.underWay() && !operatorHalts(QStringLiteral("end the program")))
        return Answer::Refuse;
    // A step, a write or the done sequence still on the stack would use the link after the main window freed it:
    // the program ends once they are over.
    if (busy())
        return Answer::PutOff;
    // Writes the unit still misses: asked about once every owner answered.
    return Run.kept().Empty() ? Answer::Agree : Answer::PutBack;
}

bool TTestForm::endWithKeptWrites()
{
    const QString owed = Run.kept().Text(currentLink());
    if (mayAsk()) {
        const platform::Button answer = platform::prompts().messageDlg(
            QStringLiteral("The unit of %1 is not put back: %2 not written. They are sent as soon as it answers.\n"
                           "End Korvel all the same?")
                .arg(Edit_serienummer->text(), owed),
            platform::MsgType::Confirmation, platform::YesNo);
        // A signal that came while the question was open ends the program all the same.
        if (answer != platform::Button::Yes && mayAsk())
            return false;
    }
    if (Host)
        Host->LogEvent(QStringLiteral("Production test: Korvel ends with the unit not put back, not written: ") + owed);
    return true;
}

bool TTestForm::ProgramEndAgreed()
{
    if (m_endPending)
        return false;
    if (!busy())
        return Run.kept().Empty() || endWithKeptWrites(); // over while the other tools answered
    m_endPending = true;
    m_endClock.start();
    Run.setClosed(true);
    haltForPutBack(QStringLiteral("The program is to end: the run is halted and the unit put back first"));
    showEndNotice();
    m_endWatch->start(EndWatchMs);
    return false;
}

bool TTestForm::operatorHalts(const QString &Then)
{
    if (!mayAsk())
        return true;
    const QString question =
        QStringLiteral("The controller test of %1 is under way. Halt it and %2? The unit is put back first.")
            .arg(Edit_serienummer->text(), Then);
    const platform::Button answer =
        platform::prompts().messageDlg(question, platform::MsgType::Confirmation, platform::YesNo);
    // A signal that came while the question was open ends the program all the same.
    return answer == platform::Button::Yes || !mayAsk();
}

void TTestForm::haltForPutBack(const QString &Why)
{
    log(Why);
    if (Run.running())
        FinishTest(Halted);
}

bool TTestForm::waitUntilPutBack()
{
    if (Run.stepRunning() || WriteUnderWay() || m_doneTickRunning)
        return false;
    while (busy() && !m_linkReleased)
        platform::PumpWait(EndWatchMs);
    return !busy();
}

void TTestForm::showEndNotice()
{
    // The window stays a while after the close: the operator sees why.
    if (m_endPending && Run.ending())
        PanelTest_header->setText(QStringLiteral("The unit is put back, then the program ends"));
}

void TTestForm::closeWhenQuiet()
{
    if (busy())
        return;
    m_endWatch->stop();
    // Should another tool keep the program after all, the station works on.
    m_endPending = false;
    Run.setClosed(false);
    if (Host)
        Host->RequestProgramEnd();
}

void TTestForm::ProgramEnds()
{
    m_linkReleased = true;
    Run.setClosed(true);
    m_endWatch->stop();
    m_silenceWatch->stop();
    for (platform::Timer *timer : {Timer_CycleLoop, Timer_start, TimerWarten, TimerTestDone, m_resendTimer})
        timer->setEnabled(false);
    stopTester();
}

bool TTestForm::endTimeUsedUp() const
{
    return m_endClock.isValid() && m_endClock.elapsed() >= EndBoundMs;
}

QString TTestForm::holdReason() const
{
    if (Run.ending())
        return QStringLiteral("it is putting the unit back");
    if (CurrentTest < 1 || CurrentTest > TestCount)
        return QStringLiteral("it puts the unit into test mode");
    if (!ButPanel->isHidden() && UnitTestVar.OkPressed == 0)
        return QStringLiteral("test %1 waits for OK").arg(CurrentTest);
    return QStringLiteral("test %1 runs").arg(CurrentTest);
}

TUnitOwner::Answer TTestForm::QueryBusAction(const TBusAction &Action)
{
    // Only a reopen brings the unit back to be put back; the loss fails the run (m_port).
    if (Action.Reopens) {
        if (Run.holdsUnit())
            log(QStringLiteral("The port of the link was lost: it is opened again"));
        return Answer::Agree;
    }
    // Opening the station's own window leaves the unit alone; opening any other window does not.
    if (!Run.holdsUnit() || Action.Opens == this)
        return Answer::Agree;
    // Whatever the action, it would stop the writes the unit still misses from going out again; a start of polling
    // is what lets them go out.
    if (!Run.underWay()) {
        if (Action.StartsPolling)
            return Answer::Agree;
        tell(Action.Refusal(QStringLiteral("the production test of ") + Edit_serienummer->text(), keptReason()));
        return Answer::Refuse;
    }
    if (!Action.GetOut) {
        tell(Action.Refusal(QStringLiteral("the production test of ") + Edit_serienummer->text(), holdReason()));
        return Answer::Refuse;
    }
    if (m_endPending)
        return Answer::Refuse; // the program ends once the unit is back, and logging with it
    // Stopping logging: the unit is put back first. A done sequence under way goes on without a question.
    if (Run.running() && !operatorHalts(QStringLiteral("stop logging")))
        return Answer::Refuse;
    return Answer::PutBack;
}

bool TTestForm::BusActionAgreed(const TBusAction &)
{
    haltForPutBack(QStringLiteral("Logging is to stop: the unit is put back first"));
    if (waitUntilPutBack())
        return true;
    // Asked from inside a step's or the done sequence's own wait: the done sequence stops logging at its end.
    log(QStringLiteral("Logging stops at the end of the done sequence"));
    return false;
}

void TTestForm::DatalogLine(const QString &Line)
{
    if (Host && Host->TestPageEnabled())
        DatalogLines.append(Line);
}
