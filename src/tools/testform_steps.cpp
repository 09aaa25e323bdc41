// What the numbered tests of the controller test are built from: the pop-up, the rules that move from one enabled
// test to the next, the OK button, the wait clock, the display of a measured value and the step kinds. Each step
// kind runs once per tick of the cycle timer while its test is current and re-enables the timer when it wants
// another tick.
#include "testform.h"

#include "link/apptools.h"
#include "link/controllercodes.h"
#include "link/modbuspanel.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "tools/toolhost.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

// Interval of the cycle timer that TestPanel_ButOkClick and ToggleOutputStep go back to after a
// step set a longer one.
constexpr int ShortInterval = 500;
// SensorStep takes a start reading only inside SensorLow..SensorHigh, inclusive; readings are
// shown divided by 100, so the accepted range shows as -24.99 to 119.99.
constexpr int SensorLow = -2499;
constexpr int SensorHigh = 11999;
// HeatPumpRunStep polls this field each tick and takes a reading of exactly 1 as confirmation.
constexpr int HeatPumpField = 79;
// The wait ends once WaitSeconds is above this, so on the 601st clock tick at the earliest.
constexpr int HeatPumpSeconds = 600;
// Six fields from first to last, inclusive, each giving two characters of the id.
constexpr int RemoteIdFirstField = 1291;
constexpr int RemoteIdLastField = 1296;
// At most this many values are taken from a threshold section, into consecutive Results slots from
// ThresholdSlot.
constexpr int MaxThresholds = 21;

QString fixed1(double value)
{
    return AppTools::FormatFixed(value, 1);
}

// Each call flips the widget, so calling it on every tick makes a label blink at the timer's rate.
void toggleVisible(QWidget *w)
{
    w->setHidden(!w->isHidden());
}

} // namespace

// ---- run state and the rules between tests

void TTestForm::SelectTest(int N)
{
    // StepState 0 makes the next step call begin at its first stage; PopupShown 0 lets
    // ShowTestPopup set the panel up again for the new test.
    CurrentTest = N;
    StepState = 0;
    UnitTestVar.OkPressed = 0;
    UnitTestVar.PopupShown = 0;
    // The OK of the test before goes with it; the next test's own pop-up brings it back.
    ButPanel->setVisible(false);
}

// Disabling the cycle timer comes first, so the timer is off even when Run.end refuses the code. A
// refused code is logged only when it differs from the fail code already taken.
void TTestForm::FinishTest(int Code)
{
    // A write inside a step may end the run while the step goes on: the cycle stops here. Once the run is ending
    // its code is fixed: no halt, start, OK or late failure re-judges it.
    Timer_CycleLoop->setEnabled(false);
    if (!Run.end(Code)) {
        if (Run.ending() && Code != Run.failCode())
            log(QStringLiteral("The run is ending already: fail code %1 not taken").arg(Code));
        return;
    }
    // The silence watch, the halt button, the three start buttons and the OK panel are shut off
    // before TimerTestDone runs the done sequence.
    m_silenceWatch->stop();
    // Locked until the done sequence is over.
    ButTestHalt->setEnabled(false);
    for (QPushButton *b : {Button_HV_TEST, Button_EC_TEST, Button_TEST})
        b->setEnabled(false);
    ButPanel->setVisible(false);
    TimerTestDone->setEnabled(true);
}

// True when logging has stopped, there is no link, or the last result is neither 0 nor an
// exception answer.
bool TTestForm::LinkLost() const
{
    const TModbusPanel *link = currentLink();
    // A refusal (an exception answer) is the unit answering: the link is there, the refused write is judged as such.
    return !loggingRuns() || !link || (link->LastResult() != 0 && !TModbusPanel::IsException(link->LastResult()));
}

