#pragma once
// The maintenance tool: the unit's live values from the newest datalog line, its ID number from the controller's
// flash, the report and operating-hours windows, and the checklist of 34 steps that ends in the PDF report.
// wartungtool.cpp holds the window and its display, wartungtool_flash.cpp the ID number and the operating hours,
// wartungtool_steps.cpp the checklist, wartungtool_report.cpp the PDF report.

#include "link/apptools.h"
#include "tools/stepresult.h"
#include "tools/toolhost.h"
#include "tools/unitowner.h"
#include "tools/wartungrun.h"
#include "tools/wartungsteps.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class TToolHost;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTemporaryDir;

namespace platform {
class PdfDocument;
class Timer;
} // namespace platform

class TWartungtool : public QWidget, public TUnitOwner
{
    Q_OBJECT
public:
    // Host: what the tool may ask of the program; none: no program behind it (see toolhost.h).
    explicit TWartungtool(TToolHost *Host = nullptr, QWidget *parent = nullptr);
    TToolHost *const Host;
    ~TWartungtool() override;

    static constexpr int StepCount = WartungSteps::StepCount;

    // ---- data model
    // Where the checklist stands; every button, timer and tick asks it. While its linesWanted() (from START until
    // the window closes) the main window feeds DatalogLines.
    TWartungRun Run;
    // The datalog lines received meanwhile. Only the newest is ever read, so only it is kept.
    QStringList DatalogLines;
    quint8 CurrentStep = 0;
    quint8 NextStep = 1;
    int TickCount = 0;
    int ButtonMask = 0;
    int Reference = 0;
    QString NextText;
    int SavedPreheatValues[2] = {0, 0};
    QString VersionText;
    // IDNrEdit holds the unit's ID number as read from it (or as stored in it at START); the report marks the
    // unit's block as not read otherwise.
    bool IdNumberRead = false;
    struct TStepResult
    {
        int Step = 0;
        int Bits = 0;
    };
    TStepResult StepResults[StepCount];
    // The PDF library the report draws with, made with the window; tests put a recording one in its place.
    std::unique_ptr<platform::PdfDocument> Pdf;
    // The moment of the report; empty: the system clock. Tests set it.
    std::function<QDateTime()> ReportClock;
    // Writes the report's picture to the file while the main window's graph shows the whole run; empty: the graph
    // itself, at its present size. Tests set it.
    std::function<bool(const QString &File)> GraphPicture;

    // ---- controls
    struct TValueLabel
    {
        QLabel *Label = nullptr;
        int Field = 0;
    };
    QLabel *T1Lbl = nullptr, *T3Lbl = nullptr, *T8Lbl = nullptr; // the ones the step descriptions quote
    QVector<TValueLabel> TemperatureLabels;
    QVector<TValueLabel> PressureLabels;
    QVector<TValueLabel> SpeedLabels;
    QLabel *VentilAbtauLbl = nullptr, *BypassLbl = nullptr, *VentilKuehlungLbl = nullptr, *WaermepumpeLbl = nullptr;
    QLabel *VorwaermeLbl = nullptr, *KuehlLbl = nullptr, *HeizungLbl = nullptr;
    QLabel *MeldungLbl = nullptr;
    QPushButton *StartBtn = nullptr, *StopBtn = nullptr, *ServiceberichtBtn = nullptr, *BetriebsstundenBtn = nullptr,
                *FehlerResetBtn = nullptr;
    QLineEdit *IDNrEdit = nullptr;
    QLabel *SerieLbl = nullptr, *ProduktionswocheLbl = nullptr, *TypeLbl = nullptr, *FortlaufendeNrLbl = nullptr,
           *LeistungsteilLbl = nullptr, *SoftwareLbl = nullptr, *FuSoftwareLbl = nullptr;
    QLabel *HardwareIdLbl = nullptr;
    QLabel *AktuelleSoftwareLbl = nullptr;
    QPlainTextEdit *AbluftpunkteMemo = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QProgressBar *ScheiberpositionProgress = nullptr;
    platform::Timer *Timer1 = nullptr;

