#pragma once
// The production end-of-line test station. The operator types the unit's serial number, checks the device text the
// station derives from it, enters their name and starts; the station then offers the protective-conductor and
// high-voltage tests of the safety tester and the controller test, a numbered sequence of steps against the unit's
// controller that reads live values only from the datalog lines the main window hands it.
// The station's writes go through the program's one confirmed write (link/confirmedwrite.h), which it reaches, as
// everything of the program, through its tool host (toolhost.h). Its concerns live in separate files: testform.cpp
// (window, spec, serial number, start), testform_write.cpp (its write policy), testform_steps.cpp (the step kinds and
// the rules between tests), testform_sequencer.cpp (the controller test's start and its step table), testform_end.cpp
// (the done sequence and the silent unit), testform_report.cpp (report, result files, printing, the setpoint compare),
// testform_tester.cpp (the safety tester link). Where the run stands is one object, Run (testrun.h).

#include "link/apptools.h"
#include "link/confirmedwrite.h"
#include "tools/serialnumber.h"
#include "tools/testerlink.h"
#include "tools/testreport.h"
#include "tools/testrun.h"
#include "tools/toolhost.h"
#include "tools/unitowner.h"
#include "tools/unittestfile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class TToolHost;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class TModbusPanel;

namespace platform {
class FormResizer;
class SerialComm;
class Timer;
} // namespace platform

namespace ControllerCodes {
enum class Code;
}

// Run state of the controller test of one unit.
struct TUnitTestVar
{
    static constexpr int ResultSlots = 116;
    static constexpr int PreSlot = 51;       // 21 pre-measurements of the check points of a multi-point test
    static constexpr int PostSlot = 72;      // 21 post-measurements
    static constexpr int ThresholdSlot = 93; // 21 thresholds, -1 = no check
    static constexpr int PassedSlot = 114;   // passed check points of the last multi-point test
    static constexpr int RetrySlot = 115;    // the test from which a failed run is reported (33)

    quint8 OkPressed = 0;
    quint8 AutoTest = 0;
    quint8 PopupShown = 0;
    int ParseError = 0;
    int Reading = 0;
    int Threshold = 0;
    int StartValue = 0;
    int NextTest = 0;
    int ClockWriteIndex = 0;
    int EnabledTestCount = 0;
    int ShownTestCount = 0;
    int HvPassed = 0;
    int EcPassed = 0;
    // [0..49] state of test n at n - 1: 2 not run, 1 passed, 99 failed, 0 never set.
    std::array<int, ResultSlots> Results{};
    QString RetryQuestion;
    quint8 QuickTest = 0;
    QString PreviousErrorReport;
    QString RemoteDeviceId;
};

class TTestForm : public QWidget, public TUnitOwner
{
    Q_OBJECT
public:
    static constexpr int TestCount = 50;
    static constexpr int TestModeEntry = 70;
    static constexpr int NoField = 9999; // a step's "no field" and "no register"
    enum TestState
    {
        StateNeverSet = 0,
        StatePassed = 1,
        StateNotRun = 2,
        StateFailed = 99
    };

    // Host: what the tool may ask of the program; none: no program behind it (see toolhost.h).
    explicit TTestForm(TToolHost *Host = nullptr, QWidget *parent = nullptr);
    TToolHost *const Host;
    ~TTestForm() override;

