/*
 * Builds the main window and runs its commands and its close sequence. The window holds a splitter
 * with the setpoint tree and event log on the left, a tab with the setpoint grid and graph on the
 * right, and a status bar. The constructor builds widgets, menus and timers. FormCreate then reads
 * the language and system files, creates the Modbus panel and loads the profile. Commands that
 * touch the bus or open tools first get agreement through BusActionAgreed. A close waits for any
 * long jobs counted by TLongJob and lets the tools veto it. FormClose then saves the datalogs,
 * graph settings and logs, and RescueAtClose lets the user pick another place for any file that
 * failed.
 */
#include "formmain.h"

#include "datalogcsv.h"
#include "forms.h"
#include "hamegwattform.h"
#include "languagedialog.h"
#include "link/apptools.h"
#include "link/datalogobserver.h"
#include "link/modbuspanel.h"
#include "piview.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/localeformat.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "platform/shutdownsignals.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "progressdialog.h"
#include "setupdialog.h"
#include "splashscreen.h"
#include "startup.h"
#include "tools/betriebnametool.h"
#include "tools/testform.h"
#include "tools/wartungtool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Starts null.
TFormMain *FormMain = nullptr;

namespace {
// A Boolean word; anything else counts as off.
bool readBooleanWord(const QString &text)
{
    // True only when the text parses as a Boolean word and that word is true; unparseable text
    // gives false.
    bool value = false;
    return AppTools::ParseBooleanWord(text, value) && value;
}

QLabel *panelCaption(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // The palette(mid) background makes the caption follow the application palette.
    label->setStyleSheet(QStringLiteral("font-weight: bold; padding: 3px 4px; background: palette(mid);"));
    return label;
}
} // namespace

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    buildControls();
    buildMenus();
    ConnectGraphControls();
    ConnectSetpointControls();
    // Runs last because it sets texts on the widgets and actions that buildControls and buildMenus
    // create.
    FormCreate();
}

TFormMain::~TFormMain()
{
    // These three objects are owned by this window. ModbusPanel is already null when FormClose has
    // deleted it, and deleting null does nothing.
    delete SetpointFilter;
    delete ModbusPanel;
    delete DatalogObserver;
}

