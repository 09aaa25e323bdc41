/*
 * The maintenance tool's window. It builds the live display of temperatures, pressures, speeds,
 * lamps and valve positions, refreshes it from the newest datalog line, and shows the ID number
 * and the step list. It also answers the program as an owner of the unit. Ending the program and
 * taking the bus each run as a query followed by an "agreed" call, which puts the unit back by
 * stopping the visit or resending kept writes, asking the technician where writes remain missing.
 * Three timers drive it: the 250 ms checklist tick, the 5 s retry of missing writes, and a 50 ms
 * check that asks again for a deferred end once the link is free.
 */
#include "wartungtool.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/pdfdocument.h"
#include "platform/prompts.h"
#include "platform/shutdownsignals.h"
#include "platform/timer.h"
#include "tools/betriebsstunden.h"
#include "tools/flashblocks.h"
#include "tools/servicebericht.h"
#include "tools/toolhost.h"
#include "tools/wartunghost.h"
#include "tools/wartunglink.h"
#include "tools/wartungpopup.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Starts null; nothing in this file assigns it.
TWartungtool *Wartungtool = nullptr;

namespace {

// Period of Timer1, the checklist tick.
constexpr int TickMs = 250;
// Period of the retry of writes a silent unit missed.
constexpr int ResendMs = 5000;
// How often a deferred program end checks whether the tool's link use is over.
constexpr int EndCheckMs = 50;
// Maximum of ProgressBar1; addProgressLine never pushes the bar past it.
constexpr int FinishedStepsMax = 33;
// The slider's datalog value is clamped to 0..SliderPositions before it reaches its progress bar.
constexpr int SliderPositions = 4;
const QColor Lime(0, 255, 0);
// STOP asked again while one runs or waits (its button, the window's close) is the same stop: its writes go out once.
const QString StopKey = QStringLiteral("STOP");

// One live value on the window: the UTF-8 group caption, the label's object name, and the datalog
// field readField parses for it.
struct TValueGroup
{
    const char *Caption;
    const char *Name;
    int Field;
};
// The temperature groups in their order on the window, with the datalog field each shows.
const TValueGroup TemperatureGroups[] = {
    {"T3 Frischluft", "T3Lbl", 103},
    {"T1 Zuluft", "T1Lbl", 100},
    {"T4 Forluft", "T4Lbl", 102},
    {"T7 Abluft", "T7Lbl", 101},
    {"T5 Vor Verdampfer", "T5Lbl", 80},
    {"T6 Verdampfer", "T6Lbl", 81},
    {"T10 Kondensator", "T10Lbl", 84},
    {"T12 Vor Kondensator", "T12Lbl", 83},
    {"T8 Nach Vorwärme", "T8Lbl", 82},
    {"T13 Kompressor", "T13Lbl", 85},
    {"T9 EWT?", "T9Lbl", 86},
    {"T11 Sauggas nach Verdampfer", "T11Lbl", 113},
    {"T14 Sauggas nach Kondensator", "T14Lbl", 112},
    {"T2.1 Zone Temperatur 1", "T21Lbl", 168},
    {"T2.2 Zone Temperatur 2", "T22Lbl", 169},
    {"ZBP Temperature", "ZBPLbl", 44},
};
// These follow the temperatures in the same grid, so their position depends on how many
// temperature groups precede them.
const TValueGroup PressureGroups[] = {{"P19 Druckdiff Abtau", "P19Lbl", 72}, {"P14 ND. Verdampfer", "P14Lbl", 111}};
const TValueGroup SpeedGroups[] = {{"Drehzahl Kompressor", "DrehzahlKompressorLbl", 95},
                                   {"Drehzahl Zuluft", "DrehzahlZuluftLbl", 3},
                                   {"Drehzahl Abluft", "DrehzahlAbluftLbl", 4}};
// The error message changes only when all four read as integers; any nonzero one means an error.
constexpr int ErrorFields[] = {51, 52, 53, 54};
// Shown joined by "/" after "HP/NP/ZBP: ", with "-" for an unreadable field.
constexpr int VersionFields[] = {8, 55, 640};
constexpr int SliderField = 64;

// A live value: centred and bold, two points above the default, so it reads larger than its group
// caption.
QLabel *valueLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + 2);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Captions a little smaller than the values, so the long sensor names fit their groups.
QGroupBox *group(const QString &caption, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    QFont font = box->font();
    font.setPointSizeF(font.pointSizeF() - 1.5);
    box->setFont(font);
    return box;
}