    // ---- controls
    QWidget *PanelUserInput = nullptr;
    QLabel *labserienum = nullptr;
    QLineEdit *Edit_serienummer = nullptr;
    QSpinBox *VrUpDown1 = nullptr;
    QLabel *labmodel = nullptr;
    QLineEdit *Edit_gereat = nullptr;
    QLabel *labTestPerson = nullptr;
    QLineEdit *Edit_person = nullptr;
    QPushButton *butStartTest = nullptr;
    QWidget *PanelTestModeEnable = nullptr;
    QPushButton *Button_EC_TEST = nullptr;
    QLabel *Label_EC_test_result = nullptr;
    QProgressBar *VrProgressBar_EC_test = nullptr;
    QLabel *Label_OK_EC = nullptr;
    QPushButton *Button_HV_TEST = nullptr;
    QLabel *Label_HV_test_result = nullptr;
    QProgressBar *VrProgressBar_HV_test = nullptr;
    QLabel *Label_OK_HV = nullptr;
    QPushButton *Button_TEST = nullptr;
    QLabel *Label_test_result = nullptr;
    QProgressBar *VrProgressBar_RM240Test = nullptr;
    QLabel *label_OK = nullptr;
    QWidget *TestPopUpPanel = nullptr;
    QLabel *PanelTest_header = nullptr;
    QLabel *TestPanel_LabExpected = nullptr;
    QLabel *TestPanel_ExpextedValue = nullptr;
    QLabel *TestPanel_LabResult = nullptr;
    QLabel *TestPanel_Result = nullptr;
    QLabel *testpanel_labwarning = nullptr;
    QWidget *ButPanel = nullptr;
    QLabel *TestPanel_labInfo = nullptr;
    QPushButton *TestPanel_ButOk = nullptr;
    QPushButton *TestPanel_ButRetry = nullptr;
    QPushButton *TestPanel_ButSkip = nullptr;
    QWidget *KlappePanel = nullptr;
    QPushButton *KlappeButWRG = nullptr;
    QPushButton *KlappeButBYPASS = nullptr;
    QPushButton *KlappeButVHR = nullptr;
    QLabel *labTestResult = nullptr;
    QPlainTextEdit *Memo_EC_HV_test = nullptr; // the report memo
    // The run log of a production run; the confirmed write logs every step here.
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *ButTestHalt = nullptr;
    QPushButton *but_PrintReport = nullptr;
    QPlainTextEdit *Memo_EC = nullptr; // trace of the safety tester's EC test
    QPlainTextEdit *Memo_HV = nullptr; // trace of its HV test
    QPushButton *Button1 = nullptr;
    platform::Timer *Timer_CycleLoop = nullptr;
    platform::Timer *Timer_start = nullptr;
    platform::Timer *Timer_RX = nullptr;
    platform::Timer *Timer_EC_test = nullptr;
    platform::Timer *Timer_HV_test = nullptr;
    platform::Timer *TimerWarten = nullptr;
    platform::Timer *TimerTestDone = nullptr;
    platform::SerialComm *VaComm1 = nullptr; // the safety tester's port
    std::unique_ptr<platform::FormResizer> FormResizer;

    // ---- records
    TTestSpecs TestSpecs;
    TUnitTestVar UnitTestVar;
    TSerialNumDeviceInfo SerialNumDeviceInfo;
    // The datalog lines of the running test, newest last; the main window adds every line in production test mode.
    QStringList DatalogLines;

    // ---- the test spec file
    QString SpecFile;        // the file loaded last; empty before a profile named one
    bool SpecLoaded = false; // SpecFile existed when it was loaded

    // ---- safety tester
    QString TesterPort, TesterModel;
    bool TesterNamed = false; // the test spec file names a tester: its EC and HV tests are part of the verdict
    QStringList EcSettings, HvSettings;
    int EcState = 0, HvState = 0; // state of each tester test; 0 idle
    QString EcTime, EcCurrent, EcMode;
    int EcRmax = 0, EcUmax = 0;
    QString HvTime, HvVoltage, HvImax;
    int HvUmin = 0, HvUmax = 0;
    quint8 TesterWriteOk = 0;                                     // the last write to the tester succeeded
    QString TesterReply;                                          // the tester's answer since a state last read it
    QString TesterIdent;                                          // the first six characters of the identification
    QString ReplyField1, ReplyField2, ReplyField3, ReplyField4;   // fields cut from the last answer
    double ReadBackTime = 0, ReadBackLevel = 0, ReadBackImax = 0; // the PX2400's read-back as numbers
    int HvConfigTries = 0;                                        // repeats of the PX2400's HV configuration
    // The numbers that decided the last test: HV voltage, current, Imax; EC resistance, current, voltage, set current.
    double MeasuredValue1 = 0, MeasuredValue2 = 0, MeasuredValue3 = 0, MeasuredValue4 = 0;
    int ReplyPos = 0; // the last status read
    int ValError = 0; // the code of the last decision's first reading that is no number

    // ---- confirmed write (the program's one, link/confirmedwrite.h, through the host)
    quint8 LastWriteOk = 0;
    quint8 FailOnWriteError = 0;

