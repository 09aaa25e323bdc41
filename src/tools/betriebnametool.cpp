/*
 * Builds and drives the commissioning tool window: five step pages in a tab widget inside a scroll
 * area, a button bar under them, and a read-only memo below. The window is the view of a
 * TCommissioningVisit it owns, and it gives the visit callbacks for memo lines, holding the action
 * area, balancing colours, captions, closing and stopping. Loading, logging, saving and finishing
 * are left to the visit. Each button action goes through runAction, where Run decides whether it
 * starts and hands over further actions to run in the same loop. PrepareTool resets the window for
 * a visit, and the bar moves the pages one step at a time.
 */
#include "betriebnametool.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/formresizer.h"
#include "platform/timer.h"
#include "tools/categorypanels.h"
#include "tools/toolhost.h"
#include "tools/toolwidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int RefreshInterval = 1000;
constexpr int Countdown = 10;
constexpr int FirstCommissioningCountdown = 30;
// Counters S01_MADR to S33_MADR are cleared one after another by the first-commissioning action.
constexpr int HourCounters = 33;
constexpr int UnitWatchInterval = 500;

// Section names, as the memo names them.
const QString SectionSensorkonfiguration = QStringLiteral("sensorkonfiguration");

// The object name is what ownedComponent and the file's component texts look for, so it must match
// the keys used there.
QPushButton *makeButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TBetriebnametool::TBetriebnametool(TToolHost *Host, QWidget *parent)
    : QWidget(parent), m_visit(std::make_unique<TCommissioningVisit>(Host)), Host(Host)
{
    // These callbacks use widgets that buildControls creates below, so the visit must not call
    // them before construction ends.
    m_visit->Window = this;
    TCommissioningVisit::TView &view = m_visit->View;
    view.Memo = [this](const QString &Line) { showMemoLine(Line); };
    view.HoldActions = [this](bool Held) { ActionArea->setEnabled(!Held); };
    view.ShowBalancing = [this](bool On) {
        ToolWidgets::SetColour(but_einregulerung_an, On ? ToolWidgets::Green() : ToolWidgets::Gray());
        ToolWidgets::SetColour(but_einregulerung_aus, On ? ToolWidgets::Gray() : ToolWidgets::Green());
    };
    // Finds the control by object name; a missing name or a widget that is not a button gives an
    // empty string.
    view.Caption = [this](const QString &Name) {
        const auto *button = qobject_cast<const QAbstractButton *>(ownedComponent(Name));
        return button ? button->text() : QString();
    };
    view.CloseWindow = [this] { close(); };
    // When the visit stops, both timers stop, so neither the page refresh nor the unit watch runs
    // on.
    view.Stopped = [this] {
        UpdateValues->setEnabled(false);
        UnitWatch->setEnabled(false);
    };
    setObjectName(QStringLiteral("Betriebnametool"));
    setWindowTitle(QStringLiteral("Inbetriebname tool"));
    buildControls();
    // Both timers start disabled: PrepareTool enables UnitWatch, and startRun enables
    // UpdateValues.
    UpdateValues = new platform::Timer(this, RefreshInterval, false);
    UpdateValues->setObjectName(QStringLiteral("UpdateValues"));
    connect(UpdateValues, &platform::Timer::OnTimer, this, &TBetriebnametool::UpdateValuesTimer);
    UnitWatch = new platform::Timer(this, UnitWatchInterval, false);
    UnitWatch->setObjectName(QStringLiteral("UnitWatch"));
    connect(UnitWatch, &platform::Timer::OnTimer, this, &TBetriebnametool::UnitWatchTimer);
    resize(DesignWidth, DesignHeight);
    // The resizer is made after the design size is set and scales fonts only; FormResize does
    // nothing until it has started.
    IBNTresize = std::make_unique<platform::FormResizer>(this);
    IBNTresize->SetFontsOnly(true);
    IBNTresize->Start();
}

TBetriebnametool::~TBetriebnametool() = default;

TUnitOwner &TBetriebnametool::Owner()
{
    return *m_visit;
}

// ---- controls