// Reparents the label into the new box, which matters to StepValueWidgets: it finds the box as the
// label's parent.
QGroupBox *labelGroup(const QString &caption, QLabel *label, QWidget *parent)
{
    QGroupBox *box = group(caption, parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    label->setParent(box);
    layout->addWidget(label);
    return box;
}

// Auto-filled background: without it the palette's Window colour that setLamp changes would not
// paint.
QLabel *statusLabel(const char *name, const char *caption, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setFixedHeight(30);
    label->setAutoFillBackground(true);
    return label;
}

// A status lamp: lime while on, else the highlight-text colour.
void setLamp(QLabel &label, bool on)
{
    QPalette palette = label.palette();
    // The off colour is taken from the label's current palette, so an off lamp reads the colour a
    // previous setLamp left in it.
    palette.setColor(QPalette::Window, on ? Lime : label.palette().color(QPalette::HighlightedText));
    label.setPalette(palette);
}

void setTextColor(QLabel &label, const QColor &color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// A push button with a fixed minimum height and a UTF-8 caption.
QPushButton *button(const char *name, const char *caption, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(34);
    return b;
}

} // namespace

// buildControls must run before FormCreate, since the step results and callbacks assume the
// controls exist for later ticks.
TWartungtool::TWartungtool(TToolHost *Host, QWidget *parent) : QWidget(parent, Qt::Window), Host(Host)
{
    setObjectName(QStringLiteral("Wartungtool"));
    setWindowTitle(QStringLiteral("Wartung tool"));
    // Closing this window alone does not make the application quit when it is the last window
    // open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(950, 690);
    buildControls();
    FormCreate();
}

// Clears the three result callbacks that FormCreate installed with this tool captured.
TWartungtool::~TWartungtool()
{
    Pdf.reset();
    // The windows outlive no receiver: a result after this would reach a freed tool.
    BetriebsStunden::OnStepResult = nullptr;
    Servicebericht::OnStepResult = nullptr;
    WartungPopup::OnStepResult = nullptr;
}

void TWartungtool::buildControls()
{
    // Left: the live values, the status lamps, the message and the buttons. Right: identification and step list.
    auto *values = new QGridLayout;
    values->setSpacing(4);
    int slot = 0;
    // One running slot over all three arrays, four per row: the 16 temperatures fill rows 0 to 3,
    // the two pressures take row 4 columns 0 and 1, and the speeds go to slots 18 to 20, which are
    // row 4 columns 2 and 3 and row 5 column 0.
    const auto addGroups = [&](const auto &groups, const QString &start, QVector<TValueLabel> &labels) {
        for (const TValueGroup &g : groups) {
            QLabel *label = valueLabel(g.Name, start, this);
            labels.append({label, g.Field});
            values->addWidget(labelGroup(QString::fromUtf8(g.Caption), label, this), slot / 4, slot % 4);
            ++slot;
        }
    };
    addGroups(TemperatureGroups, QStringLiteral("0.0°C"), TemperatureLabels);
    addGroups(PressureGroups, QStringLiteral("0.0"), PressureLabels);
    addGroups(SpeedGroups, QStringLiteral("0"), SpeedLabels);
    // These indexes follow TemperatureGroups' order (0 is T3, 1 is T1, 8 is T8); reordering that
    // table changes which labels these are.
    T3Lbl = TemperatureLabels.at(0).Label;
    T1Lbl = TemperatureLabels.at(1).Label;
    T8Lbl = TemperatureLabels.at(8).Label;

    VentilAbtauLbl = statusLabel("VentilAbtauLbl", "Ventil Abtau", this);
    BypassLbl = statusLabel("BypassLbl", "Bypass", this);
    VentilKuehlungLbl = statusLabel("VentilKuehlungLbl", "Ventil Kühlung", this);
    WaermepumpeLbl = statusLabel("WaermepumpeLbl", "Wärmepumpe", this);
    auto *lamps = new QGridLayout;
    lamps->addWidget(VentilAbtauLbl, 0, 0);
    lamps->addWidget(BypassLbl, 0, 1);
    lamps->addWidget(VentilKuehlungLbl, 1, 0);
    lamps->addWidget(WaermepumpeLbl, 1, 1);
    // All four lamps start in the off colour.
    for (QLabel *lamp : {VentilAbtauLbl, BypassLbl, VentilKuehlungLbl, WaermepumpeLbl})
        setLamp(*lamp, false);

    QGroupBox *valves = group(QStringLiteral("E-Ventile Position"), this);
    auto *valveLayout = new QVBoxLayout(valves);
    valveLayout->setContentsMargins(6, 2, 6, 2);
    VorwaermeLbl = new QLabel(QStringLiteral("Vorwärme: "), valves);
    KuehlLbl = new QLabel(QStringLiteral("Kühl:"), valves);
    HeizungLbl = new QLabel(QStringLiteral("Heizung:"), valves);
    VorwaermeLbl->setObjectName(QStringLiteral("VorwaermeLbl"));
    KuehlLbl->setObjectName(QStringLiteral("KuehlLbl"));
    HeizungLbl->setObjectName(QStringLiteral("HeizungLbl"));
    for (QLabel *l : {VorwaermeLbl, KuehlLbl, HeizungLbl})
        valveLayout->addWidget(l);

    // Added to the slider box's layout, so its parent widget becomes that box, which
    // StepValueWidgets shows for step 25.
    ScheiberpositionProgress = new QProgressBar(this);
    ScheiberpositionProgress->setObjectName(QStringLiteral("ScheiberpositionProgress"));
    ScheiberpositionProgress->setRange(0, SliderPositions);
    ScheiberpositionProgress->setValue(0);
    ScheiberpositionProgress->setFormat(QStringLiteral("%v"));
    QGroupBox *slider = group(QStringLiteral("Scheiberposition"), this);
    auto *sliderLayout = new QVBoxLayout(slider);
    sliderLayout->addWidget(ScheiberpositionProgress);

    auto *states = new QHBoxLayout;
    states->addLayout(lamps, 2);
    states->addWidget(valves, 1);
    states->addWidget(slider, 1);

    MeldungLbl = new QLabel(QStringLiteral("(0) Kein Fehler"), this);
    MeldungLbl->setObjectName(QStringLiteral("MeldungLbl"));
    setTextColor(*MeldungLbl, Qt::darkGreen);
    QFont bold = MeldungLbl->font();
    bold.setBold(true);
    MeldungLbl->setFont(bold);
    FehlerResetBtn = button("FehlerResetBtn", "Fehler Reset", this);
    // Enabled only while UpdateDisplay sees an error field other than zero.
    FehlerResetBtn->setEnabled(false);
    QGroupBox *message = group(QStringLiteral("Meldung"), this);
    message->setMaximumHeight(70);
    auto *messageLayout = new QHBoxLayout(message);
    messageLayout->addWidget(MeldungLbl, 1);
    messageLayout->addWidget(FehlerResetBtn);

    StartBtn = button("StartBtn", "Ablauf START", this);
    StopBtn = button("StopBtn", "Ablauf STOP", this);
    ServiceberichtBtn = button("ServiceberichtBtn", "Servicebericht", this);
    BetriebsstundenBtn = button("BetriebsstundenBtn", "Betriebsstunden", this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {StartBtn, StopBtn, ServiceberichtBtn, BetriebsstundenBtn})
        buttons->addWidget(b);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, FinishedStepsMax);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto *left = new QVBoxLayout;
    left->addLayout(values);
    left->addLayout(states);
    left->addWidget(message);
    left->addStretch(1);
    left->addLayout(buttons);
    left->addWidget(ProgressBar1);

    // The ID number and its decoded parts.
    QGroupBox *idGroup = group(QStringLiteral("IDnr."), this);
    auto *idLayout = new QGridLayout(idGroup);
    IDNrEdit = new QLineEdit(idGroup);
    IDNrEdit->setObjectName(QStringLiteral("IDNrEdit"));
    // An ID number can be no longer than the flash block's ID length.
    IDNrEdit->setMaxLength(FlashBlocks::IdLength);
    idLayout->addWidget(IDNrEdit, 0, 0, 1, 2);
    const std::pair<const char *, QLabel **> decoded[] = {{"Serie", &SerieLbl},
                                                          {"Produktionswoche", &ProduktionswocheLbl},
                                                          {"Type", &TypeLbl},
                                                          {"Fortlaufende Nr.", &FortlaufendeNrLbl},
                                                          {"Leistungsteil", &LeistungsteilLbl},
                                                          {"Software", &SoftwareLbl},
                                                          {"FU Software", &FuSoftwareLbl}};
    const char *decodedNames[] = {"SerieLbl",         "ProduktionswocheLbl", "TypeLbl",      "FortlaufendeNrLbl",
                                  "LeistungsteilLbl", "SoftwareLbl",         "FuSoftwareLbl"};
    int position = 0;
    // Two decoded labels per row below the edit, which spans both columns: position 0 and 1 go in
    // row 1, 2 and 3 in row 2, and so on.
    for (const auto &[caption, label] : decoded) {
        *label = new QLabel(idGroup);
        (*label)->setObjectName(QLatin1String(decodedNames[position]));
        (*label)->setMinimumHeight(18);
        (*label)->setFont(font()); // the readable size, not the group's caption size
        idLayout->addWidget(labelGroup(QLatin1String(caption), *label, idGroup), 1 + position / 2, position % 2);
        ++position;
    }
    HardwareIdLbl = new QLabel(QStringLiteral("TQ815"), this);
    HardwareIdLbl->setObjectName(QStringLiteral("HardwareIdLbl"));
    AktuelleSoftwareLbl = new QLabel(this);
    AktuelleSoftwareLbl->setObjectName(QStringLiteral("AktuelleSoftwareLbl"));
    auto *versions = new QHBoxLayout;
    versions->addWidget(labelGroup(QStringLiteral("Hardware Id-Nr."), HardwareIdLbl, this));
    versions->addWidget(labelGroup(QStringLiteral("aktuelle Software"), AktuelleSoftwareLbl, this), 1);

    AbluftpunkteMemo = new QPlainTextEdit(this);
    AbluftpunkteMemo->setObjectName(QStringLiteral("AbluftpunkteMemo"));
    AbluftpunkteMemo->setReadOnly(true);
    QGroupBox *steps = group(QStringLiteral("Abluftpunkte"), this);
    auto *stepsLayout = new QVBoxLayout(steps);
    stepsLayout->addWidget(AbluftpunkteMemo);

    auto *right = new QVBoxLayout;
    right->addWidget(idGroup);
    right->addLayout(versions);
    right->addWidget(steps, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 1);

    Timer1 = new platform::Timer(this, TickMs, false);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    m_resendTimer = new platform::Timer(this, ResendMs, false);
    m_endTimer = new platform::Timer(this, EndCheckMs, false);

    // Every change to the text is decoded at once; text that does not decode leaves the labels as
    // they were.
    connect(IDNrEdit, &QLineEdit::textChanged, this, [this] { IDNrEditChange(); });
    connect(Timer1, &platform::Timer::OnTimer, this, [this] { Timer1Timer(); });
    // The retry goes through Serialized so it never runs inside a tick or another action's
    // register write.
    connect(m_resendTimer, &platform::Timer::OnTimer, this, [this] { Serialized([this] { resendMissingWrites(); }); });
    // Polled until the tool's link use ends. The timer stops itself before the end is asked again,
    // so an end that is deferred once more can restart it.
    connect(m_endTimer, &platform::Timer::OnTimer, this, [this] {
        if (WartungLink::LinkInUse())
            return;
        m_endTimer->setEnabled(false);
        Run.deferredEndAsked();
        // Should the end be refused after all, the visit goes on.
        if (Run.visitRunning())
            Timer1->setEnabled(true);
        if (Host)
            Host->RequestProgramEnd();
    });
    connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    // Keyed with StopKey, so a second STOP while one runs or waits is dropped rather than queued.
    connect(StopBtn, &QPushButton::clicked, this, [this] { Serialized([this] { StopBtnClick(); }, StopKey); });
    connect(ServiceberichtBtn, &QPushButton::clicked, this, [this] { ServiceberichtBtnClick(); });
    connect(BetriebsstundenBtn, &QPushButton::clicked, this, [this] { BetriebsstundenBtnClick(); });
}