// Index p of TestEnable is test p+1, so scanning from index A starts at the test after A. For
// example, with A = 3 an enabled entry at index 3 gives 4. A negative A starts at index 0. The
// result is -1 when no later test is enabled or the unit is gone.
int TTestForm::NextEnabledTest(int A)
{
    int found = -1;
    const QStringList &enabled = TestSpecs.TestEnable;
    for (int p = std::max(A, 0); p < enabled.size(); ++p) {
        if (TestSpec::IsTrue(enabled.at(p))) {
            found = p + 1;
            break;
        }
    }
    // UnitGone is asked once, so the same answer decides both the mark and the returned test.
    const bool lost = UnitGone();
    const auto mark = [this](int test) {
        if (test >= 1 && test <= TestCount)
            UnitTestVar.Results[size_t(test - 1)] = StatePassed;
    };
    // Without a quick test, or past RetryBoundary, the test just left is marked passed. In a quick
    // test up to the boundary, the test being entered is marked instead. A test number outside
    // 1..TestCount marks nothing.
    if (UnitTestVar.QuickTest == 0 || A > RunFail::RetryBoundary)
        mark(A);
    else if (found > 0 && !lost)
        mark(found); // the test about to run, and only when the run goes on to it
    // Kept for QuickTestJump, which reads it on a later advance.
    UnitTestVar.NextTest = lost ? -1 : found;
    return UnitTestVar.NextTest;
}

// The jump is chosen by NextTest, the number the last advance picked, not by N. Returning 16 makes
// the following Advance search from test 17. For example, NextTest 4 becomes 16, and the run then
// goes to the first enabled test from 17 on.
int TTestForm::QuickTestJump(int N)
{
    if (UnitTestVar.QuickTest == 0)
        return N;
    switch (UnitTestVar.NextTest) {
    case 4:
        return 16;
    case 17:
        return 19;
    case 20:
        return 32;
    default:
        return N;
    }
}

bool TTestForm::Advance()
{
    const int n = NextEnabledTest(CurrentTest);
    if (n >= 0) {
        SelectTest(n);
        return true;
    }
    FinishTest(UnitGone() ? RunFail::LinkLostCode : RunFail::Passed);
    return false;
}

// In manual mode the continue hint stays up and the test is only left once OK has been pressed.
// The cycle is re-armed either way, so an unconfirmed test is stepped again on the next tick.
void TTestForm::AdvanceWhenConfirmed()
{
    if (UnitTestVar.AutoTest != 1)
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
    if (UnitTestVar.AutoTest == 1 || UnitTestVar.OkPressed == 1) {
        CurrentTest = QuickTestJump(CurrentTest);
        Advance();
    }
    CycleOn();
}

// The step kinds ask for their next tick through this; no tick is asked for once the run is not
// running.
void TTestForm::CycleOn()
{
    if (Run.running())
        Timer_CycleLoop->setEnabled(true);
}

// FailOnWriteError is set so that a failed write counts against the run. The result is true only
// for a confirmed write while the run is not ending, so callers return at once otherwise.
bool TTestForm::WriteStep(int Value, int Register)
{
    FailOnWriteError = 1;
    WriteRegisterConfirmed(Value, Register);
    return LastWriteOk == 1 && !Run.ending();
}

// The value comes from the system file. On failure the reason and the register that stays
// unwritten are logged, and a running run ends with WriteFailed.
bool TTestForm::ReadCode(ControllerCodes::Code Code, int &Value)
{
    QString why;
    if (ControllerCodes::Read(systemFile(), Code, Value, &why))
        return true;
    log(QStringLiteral("Error: ") + why +
        QStringLiteral("; register %1 is not written").arg(ControllerCodes::Register(Code)));
    if (Run.running())
        FinishTest(RunFail::WriteFailed);
    return false;
}

bool TTestForm::WriteCodeStep(ControllerCodes::Code Code)
{
    int value = 0;
    return ReadCode(Code, value) && WriteStep(value, ControllerCodes::Register(Code));
}

// ---- fields of the newest datalog line