void TFormMain::buildControls()
{
    auto *central = new QWidget(this);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(4, 4, 4, 0);
    centralLayout->addWidget(splitter);
    setCentralWidget(central);

    PanelGroupSetpoints = new QWidget(splitter);
    PanelGroupSetpoints->setObjectName(QStringLiteral("PanelGroupSetpoints"));
    auto *groupLayout = new QVBoxLayout(PanelGroupSetpoints);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(2);
    auto *innerSplit = new QSplitter(Qt::Vertical, PanelGroupSetpoints);
    groupLayout->addWidget(innerSplit);

    CategoryPanelSetpoints = new QWidget(innerSplit);
    CategoryPanelSetpoints->setObjectName(QStringLiteral("CategoryPanelSetpoints"));
    auto *setpointsLayout = new QVBoxLayout(CategoryPanelSetpoints);
    setpointsLayout->setContentsMargins(0, 0, 0, 0);
    setpointsLayout->setSpacing(0);
    CategoryPanelSetpointsCaption =
        panelCaption(QStringLiteral("CategoryPanelSetpointsCaption"), CategoryPanelSetpoints);
    SetpointTreeView = new QTreeWidget(CategoryPanelSetpoints);
    SetpointTreeView->setObjectName(QStringLiteral("SetpointTreeView"));
    SetpointTreeView->setHeaderHidden(true);
    setpointsLayout->addWidget(CategoryPanelSetpointsCaption);
    setpointsLayout->addWidget(SetpointTreeView);

    CategoryPanelDebug = new QWidget(innerSplit);
    CategoryPanelDebug->setObjectName(QStringLiteral("CategoryPanelDebug"));
    auto *debugLayout = new QVBoxLayout(CategoryPanelDebug);
    debugLayout->setContentsMargins(0, 0, 0, 0);
    debugLayout->setSpacing(0);
    CategoryPanelDebugCaption = panelCaption(QStringLiteral("CategoryPanelDebugCaption"), CategoryPanelDebug);
    MemoEventLog = new QPlainTextEdit(CategoryPanelDebug);
    MemoEventLog->setObjectName(QStringLiteral("MemoEventLog"));
    MemoEventLog->setReadOnly(true);
    MemoEventLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoEventLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MemoEventLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    debugLayout->addWidget(CategoryPanelDebugCaption);
    debugLayout->addWidget(MemoEventLog);
    innerSplit->setStretchFactor(0, 3);
    innerSplit->setStretchFactor(1, 2);

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    TheTab = new QTabWidget(right);
    TheTab->setObjectName(QStringLiteral("TheTab"));
    // The pages are created without a parent; addTab reparents them into the tab widget.
    TabSetpoint = new QWidget;
    TabSetpoint->setObjectName(QStringLiteral("TabSetpoint"));
    TabGraph = new QWidget;
    TabGraph->setObjectName(QStringLiteral("TabGraph"));
    TheTab->addTab(TabSetpoint, QStringLiteral("Setpoint"));
    TheTab->addTab(TabGraph, QStringLiteral("Graph"));
    SetpointGrid = new platform::StringGrid(TabSetpoint);
    SetpointGrid->setObjectName(QStringLiteral("SetpointGrid"));
    auto *setpointPage = new QVBoxLayout(TabSetpoint);
    setpointPage->setContentsMargins(0, 0, 0, 0);
    setpointPage->addWidget(SetpointGrid);
    graph = new platform::Scope(TabGraph);
    graph->setObjectName(QStringLiteral("graph"));
    auto *graphPage = new QVBoxLayout(TabGraph);
    graphPage->setContentsMargins(0, 0, 0, 0);
    graphPage->addWidget(graph);

    auto *corner = new QWidget(TheTab);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 2, 4, 2);
    TrafficButton = new QPushButton(corner);
    TrafficButton->setObjectName(QStringLiteral("TrafficButton"));
    TrafficButton->setMinimumWidth(110);
    cornerLayout->addWidget(TrafficButton);
    // The traffic button sits in the tab bar's top-right corner, so it is visible on both pages.
    TheTab->setCornerWidget(corner, Qt::TopRightCorner);
    connect(TrafficButton, &QPushButton::clicked, this, [this] { TrafficButtonClick(); });
    connect(TheTab, &QTabWidget::currentChanged, this, [this] { TheTabChange(); });

    GraphControlsPanel = new QWidget(right);
    GraphControlsPanel->setObjectName(QStringLiteral("GraphControlsPanel"));
    // The height of 20 matches the 20x20 zoom buttons.
    GraphControlsPanel->setFixedHeight(20);
    auto *graphControls = new QHBoxLayout(GraphControlsPanel);
    graphControls->setContentsMargins(0, 0, 0, 0);
    graphControls->setSpacing(2);
    GraphScroll = new QScrollBar(Qt::Horizontal, GraphControlsPanel);
    GraphScroll->setObjectName(QStringLiteral("GraphScroll"));
    GraphZoomMinusButton = new QPushButton(QStringLiteral("-"), GraphControlsPanel);
    GraphZoomMinusButton->setObjectName(QStringLiteral("GraphZoomMinusButton"));
    GraphZoomPlusButton = new QPushButton(QStringLiteral("+"), GraphControlsPanel);
    GraphZoomPlusButton->setObjectName(QStringLiteral("GraphZoomPlusButton"));
    for (QPushButton *b : {GraphZoomMinusButton, GraphZoomPlusButton})
        b->setFixedSize(20, 20);
    GraphZoomLevelLabel = new QLabel(QStringLiteral("Zoom: 1"), GraphControlsPanel);
    GraphZoomLevelLabel->setObjectName(QStringLiteral("GraphZoomLevelLabel"));
    GraphZoomLevelLabel->setMinimumWidth(60);
    graphControls->addWidget(GraphScroll, 1);
    graphControls->addWidget(GraphZoomMinusButton);
    graphControls->addWidget(GraphZoomPlusButton);
    graphControls->addWidget(GraphZoomLevelLabel);
    rightLayout->addWidget(TheTab, 1);
    rightLayout->addWidget(GraphControlsPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);
    // Starts at 300:1100; on resize the extra width is shared 1:4 by the stretch factors.
    splitter->setSizes({300, 1100});

    // Status bar: link LED and text, progress, power meters, version.
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // Each status panel gets a horizontal layout. Panel 0 later receives the link LED and label in
    // CreateModbusPanel, panel 1 stretches and holds the progress bar, and panel 3 holds the
    // version label.
    for (int i = 0; i < 4; ++i) {
        StatusBarPanels[i] = new QWidget(bar);
        StatusBarPanels[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
        auto *panelLayout = new QHBoxLayout(StatusBarPanels[i]);
        panelLayout->setContentsMargins(2, 0, 2, 0);
        panelLayout->setSpacing(4);
    }
    StatusBarPanels[0]->setFixedWidth(200);
    StatusBarPanels[2]->setFixedWidth(250);
    StatusBarPanels[3]->setFixedWidth(170);
    bar->addWidget(StatusBarPanels[0]);
    bar->addWidget(StatusBarPanels[1], 1);
    bar->addPermanentWidget(StatusBarPanels[2]);
    bar->addPermanentWidget(StatusBarPanels[3]);
    FileProgressBar = new QProgressBar(StatusBarPanels[1]);
    FileProgressBar->setObjectName(QStringLiteral("FileProgressBar"));
    FileProgressBar->setRange(0, 100);
    FileProgressBar->setMaximumHeight(14);
    FileProgressBar->setVisible(false);
    // layout() is the QHBoxLayout made for this panel in the loop above.
    StatusBarPanels[1]->layout()->addWidget(FileProgressBar);
    VersionLabel = new QLabel(StatusBarPanels[3]);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    StatusBarPanels[3]->layout()->addWidget(VersionLabel);

    InitTimer = new platform::Timer(this, 200, false);
    TimerLogAutostart = new platform::Timer(this, 5000, false);
    Updatetimer = new platform::Timer(this, 10, false);
    GraphDelayTimer = new platform::Timer(this, 1000, false);
    // Each timer's OnTimer signal goes to its own handler.
    connect(InitTimer, &platform::Timer::OnTimer, this, [this] { InitTimerTimer(); });
    connect(TimerLogAutostart, &platform::Timer::OnTimer, this, [this] { TimerLogAutostartTimer(); });
    connect(Updatetimer, &platform::Timer::OnTimer, this, [this] { UpdateTimerTimer(); });
    connect(GraphDelayTimer, &platform::Timer::OnTimer, this, [this] { GraphDelayTimerTimer(); });
}

