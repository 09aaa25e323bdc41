#include "betriebnametool.h"

#include "link/apptools.h"
#include "link/confirmedwrite.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "platform/formresizer.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/shutdownsignals.h"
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

const QString TBetriebnametool::DeviceName = QStringLiteral("Device QZV");

namespace {

constexpr int RefreshInterval = 1000;
constexpr int StartCountdown = 14;
constexpr int Countdown = 10;
constexpr int FirstCommissioningCountdown = 30;
constexpr int FirstLineWaitSteps = 300; // of 100 ms: 30 s after the countdown
constexpr int CycleWaitSteps = 100;     // 10 s
constexpr int HourCounters = 33;
constexpr int UnitWatchInterval = 500;

// Section names, as the memo names them.
const QString SectionEinregulerung = QStringLiteral("einregulerung");
const QString SectionRaumkonfiguration = QStringLiteral("raumkonfiguration");
const QString SectionSensorkonfiguration = QStringLiteral("sensorkonfiguration");

QPushButton *makeButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TBetriebnametool::TBetriebnametool(TToolHost *Host, QWidget *parent) : QWidget(parent), Host(Host)
{
    setObjectName(QStringLiteral("Betriebnametool"));
    setWindowTitle(QStringLiteral("Inbetriebname tool"));
    buildControls();
    UpdateValues = new platform::Timer(this, RefreshInterval, false);
    UpdateValues->setObjectName(QStringLiteral("UpdateValues"));
    connect(UpdateValues, &platform::Timer::OnTimer, this, &TBetriebnametool::UpdateValuesTimer);
    UnitWatch = new platform::Timer(this, UnitWatchInterval, false);
    UnitWatch->setObjectName(QStringLiteral("UnitWatch"));
    connect(UnitWatch, &platform::Timer::OnTimer, this, &TBetriebnametool::UnitWatchTimer);
    resize(DesignWidth, DesignHeight);
    IBNTresize = std::make_unique<platform::FormResizer>(this);
    IBNTresize->SetFontsOnly(true);
    IBNTresize->Start();
}

TBetriebnametool::~TBetriebnametool() = default;

// ---- controls

void TBetriebnametool::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    // The fonts follow the window's size: a minimum the layout took from larger fonts must not keep the window
    // from shrinking again.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    ActionArea = new QWidget(this);
    ActionArea->setObjectName(QStringLiteral("ActionArea"));
    auto *actionLayout = new QVBoxLayout(ActionArea);
    actionLayout->setContentsMargins(0, 0, 0, 0);

    Steppage = new QTabWidget(ActionArea);
    Steppage->setObjectName(QStringLiteral("Steppage"));
    const auto page = [this](QWidget *widget, const char *name, const char *caption) {
        widget->setObjectName(QLatin1String(name));
        Steppage->addTab(widget, QString::fromUtf8(caption));
        return widget;
    };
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
    ButPanel->setEnabled(false);
    butBackAndsave->setVisible(false);

    // Smaller than its controls need, a page scrolls instead of squeezing them out of sight; the button bar stays.
    PageScroll = new QScrollArea(ActionArea);
    PageScroll->setObjectName(QStringLiteral("PageScroll"));
    PageScroll->setFrameShape(QFrame::NoFrame);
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
    PageScroll->viewport()->installEventFilter(this);
    connect(PageScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeUnitState(); });
    connect(Steppage, &QTabWidget::currentChanged, this, [this] { placeUnitState(); });
    layout->addWidget(ActionArea, 1);
    layout->addWidget(infomemo);

    // The second click of a double-click comes before the technician saw the page the first one showed.
    m_pageSettle = new QTimer(this);
    m_pageSettle->setSingleShot(true);
    connect(ButNext, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::ButNextClick); });
    connect(ButBack, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::ButBackClick); });
    connect(butBackAndsave, &QPushButton::clicked, this, [this] { barClick(&TBetriebnametool::butBackAndsaveClick); });
    connect(but_startINBT, &QPushButton::clicked, this, &TBetriebnametool::but_startINBTClick);
    connect(but_ResetHourCounters, &QPushButton::clicked, this, &TBetriebnametool::but_ResetHourCountersClick);
    connect(but_savesetpoints, &QPushButton::clicked, this, &TBetriebnametool::but_savesetpointsClick);
    connect(But_uploadsetpoints, &QPushButton::clicked, this, &TBetriebnametool::But_uploadsetpointsClick);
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
    for (QWidget *widget : findChildren<QWidget *>(Name)) {
        if (!isRuntimeControl(widget))
            return widget;
    }
    return nullptr;
}

