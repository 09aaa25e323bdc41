// The controller test: its start, the cycle that runs the current test's step from the step table, the long inline
// steps and the halt (the done sequence is in testform_end.cpp).
#include "testform.h"

#include "link/apptools.h"
#include "link/controllercodes.h"
#include "link/modbuspanel.h"
#include "platform/localeformat.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "tools/toolhost.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <exception>

namespace {

// The cycle's usual tick in ms. Every state that follows a long wait (three or five minutes, two
// minutes, 20 s) sets the interval back to it, and a silent unit is polled at this pace until its
// silence limit is over.
constexpr int ShortInterval = 500;
// Upper bound for the first datalog line, passed through platform::scaledMs. If the scale turns
// 30000 into 3000, the bound used is still 5000, because FirstLineRealMs is the floor.
constexpr int FirstLineWaitMs = 30000;
// The time scale shortens the program's waits, not the bus: the first line may take this long in real time.
constexpr int FirstLineRealMs = 5000;
// The first-line wait pumps in slices of this many ms and checks its four conditions again after
// each slice.
constexpr int FirstLineStepMs = 100;
// A threshold slot holding -1 switches its check off. heatingRun then counts that check as passed
// whatever the pre and post readings are, and the same holds for the sum limit in result slot 113.
constexpr int NoThreshold = -1;
// Period of the silence watch. It starts once the first data line arrived and an enabled test
// exists.
constexpr int SilenceWatchMs = 200;

// The sensor of each of tests 5..14.
const int SensorFields[] = {103, 102, 80, 81, 82, 100, 101, 84, 83, 85};

using Code = ControllerCodes::Code;

} // namespace

using namespace RunFail;

// ---- start

void TTestForm::Button_TESTClick()
{
    // Only a prepared unit starts: not a run under way, not a unit waiting for its printout, not during a safety
    // test.
    if (EcState != 0 || HvState != 0) {
        log(QStringLiteral("Start refused: a safety test runs"));
        return;
    }
    // Run.start comes after the safety-test check, so a start refused for a running safety test
    // never touches the run's state.
    if (!Run.start()) {
        log(QStringLiteral("Start refused: no unit is prepared, a run is under way or its report waits to be "
                           "printed"));
        return;
    }
    // The controller test does not wait for the safety tests, and leaves their labels as they are.
    UnitTestVar.EcPassed = 1;
    UnitTestVar.HvPassed = 1;
    ResetResultLabels(0);
    // The cycle stays off here. Timer_start, enabled once test-mode entry is selected, is what
    // turns it on through CycleOn.
    Timer_CycleLoop->setEnabled(false);
    // The report lists the writer's results of this run only.
    if (TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr)
        writer->ResultLines().clear();
    // StartLogging empties DatalogLines before the log starts, so the wait below only sees lines
    // of this run.
    StartLogging();
    // Without the test page or an identified device, the run that Run.start just opened is closed
    // at once through ButTestHaltClick, with the Halted code.
    if (testPageEnabled() && Host->DeviceIdentified()) {
        Memo1->clear();
        log(QStringLiteral("Test started..."));
        log(QStringLiteral("Wait for data"));
        ShowStartPopup();
        // The wait ends with the first line, a halt, logging that stopped, or after 30 s.
        QElapsedTimer waited;
        waited.start();
        // Example: if scaling makes 30000 ms into 3000 ms, std::max keeps the bound at 5000 ms of
        // real time.
        const int bound = std::max(platform::scaledMs(FirstLineWaitMs), FirstLineRealMs);
        // PumpWait lets events run between checks, so a halt or new datalog lines can end the loop
        // before the bound.
        while (!HasDatalogLine() && Run.running() && loggingRuns() && waited.elapsed() < bound)
            platform::PumpWait(FirstLineStepMs);
        if (!Run.running()) {
            // Halted while waiting: the done sequence has the run.
        } else if (!HasDatalogLine()) {
            log(QStringLiteral("No data from the controller"));
            // No line came in time: the run ends with NothingToTest, and logging stops after the
            // finish.
            FinishTest(NothingToTest);
            StopLogging();
        } else {
            log(QStringLiteral("Data received continue"));
            m_port.Start(currentLink());
            // NextEnabledTest(0) gives -1 when no test after entry 0 is enabled. With nothing to
            // run, the run ends as for a silent unit, with NothingToTest.
            if (NextEnabledTest(0) == -1) {
                FinishTest(NothingToTest);
                StopLogging();
            } else {
                // The first cycle step is the test-mode entry, which TestModeStep handles instead
                // of the step table.
                SelectTest(TestModeEntry);
                Timer_start->setEnabled(true);
                Label_test_result->setText(TestSpecs.Test_Not_Done_string);
                Label_test_result->setVisible(true);
                CountEnabledTests();
                VrProgressBar_RM240Test->setRange(0, UnitTestVar.EnabledTestCount + 1);
                VrProgressBar_RM240Test->setValue(0);
                VrProgressBar_RM240Test->setVisible(true);
                // Invalidating m_silentSince lets the silence watch start this run with no silence
                // recorded.
                m_silentSince.invalidate();
                m_silenceWatch->start(SilenceWatchMs);
            }
        }
    } else {
        ButTestHaltClick();
    }
    // Reached on every start that passed both checks, including the halt branch. Test 48 also
    // clears it, so test 49 gets its full three compares.
    CompareTries = 0;
}

