#pragma once
// The main window: pages for setpoints and graph, the logging button, status bar, menus and event log, and the
// start sequence that finds the controller and its profile. Its concerns live in separate files:
// formmain.cpp (frame, texts, menus, keys, shut-down), formmain_connect.cpp (start sequence, port scan, profile
// load), formmain_log.cpp (logging), formmain_meters.cpp (the power meter), formmain_datalogopen.cpp (opening
// datalog and SD-card files), formmain_errorlog.cpp (the device error log).

#include "mainwindow/commandline.h"
#include "mainwindow/helddatalog.h"
#include "mainwindow/loadeddatalog.h"
#include "mainwindow/writelockcheck.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TDatalogObserver;
class TModbusPanel;
class TBusPermit;
struct TBusAction;
class TBusGate;

namespace platform {
class Progress;
class Scope;
class StringGrid;
class Timer;
} // namespace platform

class TFormMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    // ---- texts from [HeadAppl]
    struct TMessagesText
    {
        QString MessageClearGraphData, MessageLoggingStart, MessageLoggingStop, MessageStopLog;
    } MessagesText;
    struct TButtonsText
    {
        QString TrafficButtonON, TrafficButtonOFF;
    } ButtonsText;
    struct TFileDialogText
    {
        QString DialogOpenProfileCaption, DialogOpenDatalogFileCaption, DialogSaveDatalogFile;
    } FileDialogText;
    QStringList SetpointHeadlines; // [SetpointHeadlines] Col0..Col5
    QStringList DataUnits;         // [DataUnits] lines
    QStringList UserUnits;         // [UserUnits] lines
    QStringList ComportMessages;   // [TestfileComport] lines, by position

    TSystemParameters SystemParameters;
    bool PCToolLeft = false;

    // ---- system-file switches read at creation
    bool PortScan = false;
    bool AutoloadProfile = false;
    QStringList AutoloadIDs;
    QStringList ModelFamilies;
    QStringList ModelProfiles;
    bool LogAutoStart = false;

    // ---- connection and profile
    int ScanState = 0; // 0 start, 1 a ping is under way
    QStringList PortList;
    int PortIndex = 0;
    int RetryCount = 0;
    bool PingByIdMode = false;
    bool ProfileLoaded = false;
    QString ProfilePath;
    bool TestPageEnabled = false;
    bool TestPageAutoShow = false;
    QString UnitTestFile;
    bool DeviceIdentified = false;
    bool IBNTAutoshow = false;
    QString IBNTFileName;
    // The commissioning entry is never shown (a hidden action reports itself disabled); its F10 key follows this.
    bool CommissioningKeyEnabled = true;
    int HardwareVariant = 1;
    QStringList GraphPointLines;
    QStringList VisibleGraphLines;
    QStringList ChannelNames;
    int PlottedChannelCount = 0;
    QStringList ErrorLogRequests;
    bool ErrorLogDebug = false;
    struct TWriteLock
    {
        bool Enabled = false;
        int SNUM = 0, MADR = 0, ThresholdValue = 0, EnableValue = 0;
    } WriteLock;
    // The enable value last queued, until the unit's answer and what it then holds are known.
    TWriteLockCheck WriteLockCheck;

    // ---- logging
    bool Logging = false;
    // The sources of a datalog line, then the two [UpdateTimer] numbers.
    struct TUpdateTimerCallBackEvents
    {
        QString ModbusData;
        QString Source2;
        QString WattmeterData;
        QString Source4, Source5, Source6, Source7;
        int XAxisJump = 1000;
        int DatalogCount = 50000;
    } UpdateTimerCallBackEvents;
    THeldDatalog HeldDatalog; // LineCount, LineDates, LineTimes and LineValues
    QString LogStartDate;
    // The moment of a datalog line and of the partial files' names; empty: the system clock. Tests set it.
    std::function<QDateTime()> LogClock;
    QDateTime LogNow() const { return LogClock ? LogClock() : QDateTime::currentDateTime(); }
    struct TLogState
    {
        // Set by StopLog, cleared only by a StartLog that starts polling: the link drops its own stop request
        // once it has closed, so that alone cannot tell the pacing to leave polling off.
        bool PollingStopped = true;
        // The partial file this held datalog last wrote; another datalog never overwrites a file of that name.
        QString LastPartialFile;
        // Receiver failures already in the event log; one that works again is taken off.
        QStringList ReportedFailures;
        // ModbusData holds an answer of every polled device from one cycle (or there is no device to poll); a
        // line is built only then.
        bool SnapshotComplete = true;
        // Devices named in the event log as not answering; each is named again once it is back.
        QStringList SilentDevices;
        // The trailer of the held lines, taken with the first of them: a profile load replaces the link's requests
        // before the lines of the old profile are kept.
        QString HeldTrailer;
        // Held lines a new profile's layout could not continue and no file could take: written at shut-down.
        struct TSetAside
        {
            THeldDatalog Lines;
            QString Trailer;
        };
        std::vector<TSetAside> SetAside;
    } LogState;

    // ---- shared objects
    TModbusPanel *ModbusPanel = nullptr;
    TDatalogObserver *DatalogObserver = nullptr;

    // ---- controls
    QTabWidget *TheTab = nullptr;
    QWidget *TabSetpoint = nullptr;
    QWidget *TabGraph = nullptr;
    QPushButton *TrafficButton = nullptr;
    QWidget *StatusBarPanels[4] = {};
    QLabel *VersionLabel = nullptr;
    QProgressBar *FileProgressBar = nullptr;
    QWidget *GraphControlsPanel = nullptr;
    QScrollBar *GraphScroll = nullptr;
    QPushButton *GraphZoomMinusButton = nullptr;
    QPushButton *GraphZoomPlusButton = nullptr;
    QLabel *GraphZoomLevelLabel = nullptr;
    QWidget *PanelGroupSetpoints = nullptr;
    QWidget *CategoryPanelSetpoints = nullptr;
    QWidget *CategoryPanelDebug = nullptr;
    QLabel *CategoryPanelSetpointsCaption = nullptr;
    QLabel *CategoryPanelDebugCaption = nullptr;
    QTreeWidget *SetpointTreeView = nullptr;
    QPlainTextEdit *MemoEventLog = nullptr;
    platform::StringGrid *SetpointGrid = nullptr;
    platform::Scope *graph = nullptr;
    QMenu *FileMenu = nullptr, *ComportMenu = nullptr, *LanguageMenu = nullptr;
    QMenu *PopupMenu = nullptr, *Setpointpopup = nullptr, *GraphBinaryPopup = nullptr, *DatalogMenu = nullptr;
    QAction *OpenProfile2 = nullptr, *OpenDatalogfile1 = nullptr, *SDCardDatalog1 = nullptr,
            *SaveUserDatalog1 = nullptr, *StartLog1 = nullptr, *WindowSetpoint1 = nullptr, *WindowGraph1 = nullptr,
            *Errorlog1 = nullptr, *TestPage1 = nullptr, *Inbreibnametool1 = nullptr, *WartungTool1 = nullptr,
            *PCTool1 = nullptr, *Close1 = nullptr, *Setup1 = nullptr, *ScanForDevice1 = nullptr,
            *Changelanguage1 = nullptr;
    QAction *Graphitems1 = nullptr, *Hold1 = nullptr, *zoomall1 = nullptr, *Cleargraph1 = nullptr,
            *Exportdatatocsv1 = nullptr, *SaveSetpoints1 = nullptr, *LoadSetpoints1 = nullptr, *binaryview1 = nullptr;
    platform::Timer *InitTimer = nullptr;
    platform::Timer *TimerLogAutostart = nullptr;
    platform::Timer *Updatetimer = nullptr;
    platform::Timer *GraphDelayTimer = nullptr;

    // ---- graph
    // One row of scaled values per plotted channel, one value per sample since the last clear.
    QVector<QVector<double>> GraphValues;
    int Zoom = 1;                                 // decimation factor and page multiplier, at least 1
    int ScrollTimeLabel = 0, ScrollDateLabel = 1; // scope label indexes
    int TimeLabels[5] = {}, DateLabels[5] = {};
    bool ScrollTracking = false;
    bool GraphHoldsFileData = false;
    int ChannelUnderMouse = -1;
    QString BitNames;
    QStringList BinaryViewLines;
    // Each channel's [GraphPoints] line and its scaling, read once at set-up: every sample needs them.
    struct TPlottedChannel
    {
        int Line = 0; // position in GraphPointLines
        QString Name; // field 0, trimmed
        int Position = -1, Offset = 0, Decimals = 0, Type = 0;
    };
    QVector<TPlottedChannel> PlottedChannels;

    // ---- frame
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    // Writes a datalog the close must not lose as Base + ".csv" (a free name); when that fails the user is told and
    // chooses another place until it is written or given up. At a signal's shut-down the loss is logged.
    void SaveDatalogAtClose(const THeldDatalog &Lines, const QString &Trailer, const QString &Base);
    // A file of the close that could not be written where it belongs (Failed, for Error): the user is told which and
    // why, and chooses another place (the one chosen for an earlier file of this close comes first) until Write
    // gives the path it wrote or the user gives up, when "<Told> was not saved." is said. At a signal's shut-down
    // nobody answers: both go to the event log and stderr.
    struct TCloseFile
    {
        QString Told;    // "The datalog (3 lines)"
        QString Caption; // the save dialog's
        QString Filter;
        std::function<QString(const QString &Chosen, QString *Error)> Write;
    };
    void RescueAtClose(const TCloseFile &File, const QString &Failed, QString Error);
    void FormKeyDown(int key);
    void TheTabChange();
    void LoadLanguageTexts();
    void ReadUpdateTimerSettings();
    void CreateModbusPanel();
    void ParseCommandLine();
    void ProductionWrite();
    void LogEvent(const QString &line);

    // ---- menu handlers
    void OpenProfile2Click();
    void ScanForDevice1Click();
    void StartLog1Click();
    void SaveUserDatalog1Click();
    void Errorlog1Click();
    void WindowSetpoint1Click();
    void WindowGraph1Click();
    void TestPage1Click();
    void Inbreibnametool1Click();
    void WartungTool1Click();
    void PCTool1Click();
    void Setup1Click();
    void Close1Click();
    void Changelanguage1Click();
    // Action of this window takes the bus: whoever works on a unit agrees first (the link's gate).
    bool BusActionAgreed(const QString &Name, bool GetOut = false, const QWidget *Opens = nullptr);
    // Puts the Graph page back at its place after a tool took it away; nothing when it is there.
    void ShowGraphPage();

    // ---- connection and profile
    void InitTimerTimer();
    void ConnectDevice();
    void ScanForDevice();
    void PingTestDone();
    void PingById();
    void OpenProfileDialog();
    void LoadGraphPoints(const QString &Path);
    void LoadProfilePages(const QString &Path);
    void ApplyProfile();
    void AfterProfileLoaded();
    QString LanguageProfileName(const QString &Base, const QString &Ext) const;
    void TimerLogAutostartTimer();

    // ---- logging, setpoints, graph: each grows with its own window part
    // Logging starts once the unit's owners agreed to Action, asked before anything changes (the graph question,
    // the port); false when they refused. Ask: the graph clear question; Reset: a new datalog begins.
    bool StartLog(const TBusAction &Action, bool Ask, bool Reset);
    // Logging starts under the owners' yes to the action this start belongs to.
    void StartLog(const TBusPermit &Permit, bool Ask, bool Reset);
    // A user's stop: the owners may put their unit back first (a way out); false when they refused.
    bool StopLog(const TBusAction &Action);
    // The stop inside an action its caller had agreed, or the program's own.
    void StopLog(QObject *Sender);
    // Before a synchronous use of the link (formmain_synclink.cpp): stops logging when it runs and waits, handling
    // events, at most 10 s until the link has closed, so no poll transaction is in flight. True when nothing of the
    // poll cycle is left running.
    bool StopLogAndWaitLinkClosed();
    void TrafficButtonClick();
    void PanelCycleDone();
    void UpdateTimerTimer();
    void GraphDelayTimerTimer();
    void BuildDatalogLine();
    void CheckWritingForbidden(const QString &Line);
    void MetrahitCycleDone();
    void HamegCycleDone();
    // The power meter that [CommInitHameg] MetraHit selects: hooked at a profile load, started and stopped with
    // logging.
    void HookPowerMeter();
    void StartPowerMeter();
    void StopPowerMeter();
    // Receivers of every datalog line that the setpoint grid and the graph fill.
    void RefreshSetpointValues(const QString &Line);
    void GraphAddLine(const QString &Line);
    void ExportDatatocsv1Click();
    // The trailer line of every datalog CSV file.
    QString DatalogTrailer() const;
    void BuildSetpointTree();
    void LayoutSetpointGrid();
    // The grid's column widths follow its width (first column 3 units, the others 1).
    void SizeSetpointColumns();
    void SetupGraph(bool CreateChannels);
    enum class TClearMode
    {
        Normal,
        SaveEmpty, // the partial file is written even without held lines
        NewLayout  // a new profile: lines that cannot be kept in a file are set aside in memory
    };
    // The one way the held datalog (and the graph, whose samples are its lines) is emptied: held lines go to a
    // partial file first. When that fails the user is told and nothing is emptied (false); with NewLayout the
    // lines are set aside in memory instead and written at shut-down.
    bool ClearGraph(TClearMode Mode = TClearMode::Normal);
    void GraphStoreSample(const QString &Line, int Index);
    // The sample of a line given as its fields, without touching the legend; ShowSampleValues shows a sample's
    // values there. A file's open stores every line and shows only the last one.
    // A channel with no value in a line gets NaN, a gap in its line and "--" in the legend.
    void GraphStoreFields(const QList<QStringView> &Fields, int Index);
    void ShowSampleValues(int Index);
    // The whole number of 32 bits a channel's field holds; false for a field the line lacks (an empty view) or
    // one that holds none: the channel has no value there, a gap. The graph and the SD-card drawing both read so.
    static bool ChannelFieldValue(QStringView Field, qint64 &Value);
    // Per plotted channel: its gap has been named in the event log since the last clear, so it is named once.
    QVector<bool> GraphGapsNamed;
    void NameGraphGap(int Channel, const QList<QStringView> &Fields);
    // The fields of a datalog line as AppTools::ParseFields reads them, as views into Line, or into Parsed for a
    // line with quotes.
    static void SampleFields(const QString &Line, QStringList &Parsed, QList<QStringView> &Fields);
    double ScaleGraphValue(int LineIndex, const QString &Line) const;
    // The value a sample with these fields gives on channel, as GraphStoreFields stores it.
    static double SampleValue(const TPlottedChannel &Channel, const QList<QStringView> &Fields);
    int GetLogCount() const;
    void UpdateTestData(int Position);
    // "Zoom all" over every sample the graph holds (not just the page on view), for a picture of a whole run, and
    // back to the page, zoom and hold that were on view before.
    struct TGraphView
    {
        double PageMin = 0, PageMax = 0;
        double ViewMin[4] = {}, ViewMax[4] = {}; // X, then the Y axes 0..2
        bool Held = false;
    };
    TGraphView ShowWholeGraph();
    void RestoreGraphView(const TGraphView &View);
    void UpdateGraphScroll();
    void UpdateTimeLabels();
    void UpdateZoomLabels();
    QString FormatChannelCaption(const QString &Caption, double Value) const;
    bool IsBitChannel(int ChannelIndex);
    void FillBinaryView(int Value);
    double ChannelValueAt(int Index, int ChannelIndex);
    void ShowCursorValues(int X);
    // The yellow cursor: shown on the page on view when logging stops, hidden when it starts.
    void ShowGraphCursor(bool Shown);
    void SaveVisibleGraph();
    void SaveGraphPoints();
    void zoomall1Click();
    void Hold1Click();
    void Graphitems1Click();
    void Cleargraph1Click();
    void graphContextPopup(const QPoint &GlobalPos);
    enum TScrollCode
    {
        ScrollOther,
        ScrollTrack, // the thumb is being dragged
        ScrollEnd    // the end of a scroll
    };
    void GraphScrollScroll(TScrollCode ScrollCode, int ScrollPos);
    void GraphZoomPlusButtonClick();
    void GraphZoomMinusButtonClick();
    void graphZoomChanged();
    void graphCursorsPositionChange(int Index, double OldX, double NewX);
    void graphOverChannel(int ChannelIndex);
    void graphCustomMouseHitLabel(double XValue, double YValue, QString &AxisLabel);
    void graphLegendChannelsItemClick(int ChannelIndex);
    void graphChannelsClick(int ChannelIndex, double ClickedX, double ClickedY);
    void ConnectGraphControls();
    // Writes the held datalog to a partial file when it holds lines (or always, with saveEmpty); false when that
    // failed (it is then kept).
    bool KeepHeldDatalog(bool saveEmpty = false);
    // The trailer that belongs to the held lines.
    QString HeldDatalogTrailer() const;
    // Opens the bit pop-up at the mouse; tests replace it.
    std::function<void()> ShowBinaryPopup;

    // ---- setpoint files
    // Writes the setpoint CSV file of the device named DeviceName where the user chooses. True when the file was
    // written; false when there was nothing to save, the user cancelled or writing failed.
    bool SaveSetpoints(const QString &DeviceName);
    void Loadsetpointfromfile1Click();
    // The setpoint-file writer on a file the user picks, as a tool asks for it (the menu's command asks the bus's
    // owner first).
    void LoadSetpointsFromFile();
    bool SaveDatalogCsv(const QString &FileName);

    // ---- setpoint tree and grid
    QStringList ListedRows; // descriptor rows of the chosen group, minimum and maximum as shown values
    // Positions in ListedRows of the rows listed as they stand, unreadable: the value entry never opens for them.
    QList<int> UnreadableListedRows;
    QStringList ValueTexts; // value text of each listed row from the newest datalog line
    int GridReady = 0;
    int CurrentModbusID = 0;
    QString PopupDevice;
    struct THelpfileDoc
    {
        QStringList ParaIds;
        int ParaId = 0;
    } HelpfileDoc;
    // What the grid hands to the value entry; OpenValueEntry shows it.
    struct TValueEntryRequest
    {
        QString RecordText, ValueText;
        int SelectAll = 0;
    } ValueEntryRequest;
    // Shows the value entry for ValueEntryRequest; tests replace it.
    std::function<void()> ShowValueEntry;
    // Unreadable rows already in the event log, so each is told once.
    QStringList ReportedBadRows;
    // The listed row of a descriptor row; its help id (field 18), when it has one, goes to HelpfileDoc.ParaIds.
    // Throws AppTools::ConvertError when minimum, maximum, decimals or offset is not a whole number.
    QString FormatSetpointRow(const QString &Row);
    // A row whose data position, decimals or offset is not a whole number gets an empty value, told once. A field
    // the line lacks reads as 0: the tools that call it judge such fields themselves.
    void ConvertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows);
    // The same; with GridValues a row whose field the line lacks (or holds no whole number in) gets an empty value
    // too, named once: the grid shows "--" for it and opens no value entry on it.
    void convertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows, bool GridValues);
    QString FormatValueText(int Index) const;
    // What the grid shows in column Col of listed row Index; "--" for a row without a value in the newest line.
    QString SetpointCellText(int Col, int Index) const;
    void SetpointTreeViewClick();
    void SetpointTreeViewKeyPress(QChar Key);
    void SetpointTreeViewMouseDown(Qt::MouseButton Button, const QPoint &GlobalPos);
    void Savesetpoints1Click();
    void SetpointGridSelectCell(int ACol, int ARow);
    void SetpointGridKeyPress(QChar Key);
    void SetpointGridDblClick(int ARow);
    void CopyDeviceRows(platform::StringGrid &Grid);
    void ConnectSetpointControls();
    // Forwards the tree's and grid's input; freed first when the window goes, before the controls it watches.
    QObject *SetpointFilter = nullptr;
    // Empties the value entry's fields and hands it the listed row: the first step of every value entry (the
    // setpoint grid, the PC-tool window, the commissioning tool). The caller then sets ValueText and SelectAll.
    void PrepareValueEntry(const QString &Row);
    void OpenValueEntry();

    // ---- datalog files and SD-card datalogs
    QStringList TrailerLines;     // the trailer line of each loaded file that had one, in load order
    QString LastLoadedLine;       // the last line of the loaded datalog CSV files; empty when the graph holds none
    QStringList SdLines;          // the datalog lines made from one SD-card file
    bool SdNeedsDateTime = false; // a loaded SD-card file reported the device code 112
    // The dates and times of the loaded lines, apart from the held datalog, which holds only lines of its own:
    // graph sample k is loaded line k while k is below their count, and held line k - count after them.
    TShortTexts LoadedLineTimes, LoadedLineDates;
    int FileLabelsFrom = -1; // the first scope label an SD-card open added; -1 while there is none
    void OpenDatalogfile1Click();
    void OpenDatalogFiles();
    void LoadLinesToGraph(const QStringList &Lines);
    // The lines of a read that was not cancelled in the cleared graph's place: values holds a row per plotted
    // channel, FirstGaps per channel the first line without a value for it (number, date, time), named here.
    void CommitLoadedLines(TLoadedDatalog &Loaded, QVector<QVector<double>> &Values,
                           const QVector<QStringList> &FirstGaps);
    void Open_sd_datalogClick();
    void OpenSdDatalog();
    // Throws AppTools::ConvertError for a header, record or field that cannot be read.
    void ReadSdDatalogFile(const QString &FileName);
    QString GraphSampleTime(int Sample) const;
    QString GraphSampleDate(int Sample) const;
    // What ClearGraph empties of the loaded files: their dates and times, the last line, the SD-card labels.
    void ClearFileData();
    // Shows the date-time dialog modally; tests replace it.
    std::function<void()> ShowDateTimeDialog;

    // ---- device error log
    bool ErrorLogMode = false;                            // true while the error log is being read
    int ErrorLogCycles = 0;                               // poll cycles completed since the reading started
    std::unique_ptr<platform::Progress> ErrorLogProgress; // the reading's window, while it runs
    void ShowDeviceErrorLog(const QString &Text);
    QString DecodeErrorLogEntry(int A, int B) const;
    // The cycle-done handler's part while the error log is read.
    void ErrorLogCycleDone();
    // Leaves error-log mode and gives the link its normal poll list back; a reason is told to the user.
    void EndErrorLogReading(const QString &Reason);

    // Its shut-down has begun: the program ends.
    bool Closing() const { return m_closing; }

    // A job that shows its progress (a file open, a long save) runs while this lives: no second one starts, and a
    // close that comes meanwhile cancels the job and closes once it has returned.
    class TLongJob
    {
    public:
        explicit TLongJob(TFormMain &form);
        ~TLongJob();
        TLongJob(const TLongJob &) = delete;
        TLongJob &operator=(const TLongJob &) = delete;

    private:
        TFormMain &m_form;
    };
    bool LongJobRunning() const { return m_longJobs > 0; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void setProgress(int percent, bool visible);
    // StartLog's steps once agreed; Permit null: there is no link to start.
    void startLogWithout(bool Ask, bool Reset, const TBusPermit *Permit = nullptr);
    void startPing(const QString &port);
    void endPing();
    // The port scan given up: nothing under way any more, the bar hidden.
    void abandonScan();
    // No port answered: the scan ends with the [TestfileComport] message 3 and, with autoload, the profile dialog.
    void endScanWithoutAnswer();
    void showComportMessage(int position, const QString &tail = QString());
    bool m_closing = false;
    QString m_rescueFolder; // where the user put a file the close could not write, offered for the next one
    int m_longJobs = 0;
    bool m_closeAfterJob = false;
};

extern TFormMain *FormMain;