// ---- the commissioning file

bool TBetriebnametool::LoadCommissioningFile(const QString &FileName)
{
    if (Commissioning::IsPlainFileName(FileName)) {
        const QString cfg = Host ? Host->CfgDir() : QString();
        File.Load(cfg + FileName);
    } else {
        // The profile names a file in the cfg folder; a path there could read any file.
        File.Clear();
        message(QStringLiteral("The commissioning file \"%1\" of the profile is not a file name in the cfg folder: "
                               "no commissioning file is loaded.")
                    .arg(FileName));
    }
    LastOperatingMode = 9999;
    setSecretRegisters();
    ApplyComponentTexts(File.ApplicationFormComponents);
    if (!File.Misch.Headline.isEmpty())
        setWindowTitle(File.Misch.Headline);
    return !File.MAdrNumber.isEmpty();
}

QString TBetriebnametool::Text(const char *Key, const QString &English) const
{
    const QString text = Commissioning::KeyValue(File.MischLines, QLatin1String(Key));
    return text.isEmpty() ? English : text;
}

bool TBetriebnametool::AskYesNo(const QString &Question) const
{
    platform::ButtonTexts captions;
    const std::pair<platform::Button, QLatin1String> keys[] = {{platform::Button::Yes, QLatin1String("MsgYes")},
                                                               {platform::Button::No, QLatin1String("MsgNo")}};
    for (const auto &[button, key] : keys) {
        const QString caption = Commissioning::KeyValue(File.MischLines, key);
        if (!caption.isEmpty())
            captions.insert(button, caption);
    }
    return platform::prompts().messageDlgCaptioned(Question, platform::MsgType::Confirmation, platform::YesNo,
                                                   captions) == platform::Button::Yes;
}

void TBetriebnametool::setSecretRegisters()
{
    // The two passwords' registers join the link's secrets, so that no log shows a code written to them.
    TModbusPanel *link = Host ? Host->Link() : nullptr;
    if (!link)
        return;
    for (const char *name : {"V10_MADR", "Q7_MADR"}) {
        const int reg = Commissioning::RegisterAddress(
            File.einregulerung, Commissioning::RegisterRowKey(File.MAdrNumber, QLatin1String(name)));
        if (reg != Commissioning::NoRegister)
            link->AddSecretRegister(reg);
    }
}

void TBetriebnametool::ApplyComponentTexts(const QStringList &Lines)
{
    for (const QString &line : Lines) {
        QWidget *component = ownedComponent(AppTools::LineKey(line));
        if (!component)
            continue;
        const QString text = AppTools::LineValue(line).trimmed();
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
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            // The window's frame and title take room of the work area too.
            const QRect work = screen->availableGeometry();
            const QMargins frame(8, 36, 8, 8);
            resize(std::min(work.width() - frame.left() - frame.right(), DesignWidth),
                   std::min(work.height() - frame.top() - frame.bottom(), DesignHeight));
            move(work.center() - QPoint(width() / 2, height() / 2));
        }
        showPage(0);
        ButPanel->setVisible(false);
        ButPanel->setEnabled(false);
        ButBack->setEnabled(false);
        ButBack->setVisible(false);
        // A run that ended on the last page left it shown; a new run starts without it.
        butBackAndsave->setVisible(false);
        infomemo->clear();
        DatalogLines.clear();
        PageValues.clear();
        m_comboHold.clear();
        m_refreshFailures.clear();
        showUnitState(false);
        Run.prepare();
        if (!LoadCommissioningFile(Host ? Host->CommissioningFileName() : QString()))
            memo(Text("MsgNoRegisters", QStringLiteral("The commissioning file names no registers ([MAdrNumber]): "
                                                       "nothing can be written.")));
        FillComboBoxes();
        ButNext->setText(nextCaption());
        HbdePanelReady = 0;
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
    ToolWidgets::SetColour(but_einregulerung_an, ToolWidgets::Gray());
    ToolWidgets::SetColour(but_einregulerung_aus, ToolWidgets::Gray());
}

void TBetriebnametool::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TBetriebnametool::FormResize()
{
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
    const int page = Steppage->minimumSizeHint().height() + ButPanel->sizeHint().height() +
                     ActionArea->layout()->spacing() + layout()->spacing() + margins.top() + margins.bottom();
    const int lines = infomemo->fontMetrics().lineSpacing();
    infomemo->setFixedHeight(std::clamp(height() - page, 3 * lines + 12, std::max(3 * lines + 12, height() / 3)));
}