void TTestForm::Timer_startTimer()
{
    // Timer_start works as a one-shot: it turns itself off before starting the cycle, and it does
    // nothing if the run ended during the start wait.
    Timer_start->setEnabled(false);
    if (!Run.running())
        return;
    CycleOn();
    UnitTestVar.PopupShown = 0;
}

void TTestForm::ButTestHaltClick()
{
    // Every halt ends through FinishTest with the same Halted code, whether it comes from the
    // button, a refused device or a step's exception.
    FinishTest(Halted);
}

void TTestForm::StartLogging()
{
    DatalogLines.clear();
    if (Host)
        Host->StartLog(false, true, this);
}

void TTestForm::StopLogging()
{
    if (Host)
        Host->StopLog();
}

bool TTestForm::HasDatalogLine() const
{
    return !DatalogLines.isEmpty();
}

int TTestForm::CountFailures()
{
    // Counts results equal to StateFailed in the first TestCount slots, adds the failed safety
    // tests and sets label_OK to match. Example: two failed tests and one failed safety test
    // return 3 and show the error text. BuildReport may still show the error text at 0 when the
    // run itself did not pass.
    int failures = 0;
    for (int i = 0; i < TestCount; ++i) {
        if (UnitTestVar.Results[size_t(i)] == StateFailed)
            ++failures;
    }
    failures += TestReport::SafetyFailures(Safety());
    label_OK->setText(failures == 0 ? TestSpecs.Ok_string : TestSpecs.Err_string);
    setFill(label_OK, failures == 0 ? TestSpec::Colour::Passed : TestSpec::Colour::Failed);
    return failures;
}

// A decided outcome replaces any earlier reason with an empty one; only SetSafetyUndecided stores
// a reason.
void TTestForm::SetSafetyOutcome(TSafetyTest Test, bool Passed)
{
    (Test == TSafetyTest::Ec ? m_ec : m_hv) = {Passed ? TSafetyOutcome::Passed : TSafetyOutcome::Failed, {}};
}

void TTestForm::SetSafetyUndecided(TSafetyTest Test, const QString &Why)
{
    (Test == TSafetyTest::Ec ? m_ec : m_hv) = {TSafetyOutcome::Undecided, Why};
}

TSafetyOutcome TTestForm::SafetyOutcome(TSafetyTest Test) const
{
    return (Test == TSafetyTest::Ec ? m_ec : m_hv).Outcome;
}

// Bundles whether the tester was named with both safety outcomes and their reasons, for the report
// and the failure count.
TestReport::TSafety TTestForm::Safety() const
{
    return {TesterNamed, m_ec, m_hv};
}

// ---- the cycle