void TFormMain::buildMenus()
{
    // Adds a menu entry with its caption and object name. The shortcut is set only when the key
    // sequence is non-empty, and the handler is connected only when it is non-null.
    const auto action = [this](QMenu *menu, const char *name, const char *caption, QKeySequence key,
                               void (TFormMain::*handler)()) {
        QAction *a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    FileMenu = menuBar()->addMenu(QStringLiteral("File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    OpenProfile2 = action(FileMenu, "OpenProfile2", "Open Profile", Qt::Key_F2, &TFormMain::OpenProfile2Click);
    OpenDatalogfile1 =
        action(FileMenu, "OpenDatalogfile1", "Open Datalog file", Qt::Key_F3, &TFormMain::OpenDatalogfile1Click);
    SDCardDatalog1 =
        action(FileMenu, "SDCardDatalog1", "SD-Card datalog", QKeySequence(), &TFormMain::Open_sd_datalogClick);
    SDCardDatalog1->setVisible(false);
    SaveUserDatalog1 =
        action(FileMenu, "SaveUserDatalog1", "Save User Datalog", Qt::Key_F4, &TFormMain::SaveUserDatalog1Click);
    StartLog1 = action(FileMenu, "StartLog1", "Start Log", Qt::Key_F5, &TFormMain::StartLog1Click);
    StartLog1->setCheckable(true);
    WindowSetpoint1 =
        action(FileMenu, "WindowSetpoint1", "Window Setpoint Active", Qt::Key_F6, &TFormMain::WindowSetpoint1Click);
    WindowGraph1 = action(FileMenu, "WindowGraph1", "Window Graph Active", Qt::Key_F7, &TFormMain::WindowGraph1Click);
    Errorlog1 = action(FileMenu, "Errorlog1", "Show Device Errorlog", QKeySequence(), &TFormMain::Errorlog1Click);
    TestPage1 = action(FileMenu, "TestPage1", "TestPage", QKeySequence(), &TFormMain::TestPage1Click);
    Inbreibnametool1 =
        action(FileMenu, "Inbreibnametool1", "Inbetriebnahmetool", QKeySequence(), &TFormMain::Inbreibnametool1Click);
    Inbreibnametool1->setVisible(false);
    WartungTool1 = action(FileMenu, "WartungTool1", "Wartungstool", Qt::Key_F12, &TFormMain::WartungTool1Click);
    WartungTool1->setVisible(false);
    WartungTool1->setEnabled(false);
    PCTool1 = action(FileMenu, "PCTool1", "PCTool", QKeySequence(), &TFormMain::PCTool1Click);
    PCTool1->setVisible(false);
    // Has no shortcut of its own; Esc closes the window through the window shortcut below.
    Close1 = action(FileMenu, "Close1", "Close program  ESC", QKeySequence(), &TFormMain::Close1Click);

    ComportMenu = menuBar()->addMenu(QStringLiteral("CommPort"));
    ComportMenu->setObjectName(QStringLiteral("ComportMenu"));
    Setup1 = action(ComportMenu, "Setup1", "Setup", Qt::Key_F8, &TFormMain::Setup1Click);
    ScanForDevice1 =
        action(ComportMenu, "ScanForDevice1", "Scan For Device", Qt::Key_F9, &TFormMain::ScanForDevice1Click);

    LanguageMenu = menuBar()->addMenu(QStringLiteral("sprog"));
    LanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    Changelanguage1 =
        action(LanguageMenu, "Changelanguage1", "skift sprog", QKeySequence(), &TFormMain::Changelanguage1Click);

    // The commissioning entry is never shown; its key works while the entry is enabled.
    auto *commissioningKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(commissioningKey, &QShortcut::activated, this, [this] {
        // The flag is checked on every press, so enabling or disabling the key later needs no
        // reconnection.
        if (CommissioningKeyEnabled)
            Inbreibnametool1Click();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active whenever any widget inside this window has focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_Escape); });

    Setpointpopup = new QMenu(this);
    Setpointpopup->setObjectName(QStringLiteral("Setpointpopup"));
    SaveSetpoints1 = Setpointpopup->addAction(QStringLiteral("Save setpoints"));
    SaveSetpoints1->setObjectName(QStringLiteral("SaveSetpoints1"));
    // The setpoint popup offers saving setpoints and loading them from a file.
    LoadSetpoints1 = Setpointpopup->addAction(QStringLiteral("Load setpoint from file"));
    LoadSetpoints1->setObjectName(QStringLiteral("LoadSetpoints1"));
    connect(SaveSetpoints1, &QAction::triggered, this, [this] { Savesetpoints1Click(); });
    connect(LoadSetpoints1, &QAction::triggered, this, [this] { Loadsetpointfromfile1Click(); });
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Graphitems1 = PopupMenu->addAction(QStringLiteral("Graph toolbar"));
    Hold1 = PopupMenu->addAction(QStringLiteral("Hold"));
    zoomall1 = PopupMenu->addAction(QStringLiteral("Zoom all"));
    Cleargraph1 = PopupMenu->addAction(QStringLiteral("Clear graph"));
    Exportdatatocsv1 = PopupMenu->addAction(QStringLiteral("Export data to csv"));
    connect(Exportdatatocsv1, &QAction::triggered, this, [this] { ExportDatatocsv1Click(); });
    GraphBinaryPopup = new QMenu(this);
    GraphBinaryPopup->setObjectName(QStringLiteral("GraphBinaryPopup"));
    DatalogMenu = new QMenu(this);
    DatalogMenu->setObjectName(QStringLiteral("DatalogMenu"));
}

void TFormMain::FormCreate()
{
    PCToolLeft = false;
    // Created here and deleted in the destructor.
    DatalogObserver = new TDatalogObserver;
    // Set before any later step formats a number.
    platform::SetDecimalSeparator(QLatin1Char('.'));
    VersionLabel->setText(AppTools::GetVersionText());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // The width is at most 1400 pixels and the height fills the screen's work area.
        resize(std::min(work.width(), 1400), work.height());
    }
    LoadLanguageTexts();
    ReadUpdateTimerSettings();
    TheTab->setCurrentWidget(TabGraph);
    CreateModbusPanel();
    BuildSetpointTree();
    // The start timer is armed when the message loop starts (StartKorvel), not inside the start-up waits.
    CreateRunTimeFolders(Splashscreen->CurrentInifilesPath.DataRoot);
    CategoryPanelDebug->setVisible(true);
    Zoom = 1;
    InstallProgressDialogs(this);
    // Called once so the graph controls' visibility matches the starting tab.
    TheTabChange();
}

void TFormMain::LoadLanguageTexts()
{
    const TCurrentInifilesPath &paths = Splashscreen->CurrentInifilesPath;
    const platform::IniFile language(paths.LanguageFile);
    const auto head = [&language](const char *key) {
        // Every window text is read from the HeadAppl section.
        return language.readString(QStringLiteral("HeadAppl"), QLatin1String(key));
    };
    setWindowTitle(head("appl_title"));
    TheTab->setTabText(TheTab->indexOf(TabSetpoint), head("TabSetpoint"));
    TheTab->setTabText(TheTab->indexOf(TabGraph), head("TabGraph"));
    CategoryPanelSetpointsCaption->setText(head("CategoryPanelSetpoint"));
    CategoryPanelDebugCaption->setText(head("CategoryPanelEventlog"));
    // The braced lists fill the structs' fields in declaration order, so the key order must follow
    // that order.
    MessagesText = {head("MessageClearGraphData"), head("MessageLoggingStart"), head("MessageLoggingStop"),
                    head("MessageStopLog")};
    ButtonsText = {head("TrafficButtonON"), head("TrafficButtonOFF")};
    FileDialogText = {head("DialogOpenProfileCaption"), head("DialogOpenDatalogFileCaption"),
                      head("DialogSaveDatalogFile")};
    FileMenu->setTitle(head("FileMenu_Caption"));
    OpenProfile2->setText(head("FileMenu_OpenProfile"));
    OpenDatalogfile1->setText(head("FileMenu_OpenDatalogFile"));
    SaveUserDatalog1->setText(head("FileMenu_SaveUserDatalog"));
    StartLog1->setText(head("FileMenu_StartLog"));
    Close1->setText(head("FileMenu_CloseProgram"));
    WindowSetpoint1->setText(head("FileMenu_Activepage_setpoint"));
    WindowGraph1->setText(head("FileMenu_Activepage_graph"));
    ComportMenu->setTitle(head("ComportMenu_Caption"));
    Setup1->setText(head("ComportMenu_Setup"));
    LanguageMenu->setTitle(head("Language_caption"));
    Changelanguage1->setText(head("LanguageMenu_Setup"));
    Graphitems1->setText(head("PopupMenu_GraphToolbar"));
    Hold1->setText(head("PopupMenu_Hold"));
    zoomall1->setText(head("PopupMenu_ZoomAll"));
    Cleargraph1->setText(head("PopupMenu_ClearGraph"));
    Exportdatatocsv1->setText(head("PopupMenu_Exportdatatocsv"));

    SetpointHeadlines.clear();
    // Reads the six column headlines from keys Col0 to Col5.
    for (int i = 0; i < 6; ++i)
        SetpointHeadlines << language.readString(QStringLiteral("SetpointHeadlines"), QStringLiteral("Col%1").arg(i));
    DataUnits = language.readSectionValues(QStringLiteral("DataUnits"));
    UserUnits = language.readSectionValues(QStringLiteral("UserUnits"));
    ComportMessages = language.readSectionValues(QStringLiteral("TestfileComport"));

    const platform::IniFile system(paths.SystemFile);
    PortScan = AppTools::IsTrueSwitch(system.readString(QStringLiteral("Port"), QStringLiteral("PortScan")));
    AutoloadProfile =
        AppTools::IsTrueSwitch(system.readString(QStringLiteral("Profile"), QStringLiteral("AutoloadProfile")));
    AutoloadIDs = system.readSectionValues(QStringLiteral("AutoloadID"));
    ModelFamilies = system.readSectionValues(QStringLiteral("ModelFamily"));
    ModelProfiles = system.readSectionValues(QStringLiteral("ModelProfile"));
    TestPageEnabled = AppTools::IsTrueSwitch(system.readString(QStringLiteral("TestPage"), QStringLiteral("Enabled")));
    // The test page entry is shown only when the system file enables it.
    TestPage1->setVisible(TestPageEnabled);
    TestPageAutoShow =
        AppTools::IsTrueSwitch(system.readString(QStringLiteral("TestPage"), QStringLiteral("AutoShow")));
    LogAutoStart = AppTools::IsTrueSwitch(system.readString(QStringLiteral("LogAutoStart"), QStringLiteral("Enabled")));
    // The button starts with its OFF text.
    TrafficButton->setText(ButtonsText.TrafficButtonOFF);
}

void TFormMain::ReadUpdateTimerSettings()
{
    const platform::IniFile system(Splashscreen->CurrentInifilesPath.SystemFile);
    const QString section = QStringLiteral("UpdateTimer");
    // This interval is always 10, whatever the system file says.
    Updatetimer->setInterval(10);
    // Taken from [UpdateTimer] Time, with a default of 1000 and never less than 10; for example, 3
    // becomes 10.
    GraphDelayTimer->setInterval(std::max(10, system.readInteger(section, QStringLiteral("Time"), 1000)));
    TUpdateTimerCallBackEvents &events = UpdateTimerCallBackEvents;
    events.XAxisJump = system.readInteger(section, QStringLiteral("XAxisJump"), 1000);
    // For example, XAxisJump = 0 or -5 falls back to 1000.
    if (events.XAxisJump < 1)
        events.XAxisJump = 1000; // a page of no samples: the paging would divide by zero
    events.DatalogCount = system.readInteger(section, QStringLiteral("DatalogCount"), 50000);
    if (events.DatalogCount < 1)
        events.DatalogCount = 50000; // a partial file every line (or never) is not what anyone asks for
}

void TFormMain::CreateModbusPanel()
{
    const TCurrentInifilesPath &paths = Splashscreen->CurrentInifilesPath;
    ModbusPanel = new TModbusPanel(this);
    ModbusPanel->setObjectName(QStringLiteral("ModbusPanel"));
    // The owners the link asks before it starts or reopens: whoever works on a unit.
    ModbusPanel->SetBusGate(&Tools);
    ModbusPanel->setVisible(false);
    ModbusPanel->SetDataRoot(paths.DataRoot);
    ModbusPanel->SetSettingsFile(paths.SystemFile);
    ModbusPanel->SetLanguageFile(paths.LanguageFile);
    ModbusPanel->SetProfileFile(paths.ProfileFile);
    // A profile that throws is only logged, so the window is still built without it.
    try {
        ModbusPanel->LoadProfile();
    } catch (const std::exception &e) {
        LogEvent(QString::fromUtf8(e.what()));
    }
    // Each refusal becomes one event-log line.
    for (const QString &refusal : std::as_const(ModbusPanel->ProfileRefusals()))
        LogEvent(refusal);
    connect(ModbusPanel, &TModbusPanel::OnCycleDone, this, [this] { PanelCycleDone(); });
    connect(ModbusPanel, &TModbusPanel::OnPingTestDone, this, [this] { PingTestDone(); });
    ModbusPanel->StatusLed()->setFixedSize(12, 12);
    ModbusPanel->StatusLed()->setColor(QColor(0, 255, 0));
    StatusBarPanels[0]->layout()->addWidget(ModbusPanel->StatusLed());
    StatusBarPanels[0]->layout()->addWidget(ModbusPanel->StatusLabel());
    // Stretch index 1 is the status label (the LED is index 0), so the label takes the panel's
    // free width.
    static_cast<QHBoxLayout *>(StatusBarPanels[0]->layout())->setStretch(1, 1);
}

void TFormMain::FormShow()
{
    const platform::IniFile system(Splashscreen->CurrentInifilesPath.SystemFile);
    // Checked on every show: the entry is visible only when [Ostvang] PCTool is a true Boolean
    // word (a missing key reads as "false") and PCToolLeft is false.
    PCTool1->setVisible(readBooleanWord(system.readString(QStringLiteral("Ostvang"), QStringLiteral("PCTool"),
                                                          QStringLiteral("false"))) &&
                        !PCToolLeft);
}

void TFormMain::FormResize()
{
    LayoutSetpointGrid();
}

void TFormMain::FormKeyDown(int key)
{
    // Esc leads to close(), and from there to the closeEvent sequence.
    if (key == Qt::Key_Escape)
        close();
}

void TFormMain::TheTabChange()
{
    // The graph controls are hidden only while the setpoint page is shown.
    GraphControlsPanel->setVisible(TheTab->currentWidget() != TabSetpoint);
    // A grid laid out while its page was hidden had no width of its own yet.
    if (TheTab->currentWidget() == TabSetpoint)
        QTimer::singleShot(0, this, [this] { SizeSetpointColumns(); });
}

void TFormMain::LogEvent(const QString &line)
{
    MemoEventLog->appendPlainText(line);
}

void TFormMain::ParseCommandLine()
{
    ParseSetpointCommandLine(QCoreApplication::arguments(), SystemParameters);
}

// ---- menu commands

void TFormMain::WindowSetpoint1Click()
{
    TheTab->setCurrentWidget(TabSetpoint);
}

void TFormMain::WindowGraph1Click()
{
    TheTab->setCurrentWidget(TabGraph);
}

void TFormMain::StartLog1Click()
{
    TrafficButtonClick();
}

void TFormMain::TestPage1Click()
{
    if (!TestForm)
        return;
    // A run under way keeps its lines and its run log.
    if (!TestForm->TestRunning()) {
        // With no run under way, the previous lines and run log are cleared before showing the
        // test page.
        TestForm->DatalogLines.clear();
        TestForm->Memo1->clear();
    }
    TestForm->show();
    TestForm->raise();
    TestForm->activateWindow();
    // Focus goes to the serial number field, ready for input.
    TestForm->Edit_serienummer->setFocus();
    // The station on the left half of the first monitor's work area, the main window on the right half.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // For example, a 1920-pixel work area gives two halves of 960.
        const int half = work.width() / 2;
        TestForm->move(work.topLeft());
        TestForm->resize(half, work.height());
        move(work.x() + half, work.y());
        resize(half, work.height());
    }
}