// Resets the run's counters and gives every step its own number with no result bits, which
// ResultText reports as not performed.
void TWartungtool::FormCreate()
{
    DatalogLines.clear();
    CurrentStep = 0;
    NextStep = 1;
    for (int step = 0; step < StepCount; ++step)
        StepResults[step] = {step, 0};
    // The windows' results queue behind a tick or a write under way; the pop-up queues its buttons itself.
    BetriebsStunden::OnStepResult = [this](int Bits) { Serialized([this, Bits] { PopupResult(Bits); }); };
    // The report window shares the hours window's callback, so both queue their results through
    // Serialized.
    Servicebericht::OnStepResult = BetriebsStunden::OnStepResult;
    WartungPopup::OnStepResult = [this](int Bits) { PopupResult(Bits); };
    Pdf = std::make_unique<platform::QtPdfDocument>();
}

// After the program ended, nothing is read and the poll mode is left alone.
void TWartungtool::FormShow()
{
    if (Run.programEnded())
        return;
    ReadIdNumber();
    if (Host && Host->Link())
        Host->Link()->SetPollMode(1);
}

// Stops a running visit before anything else, then hands the main window back its graph page. Poll
// mode returns to 0 only while the program still runs.
void TWartungtool::FormClose()
{
    // A run left going would judge stale lines with its outputs forced: closing ends it first.
    if (Run.visitRunning())
        Serialized([this] { StopBtnClick(); }, StopKey);
    if (Host)
        Host->ShowGraphPage();
    Run.windowClosed();
    if (Host && Host->Link() && !Run.programEnded())
        Host->Link()->SetPollMode(0);
}