    // ---- the controller test
    int CurrentTest = 0; // 70 test-mode entry, 1..50 a test, 0 after a run
    int StepState = 0;
    int WaitSeconds = 0;
    // Where the unit and its controller test stand, with the run's fail code and its done sequence (testrun.h); the
    // other tools never start a run.
    TTestRun Run;
    // A controller run is under way (from its start to the end of its done sequence): a confirmed write that
    // finally fails with FailOnWriteError ends it with 13.
    bool TestRunning() const { return Run.underWay(); }
    // The line that tells which registers the last done sequence could not write ("Unit still in test mode:
    // register 16, 22 ..."); empty when all was written.
    QString NotWrittenText() const;
    int CompareTries = 0; // failed setpoint compares of test 49 in this run
    int FuDipValue = 0;   // the inverter DIP switch (field 151) as test 40 read it last

    // The moment of every date and stamp the station writes; empty: the system clock. Tests set it.
    std::function<QDateTime()> Clock;
    // How long (real time, from the confirmed end) an ending program gives the done sequence's writes; the ones due
    // later are not made and are named. Tests shorten it.
    int EndBoundMs = 15000;

    // ---- confirmed write (testform_write.cpp)
    // Writes Value to the holding register at offset Address through the link's write slot and returns once the
    // write is confirmed or given up; the outcome is in LastWriteOk. Pumps events while it waits. A call made while
    // another is under way is refused (LastWriteOk 0) and leaves the running one alone. While a run is ending only
    // the done sequence writes: a step's write is refused, and one already retrying gives up at its next tick.
    QString WriteRegisterConfirmed(int Value, int Address);
    // A write has not returned to its caller yet.
    bool WriteUnderWay() const;
    void TimerRetryControllerWriteTimer();
    // Called by the main window at every completed poll cycle.
    void PollCycleDone();

    // ---- window and station (testform.cpp)
    void FormCreate();
    void FormResize();
    // Closing the station closes the main window, which ends the program; false when the program stays.
    bool FormClose();
    // ---- as an owner of the unit (see TUnitOwner)
    // The program's end (main window or station closed, Esc, the menu, a signal). While a run or its done sequence
    // is under way it asks the operator (not on a signal's shut-down); confirmed, the end is put off: told to act,
    // the run is halted, and the station closes the main window again itself once the done sequence has put the
    // unit back. Nothing the station does is left under way when it agrees.
    Answer QueryProgramEnd() override;
    bool ProgramEndAgreed() override;
    // An action that takes the bus: agreed while nothing of a run is under way on the unit; a way out is asked and
    // the unit put back first; else it says why not.
    Answer QueryBusAction(const TBusAction &Action) override;
    bool BusActionAgreed(const TBusAction &Action) override;
    bool ProgramEndPending() const override { return m_endPending; }
    // Every tool agreed: the station stops its timers and its tester and touches the link no more.
    void ProgramEnds() override;
    // In production test mode the run reads the newest line.
    void DatalogLine(const QString &Line) override;
    // The profile names the test spec file (the main window's [TestPage] UnitTestFile): loaded as at creation while no
    // unit is prepared; a prepared unit keeps the test spec it was prepared with.
    void ProfileNamesSpec(const QString &UnitTestFile);
    void LoadTestSpec();
    bool DecodeSerialNumber(const QString &Serial);
    void ResetTestStates();
    void ResetResultLabels(quint8 Enable);
    void PrepareNewTest();
    void LockTestButtons();
    void CountEnabledTests();
    void ShowStartPopup();
    void ShowStopPopup();
    void SetDeviceClock();
    void StartWaitClock();
    void StopWaitClock();
    void Edit_serienummerExit();
    void Edit_serienummerKeyPress(QChar Key);
    void Edit_gereatKeyPress(QChar Key);
    void butStartTestClick();
    bool ResultFolderExists() const;
    bool ErrorReportExists();
    // [Report] line 0 (inside the program folder when relative) + "/" + serial + "_" + device text; empty when
    // there is no root, which no folder can be made from.
    QString ResultFolder() const;
    QString ResultBaseName() const; // serial + "_" + device text + "_Result"
    // A unit is prepared: from its start until its report is printed or a failed run has ended.
    bool UnitPrepared() const;