QString TTestForm::FieldText(int Field) const
{
    // An empty string when no datalog line has come yet, which then fails to parse in ReadField.
    return DatalogLines.isEmpty() ? QString() : m_newestFields.field(DatalogLines.last(), Field);
}

// ParseError keeps ParseInt's result, and only 0 counts as a reading.
bool TTestForm::ReadField(int Field)
{
    UnitTestVar.ParseError = AppTools::ParseInt(FieldText(Field), UnitTestVar.Reading);
    return UnitTestVar.ParseError == 0;
}

QString TTestForm::testListEntry(const QStringList &List) const
{
    // CurrentTest counts from 1 and the spec lists from 0.
    return TestSpec::At(List, CurrentTest - 1);
}

// The current test's threshold as a whole number; false (Threshold unchanged) when it is none.
static bool readThreshold(const QString &text, int &threshold)
{
    // Callers check the result, because a failed parse leaves the previous test's threshold in
    // place.
    int value = 0;
    if (AppTools::ParseInt(text, value) != 0)
        return false;
    threshold = value;
    return true;
}

// ---- the pop-up

void TTestForm::ShowTestPopup()
{
    // Set-up runs once per test: PopupShown guards it until SelectTest clears it.
    if (UnitTestVar.PopupShown != 0)
        return;
    UnitTestVar.PopupShown = 1;
    UnitTestVar.OkPressed = 0; // a press before the pop-up was shown was meant for another test
    // The progress bar counts pop-ups shown, not tests passed.
    ++UnitTestVar.ShownTestCount;
    VrProgressBar_RM240Test->setValue(UnitTestVar.ShownTestCount);
    UnitTestVar.AutoTest = TestSpec::IsTrue(testListEntry(TestSpecs.AutoTests)) ? 1 : 0;
    ButPanel->setVisible(UnitTestVar.AutoTest == 0);
    PanelTest_header->setText(QStringLiteral("Test") + QString::number(CurrentTest) + QStringLiteral(": ") +
                              testListEntry(TestSpecs.TestNames));
    TestPanel_labInfo->clear();
    TestPanel_Result->setText(TestSpecs.Noresult_string);
    TestPanel_ExpextedValue->setText(TestSpecs.Noresult_string);
    setFill(TestPanel_Result, TestSpec::Colour::Neutral);
    // Test 48 shows no expected value.
    const bool expected = CurrentTest != 48;
    TestPanel_ExpextedValue->setVisible(expected);
    TestPanel_LabExpected->setVisible(expected);
    TestPanel_Result->setVisible(true);
    TestPanel_LabResult->setVisible(true);
    KlappePanel->setVisible(false);
    TestPopUpPanel->setVisible(true);
}

// The expected text is built from the threshold, or is "0" when the threshold does not parse. With
// Decimals 0 the threshold is truncated, and a -0 shows as 0. Otherwise it is divided by
// 10^(Decimals+1): threshold 250 with Decimals 1 gives 2.5.
void TTestForm::ShowMeasuredValue(const QString &Text, int Decimals)
{
    const QString pre = testListEntry(TestSpecs.PreValueTexts);
    const QString post = testListEntry(TestSpecs.PostValueTexts);
    const QString blank = QStringLiteral(" ");
    TestPanel_Result->setText(pre + blank + Text + blank + post);
    double threshold = 0;
    QString expected = QStringLiteral("0");
    if (AppTools::ParseReal(testListEntry(TestSpecs.TestThresholds), threshold) == 0) {
        if (Decimals <= 0) {
            const double whole = std::trunc(threshold);
            expected = QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
        } else {
            expected = AppTools::FormatFixed(threshold / std::pow(10.0, Decimals + 1), Decimals);
        }
    }
    TestPanel_ExpextedValue->setText(pre + blank + expected + blank + post);
}

// ---- step kinds