void TWartungtool::FormResize() {}

void TWartungtool::IDNrEditKeyUp() {}

// Only one of the three windows shows at a time: the pop-up and the hours window are hidden even
// when no report window exists.
void TWartungtool::ServiceberichtBtnClick()
{
    if (Run.programEnded())
        return;
    if (WartungPopupForm)
        WartungPopupForm->hide();
    if (BetriebsStundenForm)
        BetriebsStundenForm->hide();
    if (!ServiceberichtForm)
        return;
    // Fields are cleared before the stored report loads, so nothing from the last showing remains.
    ServiceberichtForm->ClearFields();
    ServiceberichtForm->LoadReport();
    ServiceberichtForm->show();
    ServiceberichtForm->raise();
}

void TWartungtool::BetriebsstundenBtnClick()
{
    if (Run.programEnded())
        return;
    if (WartungPopupForm)
        WartungPopupForm->hide();
    if (ServiceberichtForm)
        ServiceberichtForm->hide();
    // The hours are read even when no hours window exists to show them.
    LoadOperatingHours();
    if (BetriebsStundenForm) {
        BetriebsStundenForm->show();
        BetriebsStundenForm->raise();
    }
}

// A text that does not decode leaves the seven labels as they were; clearing them is
// clearIdLabels' job.
void TWartungtool::IDNrEditChange()
{
    FlashBlocks::TIdLabels labels;
    if (!FlashBlocks::DecodeId(IDNrEdit->text(), labels))
        return;
    SerieLbl->setText(labels.Serie);
    ProduktionswocheLbl->setText(labels.Produktionswoche);
    TypeLbl->setText(labels.Type);
    FortlaufendeNrLbl->setText(labels.FortlaufendeNr);
    LeistungsteilLbl->setText(labels.Leistungsteil);
    SoftwareLbl->setText(labels.Software);
    FuSoftwareLbl->setText(labels.FuSoftware);
}

