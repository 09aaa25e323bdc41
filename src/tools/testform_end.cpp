// The end of a controller run: the done sequence that puts the unit back (waiting first for a step still under
// way), what it could not write, and the watch that ends a run whose unit stopped answering.
#include "testform.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/textfile.h"
#include "platform/timer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int ShortInterval = 500;
constexpr int ReportBoundary = 33;
// How long the unit may stay silent during a step, as at the start (real time: the bus is not scaled).
constexpr int SilenceLimitMs = 5000;
// How often the done sequence looks again whether the step under way has returned.
constexpr int EndWaitMs = 50;
} // namespace

using namespace RunFail;

// ---- the done sequence

void TTestForm::TimerTestDoneTimer()
{
    TimerTestDone->setInterval(ShortInterval);
    TimerTestDone->setEnabled(false);
    // A step that has not returned yet (in its confirmed write, a countdown or the setpoint writer) finishes first,
    // so nothing of it runs after the done sequence has written; its own writes give up once the run is ending.
    if (Run.stepRunning() || WriteUnderWay()) {
        if (!m_endWaitLogged)
            log(QStringLiteral("Testdone waits for the step under way"));
        m_endWaitLogged = true;
        TimerTestDone->setInterval(EndWaitMs);
        TimerTestDone->setEnabled(true);
        return;
    }
    m_endWaitLogged = false;
    log(QStringLiteral("Testdone state ") + QString::number(DoneState));
    // What puts the unit back: the outputs, after a failure the runs, then test mode.
    QList<std::pair<int, int>> outputs{{0, 108}, {0, 109}};
    if (FailCode != Passed && FailCode != NothingToTest)
        outputs += {{0, 69}, {3000, 71}, {0, 111}, {0, 80}, {0, 28}, {0, 21}, {0, 101}};
    const QList<std::pair<int, int>> testMode{{0, 16}, {2, 22}};
    // Without a link nothing can be written; a unit the run has put into test mode stays in it.
    const auto notWritten = [this](const QList<std::pair<int, int>> &writes) {
        if (m_testModeWritten) {
            for (const auto &write : writes)
                NotWrittenAtEnd << write.second;
        }
    };
    switch (DoneState) {
    case 0:
        Timer_CycleLoop->setEnabled(false);
        Timer_CycleLoop->setInterval(ShortInterval);
        Timer_start->setEnabled(false);
        ShowStopPopup();
        StopWaitClock();
        Label_test_result->setText(TestSpecs.Test_Done_string);
        // The test buttons stay locked until the run is over (FinishTest locked them).
        // The safety tester stops with the run.
        EcState = 0;
        HvState = 0;
        UnitTestVar.EcPassed = 0;
        UnitTestVar.HvPassed = 0;
        VaComm1->close();
        Timer_EC_test->setEnabled(false);
        Timer_HV_test->setEnabled(false);
        VrProgressBar_EC_test->setValue(0);
        VrProgressBar_HV_test->setValue(0);
        DoneState = 1;
        TimerTestDone->setEnabled(true);
        break;
    case 1:
        if (LinkLost()) {
            TestPanel_ExpextedValue->setText(QStringLiteral("---"));
            notWritten(outputs + testMode);
            DoneState = 3;
        } else {
            TestPanel_ExpextedValue->setText(QStringLiteral("Lade Sollwert Test zu stoppen "));
            for (const auto &[value, reg] : std::as_const(outputs))
                doneWrite(value, reg);
            StartWaitClock();
            DoneState = 2;
            TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 5 Sec Warten "));
            TimerTestDone->setInterval(5000);
        }
        TimerTestDone->setEnabled(true);
        break;
    case 2:
        StopWaitClock();
        if (!LinkLost()) {
            for (const auto &[value, reg] : testMode)
                doneWrite(value, reg);
        } else {
            notWritten(testMode);
        }
        TestPanel_ExpextedValue->setText(QStringLiteral("---"));
        DoneState = 3;
        TimerTestDone->setInterval(ShortInterval);
        TimerTestDone->setEnabled(true);
        break;
    default: {
        TestPopUpPanel->setVisible(false);
        StopLogging();
        VrProgressBar_RM240Test->setValue(0);
        tellNotWritten();
        const QString logFile = programFolder() + QStringLiteral("log/systemlog/statemachinelog_") +
                                AppTools::TimeStampDigits(now()) + QStringLiteral(".txt");
        QString error;
        if (!platform::writeTextLines(logFile, Memo1->toPlainText().split(QLatin1Char('\n')), &error))
            log(QStringLiteral("The run log %1 could not be saved: %2").arg(logFile, error));
        // The run is over before its report: printing it (at once or later) lets the unit go.
        Run.ended(FailCode == Passed);
        if (FailCode != Passed) {
            platform::prompts().showMessage(TestSpecs.Err_string + QLatin1Char(' ') +
                                            TestSpec::At(TestSpecs.FailStrings, FailCode));
            label_OK->setText(TestSpecs.Err_string);
            setFill(label_OK, TestSpec::Colour::Failed);
            fillReportHead();
            PanelUserInput->setEnabled(true);
            PanelTestModeEnable->setVisible(false);
            ButTestHalt->setVisible(false);
            UnitTestVar.OkPressed = 0;
            // Only the tests 1..50 have a state; the test-mode entry counts as before test 33.
            if (UnitTestVar.Results[TUnitTestVar::RetrySlot] > 0 && CurrentTest >= ReportBoundary &&
                CurrentTest != TestModeEntry) {
                if (CurrentTest <= TestCount)
                    UnitTestVar.Results[size_t(CurrentTest - 1)] = StateFailed;
                BuildReport();
            }
        } else {
            BuildReport();
            LockTestButtons();
        }
        CurrentTest = 0;
        m_testModeWritten = false;
        break;
    }
    }
}

void TTestForm::doneWrite(int Value, int Register)
{
    FailOnWriteError = 0;
    m_doneWrite = true;
    WriteRegisterConfirmed(Value, Register);
    m_doneWrite = false;
    if (LastWriteOk == 0)
        NotWrittenAtEnd << Register;
}

QString TTestForm::NotWrittenText() const
{
    if (NotWrittenAtEnd.isEmpty())
        return QString();
    QStringList regs;
    for (const int reg : NotWrittenAtEnd)
        regs << QString::number(reg);
    const bool testMode = NotWrittenAtEnd.contains(16) || NotWrittenAtEnd.contains(22);
    return (testMode ? QStringLiteral("Unit still in test mode: ") : QStringLiteral("Unit outputs not released: ")) +
           QStringLiteral("register %1 not written at the end of the run").arg(regs.join(QStringLiteral(", ")));
}

void TTestForm::tellNotWritten()
{
    const QString text = NotWrittenText();
    if (text.isEmpty())
        return;
    log(text);
    platform::prompts().showMessage(text + QStringLiteral(". Put the unit back before it leaves the station."));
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
    if (loggingRuns() && link && link->LastResult == 0) {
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