    // ---- the safety tests' outcome for the unit since PrepareNewTest
    enum class TSafetyTest
    {
        Ec,
        Hv
    };
    // The tester link calls it with its decision (AppendEcResult / AppendHvResult). The last run of each test
    // counts: with a tester named only a decided pass of both lets the report pass, without one a failed test fails
    // it.
    void SetSafetyOutcome(TSafetyTest Test, bool Passed);
    // A test that started, or ended without a decision, and why.
    void SetSafetyUndecided(TSafetyTest Test, const QString &Why);
    TSafetyOutcome SafetyOutcome(TSafetyTest Test) const;
    TestReport::TSafety Safety() const;

    // ---- the controller test (testform_sequencer.cpp)
    void Button_TESTClick();
    void Timer_startTimer();
    void Timer_CycleLoopTimer();
    void TestModeStep();
    void ButTestHaltClick();
    // Tests 1..50 failed (99), and failed safety tests; label_OK shows the verdict.
    int CountFailures();
    void StartLogging();
    void StopLogging();
    bool HasDatalogLine() const;

    // ---- report and result files (testform_report.cpp)
    void BuildReport();
    void AppendSetpointWriteResults();
    void SaveReport(quint8 Failed);
    int CompareSetpointsWithFile();
    void ClearMeasurements();
    void SaveResultList();
    void but_PrintReportClick();

    // ---- steps and the rules between tests (testform_steps.cpp)
    void SelectTest(int N);
    // Ends the run with Code: stops the test cycle and starts the done sequence, once; the first code holds.
    void FinishTest(int Code);
    int NextEnabledTest(int A);
    int QuickTestJump(int N);
    void AdvanceWhenConfirmed();
    void ShowTestPopup();
    void ShowMeasuredValue(const QString &Text, int Decimals);
    void EqualityStep(int Field);
    void SensorStep(int Field, bool Absolute);
    void DeltaStep(int Field);
    void MeasureStep(int Field, bool Below, int FirstValue, int FirstRegister, int SecondValue, int SecondRegister,
                     int ValueAfter, int RegisterAfter, int IntervalAfter, int Divisor);
    void ToggleOutputStep(int FirstValue, int SecondValue, int OutputRegister, int Interval, int EnableValue,
                          int EnableRegister, const QString &FirstText, const QString &SecondText);
    void HeatPumpRunStep();
    // File empty: the operator picks the file (the main window's "Load setpoint from file").
    void LoadSetpointProfile(const QString &File);
    // False when a value is no whole number (told); the step then stays where it is.
    bool LoadStepThresholds(int Kind);
    QString ReadRemoteDeviceId();
    void TestPanel_ButOkClick();
    void TimerWartenTimer();
    // The link is lost: logging is off or the link's last transaction failed.
    bool LinkLost() const;
    // The run has lost its unit: logging is off, or the unit has been silent for the run's whole silence limit. A
    // moment's silence between two tests is not a lost unit.
    bool UnitGone() const;
    // The next enabled test after the current one, or the end of the run (14 when the unit is gone, else 0);
    // true when a next test was selected.
    bool Advance();
    // Fields of the newest datalog line; false (Reading 0) when the field does not parse.
    bool ReadField(int Field);
    QString FieldText(int Field) const;
    // The cycle timer on again, unless the run is ending.
    void CycleOn();
    // A confirmed write whose failure ends the run; false when it failed (the step returns at once).
    bool WriteStep(int Value, int Register);
    // A controller code of the system file; one that is missing or bad is told in the run log and ends the run
    // with 13 (false).
    bool ReadCode(ControllerCodes::Code Code, int &Value);
    // ReadCode, then WriteStep to the code's register.
    bool WriteCodeStep(ControllerCodes::Code Code);
    void TimerTestDoneTimer();