void TWartungtool::clearIdLabels()
{
    for (QLabel *label :
         {SerieLbl, ProduktionswocheLbl, TypeLbl, FortlaufendeNrLbl, LeistungsteilLbl, SoftwareLbl, FuSoftwareLbl})
        label->clear();
}

// Hundredths of a degree to one decimal: 2150 gives "21.5°C".
QString TWartungtool::FormatTemperature(int Value)
{
    return AppTools::FormatFixed(Value / 100.0, 1) + QStringLiteral("°C");
}

// Thousandths to two decimals: 1234 gives "1.23".
QString TWartungtool::FormatPressure(int Value)
{
    return AppTools::FormatFixed(Value / 1000.0, 2);
}

// Replaces the list by the one new line, since only the newest is ever read.
void TWartungtool::AddDatalogLine(const QString &Line)
{
    DatalogLines = QStringList{Line};
}

// Nothing changes before the first line arrives. Each control changes only when its field parses,
// so an unreadable field keeps the last text shown.
void TWartungtool::UpdateDisplay()
{
    if (DatalogLines.isEmpty())
        return;
    int v = 0;

    bool errorsReadable = true;
    bool anyError = false;
    for (int field : ErrorFields) {
        // Short-circuits: after the first field that fails to parse, the rest are not read, and
        // the message stays as it was.
        errorsReadable = errorsReadable && readField(field, v);
        anyError = anyError || v != 0;
    }
    if (errorsReadable) {
        MeldungLbl->setText(anyError ? QStringLiteral("Fehler, status im ErrorBits")
                                     : QStringLiteral("(0) Kein Fehler"));
        setTextColor(*MeldungLbl, anyError ? QColor(Qt::red) : QColor(Qt::darkGreen));
        FehlerResetBtn->setEnabled(anyError);
    }

    QStringList versions;
    for (int field : VersionFields)
        versions << (readField(field, v) ? QString::number(v) : QStringLiteral("-"));
    VersionText = versions.join(QLatin1Char('/'));
    AktuelleSoftwareLbl->setText(QStringLiteral("HP/NP/ZBP: ") + VersionText);

    for (const TValueLabel &t : std::as_const(TemperatureLabels)) {
        if (readField(t.Field, v))
            t.Label->setText(FormatTemperature(v));
    }
    for (const TValueLabel &p : std::as_const(PressureLabels)) {
        if (readField(p.Field, v))
            p.Label->setText(FormatPressure(v));
    }
    for (const TValueLabel &s : std::as_const(SpeedLabels)) {
        if (readField(s.Field, v))
            s.Label->setText(QString::number(v));
    }
    // Clamped to 0..4: a reading of 7 shows 4, and -1 shows 0.
    if (readField(SliderField, v))
        ScheiberpositionProgress->setValue(qBound(0, v, SliderPositions));

    const std::pair<QLabel *, int> lamps[] = {{BypassLbl, 127}, {VentilAbtauLbl, 126}, {VentilKuehlungLbl, 128}};
    for (const auto &[lamp, field] : lamps) {
        if (readField(field, v))
            setLamp(*lamp, v != 0);
    }
    // The heat pump lamp is lit when field 67 reads 2 or more, not merely nonzero like the three
    // lamps above.
    if (readField(67, v))
        setLamp(*WaermepumpeLbl, v >= 2);

    const std::tuple<QLabel *, const char *, int> valves[] = {
        {VorwaermeLbl, "Vorwärme: ", 110}, {KuehlLbl, "Kühl: ", 108}, {HeizungLbl, "Heizung: ", 109}};
    for (const auto &[label, text, field] : valves) {
        if (readField(field, v))
            label->setText(QString::fromUtf8(text) + QString::number(v));
    }
}