void TTestForm::EqualityStep(int Field)
{
    // Passes only on exact equality of field and threshold. A field or threshold that does not
    // parse stays neutral and is checked again next tick.
    ShowTestPopup();
    ShowMeasuredValue(FieldText(Field), 0);
    const bool read = ReadField(Field);
    const bool threshold = readThreshold(testListEntry(TestSpecs.TestThresholds), UnitTestVar.Threshold);
    if (read && threshold && UnitTestVar.Reading == UnitTestVar.Threshold) {
        setFill(TestPanel_Result, TestSpec::Colour::Passed);
        if (UnitTestVar.AutoTest == 1) {
            Advance();
        } else {
            TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
            if (UnitTestVar.OkPressed == 1)
                Advance();
        }
    } else {
        setFill(TestPanel_Result, TestSpec::Colour::Neutral);
    }
    CycleOn();
}

void TTestForm::SensorStep(int Field, bool Absolute)
{
    ShowTestPopup();
    // Stage 0 keeps retrying until a reading inside the limits becomes the start value. A reading
    // out of range flashes the warning, and one that does not parse simply waits.
    if (StepState == 0) {
        if (ReadField(Field)) {
            const int r = UnitTestVar.Reading;
            if (r >= SensorLow && r <= SensorHigh) {
                UnitTestVar.StartValue = r;
                StepState = 1;
            } else {
                // The key names run opposite to the limits.
                testpanel_labwarning->setText(r > SensorHigh ? TestSpecs.warning_lotemp : TestSpecs.warning_hitemp);
                toggleVisible(testpanel_labwarning);
            }
        }
        CycleOn();
        return;
    }
    testpanel_labwarning->setVisible(false);
    // Armed before Advance, so that if Advance ends the run, FinishTest's disabling of the timer
    // comes last.
    CycleOn();
    const bool read = ReadField(Field);
    const int r = UnitTestVar.Reading;
    if (read)
        ShowMeasuredValue(fixed1((Absolute ? r : qint64(r) - UnitTestVar.StartValue) / 100.0), 1);
    const bool threshold = readThreshold(testListEntry(TestSpecs.TestThresholds), UnitTestVar.Threshold);
    // Passes on a fall of at least the threshold. For example, start 2500, reading 2000 and
    // threshold 400 give 500 ≥ 400. A rise never passes, but in manual mode OK advances whatever
    // the result.
    const bool fell = read && threshold && qint64(UnitTestVar.StartValue) - r >= UnitTestVar.Threshold;
    if (read && threshold)
        setFill(TestPanel_Result, fell ? TestSpec::Colour::Passed : TestSpec::Colour::Neutral);
    if (UnitTestVar.AutoTest == 1) {
        if (fell)
            Advance();
    } else {
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
        if (UnitTestVar.OkPressed == 1)
            Advance();
    }
}

// Stage 0 stores the start reading. Later stages pass on a change of at least the threshold in
// either direction. For example, start 1000, reading 850 and threshold 100 give a change of -150,
// shown as -1.5, which passes.
void TTestForm::DeltaStep(int Field)
{
    ShowTestPopup();
    if (StepState == 0) {
        ReadField(Field); // a field that does not parse starts from 0
        UnitTestVar.StartValue = UnitTestVar.Reading;
        StepState = 1;
        CycleOn();
        return;
    }
    testpanel_labwarning->setVisible(false);
    CycleOn();
    if (UnitTestVar.AutoTest != 1)
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
    if (!ReadField(Field))
        return;
    const qint64 change = qint64(UnitTestVar.Reading) - UnitTestVar.StartValue;
    ShowMeasuredValue(fixed1(change / 100.0), 1);
    if (!readThreshold(testListEntry(TestSpecs.TestThresholds), UnitTestVar.Threshold))
        return;
    const bool changed = std::abs(change) >= UnitTestVar.Threshold;
    setFill(TestPanel_Result, changed ? TestSpec::Colour::Passed : TestSpec::Colour::Neutral);
    // Unlike SensorStep, OK alone does not leave the test: the change must also have reached the
    // threshold.
    if (changed && (UnitTestVar.AutoTest == 1 || UnitTestVar.OkPressed == 1))
        Advance();
}