    // ---- safety tester link (testform_tester.cpp)
    void Button_EC_TESTClick();
    void Button_HV_TESTClick();
    // Opens the tester's port for the running test and asks for the identification; a port that cannot be opened
    // or written fails the test ("COM Fehler!").
    void OpenTesterPort();
    void VaComm1RxChar(int Count);
    void Timer_RXTimer();
    void Timer_EC_testTimer();
    void Timer_HV_testTimer();
    // The result block into the report memo and the decision: state 99 (passed) or 100. TestOk: the status poll
    // ended with "test OK" (not after a tester error).
    void AppendEcResult(bool TestOk);
    void AppendHvResult(bool TestOk);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    mutable AppTools::RecordFields m_newestFields; // FieldText's: a step may read several fields of one line
    void buildControls();
    void applyCaptions(const QHash<QString, QString> &captions);
    void log(const QString &Line);
    QDateTime now() const;
    QString programFolder() const;
    QString specPath(const QString &UnitTestFile) const;
    QString systemFile() const;
    TModbusPanel *currentLink() const;
    bool loggingRuns() const;
    bool testPageEnabled() const;
    void setFill(QLabel *Label, TestSpec::Colour Colour);
    QString testListEntry(const QStringList &List) const; // the current test's entry of a test list
    void fillReportHead();

    // safety tester link
    void connectTester();
    void startTesterTest(bool Hv);
    void testerTick(bool Hv);
    void testerStep(bool Hv);
    void pollTesterStatus(bool Hv);
    void repeatHvConfig();
    void endTesterTest(bool Hv, bool Passed);
    bool testerSend(const QString &Command);
    // Sends the commands with their pauses; false when a write failed (the test then fails) or the test was
    // stopped during a pause.
    bool testerSendAll(const QList<TesterLink::Command> &Commands);
    bool testerSendAll(const QStringList &Commands); // without pauses
    // What the tester sent before a state's command answers an earlier one: it is dropped (and traced), so that the
    // state reads only what came after its command.
    void dropEarlierAnswer();
    void traceWriteError();
    void traceTester(const QString &Line);
    // The running test to its failed state; the tick shows "COM Fehler!" once its step has returned.
    void failWithComError();
    void showComError();
    // The running test ends, or may end, without a decision: the unit's report names it with why.
    void testerUndecided(const QString &Why);
    void countTesterStep(bool Hv);
    // Why the test spec file cannot run this test (a tester model of neither kind, limits that are no whole numbers);
    // empty when it can.
    QString unusableSpec(bool Hv) const;
    int testerPortNumber() const;
    TesterLink::BlockHead blockHead() const;
    int &testerState(bool Hv);
    QPlainTextEdit *testerTrace(bool Hv) const;
    platform::Timer *testerTimer(bool Hv) const;
    QProgressBar *testerBar(bool Hv) const;
    QLabel *testerResultLabel(bool Hv) const;
    QLabel *testerOkLabel(bool Hv) const;
    const QStringList &testerSettings(bool Hv) const;

    // confirmed write
    TConfirmedWrite *confirmedWrite() const;
    // When the station's writes are refused or given up, where their lines go, the link as the station sees it.
    TConfirmedWrite::TPolicy writePolicy();
    // Controller codes (unlock, output overrides) and the link's other secret registers never appear in clear in a log.
    QString shownValue(int Value, int Address) const;

    bool m_decoding = false; // the decode's own question box takes the focus: no second decode for that
    bool m_heatPumpConfirmed = false;
    bool m_testerHv = false;          // the tester test that runs (or ran last) is the HV test
    bool m_testerStepRunning = false; // a tester step has not returned (its pauses pump events)
    bool m_comErrorDue = false;       // the step moved to the failed state; its box follows
    int m_ecSteps = 0, m_hvSteps = 0; // status polls of each test, shown on its bar
    // Watches the unit's answers while the run runs (real time: the bus is not scaled).
    QTimer *m_silenceWatch = nullptr;
    QElapsedTimer m_silentSince; // valid while the unit does not answer
    bool silenceOver() const;    // silent for the run's whole limit
    void endSilentRun();         // told in the run log, the run ends with 14
    bool m_silenceShown = false;
    TSafetyResult m_ec, m_hv;