void TTestForm::Timer_CycleLoopTimer()
{
    // The tick turns the cycle off first; it runs again only through CycleOn, called by a step or
    // after leaveStep below.
    Timer_CycleLoop->setEnabled(false);
    if (!Run.running())
        return;
    // A step's confirmed write and countdowns pump events: a tick that comes meanwhile waits until it returned.
    if (!Run.enterStep())
        return;
    // No step is judged on the lines of a silent unit: it waits for the unit's answer, and the run ends once the
    // unit was silent for the whole limit, as the silence watch ends it (a step with a time-out of its own goes on).
    if (LinkLost() && loggingRuns() && currentLink()) {
        // The unit has not yet been silent for the whole limit: the step is skipped and the cycle
        // polls again after ShortInterval.
        if (!silenceOver()) {
            Run.leaveStep();
            Timer_CycleLoop->setInterval(ShortInterval);
            CycleOn();
            return;
        }
        // Past the limit, a step without its own time-out ends the run as the silence watch would.
        // A step with one falls through and runs.
        if (!stepHasOwnTimeOut()) {
            Run.leaveStep();
            endSilentRun();
            return;
        }
    }
    // Any std::exception from a step halts the run after logging which test stopped and why.
    try {
        if (CurrentTest == TestModeEntry)
            TestModeStep();
        else
            runStep(CurrentTest);
    } catch (const std::exception &e) {
        log(QStringLiteral("Test %1 stopped: %2").arg(CurrentTest).arg(QString::fromUtf8(e.what())));
        FinishTest(Halted);
    }
    // The cycle is re-armed only when leaveStep returns true.
    if (Run.leaveStep())
        CycleOn();
}

void TTestForm::TestModeStep()
{
    // Test-mode entry takes two ticks. The first only clears the result panel and arms the cycle;
    // the second unlocks and writes.
    if (StepState == 0) {
        TestPanel_Result->setText(TestSpecs.Noresult_string);
        setFill(TestPanel_Result, TestSpec::Colour::Failed);
        log(QStringLiteral("Test Modus command...."));
        WaitSeconds = 0;
        StepState = 1;
        CycleOn();
        return;
    }
    Run.enteringTestMode();
    // Pairs are value then register: value 9 goes to register 16, then 0 to register 69. The
    // unlock and the writes stop at the first failure, and the step returns without moving on.
    if (!WriteCodeStep(Code::Unlock) || !writes({{9, 16}, {0, 69}}))
        return;
    log(QStringLiteral("Test Modus On -> OK"));
    // Entry counts as test 0, so the first enabled test of the table comes next.
    endAfter(0);
}

void TTestForm::endAfter(int Test)
{
    // Example: endAfter(49) selects 50 if it is enabled. When no enabled test follows, the run
    // finishes as Passed, or with LinkLostCode if the unit is gone.
    const int n = NextEnabledTest(Test);
    if (n >= 0) {
        SelectTest(n);
        CycleOn();
    } else {
        FinishTest(UnitGone() ? LinkLostCode : Passed);
    }
}

// ---- the step table

bool TTestForm::writes(std::initializer_list<std::pair<int, int>> ValueRegister)
{
    // Writes in list order and stops at the first failed write, leaving the rest unwritten. An
    // empty list, as test 33 passes, returns true.
    for (const auto &[value, reg] : ValueRegister) {
        if (!WriteStep(value, reg))
            return false;
    }
    return true;
}

void TTestForm::commonEnding(std::initializer_list<std::pair<int, int>> ValueRegister, bool ClearGraph)
{
    ShowTestPopup();
    // The first tick writes the list, clears the graph when asked and moves to state 1. A failed
    // write leaves StepState at 0, so the next run of this test starts the list again from its
    // first pair. From state 1 on, each tick goes to AdvanceWhenConfirmed.
    if (StepState == 0) {
        if (!writes(ValueRegister))
            return;
        if (ClearGraph && Host)
            Host->ClearGraph();
        StepState = 1;
        CycleOn();
        return;
    }
    AdvanceWhenConfirmed();
}

