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
    // Without a link nothing can be written; a unit the run has put into test mode stays in it.
    const auto notWritten = [this](const QList<std::pair<int, int>> &writes) {
        if (Run.unitInTestMode()) {
            for (const auto &write : writes)
                Run.notWritten(write.second);
        }
    };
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
        if (LinkLost()) {
            TestPanel_ExpextedValue->setText(QStringLiteral("---"));
            notWritten(outputs + testMode);
            Run.toDoneStep(Step::Close);
        } else {
            TestPanel_ExpextedValue->setText(QStringLiteral("Lade Sollwert Test zu stoppen "));
            putBack(outputs);
            StartWaitClock();
            Run.toDoneStep(Step::LeaveTestMode);
            TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 5 Sec Warten "));
            TimerTestDone->setInterval(5000);
        }
        TimerTestDone->setEnabled(true);
        break;
    case Step::LeaveTestMode:
        StopWaitClock();
        if (!LinkLost()) {
            putBack(testMode);
        } else {
            notWritten(testMode);
        }
        TestPanel_ExpextedValue->setText(QStringLiteral("---"));
        Run.toDoneStep(Step::Close);
        TimerTestDone->setInterval(ShortInterval);
        TimerTestDone->setEnabled(true);
        break;
    case Step::Close: {
        TestPopUpPanel->setVisible(false);
        StopLogging();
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

void TTestForm::putBack(const QList<std::pair<int, int>> &ValueRegister)
{
    QList<UnitPutBack::TWrite> writes;
    for (const auto &[value, reg] : ValueRegister)
        writes << UnitPutBack::TWrite{reg, value};
    // Each write through the confirmed write, done once the unit holds it: read back from the poll where the
    // profile polls the register, else through the read slot.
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
    const UnitPutBack::TUnit unit = UnitPutBack::PolledUnit([this] { return currentLink(); }, 0, write,
                                                            [this] { return !m_linkReleased && loggingRuns(); });
    const UnitPutBack::TResult result = UnitPutBack::Run(writes, unit);
    for (const UnitPutBack::TMissed &missed : result.Missed) {
        if (missed.Why == UnitPutBack::TMissed::TWhy::NotSent && m_endPending && endTimeUsedUp())
            log(QStringLiteral("Write not made, the program ends Value= %1 Adr= %2")
                    .arg(shownValue(missed.Write.Value, missed.Write.Register))
                    .arg(missed.Write.Register));
        else
            log(QStringLiteral("Not written: ") + UnitPutBack::MissedText(missed, currentLink()));
        Run.notWritten(missed.Write.Register);
    }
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
    tell(text + QStringLiteral(". Put the unit back before it leaves the station."));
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
    if (m_silentSince.elapsed() >= SilenceLimitMs && !stepHasOwnTimeOut()) {
        log(QStringLiteral("No answer from the controller for %1 s: the run ends").arg(SilenceLimitMs / 1000));
        FinishTest(LinkLostCode);
    }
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
    if (m_endPending)
        return Answer::PutOff; // the run's end is under way; the station closes the main window again once it is over
    if (Run.underWay() && !operatorHalts(QStringLiteral("end the program")))
        return Answer::Refuse;
    // A step, a write or the done sequence still on the stack would use the link after the main window freed it:
    // the program ends once they are over.
    return busy() ? Answer::PutOff : Answer::Agree;
}

bool TTestForm::ProgramEndAgreed()
{
    if (m_endPending)
        return false;
    if (!busy())
        return true; // over while the other tools answered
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
    for (platform::Timer *timer : {Timer_CycleLoop, Timer_start, TimerWarten, TimerTestDone})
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
    // Opening the station's own window leaves the unit alone; opening any other window does not.
    if (!Run.underWay() || Action.Opens == this)
        return Answer::Agree;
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