void TFormMain::Inbreibnametool1Click()
{
    // A second start in the middle of one of the tool's own actions would reset its pages under it.
    if (!Betriebnametool || Betriebnametool->Run.actionRunning() ||
        !BusActionAgreed(QStringLiteral("Commissioning tool (F10)"), false, Betriebnametool))
        return;
    TheTab->setCurrentWidget(TabSetpoint);
    // The graph page is removed from the tab; ShowGraphPage puts it back at index 1.
    const int graphIndex = TheTab->indexOf(TabGraph);
    if (graphIndex >= 0)
        TheTab->removeTab(graphIndex);
    // When preparation fails, the graph page stays removed and the setpoint page stays current.
    if (!Betriebnametool->PrepareTool())
        return;
    Betriebnametool->show();
    Betriebnametool->raise();
    Betriebnametool->activateWindow();
}

void TFormMain::WartungTool1Click()
{
    if (!BusActionAgreed(QStringLiteral("Maintenance tool (F12)"), false, Wartungtool))
        return;
    TheTab->setCurrentWidget(TabGraph);
    if (Wartungtool) {
        Wartungtool->show();
        Wartungtool->raise();
        Wartungtool->activateWindow();
    }
}

void TFormMain::PCTool1Click()
{
    if (!BusActionAgreed(QStringLiteral("PC tool"), false, PIViewForm))
        return;
    // The main window is hidden while the PC tool view is shown.
    hide();
    if (PIViewForm)
        PIViewForm->show();
}