void TTestForm::passAtOnce(bool Automatic, bool Popup)
{
    if (Popup)
        ShowTestPopup();
    // Automatic marks the test as passed without the operator; otherwise it counts as OK pressed.
    // Either way the step goes straight to the confirmed advance.
    if (Automatic)
        UnitTestVar.AutoTest = 1;
    else
        UnitTestVar.OkPressed = 1;
    AdvanceWhenConfirmed();
}

void TTestForm::threeMinuteWait(std::initializer_list<std::pair<int, int>> ValueRegister)
{
    ShowTestPopup();
    // Three states: write the list, then set a 180000 ms tick so the next tick comes three minutes
    // later, then mark the test automatic, restore the short tick and advance.
    switch (StepState) {
    case 0:
        if (!writes(ValueRegister))
            return;
        StepState = 1;
        CycleOn();
        break;
    case 1:
        TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 3 Minuten Warten "));
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
        TestPanel_Result->setText(QStringLiteral("---"));
        StartWaitClock();
        Timer_CycleLoop->setInterval(180000);
        StepState = 2;
        CycleOn();
        break;
    default:
        StopWaitClock();
        UnitTestVar.AutoTest = 1;
        Timer_CycleLoop->setInterval(ShortInterval);
        AdvanceWhenConfirmed();
        break;
    }
}

void TTestForm::runStep(int Test)
{
    int code = 0;
    // The output-override code is read only while StepState is 0, and a failed read stops the step
    // for this tick. In later states the lambda returns true without reading.
    const auto override = [&] { return StepState > 0 || ReadCode(Code::OutputOverride, code); };
    const auto toggle = [&](int first, int second, int interval, const QString &a, const QString &b) {
        if (override())
            ToggleOutputStep(first, second, 108, interval, code, 109, a, b);
    };
    const QString on = QStringLiteral("An"), off = QStringLiteral("Aus");
    const QString open = QStringLiteral("Öffnen"), shut = QStringLiteral("Schließen");
    switch (Test) {
    case 1:
        EqualityStep(8);
        break;
    case 2:
        EqualityStep(55);
        break;
    case 3:
        defaultResetAndSetpoints();
        break;
    case 4:
        commonEnding({{9, 16}, {0, 69}, {10, 31}, {10, 30}});
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        // Test 5 reads field 103, test 6 field 102, and so on up to test 14 with field 85. Only
        // test 14 passes true.
        SensorStep(SensorFields[Test - 5], Test == 14);
        break;
    case 15:
        DeltaStep(113);
        break;
    case 16:
        DeltaStep(112);
        break;
    case 17:
        if (StepState == 0 && !ReadCode(Code::OutputOverride, code))
            return;
        commonEnding({{1000, 108}, {code, 109}}, true);
        break;
    case 18:
        toggle(1013, 1000, 2000, on, off);
        break;
    case 19:
        if (cooling())
            toggle(1012, 1000, 2000, on, off);
        else
            passAtOnce(false);
        break;
    case 20:
        commonEnding({{0, 108}, {0, 109}});
        break;
    case 21:
    case 22:
    case 23:
        // Tests 21 to 23 share one measurement; test 22 passes 1 where 21 and 23 pass 2.
        MeasureStep(NoField, false, Test == 22 ? 1 : 2, 21, 0, NoField, 0, NoField, 0, 1);
        break;
    case 24:
    case 25:
    case 26:
    case 27:
        // Tests 24 to 27 become position codes 1 to 4.
        positionStep(Test - 23);
        break;
    case 28:
    case 29:
    case 30:
        // The values step by two per test: test 28 uses 1001 and 1002, test 29 uses 1003 and 1004,
        // and test 30 uses 1005 and 1006, each at a 4000 ms interval.
        toggle(1001 + 2 * (Test - 28), 1002 + 2 * (Test - 28), 4000, open, shut);
        break;
    case 31:
        MeasureStep(27, true, 0, NoField, 0, NoField, 0, NoField, 0, 10);
        break;
    case 32:
        MeasureStep(72, true, 0, NoField, 0, NoField, 0, NoField, 0, 100);
        break;
    case 33:
        commonEnding({}, true);
        break;
    case 34:
    case 36:
        // Test 34 passes 4 and 1051, test 36 passes 3 and 1050, both with the code read for
        // register 109.
        if (override())
            MeasureStep(Test == 34 ? 4 : 3, false, Test == 34 ? 1051 : 1050, 108, code, 109, 0, NoField, 0, 1);
        break;
    case 35:
        MeasureStep(72, false, 0, NoField, 0, NoField, 1000, 108, 2000, 100);
        break;
    case 37:
        MeasureStep(27, false, 0, NoField, 0, NoField, 1000, 108, 2000, 10);
        break;
    case 38:
        threeMinuteWait({{3, 69}, {4, 22}, {0, 108}, {0, 109}});
        break;
    case 39:
        commonEnding({{0, 69}, {3, 22}, {10, 31}, {10, 30}, {10, 94}});
        break;
    case 40:
        heatingRun(false);
        break;
    case 41:
        preHeaterStep();
        break;
    // Tests 42 and 46 swap with the mode. The heat-pump run is test 46 on a cooling unit and test
    // 42 otherwise, and the other test passes automatically without a popup.
    case 42:
        if (cooling())
            passAtOnce(true, false);
        else
            HeatPumpRunStep();
        break;
    // On a cooling unit both tests wait three minutes after their writes. Otherwise test 47 passes
    // automatically, while test 43 counts as OK pressed.
    case 43:
    case 47:
        if (cooling())
            threeMinuteWait({{3, 69}, {4, 22}});
        else
            passAtOnce(Test == 47);
        break;
    case 44:
        commonEnding({{0, 69}, {3, 22}});
        break;
    case 45:
        if (cooling())
            heatingRun(true);
        else
            passAtOnce(false);
        break;
    case 46:
        if (cooling())
            HeatPumpRunStep();
        else
            passAtOnce(true, false);
        break;
    case 48:
        // Resetting the tries when test 48 starts gives test 49 three compares.
        if (StepState == 0)
            CompareTries = 0;
        commonEnding({{0, 69}, {0, 16}, {2, 22}});
        break;
    case 49:
        setpointCompareStep();
        break;
    case 50:
        clockStep();
        break;
    default:
        break; // an enabled entry without a step: the run waits here until it is halted
    }
}