    // ---- window
    void FormCreate();
    void FormShow();
    void FormClose();
    // ---- as an owner of the unit (see TUnitOwner)
    // The program's end (main window closed, Esc, its menu, a signal). Told to act, a visit under way is stopped and
    // a stop's missing writes are tried once more; what still is not written is named and the user asked (never on
    // a signal's shut-down), and the event log names it. Asked in the middle of one of the tool's waits, it puts the
    // end off and asks for it again once the wait is over. Once the program ends it uses the link no more.
    Answer QueryProgramEnd() override;
    bool ProgramEndAgreed() override;
    void ProgramEnds() override;
    // An action that takes the bus: agreed while nothing of a visit is under way on the unit; a way out is asked and
    // the unit put back first; else it says why not.
    Answer QueryBusAction(const TBusAction &Action) override;
    bool BusActionAgreed(const TBusAction &Action) override;
    // Put off only for now: the tool asks for the end again itself once its wait is over.
    bool ProgramEndPending() const override { return Run.endDeferred(); }
    // While a visit wants them (see TWartungRun::linesWanted).
    void DatalogLine(const QString &Line) override;
    void FormResize();
    void ServiceberichtBtnClick();
    void BetriebsstundenBtnClick();
    void IDNrEditChange();
    void IDNrEditKeyUp();
    // The controls that show what a step asks about (the step pop-up must leave them in sight).
    QList<QWidget *> StepValueWidgets(int Step) const;
    // Places the step pop-up where it covers none of the current step's values: beside the tool when the screen
    // has room, else over a part of the tool that holds none of them.
    void PlacePopup();
    // The live display from the newest datalog line; a control whose field is no integer keeps its text.
    void UpdateDisplay();
    void AddDatalogLine(const QString &Line);

    // ---- the checklist (wartungtool_steps.cpp)
    void StartBtnClick();
    void StopBtnClick();
    void Timer1Timer();
    // Enters NextStep and sets the pop-up for it.
    void PrepareStep();
    void EnterNextStep();
    void StepTick();
    // The receiver of every result bit: the pop-up's buttons, the windows' stores, a step's own pass (64).
    void PopupResult(int Bits);
    // Forces every output off; the tick releases the override three ticks later and prepares the next step.
    void ResetOutputs();
    using TWrite = TWartungRun::TWrite;
    // The writes that end a step: what it drives goes back. Stopping: the run ends there, before its result.
    QList<TWrite> EndWrites(int Step, bool Stopping) const;
    // A step's end writes: what the unit missed of them is kept, as a stop's.
    void ResetAfterStep(int Step);
    // A step's write (and the pop-up's), read back where the unit keeps its value; one not made is told and false.
    bool WriteRegister(int Register, int Value);
    // The result text of a step's stored result, for the report.
    QString ResultText(int Step) const;
    // The tool's actions never nest: Action runs now, or, while a tick or another action is under way (their
    // register writes wait for the poll cycle, handling events), right after it, in order; with a Key, once while
    // it runs or waits.
    void Serialized(const std::function<void()> &Action, const QString &Key = {});

    // ---- flash blocks and operating hours (wartungtool_flash.cpp)
    // Reads the ID number block into IDNrEdit (empty when the read fails or holds anything but digits).
    void ReadIdNumber();
    // Stores IDNrEdit as the ID number block when it holds 23 characters.
    void WriteIdNumber();
    // Reads the live counters and the snapshot of the last maintenance into the hours window's grids.
    void LoadOperatingHours();

    // ---- the PDF report (wartungtool_report.cpp)
    // Builds the two-page report, asks where to save it and releases the document; false when a library call
    // failed (the checklist then stays at step 33).
    bool CreatePdfReport();
    double AddHoursTable(int Which, double Top);
    void DrawTextBox(const QString &Text, int Option, double Left, double Top, double Width, double Height,
                     double Margin, double LineWidth);
    void DrawFrame(double Left, double Top, double Width, double Height, double LineWidth);
    // The main window's graph as the report's picture, kept until the report is done; false when it cannot be
    // written.
    bool SaveGraphPicture();
    // name_housemaker_dd-mm-yyyy, with every character a file name cannot hold (blanks and "/" first) as "_".
    static QString ProposedFileName(const QString &Name, const QString &HouseMaker, const QDate &Date);