void TTestForm::MeasureStep(int Field, bool Below, int FirstValue, int FirstRegister, int SecondValue,
                            int SecondRegister, int ValueAfter, int RegisterAfter, int IntervalAfter, int Divisor)
{
    ShowTestPopup();
    FailOnWriteError = 1;
    // A divisor of 0 is taken as 1, so the division below never divides by zero.
    if (Divisor == 0)
        Divisor = 1;
    switch (StepState) {
    case 0:
        // A register of NoField is skipped. A failed write returns without CycleOn, so no further
        // tick is asked for.
        if (FirstRegister != NoField && !WriteStep(FirstValue, FirstRegister))
            return;
        if (SecondRegister != NoField && !WriteStep(SecondValue, SecondRegister))
            return;
        StepState = 1;
        break;
    case 1:
        if (UnitTestVar.AutoTest == 1) {
            if (ReadField(Field)) {
                // Integer division: a reading of 1234 with Divisor 10 shows 123. The comparison
                // below is strict, so a value equal to the threshold does not pass.
                const int shown = UnitTestVar.Reading / Divisor;
                ShowMeasuredValue(QString::number(shown), 0);
                if (readThreshold(testListEntry(TestSpecs.TestThresholds), UnitTestVar.Threshold)) {
                    const bool pass = Below ? shown < UnitTestVar.Threshold : shown > UnitTestVar.Threshold;
                    setFill(TestPanel_Result, pass ? TestSpec::Colour::Passed : TestSpec::Colour::Neutral);
                    if (pass)
                        StepState = 2;
                }
            }
        } else {
            if (Field == NoField) {
                // No field: the operator's instruction stands in the expected value.
                TestPanel_ExpextedValue->setText(testListEntry(TestSpecs.PostValueTexts));
                TestPanel_Result->setText(TestSpecs.Noresult_string);
                setFill(TestPanel_Result, TestSpec::Colour::Neutral);
            } else if (ReadField(Field)) {
                // In manual mode the reading is shown for the operator, always coloured failed,
                // and only OK moves on to stage 2.
                setFill(TestPanel_Result, TestSpec::Colour::Failed);
                ShowMeasuredValue(QString::number(UnitTestVar.Reading / Divisor), 0);
            }
            TestPanel_labInfo->setText(TestSpecs.TestPanel_Start_string);
            if (UnitTestVar.OkPressed == 1)
                StepState = 2;
        }
        break;
    default:
        CycleOn();
        // The after-write happens only when Advance moved on to another test, and the interval set
        // then applies to that test's ticks.
        if (Advance() && RegisterAfter != NoField) {
            if (!WriteStep(ValueAfter, RegisterAfter))
                return;
            Timer_CycleLoop->setInterval(IntervalAfter);
        }
        break;
    }
    CycleOn();
}

// Stage 0 writes the enable value. After that the step alternates between stages 1 and 2, writing
// FirstValue and then SecondValue to the output at Interval, and shows the text of the value just
// written.
void TTestForm::ToggleOutputStep(int FirstValue, int SecondValue, int OutputRegister, int Interval, int EnableValue,
                                 int EnableRegister, const QString &FirstText, const QString &SecondText)
{
    FailOnWriteError = 1;
    switch (StepState) {
    case 0:
        ShowTestPopup();
        if (!WriteStep(EnableValue, EnableRegister))
            return;
        StepState = 1;
        CycleOn();
        break;
    case 1:
    case 2: {
        const bool first = StepState == 1;
        if (!WriteStep(first ? FirstValue : SecondValue, OutputRegister))
            return;
        StepState = first ? 2 : 1;
        Timer_CycleLoop->setInterval(Interval);
        CycleOn();
        setFill(TestPanel_Result, TestSpec::Colour::Neutral);
        TestPanel_ExpextedValue->setText(first ? FirstText : SecondText);
        break;
    }
    default:
        break;
    }
    TestPanel_labInfo->setText(TestSpecs.TestPanel_Continue_string);
    // OK leaves the test at any stage. The short interval comes back, and the timer is re-armed
    // only when another test follows.
    if (UnitTestVar.OkPressed == 1) {
        const bool next = Advance();
        Timer_CycleLoop->setInterval(ShortInterval);
        if (next)
            CycleOn();
    }
}