void TFormMain::ShowGraphPage()
{
    // Does nothing when the graph page is already in the tab.
    if (TheTab->indexOf(TabGraph) >= 0)
        return;
    const platform::IniFile language(Splashscreen->CurrentInifilesPath.LanguageFile);
    // Reinserts the graph page at index 1, after the setpoint page, with its language-file
    // caption.
    TheTab->insertTab(1, TabGraph, language.readString(QStringLiteral("HeadAppl"), QStringLiteral("TabGraph")));
}

bool TFormMain::BusActionAgreed(const QString &Name, bool GetOut, const QWidget *Opens)
{
    // Through the link's gate while there is a link, so every action reaches the owners by one door.
    const TBusAction action{Name, GetOut, Opens};
    // Without a panel, the tools are asked directly with the same action.
    return ModbusPanel ? bool(ModbusPanel->AskBusAction(action)) : ToolsAgreeToBusAction(action);
}

void TFormMain::Setup1Click()
{
    if (!BusActionAgreed(QStringLiteral("Setup (F8)")))
        return;
    // Logging is stopped before the setup dialog opens.
    StopLog(TrafficButton);
    // The dialog opens only when the communication settings could be loaded.
    if (SetupForm && SetupForm->LoadCommSettings())
        SetupForm->exec();
}