// Each finished step moves the bar by one, capped at its maximum, and adds a line such as "( 5 ) "
// followed by the step's name.
void TWartungtool::addProgressLine(int Step)
{
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    AbluftpunkteMemo->appendPlainText(QStringLiteral("( %1 ) ").arg(Step) + WartungSteps::StepName(Step));
}

void TWartungtool::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when the window is restored.
    // Only a show the program makes centres the tool and rereads the ID number.
    if (!event->spontaneous()) {
        WartungHost::Centre(Host, *this);
        FormShow();
    }
}

// Agree with nothing to restore, PutOff while one of the tool's waits holds the link, PutBack
// otherwise.
TUnitOwner::Answer TWartungtool::QueryProgramEnd()
{
    if (Run.programEnded() || Run.nothingToPutBack())
        return Answer::Agree;
    // Asked while a write or transfer of the tool's waits for the unit: the stop would nest in it.
    return WartungLink::LinkInUse() ? Answer::PutOff : Answer::PutBack;
}

// Defers while the link is in use: the end timer asks again once it is free, and false keeps the
// program running meanwhile. Otherwise it stops a visit quietly, or resends the kept writes once,
// and asks whether to end anyway while writes remain missing. A shutdown signal never waits on the
// question.
bool TWartungtool::ProgramEndAgreed()
{
    if (Run.programEnded() || Run.nothingToPutBack())
        return true;
    if (WartungLink::LinkInUse()) {
        Run.deferEnd();
        m_endTimer->setEnabled(true);
        return false;
    }
    Run.askEnd();
    const auto putBack = [this] {
        if (Run.visitRunning()) {
            // False: no notice of missed writes, since the question below names them.
            stopRun(CurrentStep, false);
        } else if (!Run.kept().Empty()) {
            // Log true, TellMissing false: failures go to the event log, and the question below
            // names what is missing.
            resendNow(true, false);
        }
    };
    // Busy with no link in use: an action of the tool waits in a message box (a signal's end comes in there).
    if (Run.busy())
        putBack();
    else
        runSerialized(putBack);
    // The retries go on while the question is open.
    if (!Run.kept().Empty() && !platform::ShutdownRequested()) {
        // Shown only when writes are still missing after the put-back and no shutdown signal came.
        const platform::Button answer = platform::prompts().messageDlg(
            QStringLiteral("Gerät nicht zurückgesetzt (%1). Nicht geschrieben: %2.\nKorvel trotzdem beenden?")
                .arg(Run.keptReason(), writesText(Run.kept().Writes())),
            platform::MsgType::Confirmation, platform::YesNo);
        // A signal that came while the question was open wants the end as well.
        if (answer != platform::Button::Yes && !platform::ShutdownRequested()) {
            Run.endRefused();
            return false;
        }
    }
    if (!Run.kept().Empty())
        logEvent(QStringLiteral("Wartung: Korvel ends with the unit not reset, not written: ") +
                 writesText(Run.kept().Writes()));
    // Not certain until the program ends: should another tool keep the program, this one goes on as it stands.
    Run.endRefused();
    return true;
}

// From here on, the tool stops using the link.
void TWartungtool::ProgramEnds()
{
    endLinkUse();
}

// Marks the run ended first, so that any button or queued action checking programEnded stops, then
// stops the three timers.
void TWartungtool::endLinkUse()
{
    Run.endProgram();
    for (platform::Timer *timer : {Timer1, m_resendTimer, m_endTimer})
        timer->setEnabled(false);
}

void TWartungtool::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