void TTestForm::countdown(const QString &Headline, const QString &Info, int Seconds)
{
    if (Host)
        Host->Countdown(Headline, Info, QStringLiteral("Bitte warten"), Seconds, true);
}

void TTestForm::defaultResetAndSetpoints()
{
    // Every tick until the setpoint load step has moved on; an automatic test runs once. The operator sees which
    // test resets the unit before the countdown.
    ShowTestPopup();
    // The remote device ID is read on every run of this step; the report prints it after the
    // unit's lines.
    UnitTestVar.RemoteDeviceId = ReadRemoteDeviceId();
    // Value 3 goes to register 449 before the 20 s countdown. The store later writes 1 to the same
    // register, and test 49 writes 2.
    if (!WriteStep(3, 449))
        return;
    countdown(QStringLiteral("Werkseinstellung"), QStringLiteral("Sollwerte werden zurückgesetzt"), 20);
    if (!WriteCodeStep(Code::Unlock))
        return;
    QString file;
    // Device type 99 skips the type and cooling writes, and file stays empty. Otherwise the
    // profile is used only when its name is set and the file exists under setpoint/.
    if (SerialNumDeviceInfo.DeviceType != 99) {
        if (!writes({{SerialNumDeviceInfo.DeviceType, 17}, {SerialNumDeviceInfo.CoolingEnabled, 18}}))
            return;
        const QString path = programFolder() + QStringLiteral("setpoint/") + SerialNumDeviceInfo.ProfileFile;
        if (!SerialNumDeviceInfo.ProfileFile.isEmpty() && QFileInfo(path).isFile())
            file = path;
    }
    const TLoadOutcome load = loadSetpoints(file);
    // A failed load, a halt, a missing writer or any writer error stops the step before the store.
    if (load == TLoadOutcome::Failed || !Run.running() || !Host || !Host->SetpointWriter() ||
        Host->SetpointWriter()->ErrorCount() != 0)
        return;
    // The store belongs to test 3: it is made, and judged, before the run moves on.
    Timer_CycleLoop->setEnabled(false);
    // The store needs its own unlock before value 1 goes to register 449; a 6 s countdown follows.
    if (!WriteCodeStep(Code::Unlock) || !WriteStep(1, 449))
        return;
    countdown(QStringLiteral("Solwerte Einstellung"), QStringLiteral("Sollwerte werden gespeichert"), 6);
    if (!Run.running())
        return;
    // Only a completed load moves to the next test. Any other outcome keeps test 3 selected, and
    // CycleOn brings the next tick back into this step.
    if (load == TLoadOutcome::Done)
        Advance();
    CycleOn();
}