void TFormMain::Close1Click()
{
    close();
}

void TFormMain::Changelanguage1Click()
{
    if (languagedialog && BusActionAgreed(QStringLiteral("Change language")))
        languagedialog->exec();
}

// ---- window events

void TFormMain::FormClose()
{
    const TCurrentInifilesPath &paths = Splashscreen->CurrentInifilesPath;
    const QString logFolder = paths.DataRoot + QStringLiteral("log/systemlog/");
    // One stamp is used for every file of this close, so they share a time.
    const QString stamp = AppTools::TimeStampDigits(LogNow());
    // A folder removed while the program ran is made again; where it cannot be, each file is offered elsewhere.
    // Without a program folder there is no place the files belong.
    const bool haveLogFolder = !paths.DataRoot.isEmpty();
    if (haveLogFolder)
        QDir().mkpath(logFolder);
    // Cleared on every close. The first rescue dialog opens in the home folder, and later ones
    // open in the folder of the last successful rescue.
    m_rescueFolder.clear();
    // The datalog goes first and every step is guarded, so one failure never costs the data of the others.
    const auto guarded = [this](const char *what, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            LogEvent(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
        }
    };
    // For example, set-aside datalog 2 is saved under base + "setaside2".
    const QString base = logFolder + QStringLiteral("datalog") + stamp;
    if (haveLogFolder)
        guarded("Saving the datalog", [&] { SaveDatalogAtClose(HeldDatalog, HeldDatalogTrailer(), base); });
    for (size_t k = 0; haveLogFolder && k < LogState.SetAside.size(); ++k) {
        guarded("Saving a set-aside datalog", [&] {
            const TLogState::TSetAside &aside = LogState.SetAside[k];
            SaveDatalogAtClose(aside.Lines, aside.Trailer, base + QStringLiteral("setaside%1").arg(k + 1));
        });
    }
    if (ProfileLoaded) {
        guarded("Saving the graph settings", [&] {
            try {
                SaveVisibleGraph();
                SaveGraphPoints();
            } catch (const std::exception &e) {
                // The channels as the user left them are lost for the next start: told, not only logged.
                if (!platform::ShutdownRequested())
                    platform::prompts().showMessage(QString::fromUtf8(e.what()));
                // Rethrown so that guarded also logs the failure.
                throw;
            }
        });
    }
    const auto withSuffix = [](const QString &chosen, const QString &suffix) {
        // "a" becomes "a.log"; "a.txt" is kept as it is.
        return QFileInfo(chosen).suffix().isEmpty() ? chosen + suffix : chosen;
    };
    // A log of the close at its free name; one that cannot be written there gets the rescue place.
    const auto saveLog = [&](const QString &Base, const QString &What,
                             const std::function<bool(const QString &, QString *)> &WriteTo) {
        // Claims a free name; if the write fails, the name is released before the rescue asks.
        const QString file = platform::claimNewFileName(logFolder + stamp + Base, QStringLiteral(".log"));
        const auto write = [&withSuffix, &WriteTo](const QString &chosen, QString *error) {
            const QString path = withSuffix(chosen, QStringLiteral(".log"));
            return WriteTo(path, error) ? path : QString();
        };
        QString error;
        // A non-empty path means the file was written and nothing more is needed.
        if (!write(file, &error).isEmpty())
            return;
        platform::releaseFileName(file);
        RescueAtClose(
            {QStringLiteral("The ") + What, QStringLiteral("Save the ") + What, QStringLiteral("log (*.log)"), write},
            file, error);
    };
    guarded("Saving the event log", [&] {
        if (haveLogFolder)
            saveLog(
                QStringLiteral("eventlog"), QStringLiteral("event log"), [this](const QString &path, QString *error) {
                    // The event log's text is written as lines split at '\n'.
                    return platform::writeTextLines(path, MemoEventLog->toPlainText().split(QLatin1Char('\n')), error);
                });
    });
    if (ModbusPanel) {
        // The link is asked to stop before its debug log is written and the panel is deleted.
        ModbusPanel->RequestStop();
        if (ModbusPanel->DebugEnable() && haveLogFolder) {
            guarded("Saving the debug log", [&] {
                saveLog(
                    QStringLiteral("debug"), QStringLiteral("debug log"),
                    [this](const QString &path, QString *error) { return ModbusPanel->WriteDebugLog(path, error); });
            });
        }
        delete ModbusPanel;
        // Set to null so later code, such as BusActionAgreed and the destructor, sees no panel.
        ModbusPanel = nullptr;
    }
    // The power meter is stopped only when its port is enabled.
    if (HamegWattform && HamegWattform->CommPortParameters.Enabled)
        guarded("Stopping the power meter", [] { HamegWattform->Stop(); });
}