void TTestForm::HeatPumpRunStep()
{
    ShowTestPopup();
    FailOnWriteError = 1;
    switch (StepState) {
    case 0:
        // Stage 0 writes the heat pump code, then the second register, and starts the wait clock.
        if (!WriteCodeStep(ControllerCodes::Code::HeatPumpRun) || !WriteStep(6000, 71))
            return;
        StepState = 1;
        // Cleared per run of this test, so an earlier confirmation does not carry over.
        m_heatPumpConfirmed = false;
        CycleOn();
        TestPanel_ExpextedValue->setText(QStringLiteral("- Bitte 10 Minuten Warten "));
        TestPanel_Result->setText(QStringLiteral("---"));
        StartWaitClock();
        break;
    case 1:
        // Only field 79 = 1 confirms the run; without it the wait ends after 600 s.
        if (ReadField(HeatPumpField) && UnitTestVar.Reading == 1) {
            m_heatPumpConfirmed = true;
            StepState = 2;
        } else if (WaitSeconds > HeatPumpSeconds) {
            StepState = 2;
        }
        CycleOn();
        break;
    default:
        StopWaitClock();
        if (!WriteStep(0, 111) || !WriteStep(3000, 71) || !WriteStep(0, 69))
            return;
        if (m_heatPumpConfirmed) {
            // In manual mode this still waits for OK. Until then StepState stays 2, and each tick
            // repeats the three writes above.
            AdvanceWhenConfirmed();
        } else {
            log(QStringLiteral("Heat pump run not confirmed: field %1 was not 1 within %2 s")
                    .arg(HeatPumpField)
                    .arg(HeatPumpSeconds));
            FinishTest(RunFail::Halted);
        }
        break;
    }
}

void TTestForm::LoadSetpointProfile(const QString &File)
{
    // The cycle is re-armed only when the profile loaded and another test follows.
    if (loadSetpoints(File) == TLoadOutcome::Done && Advance())
        CycleOn();
}

TTestForm::TLoadOutcome TTestForm::loadSetpoints(const QString &File)
{
    ShowTestPopup();
    // In manual mode nothing loads until OK is pressed; until then the step reports WaitingForOk
    // each tick.
    if (UnitTestVar.AutoTest != 1) {
        TestPanel_labInfo->setText(TestSpecs.TestPanel_Start_string);
        if (UnitTestVar.OkPressed != 1) {
            CycleOn();
            return TLoadOutcome::WaitingForOk;
        }
    }
    bool loaded = false;
    TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr;
    // Only an auto test with a named file loads it directly and runs the writer modally. Otherwise
    // the operator picks the file, and loading counts as done when the writer reports a loaded
    // file.
    if (UnitTestVar.AutoTest == 1 && !File.isEmpty()) {
        if (writer && writer->LoadSetpointFile(File)) {
            writer->ClearResultList();
            writer->RunModal(this);
            loaded = true;
        }
    } else if (writer) {
        Host->LoadSetpointsFromFile(); // the operator picks the file
        loaded = !writer->LoadedFile().isEmpty();
    }
    // A file that never loaded wrote nothing, whatever count an earlier run of the writer left.
    if (!loaded) {
        log(QStringLiteral("Setpoint file %1 not loaded: no setpoints written").arg(File));
        FinishTest(RunFail::Halted);
        return TLoadOutcome::Failed;
    }
    // The writer is not null here, since loaded is only set when it exists.
    if (writer->ErrorCount() != 0) {
        log(QStringLiteral("Setpoint writer reported %1 errors").arg(writer->ErrorCount()));
        FinishTest(RunFail::Halted);
        return TLoadOutcome::Failed;
    }
    log(QStringLiteral("Load setpoint done"));
    return TLoadOutcome::Done;
}