void TTestForm::positionStep(int Code)
{
    ShowTestPopup();
    if (StepState == 0) {
        if (!ReadField(289))
            return; // the run waits here until it is halted
        // A reading of 1 from field 289 makes the position test count as OK pressed at once.
        if (UnitTestVar.Reading == 1) {
            passAtOnce(false);
            return;
        }
    }
    // Test 27 lets the outputs go after OK and slows the cycle down.
    const bool last = Code == 4;
    // Example: test 27 gives code 4, so register 108 is passed on for the outputs; tests 24 to 26
    // pass NoField there.
    MeasureStep(NoField, false, Code, 28, 0, NoField, 1000, last ? 108 : NoField, 1000, 1);
}

void TTestForm::heatingRun(bool Cooling)
{
    // The measured fields, in order. Cooling drops field 85, so each check refers to its field by
    // position in the list that mode uses.
    static const int HeatingFields[] = {85, 100, 102, 81, 84, 113, 112};
    static const int CoolingFields[] = {100, 102, 81, 84, 113, 112};
    // Per check: the field's position in the measured fields and whether it must rise.
    static const std::pair<int, bool> HeatingChecks[] = {{0, true},  {1, true}, {2, false},
                                                         {3, false}, {4, true}, {5, false}};
    static const std::pair<int, bool> CoolingChecks[] = {{0, false}, {1, true}, {2, true},
                                                         {3, false}, {4, true}, {5, false}};
    const int *fields = Cooling ? CoolingFields : HeatingFields;
    const int fieldCount = Cooling ? 6 : 7;
    auto &r = UnitTestVar.Results;
    // Reads each field into consecutive result slots, starting at first; a failed read stores 0.
    const auto measure = [&](int first) {
        for (int i = 0; i < fieldCount; ++i)
            r[size_t(first + i)] = ReadField(fields[i]) ? UnitTestVar.Reading : 0;
    };
    ShowTestPopup();
    switch (StepState) {
    // Thresholds come from the table of test 40 or 44, then value 3000 goes to register 71. The
    // pre-measurement follows on the next tick.
    case 0:
        ClearMeasurements();
        if (!LoadStepThresholds(Cooling ? 44 : 40) || !WriteStep(3000, 71))
            return;
        StepState = 1;
        CycleOn();
        break;
    case 1:
        measure(TUnitTestVar::PreSlot);
        StepState = 2;
        CycleOn();
        break;
    case 2:
        // Value 1 (heating) or 2 (cooling) goes to register 69, and the tick is then set to 300000
        // ms, so the post-measurement comes five minutes later.
        if (!WriteStep(Cooling ? 2 : 1, 69))
            return;
        TestPanel_ExpextedValue->setText(QStringLiteral("Bitte 5 min Warten"));
        StartWaitClock();
        StepState = 3;
        Timer_CycleLoop->setInterval(300000);
        CycleOn();
        break;
    case 3: {
        StopWaitClock();
        measure(TUnitTestVar::PostSlot);
        int count = 0;
        // Checks run in order, and counting stops at the first failure, so count is the number of
        // leading checks that passed. Example: a rise threshold of 5 with pre 200 and post 210
        // gives 10 and passes; if the third check fails, count stays 2.
        for (int c = 0; c < 6; ++c) {
            const auto [field, rise] = Cooling ? CoolingChecks[c] : HeatingChecks[c];
            const int threshold = r[size_t(TUnitTestVar::ThresholdSlot + c)];
            const int pre = r[size_t(TUnitTestVar::PreSlot + field)];
            const int post = r[size_t(TUnitTestVar::PostSlot + field)];
            if (threshold != NoThreshold && (rise ? post - pre : pre - post) < threshold)
                break;
            ++count;
        }
        if (!Cooling) {
            // The inverter's DIP switch, whatever the chain gave.
            FuDipValue = ReadField(151) ? UnitTestVar.Reading : 0;
            // The needed DIP values for compressor models 1 to 3; other models add nothing to the
            // count here.
            static const int Needed[] = {0, 2, 11, 10};
            const int model = SerialNumDeviceInfo.CompressorModel;
            if (model >= 1 && model <= 3) {
                if (FuDipValue == Needed[model])
                    ++count;
                else
                    platform::prompts().showMessage(QStringLiteral("FU Dipswitch fehler"));
            }
            // The sum check runs only when count reached 7. Field 808 is divided by 10 and
            // compared with the sum of fields 23 and 22. Example: 1230 gives 123; with 60 and 62
            // the gap is 1, which must not exceed the limit in slot 113.
            if (count == 7) {
                r[82] = ReadField(808) ? UnitTestVar.Reading / 10 : 0;
                r[83] = ReadField(23) ? UnitTestVar.Reading : 0;
                r[84] = ReadField(22) ? UnitTestVar.Reading : 0;
                const int limit = r[113];
                if (limit == NoThreshold || std::abs(r[83] + r[84] - r[82]) <= limit)
                    ++count;
            }
        }
        // The passed count is saved with the result list before the verdict on the next tick.
        r[TUnitTestVar::PassedSlot] = count;
        SaveResultList();
        StepState = 4;
        Timer_CycleLoop->setInterval(ShortInterval);
        CycleOn();
        break;
    }
    case 4:
        // A pass needs every check: 6 when cooling, 8 when heating (six checks, the DIP switch and
        // the sum).
        if (r[TUnitTestVar::PassedSlot] == (Cooling ? 6 : 8)) {
            StepState = 5;
            setFill(TestPanel_Result, TestSpec::Colour::Passed);
            TestPanel_Result->setText(TestSpecs.Ok_string);
            Timer_CycleLoop->setInterval(ShortInterval);
            CycleOn();
        } else {
            // The run waits in this test until it is halted.
            setFill(TestPanel_Result, TestSpec::Colour::Failed);
            TestPanel_ExpextedValue->setText(TestSpecs.Noresult_string);
            // Shows the first failed check counted from 1: a count of 2 gives Fehl punkt: 3.
            TestPanel_Result->setText(QStringLiteral("Fehl punkt: ") +
                                      QString::number(r[TUnitTestVar::PassedSlot] + 1));
        }
        break;
    default:
        Timer_CycleLoop->setInterval(ShortInterval);
        StopWaitClock();
        AdvanceWhenConfirmed();
        break;
    }
}