void TFormMain::SaveDatalogAtClose(const THeldDatalog &Lines, const QString &Trailer, const QString &Base)
{
    const QString file = platform::claimNewFileName(Base, QStringLiteral(".csv"));
    QString error;
    // Saves every held line plus the trailer.
    if (DatalogCsv::Save(file, Lines, Lines.LineCount(), Trailer, &error))
        return;
    platform::releaseFileName(file);
    LogEvent(error);
    if (Lines.LineCount() == 0)
        return; // only the trailer is lost
    const auto write = [&Lines, &Trailer](const QString &chosen, QString *error) {
        // ".csv" is appended when the chosen name contains none.
        const QString other = DatalogCsv::CsvFileName(chosen);
        return DatalogCsv::Save(other, Lines, Lines.LineCount(), Trailer, error) ? other : QString();
    };
    RescueAtClose({QStringLiteral("The datalog (%1 lines)").arg(Lines.LineCount()),
                   FileDialogText.DialogSaveDatalogFile, QStringLiteral("csv (*.csv)"), write},
                  file, error);
}

void TFormMain::RescueAtClose(const TCloseFile &File, const QString &Failed, QString Error)
{
    const QString lost = File.Told + QStringLiteral(" was not saved.");
    // At a signal's shut-down nobody is there to answer.
    if (platform::ShutdownRequested()) {
        LogEvent(lost);
        qWarning("%s %s", qPrintable(Error), qPrintable(lost));
        return;
    }
    // Only the file name is proposed; the dialog opens in the rescue or home folder.
    const QString proposed = QFileInfo(Failed).fileName();
    // Each failed write is logged and the user is asked again. Cancelling or giving an empty name
    // ends the loop with the loss both logged and shown.
    for (;;) {
        platform::prompts().showMessage(
            QStringLiteral("%1 could not be saved: %2\nChoose another place for it.").arg(File.Told, Error));
        QString chosen = proposed;
        const QString folder = m_rescueFolder.isEmpty() ? QDir::homePath() : m_rescueFolder;
        if (!platform::prompts().saveFileName(File.Caption, folder, File.Filter, chosen) || chosen.isEmpty())
            break;
        // On failure the write updates Error, which the next round's message then shows.
        const QString written = File.Write(chosen, &Error);
        if (!written.isEmpty()) {
            m_rescueFolder = QFileInfo(written).absolutePath();
            // The told text names the file; "The datalog (3 lines)" is saved as "The datalog".
            const QString what = File.Told.section(QStringLiteral(" ("), 0, 0);
            LogEvent(QStringLiteral("%1 was saved in %2").arg(what, QDir::toNativeSeparators(written)));
            return;
        }
        LogEvent(Error);
    }
    LogEvent(lost);
    platform::prompts().showMessage(lost);
}