bool TTestForm::LoadStepThresholds(int Kind)
{
    QString section;
    // Kinds other than these three need no thresholds and succeed at once.
    switch (Kind) {
    case 40:
        section = QStringLiteral("Kompressor_HK_Heizen_Thresholds");
        break;
    case 44:
        section = QStringLiteral("Kompressor_HK_Kühlen_Thresholds");
        break;
    case 41:
        section = QStringLiteral("VH_Register_Thresholds");
        break;
    default:
        return true;
    }
    const QStringList values = TestSpec::ListValues(platform::IniFile(SpecFile), section);
    for (int i = 0; i < values.size() && i < MaxThresholds; ++i) {
        int value = 0;
        // The first value that is not a whole number stops the load with a message; slots filled
        // before it keep their new values.
        if (!AppTools::ReadWhole(values.at(i), value)) {
            platform::prompts().showMessage(QStringLiteral("'%1' is not a valid integer value").arg(values.at(i)));
            return false;
        }
        UnitTestVar.Results[size_t(TUnitTestVar::ThresholdSlot + i)] = value;
    }
    return true;
}

QString TTestForm::ReadRemoteDeviceId()
{
    QString id;
    // A field that does not parse adds no characters, so the id gets shorter rather than keeping
    // its place.
    for (int field = RemoteIdFirstField; field <= RemoteIdLastField; ++field) {
        if (!ReadField(field))
            continue;
        // Only the low 16 bits count, high byte first. A byte below 32 becomes a space, and any
        // other byte is decoded as Windows-1252.
        const int value = UnitTestVar.Reading & 0xFFFF;
        for (const int byte : {value >> 8, value & 0xFF})
            id += byte < 32 ? QStringLiteral(" ") : platform::decodeWindows1252(QByteArray(1, char(byte)));
    }
    const QString domain =
        platform::IniFile(systemFile()).readString(QStringLiteral("RemoteAccess"), QStringLiteral("Domain"));
    return id + QStringLiteral(".remote.") + domain;
}

// ---- operator and wait clock

void TTestForm::TestPanel_ButOkClick()
{
    // OK counts only for the test whose pop-up is shown, and only once it is; after the run it does nothing.
    if (!Run.running() || UnitTestVar.PopupShown == 0)
        return;
    // OK is recorded for any test. For the listed tests it also cuts the wait.
    UnitTestVar.OkPressed = 1;
    switch (CurrentTest) {
    case 38:
    case 40:
    case 41:
    case 43:
    case 45:
    case 47:
        // Cuts a running wait short.
        Timer_CycleLoop->setEnabled(false);
        Timer_CycleLoop->setInterval(ShortInterval);
        CycleOn();
        StopWaitClock();
        break;
    default:
        break;
    }
}

// Each tick adds one to WaitSeconds, which HeatPumpRunStep compares with its limit. From 60 on the
// label shows minutes and seconds: 75 becomes "Zeit - 1 Min 15 Sec". The toggle makes the label
// blink.
void TTestForm::TimerWartenTimer()
{
    ++WaitSeconds;
    const int s = WaitSeconds;
    testpanel_labwarning->setText(s < 60 ? QStringLiteral("Zeit - %1 Sec").arg(s)
                                         : QStringLiteral("Zeit - %1 Min %2 Sec").arg(s / 60).arg(s % 60));
    toggleVisible(testpanel_labwarning);
}