void TTestForm::preHeaterStep()
{
    auto &r = UnitTestVar.Results;
    ShowTestPopup();
    switch (StepState) {
    case 0:
        ClearMeasurements();
        if (!LoadStepThresholds(41))
            return;
        // The pre-values of fields 82 and 103 go to slots 51 and 52. Slot 73 holds the 5000 that
        // is also written to registers 99 and 114 before register 101 gets 0.
        r[51] = ReadField(82) ? UnitTestVar.Reading : 0;
        r[52] = ReadField(103) ? UnitTestVar.Reading : 0;
        r[73] = 5000;
        if (!writes({{5000, 99}, {5000, 114}, {0, 101}}))
            return;
        StepState = 1;
        TestPanel_ExpextedValue->setText(QStringLiteral("Bitte  2 min Warten"));
        StartWaitClock();
        // A 120000 ms tick brings the judgement two minutes later.
        Timer_CycleLoop->setInterval(120000);
        CycleOn();
        break;
    case 1:
        StopWaitClock();
        r[TUnitTestVar::PassedSlot] = 1;
        r[72] = ReadField(82) ? UnitTestVar.Reading : 0;
        SaveResultList();
        // Passes when field 82 reads at least slot 93 plus its pre-value. Example: pre 200, slot
        // 93 of 30 and post 235 give 205 >= 200. On a pass, register 101 gets 1 after the cycle is
        // armed.
        if (r[72] - r[93] >= r[51]) {
            StepState = 2;
            setFill(TestPanel_Result, TestSpec::Colour::Passed);
            TestPanel_Result->setText(TestSpecs.Ok_string);
            Timer_CycleLoop->setInterval(ShortInterval);
            CycleOn();
            WriteStep(1, 101);
        } else {
            // OK restarts the cycle and the post-measurement is taken again.
            setFill(TestPanel_Result, TestSpec::Colour::Failed);
            TestPanel_ExpextedValue->setText(TestSpecs.Noresult_string);
            TestPanel_Result->setText(QStringLiteral("Fehl punkt: 1"));
            Timer_CycleLoop->setEnabled(false);
        }
        break;
    default:
        AdvanceWhenConfirmed();
        break;
    }
}