TFormMain::TLongJob::TLongJob(TFormMain &form) : m_form(form)
{
    // Counts running long jobs for as long as this object lives.
    ++m_form.m_longJobs;
}

TFormMain::TLongJob::~TLongJob()
{
    // Only the last job to end closes the window, and only if a close was asked for while jobs
    // ran.
    if (--m_form.m_longJobs > 0 || !m_form.m_closeAfterJob)
        return;
    m_form.m_closeAfterJob = false;
    // Once the job's handler has returned, never from inside it.
    QTimer::singleShot(0, &m_form, [form = &m_form] { form->close(); });
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A close during a long job is remembered and any running progress is cancelled. This close is
    // refused, and ~TLongJob retries it later.
    if (!m_closing && m_longJobs > 0) {
        m_closeAfterJob = true;
        if (platform::Progress *job = platform::Progress::running())
            job->cancel();
        event->ignore();
        return;
    }
    if (!m_closing) {
        // Any tool can refuse the program end, and the window then stays open.
        if (!ToolsAgreeToProgramEnd()) {
            event->ignore();
            return;
        }
        // Set before FormClose, so a later close event is accepted without asking again or saving
        // twice.
        m_closing = true;
        FormClose();
    }
    event->accept();
}

void TFormMain::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event->key());
    // The key is still passed on to the base class after FormKeyDown.
    QMainWindow::keyPressEvent(event);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Runs after the base resize, so the grid is laid out at the new size.
    FormResize();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs after the base show, so the PC tool entry is checked each time the window appears.
    FormShow();
}