bool TBetriebnametool::QueryProgramEnd()
{
    switch (Run.queryProgramEnd()) {
    case TCommissioningRun::EndAnswer::Agree:
        return true;
    case TCommissioningRun::EndAnswer::Wait:
        return false;
    case TCommissioningRun::EndAnswer::PutBack:
        break;
    }
    return endBalancing(!platform::ShutdownRequested());
}

void TBetriebnametool::ProgramEnds()
{
    Run.release();
    UpdateValues->setEnabled(false);
    UnitWatch->setEnabled(false);
}

void TBetriebnametool::closeEvent(QCloseEvent *event)
{
    if (!isVisible()) {
        event->accept();
        return;
    }
    if (Run.deferWindowClose()) {
        event->ignore();
        return;
    }
    if (!Run.released() && !endBalancing(true)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TBetriebnametool::endBalancing(bool Ask, const QString &Question)
{
    if (!Run.balancingOn())
        return true;
    const QString off = but_einregulerung_aus->text();
    if (Ask) {
        const QString question =
            !Question.isEmpty() ? Question
                                : Text("MsgEndBalancing", QStringLiteral("Balancing is still on: the unit may be in "
                                                                         "mode 9. \"%1\" now, then close?"))
                                      .arg(off);
        if (!AskYesNo(question))
            return false;
    }
    bool told = false;
    // A signal's shut-down does not wait for the retries of writes that a silent unit cannot confirm.
    if ((Ask || !UnitSilent()) && Run.beginAction()) {
        ActionArea->setEnabled(false);
        // What it could not put back, it tells itself, unless the program's end stopped it.
        told = BalancingOffSequence(Ask) || actionGoesOn();
        ActionArea->setEnabled(true);
        Run.endAction();
    } else {
        Run.beginEndWrites(registersOf(BalancingOffWrites())); // none of them written
    }
    if (!told) {
        const QString text = Text("MsgLeftInMode9", QStringLiteral("The unit was not put back (\"%1\" was not "
                                                                   "written completely): it may stay in mode 9."))
                                 .arg(off);
        memo(text);
        if (Host)
            Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
        if (Ask)
            message(text);
    }
    Run.giveUpBalancing();
    return true;
}

void TBetriebnametool::pendingEnd()
{
    switch (Run.takePendingEnd()) {
    case TCommissioningRun::PendingEnd::Window:
        close();
        break;
    case TCommissioningRun::PendingEnd::Program:
        if (Host)
            Host->RequestProgramEnd();
        break;
    case TCommissioningRun::PendingEnd::None:
        break;
    }
}

// ---- actions

void TBetriebnametool::runAction(const std::function<void()> &Body)
{
    if (!Run.beginAction())
        return;
    ActionArea->setEnabled(false);
    try {
        Body();
    } catch (const std::exception &e) {
        memo(Text("MsgActionStopped", QStringLiteral("Stopped: %1")).arg(QString::fromUtf8(e.what())));
    } catch (const TRefreshStop &) {
        // A rebuild after a value entry found the page's values incomplete: the next tick builds.
    }
    ActionArea->setEnabled(true);
    Run.endAction();
    pendingEnd();
}

void TBetriebnametool::countdown(const QString &Info, int Seconds)
{
    if (Host)
        Host->Countdown(File.Misch.ProgressDialogWartenLn1, Info, QString(), Seconds, true);
}

bool TBetriebnametool::waitForFirstLine()
{
    for (int step = 0; step < FirstLineWaitSteps && !HasDatalogLine() && actionGoesOn(); ++step)
        platform::PumpWait(100);
    if (!actionGoesOn())
        return false;
    if (!HasDatalogLine()) {
        message(Text("MsgNoFirstLine", QStringLiteral("No datalog line came from the controller within 30 seconds: "
                                                      "the commissioning does not start. Check the connection and "
                                                      "start again.")));
        return false;
    }
    return true;
}

bool TBetriebnametool::waitForCycles(int Count)
{
    const qsizetype wanted = DatalogLines.size() + Count;
    for (int step = 0; step < CycleWaitSteps && DatalogLines.size() < wanted && actionGoesOn(); ++step)
        platform::PumpWait(100);
    return DatalogLines.size() >= wanted;
}

bool TBetriebnametool::waitForFreshCycle()
{
    const qsizetype wanted = DatalogLines.size() + 1;
    for (int step = 0; step < FirstLineWaitSteps && DatalogLines.size() < wanted && actionGoesOn() && Host->Logging() &&
                       !UnitSilent();
         ++step)
        platform::PumpWait(100);
    return DatalogLines.size() >= wanted && !UnitSilent();
}

bool TBetriebnametool::startLogging(int Seconds)
{
    if (!Host)
        return false;
    Host->StartLog(false, true, this);
    if (!HasDatalogLine())
        countdown(File.Misch.ProgressDialogWartenLn2, Seconds);
    return actionGoesOn();
}

void TBetriebnametool::startRun()
{
    if (!startLogging(StartCountdown) || !waitForFirstLine())
        return;
    // The window closed meanwhile: nothing is started.
    if (!Run.start())
        return;
    ReadRoomNames();
    UpdateValues->setEnabled(true);
    ButPanel->setEnabled(true);
    ButPanel->setVisible(true);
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
        if (!startLogging(Countdown))
            return;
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
        for (int n = 1; n <= HourCounters && cleared && actionGoesOn(); ++n) {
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
        if (Host)
            Host->Countdown(QString(), QString(), QString(), 0, false);
        if (!cleared) {
            message(stopMessage);
            return;
        }
        if (actionGoesOn())
            startRun();
    });
}

bool TBetriebnametool::saveDeviceSetpoints()
{
    if (!Host)
        return false;
    bool found = false;
    if (const TModbusPanel *link = Host->Link()) {
        for (int d = 0; d < link->Devices().Count(); ++d)
            found = found || link->Devices().GetItem(d)->Name == DeviceName;
    }
    m_saveFailure.clear();
    if (!found) {
        notSaved(Text("MsgNoDevice", QStringLiteral("The profile has no device \"%1\": its setpoints cannot be saved."))
                     .arg(DeviceName));
        return false;
    }
    if (!Host->Logging()) {
        notSaved(Text("MsgNotLoggingNotSaved", QStringLiteral("Logging is off: no values come from the unit, so the "
                                                              "setpoints were not saved.")));
        return false;
    }
    // Values of a unit that no longer answers would be saved as if it still held them: a cycle that ends from now
    // on shows that it does.
    if (UnitSilent() || Host->CycleData().isEmpty() || !waitForFreshCycle()) {
        notSaved(Text("MsgSilentNotSaved", QStringLiteral("The unit does not answer: it has sent no complete set of "
                                                          "values, so the setpoints were not saved.")));
        return false;
    }
    if (Host->SaveSetpoints(DeviceName))
        return true;
    notSaved(QString());
    return false;
}

void TBetriebnametool::notSaved(const QString &Why)
{
    const QString text = Why.isEmpty() ? Text("MsgSaveCancelled", QStringLiteral("Not saved: no setpoint file was "
                                                                                 "written."))
                                       : Why;
    memo(text);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    // A cancelled dialog was the user's own choice; the caller's message tells what happens next.
    m_saveFailure = Why;
}

QString TBetriebnametool::whyNotSaved(const QString &Then) const
{
    return m_saveFailure.isEmpty() ? Then : m_saveFailure + QLatin1Char('\n') + Then;
}

bool TBetriebnametool::waitForSnapshot()
{
    if (!Host)
        return false;
    // While logging runs it goes on as it is: a restart would drop the cycle already there.
    if (!Host->Logging())
        Host->StartLog(false, true, this);
    const auto ready = [this] { return !Host->CycleData().isEmpty(); };
    if (!ready())
        countdown(File.Misch.ProgressDialogWartenLn2, Countdown);
    for (int step = 0; step < FirstLineWaitSteps && !ready() && actionGoesOn(); ++step)
        platform::PumpWait(100);
    if (!actionGoesOn())
        return false;
    if (!ready()) {
        message(Text("MsgNoSnapshot", QStringLiteral("No complete set of values came from the controller: nothing "
                                                     "is saved. Check the connection and try again.")));
        return false;
    }
    return true;
}

void TBetriebnametool::but_savesetpointsClick()
{
    runAction([this] {
        if (waitForSnapshot() && !saveDeviceSetpoints() && !m_saveFailure.isEmpty())
            message(m_saveFailure);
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
        if (!Commissioning::ListText(File.SetpointFilepath, Position, name)) {
            message(Text("MsgNoSetpointEntry", QStringLiteral("[SetpointFilepath] of the commissioning file has no "
                                                              "entry at position %1: no setpoint file is loaded."))
                        .arg(Position));
            return;
        }
        name = name.trimmed();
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
    if (!QFileInfo(Path).isFile()) {
        message(File.Misch.FileSetpointerrortext + QLatin1Char(' ') + Path);
        return;
    }
    TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr;
    if (!writer)
        return;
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
    return File.Misch.ButNextTxt.isEmpty() ? QStringLiteral("Weiter") : File.Misch.ButNextTxt;
}

QString TBetriebnametool::finishCaption() const
{
    return File.Misch.ButNextTxtLn2.isEmpty() ? QStringLiteral("Fertigstellen") : File.Misch.ButNextTxtLn2;
}

bool TBetriebnametool::PageSettling() const
{
    return m_pageSettle->isActive();
}

void TBetriebnametool::barClick(void (TBetriebnametool::*Handler)())
{
    if (PageSettling() || Run.actionRunning())
        return;
    (this->*Handler)();
}

void TBetriebnametool::showPage(int Index)
{
    if (Index != Steppage->currentIndex())
        m_pageSettle->start(QApplication::doubleClickInterval());
    // The tab bar switches to any enabled tab on Ctrl+Tab, Ctrl+PgUp/PgDn or the wheel, hidden or not: the pages
    // follow one another only through the button bar.
    Steppage->setTabVisible(Index, true);
    Steppage->setTabEnabled(Index, true);
    Steppage->setCurrentIndex(Index);
    for (int i = 0; i < Steppage->count(); ++i) {
        if (i != Index) {
            Steppage->setTabEnabled(i, false);
            Steppage->setTabVisible(i, false);
        }
    }
    // The values of the page shown before must not reach a button of this one before the next tick.
    try {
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
    if (next > 1) {
        ButBack->setEnabled(true);
        ButBack->setVisible(true);
    }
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
    if (!BalancingOffSequence())
        return;
    if (actionGoesOn() && HasDatalogLine())
        countdown(File.Misch.ProgressDialogWartenLn4, Countdown);
    if (!WriteSequence({{"A01_MADR", 3, false}}, ButNext->text()))
        return;
    // The file holds the last complete cycle's values: without two more cycles it would record the mode as it
    // was before this write, and loading it later would write that back.
    waitForCycles(2);
    if (!actionGoesOn())
        return;
    if (!saveDeviceSetpoints()) {
        // The saving may have stopped logging; the tool stays, shows the unit again, and the finish can be done
        // again.
        if (actionGoesOn() && Host && !Host->Logging())
            Host->StartLog(false, true, this);
        message(whyNotSaved(Text("MsgNotSaved", QStringLiteral("The setpoints were not saved: the tool stays open. "
                                                               "Press \"%1\" to save them and finish."))
                                .arg(ButNext->text())));
        return;
    }
    if (!actionGoesOn())
        return;
    butBackAndsave->setVisible(false);
    close();
}

void TBetriebnametool::butBackAndsaveClick()
{
    runAction([this] {
        if (HasDatalogLine()) {
            if (!BalancingOffSequence())
                return;
            if (actionGoesOn())
                countdown(File.Misch.ProgressDialogWartenLn4, Countdown);
        }
        if (!actionGoesOn())
            return;
        const bool saved = saveDeviceSetpoints();
        if (!actionGoesOn() || !Host)
            return;
        if (!saved) {
            // As in the finish: the tool stays on this page, showing the unit, and the save can be done again.
            if (!Host->Logging())
                Host->StartLog(false, true, this);
            message(whyNotSaved(Text("MsgBackNotSaved", QStringLiteral("The setpoints were not saved: the tool "
                                                                       "stays on this page. Press \"%1\" to save "
                                                                       "them and go back."))
                                    .arg(butBackAndsave->text())));
            return;
        }
        Host->StartLog(false, true, this);
        showPage(1);
        butBackAndsave->setVisible(false);
        ButBack->setVisible(false);
        ButNext->setText(nextCaption());
    });
}

// ---- writes

void TBetriebnametool::memo(const QString &Line)
{
    infomemo->appendPlainText(Line);
    // Qt follows only while the view is at its end; a resize or a look further up leaves it behind for good.
    infomemo->verticalScrollBar()->setValue(infomemo->verticalScrollBar()->maximum());
    infomemo->horizontalScrollBar()->setValue(0);
}

void TBetriebnametool::message(const QString &Text)
{
    platform::prompts().showMessage(Text);
}

bool TBetriebnametool::confirmedWrite(int Value, int Register, const QString &What)
{
    const UnitPutBack::TAnswer answer = writeToUnit(Value, Register, What);
    return answer.Result == 0 && answer.Reason.isEmpty();
}

UnitPutBack::TAnswer TBetriebnametool::writeToUnit(int Value, int Register, const QString &What)
{
    if (!Run.mayWrite())
        return {platform::ModbusControl::ResultRefused, writeFailure(Register)};
    TConfirmedWrite *writer = Host ? Host->ConfirmedWrite() : nullptr;
    if (!writer) {
        const QString text =
            Text("MsgNoWritePath", QStringLiteral("No write path to the controller: register %1 not written"))
                .arg(Register);
        memo(text);
        return {platform::ModbusControl::ResultRefused, text};
    }
    TConfirmedWrite::TPolicy policy;
    policy.Refuse = [this]() -> QString {
        // Once the program ends nothing goes to the link any more, which the main window frees.
        return Run.released() ? QStringLiteral("the program ends") : QString();
    };
    policy.GiveUp = policy.Refuse;
    // Every step of the write goes to the link's debug log, beside the transactions it made; the memo gets the
    // outcome in the installer's words.
    policy.Log = [this](const QString &Line) {
        if (TModbusPanel *link = Host->Link())
            link->AddDebugLine(Line);
    };
    UnitPutBack::TAnswer answer = UnitPutBack::ConfirmedAnswer(*writer, {Register, Value}, policy);
    // A code written to a secret register stays hidden.
    const QString shown = writer->ShownValue(Value, Register);
    if (answer.Result == 0 && answer.Reason.isEmpty()) {
        memo(Text("MsgWriteOk", QStringLiteral("%1: %2 written to register %3")).arg(What, shown).arg(Register));
        return answer;
    }
    const QString why = writeFailure(Register);
    memo(Text("MsgWriteFailed", QStringLiteral("%1: %2 not written to register %3: %4"))
             .arg(What, shown)
             .arg(Register)
             .arg(why));
    if (!answer.Reason.isEmpty())
        answer.Reason = why;
    return answer;
}

QString TBetriebnametool::writeFailure(int Register) const
{
    if (!Host || !Host->Logging() || Run.released())
        return Text("MsgWhyNotLogging", QStringLiteral("logging is off"));
    if (const TModbusPanel *link = Host->Link(); link && link->LastWrite().Register == Register) {
        const int result = link->LastWrite().Result;
        if (result >= 512 && result < 768)
            return Text("MsgWhyRefused", QStringLiteral("the unit refused it (exception %1)")).arg(result - 512);
        if (result == 768)
            return Text("MsgWhyInvalid", QStringLiteral("the unit's answer was not valid"));
    }
    if (UnitSilent())
        return Text("MsgWhySilent", QStringLiteral("the unit does not answer"));
    return Text("MsgWhyUnconfirmed", QStringLiteral("the unit did not confirm it"));
}

int TBetriebnametool::registerOf(const QStringList &Rows, const QString &RegisterName) const
{
    return Commissioning::RegisterAddress(Rows, Commissioning::RegisterRowKey(File.MAdrNumber, RegisterName));
}

QString TBetriebnametool::rowName(const QStringList &Rows, const QString &RegisterName) const
{
    // The row's own name ("Betriebsart"), as the setpoint tree shows it; the register name when it has none.
    const QString key = Commissioning::RegisterRowKey(File.MAdrNumber, RegisterName);
    const QString row = Commissioning::KeyValue(Rows, key);
    const QString name = AppTools::GetRecordField(row, 1).trimmed();
    return name.isEmpty() ? RegisterName : name;
}

bool TBetriebnametool::NamedWrite(const QString &RegisterName, const QStringList &Rows, const QString &Section,
                                  int Value, const QString &What)
{
    if (!actionGoesOn())
        return false;
    const int reg = registerOf(Rows, RegisterName);
    if (reg == Commissioning::NoRegister) {
        memo(Text("MsgNoRegister", QStringLiteral("No register for %1 in [%2]: nothing written"))
                 .arg(RegisterName, Section));
        return false;
    }
    return confirmedWrite(Value, reg, What.isEmpty() ? rowName(Rows, RegisterName) : What);
}

bool TBetriebnametool::WriteSequence(const QVector<TNamedValue> &Writes, const QString &What, bool Tell)
{
    for (const TNamedValue &w : Writes) {
        const QString name = QLatin1String(w.Name);
        const QStringList &rows = w.Rooms ? File.raumkonfiguration : File.einregulerung;
        const QString row = rowName(rows, name);
        const bool ok = NamedWrite(name, rows, w.Rooms ? SectionRaumkonfiguration : SectionEinregulerung, w.Value,
                                   What + QStringLiteral(", ") + row);
        if (!actionGoesOn())
            return false;
        if (!ok) {
            const int reg = registerOf(rows, name);
            const QString why = reg == Commissioning::NoRegister
                                    ? Text("MsgWhyNoRegister", QStringLiteral("the commissioning file names no "
                                                                              "register for it"))
                                    : writeFailure(reg);
            const QString text = Text("MsgSequenceStopped", QStringLiteral("\"%1\" stopped: \"%2\" was not written "
                                                                           "(%3), and nothing after it was sent."))
                                     .arg(What, row, why);
            memo(text);
            if (Tell)
                message(text);
            return false;
        }
    }
    return true;
}

const QVector<TBetriebnametool::TNamedValue> &TBetriebnametool::BalancingOffWrites()
{
    static const QVector<TNamedValue> writes = {{"A01_MADR", 0, false}, {"T01_MADR", 0, false}, {"T06_MADR", 0, false},
                                                {"T07_MADR", 0, false}, {"T05_MADR", 0, false}, {"T18_MADR", 0, false},
                                                {"V04_MADR", 1, false}, {"Lxxx_MADR", 1, true}};
    return writes;
}

QList<int> TBetriebnametool::registersOf(const QVector<TNamedValue> &Writes) const
{
    QList<int> registers;
    for (const TNamedValue &w : Writes) {
        const int reg = registerOf(w.Rooms ? File.raumkonfiguration : File.einregulerung, QLatin1String(w.Name));
        if (reg != Commissioning::NoRegister)
            registers << reg;
    }
    return registers;
}

QString TBetriebnametool::missedText(const UnitPutBack::TMissed &Missed, const QString &Row) const
{
    QString why;
    switch (Missed.Why) {
    case UnitPutBack::TMissed::TWhy::Refused:
        why = Text("MsgWhyRefused", QStringLiteral("the unit refused it (exception %1)")).arg(Missed.Result - 512);
        break;
    case UnitPutBack::TMissed::TWhy::NotHeld:
        why = Text("MsgWhyNotHeld", QStringLiteral("the unit holds %1")).arg(Missed.Held.value_or(0));
        break;
    case UnitPutBack::TMissed::TWhy::Silent:
        why = Text("MsgWhySilent", QStringLiteral("the unit does not answer"));
        break;
    case UnitPutBack::TMissed::TWhy::NotSent:
        why = Missed.Reason;
        break;
    }
    return Text("MsgMissedWrite", QStringLiteral("\"%1\" %2 to register %3: %4"))
        .arg(Row)
        .arg(Missed.Write.Value)
        .arg(Missed.Write.Register)
        .arg(why);
}

bool TBetriebnametool::BalancingOffSequence(bool Tell)
{
    // The writes go out in order; one the unit refused is named and the ones after it still go out. A write counts
    // once the unit holds its value.
    const QString what = but_einregulerung_aus->text();
    QList<UnitPutBack::TWrite> writes;
    QHash<int, QString> rows;
    QStringList missed;
    for (const TNamedValue &w : BalancingOffWrites()) {
        const QString name = QLatin1String(w.Name);
        const QStringList &section = w.Rooms ? File.raumkonfiguration : File.einregulerung;
        const int reg = registerOf(section, name);
        if (reg == Commissioning::NoRegister) {
            missed << QStringLiteral("\"%1\": %2")
                          .arg(rowName(section, name), Text("MsgWhyNoRegister", QStringLiteral("the commissioning "
                                                                                               "file names no register "
                                                                                               "for it")));
            continue;
        }
        writes << UnitPutBack::TWrite{reg, w.Value};
        rows.insert(reg, rowName(section, name));
    }
    // With balancing on these are the writes that put the unit back: the run names those not written yet.
    Run.beginEndWrites(registersOf(BalancingOffWrites()));
    const UnitPutBack::TUnit unit = UnitPutBack::PolledUnit(
        [this] { return Host && !Run.released() ? Host->Link() : nullptr; }, 0,
        [this, &rows, &what](const UnitPutBack::TWrite &W) {
            return writeToUnit(W.Value, W.Register, what + QStringLiteral(", ") + rows.value(W.Register));
        },
        [this] { return Host && Host->Logging() && !Run.released(); });
    const UnitPutBack::TResult result = UnitPutBack::Run(writes, unit);
    const QList<int> notMade = result.Registers();
    for (const UnitPutBack::TWrite &w : writes) {
        if (!notMade.contains(w.Register))
            Run.written(w.Register);
    }
    const bool done = result.Done() && missed.isEmpty();
    Run.endWritesOver(done);
    if (done) {
        ToolWidgets::SetColour(but_einregulerung_an, ToolWidgets::Gray());
        ToolWidgets::SetColour(but_einregulerung_aus, ToolWidgets::Green());
        return true;
    }
    // A close or the program's end stopped the writes: it says what happens next.
    if (!actionGoesOn())
        return false;
    QList<int> unsent;
    for (const UnitPutBack::TMissed &m : result.Missed) {
        if (m.Why == UnitPutBack::TMissed::TWhy::NotSent && m.Reason.isEmpty())
            unsent << m.Write.Register;
        else
            missed << missedText(m, rows.value(m.Write.Register));
    }
    if (!unsent.isEmpty()) {
        QStringList registers;
        for (int reg : unsent)
            registers << QString::number(reg);
        missed << Text("MsgNotSentAfter", QStringLiteral("nothing after it was sent (registers %1)"))
                      .arg(registers.join(QStringLiteral(", ")));
    }
    const QString text = Text("MsgNotPutBack", QStringLiteral("\"%1\" did not put the unit back: %2. It may stay in "
                                                              "mode 9."))
                             .arg(what, missed.join(QStringLiteral("; ")));
    memo(text);
    if (Host)
        Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    if (Tell)
        message(text);
    return false;
}

void TBetriebnametool::EditDescriptorRow(const QString &ShownValue, const QString &Row)
{
    if (Host)
        Host->OpenValueEntry(Row, ShownValue, true);
}

// ---- room names

void TBetriebnametool::ReadRoomNames()
{
    RoomNames = Commissioning::DecodeRoomNames(DatalogLines.isEmpty() ? QString() : DatalogLines.last());
}

QString TBetriebnametool::RoomNameFault(const QString &Name) const
{
    if (Name.size() > Commissioning::RoomNameCharacters)
        return Text("MsgNameTooLong", QStringLiteral("\"%1\" has %2 characters; the unit holds at most %3."))
            .arg(Name)
            .arg(Name.size())
            .arg(Commissioning::RoomNameCharacters);
    const QString foreign = Commissioning::UnstorableCharacters(Name);
    if (!foreign.isEmpty())
        return Text("MsgNameCharacters", QStringLiteral("The unit cannot store the characters %1.")).arg(foreign);
    return QString();
}

bool TBetriebnametool::WriteRoomName(const QString &Name, int Index)
{
    if (Index < 0 || Index >= Commissioning::RoomNameCount) {
        memo(Text("MsgRoomIndex", QStringLiteral("Room name index %1 is not 0 to 20: nothing written")).arg(Index));
        return false;
    }
    const QVector<int> values = Commissioning::EncodeRoomName(Name);
    const QString what = Text("MsgRoomNameWhat", QStringLiteral("Room name \"%1\"")).arg(Name.trimmed());
    for (int j = 0; j < values.size(); ++j) {
        if (!confirmedWrite(values.at(j),
                            Commissioning::RoomNameFirstRegister + Commissioning::RoomNameRegisters * Index + j, what))
            return false;
    }
    return true;
}

bool TBetriebnametool::QueryBusAction(const TBusAction &Action)
{
    // Showing the tool's own window restarts nothing: the open visit goes on.
    if (Run.released() || Action.Opens == this || (!Run.balancingOn() && !Run.actionRunning()))
        return true;
    // An action of the tool is further down the asker's own stack: nothing can wait for it here.
    if (Run.actionRunning() || !Action.GetOut) {
        const QString why = Run.actionRunning() ? QStringLiteral("a write waits on the unit")
                                                : QStringLiteral("the air balancing runs, operating mode 9");
        message(Action.Refusal(QStringLiteral("the commissioning tool"), why));
        return false;
    }
    const QString question =
        Text("MsgEndBalancingLog", QStringLiteral("Balancing is still on: the unit may be in mode 9. \"%1\" now (the "
                                                  "unit is put back), then stop logging?"))
            .arg(but_einregulerung_aus->text());
    return endBalancing(true, question);
}