void TBetriebnametool::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    // The fonts follow the window's size: a minimum the layout took from larger fonts must not keep the window
    // from shrinking again.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // The pages and the button bar sit in ActionArea, so HoldActions and runAction disable them
    // together while the memo stays usable.
    ActionArea = new QWidget(this);
    ActionArea->setObjectName(QStringLiteral("ActionArea"));
    auto *actionLayout = new QVBoxLayout(ActionArea);
    actionLayout->setContentsMargins(0, 0, 0, 0);

    Steppage = new QTabWidget(ActionArea);
    Steppage->setObjectName(QStringLiteral("Steppage"));
    // Each page gets its object name before it is added, so a component text of the file can
    // retitle its tab by that name.
    const auto page = [this](QWidget *widget, const char *name, const char *caption) {
        widget->setObjectName(QLatin1String(name));
        Steppage->addTab(widget, QString::fromUtf8(caption));
        return widget;
    };
    // The tab order is the step index, from 0 (selection) to 4 (sensors); nextPage, ButBackClick
    // and butBackAndsaveClick count with these numbers.
    Auswahl = page(buildSelectionPage(), "Auswahl", "Schritt 1: Auswahl");
    Einregulerung = page(buildBalancingPage(), "Einregulerung", "Schritt2: Einregulerung");
    Raumkonfiguration = page(buildRoomsPage(), "Raumkonfiguration", "Schritt 3: Raumkonfiguration");
    Heizmodulkonfiguration = page(buildHeatingPage(), "Heizmodulkonfiguration", "Schritt 4: Heizmodulkonfiguration");
    Sensorkonfiguration = page(buildSensorPage(), "Sensorkonfiguration", "Schritt 5: Sensorkonfiguration");

    ButPanel = new QWidget(ActionArea);
    ButPanel->setObjectName(QStringLiteral("ButPanel"));
    auto *bar = new QHBoxLayout(ButPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    ButBack = makeButton("ButBack", "Zurück", ButPanel);
    butBackAndsave = makeButton("butBackAndsave", "Speichern und Zurück", ButPanel);
    ButNext = makeButton("ButNext", "Weiter", ButPanel);
    for (QPushButton *b : {ButBack, butBackAndsave, ButNext})
        b->setMinimumSize(160, 32);
    bar->addWidget(ButBack);
    bar->addWidget(butBackAndsave);
    bar->addStretch(1);
    bar->addWidget(ButNext);
    // The bar stays disabled until startRun, so no step can be taken before the visit has started.
    ButPanel->setEnabled(false);
    butBackAndsave->setVisible(false);

    // Smaller than its controls need, a page scrolls instead of squeezing them out of sight; the button bar stays.
    PageScroll = new QScrollArea(ActionArea);
    PageScroll->setObjectName(QStringLiteral("PageScroll"));
    PageScroll->setFrameShape(QFrame::NoFrame);
    // Resizable, the page follows the area's size and scrolls only when the area is smaller than
    // the page's minimum.
    PageScroll->setWidgetResizable(true);
    PageScroll->setWidget(Steppage);
    actionLayout->addWidget(PageScroll, 1);
    actionLayout->addWidget(ButPanel);

    infomemo = new QPlainTextEdit(this);
    infomemo->setObjectName(QStringLiteral("infomemo"));
    infomemo->setReadOnly(true);
    infomemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    infomemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LabUnitState = new QLabel(ActionArea);
    LabUnitState->setObjectName(QStringLiteral("LabUnitState"));
    LabUnitState->setStyleSheet(QStringLiteral("background-color: #c00000; color: white; padding: 4px;"));
    // Over the tab row's empty end, in no layout: showing it moves nothing under the cursor. It lies over the page's
    // scroll area rather than in the page, whose end a narrow window scrolls out of sight (placeUnitState).
    LabUnitState->setVisible(false);
    // Together with the two connections below, this keeps LabUnitState over the tab row's end when
    // the view scrolls or the page changes.
    PageScroll->viewport()->installEventFilter(this);
    connect(PageScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeUnitState(); });
    connect(Steppage, &QTabWidget::currentChanged, this, [this] { placeUnitState(); });
    layout->addWidget(ActionArea, 1);
    layout->addWidget(infomemo);

    // The second click of a double-click comes before the technician saw the page the first one showed.
    m_pageSettle = new QTimer(this);
    // Single-shot: showPage starts it for one double-click interval, and barClick ignores the bar
    // while it runs.
    m_pageSettle->setSingleShot(true);
    // The bar buttons go through barClick, which drops clicks while a page settles or an action
    // runs; the selection page's buttons call their handlers directly.
    connect(ButNext, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::ButNextClick); });
    connect(ButBack, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::ButBackClick); });
    connect(butBackAndsave, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::butBackAndsaveClick); });
    // These connections need the buttons that buildSelectionPage made for the first page above;
    // placed before it, they would connect null pointers.
    connect(but_startINBT, &QPushButton::clicked, this, &TBetriebnametool::but_startINBTClick);
    connect(but_ResetHourCounters, &QPushButton::clicked, this, &TBetriebnametool::but_ResetHourCountersClick);
    connect(but_savesetpoints, &QPushButton::clicked, this, &TBetriebnametool::but_savesetpointsClick);
    connect(But_uploadsetpoints, &QPushButton::clicked, this, &TBetriebnametool::But_uploadsetpointsClick);
    // The loop index, 0 to 3 for the buttons S1, 1er, 2er and 3er, becomes the position looked up
    // in [SetpointFilepath].
    for (int i = 0; i < 4; ++i)
        connect(but_setpointfile[i], &QPushButton::clicked, this, [this, i] { but_setpointfileClick(i); });
}