void TTestForm::setpointCompareStep()
{
    ShowTestPopup();
    switch (StepState) {
    case 0:
        if (Host)
            Host->ClearGraph();
        // The return of the write of 2 to register 449 is not checked; the compare 20 s later
        // decides the test.
        FailOnWriteError = 0;
        WriteRegisterConfirmed(2, 449);
        TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 20 Sec Warten "));
        TestPanel_Result->setText(QStringLiteral("---"));
        StepState = 1;
        Timer_CycleLoop->setInterval(20000);
        StartWaitClock();
        CycleOn();
        break;
    case 1:
        StopWaitClock();
        // A compare that could not be made returns 99999, so it counts as differing, just like a
        // real mismatch.
        UnitTestVar.Reading = CompareSetpointsWithFile();
        if (UnitTestVar.Reading == 0) {
            setFill(TestPanel_Result, TestSpec::Colour::Passed);
            ShowMeasuredValue(TestSpecs.Ok_string, 0);
            StepState = 2;
        } else {
            setFill(TestPanel_Result, TestSpec::Colour::Failed);
            ShowMeasuredValue(TestSpecs.Err_string, 0);
            // CompareTries counts failed compares. The first two go back to state 0 and repeat the
            // write and the wait; the third sets state 2, and the run then ends with
            // SetpointsDiffer.
            if (++CompareTries < 3) {
                StepState = 0; // the compare again, from the reload of the stored setpoints
                setFill(TestPanel_Result, TestSpec::Colour::Neutral);
                TestPanel_Result->setText(TestSpecs.Noresult_string);
            } else {
                StepState = 2;
            }
        }
        Timer_CycleLoop->setInterval(ShortInterval);
        CycleOn();
        break;
    default:
        // Differences left after the last try end the whole run, not just this test.
        if (UnitTestVar.Reading != 0)
            FinishTest(SetpointsDiffer);
        else
            endAfter(49);
        break;
    }
}

void TTestForm::clockStep()
{
    ShowTestPopup();
    switch (StepState) {
    case 0:
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Start_string);
        // The PC's current time is shown before SetDeviceClock; a halt during it leaves the step
        // at once.
        ShowMeasuredValue(platform::LongTimeText(now().time()), 0);
        SetDeviceClock();
        if (!Run.running())
            return;
        ShowMeasuredValue(TestSpecs.ClockSetOk_string, 0);
        StepState = 1;
        CycleOn();
        break;
    case 1:
        setFill(TestPanel_Result, TestSpec::Colour::Passed);
        // An automatic test waits until ClockWriteIndex reaches 6, and any other test waits for
        // OK. Each tick re-arms the cycle until then.
        if (UnitTestVar.AutoTest == 1 ? UnitTestVar.ClockWriteIndex == 6 : UnitTestVar.OkPressed == 1)
            StepState = 2;
        CycleOn();
        break;
    default:
        log(QStringLiteral("ClockSet done"));
        // Clock setting is test 50; if no enabled test follows, endAfter finishes the run.
        endAfter(50);
        break;
    }
}