    static QString FormatTemperature(int Value);
    static QString FormatPressure(int Value);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // During a run the hours and report windows are closed only by their step.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void clearIdLabels();
    void addProgressLine(int Step);
    // Runs Action with the tool marked busy, then whatever queued meanwhile (and a tick that fell due).
    void runSerialized(const std::function<void()> &Action, const QString &Key = {});
    // The tick's five steps.
    void tick();
    bool readField(int Field, int &Value) const;
    mutable AppTools::RecordFields m_newestFields; // a tick reads some forty of them
    void startStateTest();
    void sensorTest(int Field);
    void valveTest(int FirstCode, int SecondCode);
    void bypassSequence();
    void sliderSequence();
    void heatPumpStart(bool Heating);
    void heatPumpRun(int Step);
    void preheatRun();
    void secondsText();
    // STOP: the end writes of StepUnderWay, then the controller's normal state, logging off, the tool idle. Tell:
    // a notice names the writes the unit missed. True when the unit holds every write.
    bool stopRun(int StepUnderWay, bool Tell = true);
    // Hides the step pop-up and takes the hours and report windows back: nothing of theirs acts for a stopped visit.
    void withdrawWindows();
    // A message shown once no action of the tool is under way, so the retries and buttons work while it is open.
    void tell(const QString &Text);
    // The program ends: no timer, queued action or button of the tool reaches the link any more.
    void endLinkUse();
    // Puts the unit back: the writes in order, through the write slot while polling runs, else directly, each
    // read back where the unit keeps its value. Log false: quiet (a resend that comes again later).
    UnitPutBack::TResult putBack(const QList<TWrite> &Writes, bool Log);
    // Names what a put-back left undone (notice, event log, the step list) and sets the silent rest up for resend;
    // true when nothing is missing.
    bool tellPutBack(const UnitPutBack::TResult &Result, bool Tell);
    // Why the first write of a resend list did not go out.
    static QString resendReason(const UnitPutBack::TResult &Result);
    // Whether the unit behind the port is the visit's, asked before each write; Direct: the link outside the poll
    // cycle, where the ID number can be read.
    std::function<UnitPutBack::TSameUnit()> sameUnit(TModbusPanel *Direct);
    // After a loss of the port: the ID number read at START read again (Direct only), else the technician asked.
    UnitPutBack::TSameUnit confirmUnit(TModbusPanel *Direct);
    QString writesText(const QList<TWrite> &Writes) const;
    void logEvent(const QString &Line) const;
    // The writes a silent unit missed, tried again until it answers.
    void resendMissingWrites();
    // Sends them once, quietly; the technician hears when they are in.
    void resendKept();
    // Sends them once now; true when the unit holds them all. What it refused or does not hold is told; Log: the
    // event log notes each write that fails; TellMissing: a notice names what is still missing.
    bool resendNow(bool Log, bool TellMissing);
    bool readControllerCodes();
    void drawPage1(const QDateTime &Now);
    void saveReport(const QDateTime &Now);

    std::unique_ptr<QTemporaryDir> m_graphFolder; // the report's picture lies here until the report is done
    QString m_graphPicture;

    platform::Timer *m_resendTimer = nullptr;
    // The port the visit's unit answers on, and the ID number it held at START (empty: none was read).
    UnitPutBack::TPortWatch m_port;
    QString m_unitId;
    bool m_stepWriteTold = false;          // a failed step write was told; the next is told once one went through
    QStringList m_pendingNotices;          // shown in order once no action is under way
    platform::Timer *m_endTimer = nullptr; // asks for a deferred program end again once the tool's wait is over
    int m_overrideCode = 0;
    int m_runCode = 0;
};

extern TWartungtool *Wartungtool;