QWidget *TBetriebnametool::buildSelectionPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(14);
    But_uploadsetpoints = makeButton("But_uploadsetpoints", "Vorhandenen Datensatz einspielen", page);
    but_savesetpoints = makeButton("but_savesetpoints", "Datensatz auslesen und speichern", page);
    but_startINBT = makeButton("but_startINBT", "Inbetriebnahme starten", page);
    but_ResetHourCounters = makeButton("but_ResetHourCounters", "Erst IBN", page);
    // The buttons are laid out in this order, not in the order they were made: start, first
    // commissioning, save, upload.
    for (QPushButton *b : {but_startINBT, but_ResetHourCounters, but_savesetpoints, But_uploadsetpoints}) {
        b->setMinimumHeight(48);
        layout->addWidget(b);
    }
    auto *files = new QHBoxLayout;
    const char *names[4] = {"but_setpointfile1", "but_setpointfile2", "but_setpointfile3", "but_setpointfile4"};
    const char *captions[4] = {"S1", "1er", "2er", "3er"};
    for (int i = 0; i < 4; ++i) {
        but_setpointfile[i] = makeButton(names[i], captions[i], page);
        but_setpointfile[i]->setMinimumHeight(40);
        files->addWidget(but_setpointfile[i]);
    }
    layout->addLayout(files);
    layout->addStretch(1);
    return page;
}

QWidget *TBetriebnametool::ownedComponent(const QString &Name) const
{
    if (Name.isEmpty())
        return nullptr;
    // Takes the first child of that name that isRuntimeControl rejects, so a control made at run
    // time with the same name is never retitled. An empty name is refused, because findChildren
    // would match every widget.
    for (QWidget *widget : findChildren<QWidget *>(Name)) {
        if (!isRuntimeControl(widget))
            return widget;
    }
    return nullptr;
}

// ---- the commissioning file

bool TBetriebnametool::LoadCommissioningFile(const QString &FileName)
{
    // The texts and the title below come from File, so they are read only after the visit has
    // loaded it; the result tells whether the file names registers.
    const bool registers = m_visit->LoadFile(FileName);
    LastOperatingMode = 9999;
    ApplyComponentTexts(File.ApplicationFormComponents);
    if (!File.Misch.Headline.isEmpty())
        setWindowTitle(File.Misch.Headline);
    return registers;
}

void TBetriebnametool::ApplyComponentTexts(const QStringList &Lines)
{
    // Each line gives a component name (LineKey) and a trimmed text (LineValue); names that match
    // no owned component are skipped.
    for (const QString &line : Lines) {
        QWidget *component = ownedComponent(AppTools::LineKey(line));
        if (!component)
            continue;
        const QString text = AppTools::LineValue(line).trimmed();
        // The tab check comes first, because a page is a plain QWidget that none of the casts
        // below would take.
        if (const int page = Steppage->indexOf(component); page >= 0)
            Steppage->setTabText(page, text);
        else if (auto *label = qobject_cast<QLabel *>(component))
            label->setText(text);
        else if (auto *panel = qobject_cast<TCaptionPanel *>(component))
            panel->SetCaption(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(component))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(component))
            group->setTitle(text);
    }
}