    // the step table
    void runStep(int Test);
    bool cooling() const { return SerialNumDeviceInfo.CoolingEnabled == 1; }
    // A test that passes at once: OK counted (or automatic) and the common ending.
    void passAtOnce(bool Automatic, bool Popup = true);
    // The inline steps that write, then end through the common ending; false when a write ended the run.
    bool writes(std::initializer_list<std::pair<int, int>> ValueRegister);
    void commonEnding(std::initializer_list<std::pair<int, int>> ValueRegister, bool ClearGraph = false);
    void threeMinuteWait(std::initializer_list<std::pair<int, int>> ValueRegister);
    void defaultResetAndSetpoints();
    void positionStep(int Code);
    void heatingRun(bool Cooling);
    void preHeaterStep();
    void setpointCompareStep();
    void clockStep();
    void endAfter(int Test); // the next enabled test after Test, or the end of the run
    void countdown(const QString &Headline, const QString &Info, int Seconds);
    // The setpoint load of test 3 without advancing: the writer ran without errors (Done), waits for OK, or ended
    // the run (Failed).
    enum class TLoadOutcome
    {
        Done,
        WaitingForOk,
        Failed
    };
    TLoadOutcome loadSetpoints(const QString &File);

    // the end of a run
    // Writes of the done sequence (value, register), in order, through the put-back of a unit; a register it could
    // not write (the unit silent or refusing, or not holding the value) is kept for the operator and the report.
    UnitPutBack::TResult putBack(const QList<std::pair<int, int>> &ValueRegister);
    void tellNotWritten();
    QString portLostText() const;
    // What the done sequence's steps left unanswered, until the run's end keeps it.
    UnitPutBack::TKeptWrites m_owed;
    // The port the run's unit answered on: a loss of it fails the run, since the unit behind it may be another.
    UnitPutBack::TPortWatch m_port;
    // Sends the kept writes again once the unit answers; tells when the unit is back.
    void resendKeptWrites();
    platform::Timer *m_resendTimer = nullptr;
    bool m_resending = false;
    // The program is to end while writes are missing: the operator is asked; true to end all the same.
    bool endWithKeptWrites();
    UnitPutBack::TResult putBack(const QList<UnitPutBack::TWrite> &Writes);
    // The unit is held for writes it misses: "16 := 0, 22 := 2 not written".
    QString keptReason() const;
    // The safety tester stops: its port closed, its timers off, both tests idle and not passed.
    void stopTester();
    // A message of the run's end: shown, or on a signal's shut-down, when nobody answers, written to the run log and
    // the event log.
    void tell(const QString &Text);
    bool mayAsk() const;

    // the end of the program
    // Something of the station's is under way that may still use the link: a run or its done sequence, a step, a
    // confirmed write (of any caller).
    bool busy() const;
    // Once the station is no longer busy, the main window is closed again, which this time ends the program.
    void closeWhenQuiet();
    // The operator's answer to a question whether to halt the run under way (yes/no); true on yes, and on a
    // signal's shut-down, where nobody answers.
    bool operatorHalts(const QString &Then);
    // The run is halted (a done sequence under way goes on as it is): its done sequence puts the unit back.
    void haltForPutBack(const QString &Why);
    // Pumps events until the run's end is over; false at once when a step, a write or a done tick of the station
    // has not returned yet, since it would go on only once this call returned.
    bool waitUntilPutBack();
    // Why the unit is held: the test under way or the done sequence.
    QString holdReason() const;
    // The pop-up's header says that the program ends once the done sequence is over.
    void showEndNotice();
    // The done sequence of an ending program has this long (real time) for its writes; later ones are not made.
    bool endTimeUsedUp() const;
    bool m_endPending = false;      // the program is to end once the run's end is over
    bool m_doneTickRunning = false; // a tick of the done sequence has not returned (its boxes pump events)
    bool m_linkReleased = false;    // the program ends: the link is not used any more
    QElapsedTimer m_endClock;
    QTimer *m_endWatch = nullptr;
    // Ends the run with 14 once the unit has not answered for the start's bound, unless the step waits with a
    // time-out of its own.
    void watchSilence();
    bool stepHasOwnTimeOut() const;

    // the unit
    // Everything of the previous unit goes: report lines, ids, the writer's file and results, measurements.
    void resetUnit();
    // Why the unit's result folder or its files cannot be made (tried on the disk, then removed again); empty when
    // they can.
    QString resultNamesProblem() const;
};

extern TTestForm *TestForm;