bool TWartungtool::eventFilter(QObject *watched, QEvent *event)
{
    // The hours and report windows cannot be closed while a visit runs. A close at any other time,
    // or of any other watched object, passes on.
    if (event->type() == QEvent::Close && Run.visitRunning() &&
        (watched == static_cast<QObject *>(BetriebsStundenForm) ||
         watched == static_cast<QObject *>(ServiceberichtForm))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Sensor steps show the field named in their table row. Other steps have fixed lists here, and a
// step with none returns an empty list.
QList<QWidget *> TWartungtool::StepValueWidgets(int Step) const
{
    // A value label sits in its captioned group; the group is what the technician looks at.
    const auto group = [this](QWidget *w) {
        // A value label's parent is its group box, and the box is returned. A lamp stays a child
        // of the tool itself and is returned as it is.
        return w->parentWidget() && w->parentWidget() != this ? w->parentWidget() : w;
    };
    const auto byField = [&](const QVector<TValueLabel> &labels, int Field) -> QWidget * {
        for (const TValueLabel &l : labels) {
            if (l.Field == Field)
                return group(l.Label);
        }
        // Not found gives nullptr, which removeAll drops before returning.
        return nullptr;
    };
    QList<QWidget *> widgets;
    const auto temperatures = [&](std::initializer_list<int> fields) {
        for (int f : fields)
            widgets << byField(TemperatureLabels, f);
    };
    const int sensor = WartungSteps::StepRow(Step).SensorField;
    if (sensor >= 0)
        temperatures({sensor});
    else if (Step == 18)
        temperatures({85});
    else if (Step >= 19 && Step <= 23)
        widgets << group(VorwaermeLbl) << VentilAbtauLbl << VentilKuehlungLbl;
    else if (Step == 24)
        widgets << BypassLbl;
    else if (Step == 25)
        widgets << group(ScheiberpositionProgress);
    else if (Step == 26 || Step == 27)
        widgets << byField(SpeedLabels, 3) << byField(SpeedLabels, 4);
    else if (Step == 29 || Step == 31) {
        temperatures({100, 81});
        widgets << WaermepumpeLbl << VentilAbtauLbl << byField(SpeedLabels, 95);
    } else if (Step == 30) {
        temperatures({82, 103});
        widgets << WaermepumpeLbl;
    }
    widgets.removeAll(nullptr);
    return widgets;
}

// Tries four places just outside the tool: right, then left, both vertically centred, then below
// and above it, aligned to its right edge. Each must lie fully on the screen's available area and
// cover no value of the current step. Failing those, it takes the first of five places inside the
// tool that covers none, without a screen check. When every place covers a value, it falls back to
// the right-centred inside place.
void TWartungtool::PlacePopup()
{
    if (!WartungPopupForm)
        return;
    const QRect tool = frameGeometry();
    const QSize size = WartungPopupForm->frameGeometry().size();
    QList<QRect> values;
    for (QWidget *w : StepValueWidgets(CurrentStep))
        values << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const auto free = [&values](const QRect &place) {
        for (const QRect &v : values) {
            if (place.intersects(v))
                return false;
        }
        return true;
    };
    // The pop-up is vertically centred on the tool: a tool frame at top 100 and 690 high with a
    // 200-high pop-up gives 100 + 345 - 100 = 345.
    const int middle = int(std::lround(tool.top() + tool.height() / 2.0 - size.height() / 2.0));
    // QRect's right() and bottom() are the last pixel inside, so right() + 1 starts just past the
    // tool's edge.
    const QList<QRect> beside = {QRect(QPoint(tool.right() + 1, middle), size),
                                 QRect(QPoint(tool.left() - size.width(), middle), size),
                                 QRect(QPoint(tool.right() - size.width() + 1, tool.bottom() + 1), size),
                                 QRect(QPoint(tool.right() - size.width() + 1, tool.top() - size.height()), size)};
    const QList<QRect> inside = {
        QRect(QPoint(tool.right() - size.width() + 1, middle), size),
        QRect(QPoint(tool.right() - size.width() + 1, tool.bottom() - size.height() + 1), size),
        QRect(QPoint(tool.right() - size.width() + 1, tool.top()), size),
        QRect(QPoint(tool.left(), tool.bottom() - size.height() + 1), size),
        QRect(QPoint(tool.left(), tool.top()), size)};
    const QScreen *screen = this->screen();
    // With no screen the area is empty, contains() fails for every place, and only the places
    // inside the tool are tried.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect chosen = inside.first();
    bool found = false;
    for (const QRect &place : beside) {
        if (available.contains(place) && free(place)) {
            chosen = place;
            found = true;
            break;
        }
    }
    for (int i = 0; !found && i < inside.size(); ++i) {
        if (free(inside.at(i))) {
            chosen = inside.at(i);
            found = true;
        }
    }
    WartungPopupForm->move(chosen.topLeft());
}

namespace {
// The reason given when the unit still waits for writes that put it back.
QString notResetYet()
{
    return QStringLiteral("the unit is not reset yet");
}
} // namespace

// A reopened port is always agreed, and only noted if the visit holds the unit. Otherwise it
// agrees when the unit is free or the action opens this tool. It refuses with no way out, while
// stopping, or during a link wait. Otherwise it asks the technician: Yes means PutBack.
TUnitOwner::Answer TWartungtool::QueryBusAction(const TBusAction &Action)
{
    using Phase = TWartungRun::Phase;
    if (Action.Reopens) {
        // Nothing else brings the unit back; the put-back confirms it is this visit's before it writes again.
        if (!Run.programEnded() && Run.holdsUnit()) {
            const QString cause = UnitPutBack::PortLossText();
            logEvent(
                QStringLiteral("Wartung: %1; the unit is confirmed before the tool writes to it again").arg(cause));
            AbluftpunkteMemo->appendPlainText(
                QStringLiteral("Verbindung zum Gerät unterbrochen (%1): vor dem nächsten Schreibbefehl wird geprüft, "
                               "ob am Anschluss dasselbe Gerät ist.")
                    .arg(cause));
        }
        return Answer::Agree;
    }
    // Action.Opens == this: the action is the tool's own, so it never blocks itself.
    if (Run.programEnded() || !Run.holdsUnit() || Action.Opens == this)
        return Answer::Agree;
    const auto refuse = [&](const QString &Why) {
        tell(Action.Refusal(QStringLiteral("the maintenance tool"), Why));
        return Answer::Refuse;
    };
    if (!Action.GetOut || Run.phase() == Phase::Stopping)
        return refuse(Run.visitRunning() ? QStringLiteral("a visit runs") : notResetYet());
    // Asked while a write or transfer of the tool waits for the unit: the stop would nest in it.
    if (WartungLink::LinkInUse())
        return refuse(QStringLiteral("a write to the unit is under way"));
    const platform::Button answer = platform::prompts().messageDlg(
        (Run.visitRunning() ? QStringLiteral("Eine Wartung läuft: %1 beendet die Datenaufzeichnung.\n"
                                             "Ablauf STOP (das Gerät wird zurückgesetzt) und die Aufzeichnung beenden?")
                            : QStringLiteral("Das Gerät ist noch nicht zurückgesetzt: %1 beendet die "
                                             "Datenaufzeichnung.\nDie fehlenden Schreibbefehle jetzt senden und die "
                                             "Aufzeichnung beenden?"))
            .arg(Action.Name),
        platform::MsgType::Confirmation, platform::YesNo);
    // A No refuses without the notice that refuse() gives, since the technician chose it.
    return answer == platform::Button::Yes ? Answer::PutBack : Answer::Refuse;
}

// Called after the question was answered. If the unit was freed meanwhile, it reports success
// without writing anything.
bool TWartungtool::BusActionAgreed(const TBusAction &Action)
{
    using Phase = TWartungRun::Phase;
    // The question waited for the technician: whatever came meanwhile decides what is left to do.
    bool back = !Run.holdsUnit();
    const auto putBackNow = [this, &back] {
        if (Run.visitRunning())
            back = stopRun(CurrentStep);
        else if (Run.phase() == Phase::Idle)
            back = resendNow(true, true);
    };
    // While the link is in use nothing is attempted, so back stays false and the action is
    // refused.
    if (!back && !WartungLink::LinkInUse()) {
        // Busy with no link in use: an action of the tool waits in a message box.
        if (Run.busy())
            putBackNow();
        else
            runSerialized(putBackNow);
    }
    if (!back)
        tell(Action.Refusal(QStringLiteral("the maintenance tool"), notResetYet()));
    return back;
}

// Lines outside the window's wanted span are dropped, so UpdateDisplay shows the last one kept.
void TWartungtool::DatalogLine(const QString &Line)
{
    if (Run.linesWanted())
        AddDatalogLine(Line);
}

// Each attempt writes through putBack. A failed resend records the reason from the first write
// that did not go out. Success stops the retry timer, but tellPutBack can still find writes the
// unit does not hold, and then the result is false.
bool TWartungtool::resendNow(bool Log, bool TellMissing)
{
    if (!Run.kept().Resend([this, Log](const QList<TWrite> &Writes) { return putBack(Writes, Log); })) {
        Run.setKeptReason(resendReason(Run.kept().LastResend()));
        if (TellMissing)
            tell(QStringLiteral("Gerät nicht zurückgesetzt (%1). Nicht geschrieben: %2.")
                     .arg(Run.keptReason(), writesText(Run.kept().Writes())));
        return false;
    }
    m_resendTimer->setEnabled(false);
    if (!tellPutBack(Run.kept().LastResend(), true))
        return false;
    logEvent(QStringLiteral("Wartung: the unit answers again, the writes of the stop were sent"));
    return true;
}