// ---- preparing, showing, closing

bool TBetriebnametool::PrepareTool()
{
    // Open already: its page and its memo (the record of this visit's writes) stay; the caller brings it to front.
    if (Run.active() && isVisible())
        return true;
    // Balancing still on: the open visit goes on, the caller brings it to front.
    if (!Run.mayPrepare())
        return true;
    try {
        // Without a primary screen, the window keeps its size and place.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // The window's frame and title take room of the work area too.
            const QRect work = screen->availableGeometry();
            // This is an assumed frame: 8 pixels at the sides and bottom, 36 for the title. On a
            // 1280×800 work area and a larger design size, the window gets 1264×756 and is
            // centred.
            const QMargins frame(8, 36, 8, 8);
            resize(std::min(work.width() - frame.left() - frame.right(), DesignWidth),
                   std::min(work.height() - frame.top() - frame.bottom(), DesignHeight));
            move(work.center() - QPoint(width() / 2, height() / 2));
        }
        // Step 1 is shown with the bar hidden and disabled; only startRun brings the bar back.
        showPage(0);
        ButPanel->setVisible(false);
        ButPanel->setEnabled(false);
        ButBack->setEnabled(false);
        ButBack->setVisible(false);
        // A run that ended on the last page left it shown; a new run starts without it.
        butBackAndsave->setVisible(false);
        // Everything of the last visit goes: the memo, the page values, the combo holds and the
        // refresh failures.
        infomemo->clear();
        PageValues.clear();
        m_comboHold.clear();
        m_refreshFailures.clear();
        showUnitState(false);
        m_visit->Prepare();
        // Without a host, an empty file name is loaded. A file without registers only adds a memo
        // line, and the preparation goes on.
        if (!LoadCommissioningFile(Host ? Host->CommissioningFileName() : QString()))
            memo(Text("MsgNoRegisters", QStringLiteral("The commissioning file names no registers ([MAdrNumber]): "
                                                       "nothing can be written.")));
        FillComboBoxes();
        ButNext->setText(nextCaption());
        HbdePanelReady = 0;
        // The unit watch runs from preparation on, while the value refresh waits for startRun.
        UnitWatch->setEnabled(true);
        return true;
    } catch (const std::exception &e) {
        // Active, the tool would keep the datalog from the broadcast and the graph while nothing shows it.
        Run.close();
        if (Host)
            Host->ShowGraphPage();
        message(QStringLiteral("The commissioning tool could not be prepared: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TBetriebnametool::FormShow()
{
    // Poll mode 2 while the tool is shown; FormClose sets 0 again.
    if (TModbusPanel *link = Host ? Host->Link() : nullptr)
        link->SetPollMode(2);
}

void TBetriebnametool::FormClose()
{
    if (Host) {
        Host->ShowGraphPage();
        if (TModbusPanel *link = Host->Link())
            link->SetPollMode(0);
    }
    // The action under way ends at its next step; balancing counts as ended.
    Run.close();
    UnitWatch->setEnabled(false);
    UpdateValues->setEnabled(false);
    if (Host)
        Host->StopLog();
    // Both balancing buttons turn grey, showing neither on nor off, whatever state the visit had.
    ToolWidgets::SetColour(but_einregulerung_an, ToolWidgets::Gray());
    ToolWidgets::SetColour(but_einregulerung_aus, ToolWidgets::Gray());
}

void TBetriebnametool::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show, one that comes from the window system, does not set the poll mode again.
    if (!event->spontaneous())
        FormShow();
}

void TBetriebnametool::FormResize()
{
    // A resize may come before the resizer exists or has started; it is skipped then.
    if (IBNTresize && IBNTresize->Started())
        IBNTresize->Resize();
}

void TBetriebnametool::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
    fitMemo();
}

void TBetriebnametool::fitMemo()
{
    // The memo takes what the page and the button bar leave, at least a few lines: the page scrolls only when the
    // window is too small for both.
    const QMargins margins = layout()->contentsMargins();
    // The height the page needs: the page's minimum height, the bar, the spacing of both layouts
    // and the outer margins.
    const int page = Steppage->minimumSizeHint().height() + ButPanel->sizeHint().height() +
                     ActionArea->layout()->spacing() + layout()->spacing() + margins.top() + margins.bottom();
    const int lines = infomemo->fontMetrics().lineSpacing();
    // With 15-pixel lines the least is 57. A 900-pixel window with a 600-pixel page gives max(57,
    // 300) as the top, so the memo gets 300. At 600 pixels the remainder 0 is raised to 57, and
    // the page scrolls.
    infomemo->setFixedHeight(std::clamp(height() - page, 3 * lines + 12, std::max(3 * lines + 12, height() / 3)));
}

namespace {
// Both phases of a question at once, for a caller that asks this tool alone.
bool answeredAndDone(TUnitOwner::Answer Answer, const std::function<bool()> &Act)
{
    // Agree needs no second phase, and Refuse ends the question; any other answer runs the second
    // phase, and its result counts.
    if (Answer == TUnitOwner::Answer::Agree)
        return true;
    return Answer != TUnitOwner::Answer::Refuse && Act();
}
} // namespace

bool TBetriebnametool::QueryProgramEnd()
{
    return answeredAndDone(m_visit->QueryProgramEnd(), [this] { return m_visit->ProgramEndAgreed(); });
}

bool TBetriebnametool::QueryBusAction(const TBusAction &Action)
{
    return answeredAndDone(m_visit->QueryBusAction(Action), [&] { return m_visit->BusActionAgreed(Action); });
}

void TBetriebnametool::closeEvent(QCloseEvent *event)
{
    // A hidden window closes at once, without asking Run or ending balancing.
    if (!isVisible()) {
        event->accept();
        return;
    }
    if (Run.deferWindowClose()) {
        event->ignore();
        return;
    }
    // Balancing not yet released must end first; if endBalancing(true) fails, the window stays
    // open.
    if (!Run.released() && !endBalancing(true)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// ---- actions

void TBetriebnametool::runAction(const std::function<void()> &Body)
{
    // One handler asked again while its action runs or waits is the same wish: the handler is the key.
    std::function<void()> next = Body;
    // The key is the lambda's type name, and each lambda expression has its own type, so a second
    // click on one button matches the first. The four setpoint-file buttons share one lambda
    // expression, and with it one key.
    if (!Run.beginAction(Body, QString::fromLatin1(Body.target_type().name())))
        return;
    ActionArea->setEnabled(false);
    // Runs this action, then each one Run hands over through takeNextAction, all with the action
    // area disabled.
    do {
        try {
            next();
        } catch (const std::exception &e) {
            // An exception stops only the current action: its text goes to the memo, and the loop
            // takes the next action.
            memo(Text("MsgActionStopped", QStringLiteral("Stopped: %1")).arg(QString::fromUtf8(e.what())));
        } catch (const TRefreshStop &) {
            // A rebuild after a value entry found the page's values incomplete: the next tick builds.
        }
    } while (Run.takeNextAction(next));
    ActionArea->setEnabled(true);
    Run.endAction();
    m_visit->ActionReturned();
}

void TBetriebnametool::startRun()
{
    // A visit that does not start leaves the bar hidden and the value refresh off.
    if (!m_visit->Start())
        return;
    UpdateValues->setEnabled(true);
    ButPanel->setEnabled(true);
    ButPanel->setVisible(true);
    // From page 0 this shows page 1, the balancing step.
    nextPage();
}

void TBetriebnametool::but_startINBTClick()
{
    runAction([this] { startRun(); });
}

void TBetriebnametool::but_ResetHourCountersClick()
{
    runAction([this] {
        QString stopMessage;
        // If StartLogging fails, the action ends without a message.
        if (!m_visit->StartLogging(Countdown))
            return;
        // Nothing is cleared unless the controller has sent a datalog line.
        if (!HasDatalogLine()) {
            message(Text("MsgNoLineNoClear", QStringLiteral("No datalog line came from the controller: the "
                                                            "operating-hour counters are not cleared. Check the "
                                                            "connection and try again.")));
            return;
        }
        // Left open while the writes run.
        if (Host)
            Host->Countdown(File.Misch.ProgressDialogWartenLn1, File.Misch.ProgressDialogWartenLn3, QString(),
                            FirstCommissioningCountdown, false);
        bool cleared = true;
        // Stops at the first failed write, or when the action may no longer go on. A failure at
        // S05_MADR leaves S06 to S33 untouched and keeps its message for the end.
        for (int n = 1; n <= HourCounters && cleared && actionGoesOn(); ++n) {
            // A two-digit, zero-padded number: n = 7 gives S07_MADR.
            const QString name = QStringLiteral("S%1_MADR").arg(n, 2, 10, QLatin1Char('0'));
            const QString what = rowName(File.sensorkonfiguration, name);
            cleared = NamedWrite(name, File.sensorkonfiguration, SectionSensorkonfiguration, 0, what);
            if (!cleared)
                stopMessage = Text("MsgCountersStopped",
                                   QStringLiteral("The operating-hour counter \"%1\" was not cleared (%2): the "
                                                  "counters after it were not cleared either, and the commissioning "
                                                  "does not start."))
                                  .arg(what, writeFailure(registerOf(File.sensorkonfiguration, name)));
        }
        // Ends the countdown opened above, on failure as well as on success.
        if (Host)
            Host->Countdown(QString(), QString(), QString(), 0, false);
        if (!cleared) {
            message(stopMessage);
            return;
        }
        // The run starts only when every counter was cleared and the action was not stopped
        // meanwhile.
        if (actionGoesOn())
            startRun();
    });
}

void TBetriebnametool::but_savesetpointsClick()
{
    runAction([this] {
        // Nothing is saved without a snapshot. A failed save shows a message only when the visit
        // gives a failure text.
        if (m_visit->WaitForSnapshot() && !m_visit->SaveDeviceSetpoints() && !m_visit->SaveFailure().isEmpty())
            message(m_visit->SaveFailure());
    });
}

void TBetriebnametool::But_uploadsetpointsClick()
{
    runAction([this] {
        if (Host)
            Host->LoadSetpointsFromFile();
    });
}

void TBetriebnametool::but_setpointfileClick(int Position)
{
    runAction([this, Position] {
        QString name;
        // The position is 0 to 3 from the button; a list with no entry there stops the action with
        // a message.
        if (!Commissioning::ListText(File.SetpointFilepath, Position, name)) {
            message(Text("MsgNoSetpointEntry", QStringLiteral("[SetpointFilepath] of the commissioning file has no "
                                                              "entry at position %1: no setpoint file is loaded."))
                        .arg(Position));
            return;
        }
        name = name.trimmed();
        // The name is checked before its backslashes become slashes, and then put under the data
        // root's setpoint folder: sub\a.txt becomes setpoint/sub/a.txt.
        if (!Commissioning::StaysInsideFolder(name)) {
            message(Text("MsgSetpointOutside", QStringLiteral("The setpoint file \"%1\" of [SetpointFilepath] is not "
                                                              "inside the setpoint folder: it is not loaded."))
                        .arg(name));
            return;
        }
        // The file may name a subfolder the Windows way.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        LoadSetpointFileToDevice((Host ? Host->DataRoot() : QString()) + QStringLiteral("setpoint/") + name);
    });
}

void TBetriebnametool::LoadSetpointFileToDevice(const QString &Path)
{
    // A missing file is reported with the file's own error text, followed by the path.
    if (!QFileInfo(Path).isFile()) {
        message(File.Misch.FileSetpointerrortext + QLatin1Char(' ') + Path);
        return;
    }
    TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr;
    if (!writer)
        return;
    // Auto-close is 1 only for the modal run of a loaded file; whenever a writer exists, it is set
    // back to 0 afterwards, loaded or not.
    if (writer->LoadSetpointFile(Path)) {
        writer->ClearResultList();
        writer->SetAutoClose(1);
        writer->StartProductionTimer();
        writer->RunModal(this);
    }
    writer->SetAutoClose(0);
}

// ---- pages

QString TBetriebnametool::nextCaption() const
{
    // An empty ButNextTxt in the file falls back to "Weiter".
    return File.Misch.ButNextTxt.isEmpty() ? QStringLiteral("Weiter") : File.Misch.ButNextTxt;
}

QString TBetriebnametool::finishCaption() const
{
    return File.Misch.ButNextTxtLn2.isEmpty() ? QStringLiteral("Fertigstellen") : File.Misch.ButNextTxtLn2;
}

bool TBetriebnametool::PageSettling() const
{
    // True for one double-click interval after showPage changed the page.
    return m_pageSettle->isActive();
}

void TBetriebnametool::barClick(void (TBetriebnametool::*Handler)())
{
    // A click while the page settles or an action runs is dropped, not queued.
    if (PageSettling() || Run.actionRunning())
        return;
    (this->*Handler)();
}

void TBetriebnametool::showPage(int Index)
{
    // Only a real page change starts the settle time; showing the current page again does not.
    if (Index != Steppage->currentIndex())
        m_pageSettle->start(QApplication::doubleClickInterval());
    // The tab bar switches to any enabled tab on Ctrl+Tab, Ctrl+PgUp/PgDn or the wheel, hidden or not: the pages
    // follow one another only through the button bar.
    Steppage->setTabVisible(Index, true);
    Steppage->setTabEnabled(Index, true);
    Steppage->setCurrentIndex(Index);
    // Every other tab is disabled and hidden, so only the bar can change the page.
    for (int i = 0; i < Steppage->count(); ++i) {
        if (i != Index) {
            Steppage->setTabEnabled(i, false);
            Steppage->setTabVisible(i, false);
        }
    }
    // The values of the page shown before must not reach a button of this one before the next tick.
    try {
        // If the conversion throws, PageValues is emptied rather than left holding the last page's
        // values.
        convertPageValues();
    } catch (...) {
        PageValues.clear();
    }
}

void TBetriebnametool::nextPage()
{
    // Only the last page finishes: with both captions alike (an empty [Misch]) the start's own step would otherwise
    // write, save and close at once.
    const int current = Steppage->currentIndex();
    if (current >= LastPage) {
        finishRun();
        return;
    }
    const int next = current + 1;
    showPage(next);
    // Back appears from page 2 on, so the balancing page offers no way back to the selection.
    if (next > 1) {
        ButBack->setEnabled(true);
        ButBack->setVisible(true);
    }
    // From page 4 (sensors) on, Next carries the finish caption and the save-and-back button is
    // shown.
    if (next > 3) {
        ButNext->setText(finishCaption());
        butBackAndsave->setVisible(true);
    }
    ClearComboSelections();
}

void TBetriebnametool::ButNextClick()
{
    runAction([this] { nextPage(); });
}

void TBetriebnametool::ButBackClick()
{
    runAction([this] {
        const int current = Steppage->currentIndex();
        // Back never goes below page 1. From page 3, back goes to 2, and the Next caption is
        // restored. From page 2, back goes to 1, and Back is hidden.
        const int back = current > 1 ? current - 1 : current;
        showPage(back);
        if (back > 1) {
            ButNext->setText(nextCaption());
            butBackAndsave->setVisible(false);
        } else {
            ButBack->setEnabled(false);
            ButBack->setVisible(false);
        }
    });
}

void TBetriebnametool::finishRun()
{
    // The visit gets the caption now on Next; when it returns false, the window stays open on the
    // last page.
    if (!m_visit->Finish(ButNext->text()))
        return;
    butBackAndsave->setVisible(false);
    close();
}

void TBetriebnametool::butBackAndsaveClick()
{
    runAction([this] {
        if (!m_visit->SaveAndGoBack(butBackAndsave->text()))
            return;
        // After a save, the run goes back to page 1 with the ordinary Next caption and without
        // Back.
        showPage(1);
        butBackAndsave->setVisible(false);
        ButBack->setVisible(false);
        ButNext->setText(nextCaption());
    });
}

// ---- writes

void TBetriebnametool::showMemoLine(const QString &Line)
{
    infomemo->appendPlainText(Line);
    // Qt follows only while the view is at its end; a resize or a look further up leaves it behind for good.
    infomemo->verticalScrollBar()->setValue(infomemo->verticalScrollBar()->maximum());
    // Back to the left edge, since unwrapped lines may have left the view scrolled sideways.
    infomemo->horizontalScrollBar()->setValue(0);
}

void TBetriebnametool::EditDescriptorRow(const QString &ShownValue, const QString &Row)
{
    // Without a host, no value entry opens.
    if (Host)
        Host->OpenValueEntry(Row, ShownValue, true);
}
