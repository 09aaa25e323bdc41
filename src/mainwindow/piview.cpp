/*
 * Builds and runs the PC tool window: a picture of the unit with readings placed at fixed
 * coordinates, and tabbed pages of setting groups, all made of TSDViewEditor widgets through
 * TBuilder. The constructor builds the picture, the pages and the menu, wraps them in a scroll
 * area and calls FormCreate, which translates texts and subscribes to the datalog. Each showing
 * runs InitFields, which rebinds the editors to the loaded devices with the hardware variant's ids
 * and rearranges the sensor panels. Each datalog line then fills the editors, steps the panel lock
 * and lets PIViewRules decide what is visible, while a half-second timer shows why values are not
 * live.
 */
#include "piview.h"

#include "formmain.h"
#include "forms.h"
#include "languagedialog.h"
#include "link/apptools.h"
#include "link/controllercodes.h"
#include "link/datalogobserver.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "piviewpicture.h"
#include "piviewrules.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/timer.h"
#include "splashscreen.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

TPIViewForm *PIViewForm = nullptr;

namespace {

// Every text of this window is read from this section under the key "str_" plus the object name,
// with the design text as the fallback.
const QString LanguageSection = QStringLiteral("PCTool");
// These short names keep the editor tables below to one line per editor.
constexpr TValueType S = TValueType::Setpoint;
constexpr TValueType D = TValueType::Datapoint;

// Sizes of the editors on the pages and on the picture.
constexpr int PageEditorWidth = 265, PageValueWidth = 62;
// The picture's editors are narrower than the pages' editors and are placed by pixel coordinates,
// not by layouts.
constexpr int PictureEditorWidth = 160, PictureValueWidth = 56;
constexpr int EditorHeight = 20;
// How often the window looks whether its values are still live.
constexpr int LiveWatchMs = 500;

// Describes one editor as the tables list it. Caption becomes DesignName with a leading space, and
// Id is the value id within Type.
struct TEditorSpec
{
    const char *Name; // null: the next free SDViewEditor number
    TValueType Type;
    int Id;
    const char *Caption;
};

// The numbers other windows and rules know the editors by; the others are numbered around them.
const QList<int> ReservedNumbers = {8, 12, 13, 26, 27, 69, 77, 84, 85, 114, 115, 116, 117, 118, 119};

// The six editors whose ids change with the hardware variant, and their ids on variants 1 and 2.
struct TVariantId
{
    // This is a pointer to member, so the table can name the editor before any form exists;
    // InitFields applies it to this.
    TSDViewEditor *TPIViewForm::*Editor;
    int Variant1, Variant2;
};
// InitFields writes one of these ids on every showing, which overrides the Id given for these
// editors in buildPages' tables.
const TVariantId VariantIds[] = {
    {&TPIViewForm::SDViewEditor26, 36, 127},  {&TPIViewForm::SDViewEditor27, 81, 123},
    {&TPIViewForm::SDViewEditor115, 88, 122}, {&TPIViewForm::SDViewEditor117, 88, 124},
    {&TPIViewForm::SDViewEditor118, 81, 125}, {&TPIViewForm::SDViewEditor119, 81, 126},
};

// Makes editors and groups for one form. Unnamed editors are numbered per builder from 1.
// buildPicture names all of its editors, so only buildPages' builder numbers any.
class TBuilder
{
public:
    // The form is held so that each group's header can be registered in HeaderLabels.
    explicit TBuilder(TPIViewForm &form) : m_form(form) {}

    TSDViewEditor *editor(QWidget *parent, const TEditorSpec &spec, int width, int valueWidth)
    {
        auto *e = new TSDViewEditor(parent);
        // A null Name takes the next free number, so the table's order decides the generated
        // names.
        e->setObjectName(spec.Name ? QLatin1String(spec.Name) : nextName());
        e->SetValueType(spec.Type);
        e->SetValueID(spec.Id);
        e->DesignName = QLatin1Char(' ') + QLatin1String(spec.Caption);
        e->SetValueName(e->DesignName);
        e->setFixedSize(width, EditorHeight);
        e->SetValueLabelWidth(valueWidth);
        return e;
    }

    QLabel *header(QWidget *parent, const char *name, const char *caption)
    {
        auto *label = new QLabel(QLatin1String(caption), parent);
        // The object name is the key FormCreate uses to translate the label.
        label->setObjectName(QLatin1String(name));
        label->setStyleSheet(QStringLiteral("font-weight: bold; color: #23395d; padding: 2px 0px;"));
        return label;
    }

    // A group: its header label, then its editors in the given order, one per row.
    QFrame *group(QWidget *parent, const char *frameName, const char *headerName, const char *caption,
                  std::initializer_list<TEditorSpec> editors)
    {
        auto *frame = new QFrame(parent);
        // Frames are named only when something looks them up later; an unnamed one stays unnamed.
        if (frameName)
            frame->setObjectName(QLatin1String(frameName));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *grid = new QGridLayout(frame);
        grid->setContentsMargins(6, 4, 6, 6);
        grid->setVerticalSpacing(2);
        QLabel *label = header(frame, headerName, caption);
        // Every group header goes into HeaderLabels. FormCreate translates them all, and
        // buildPages fetches co2header and vocheader from here.
        m_form.HeaderLabels.insert(label->objectName(), label);
        grid->addWidget(label, 0, 0);
        // Row 0 holds the header, so editors start at row 1. placeSensorPanels and the options'
        // row stretch count on these rows.
        int row = 1;
        for (const TEditorSpec &spec : editors)
            grid->addWidget(editor(frame, spec, PageEditorWidth, PageValueWidth), row++, 0);
        return frame;
    }

private:
    QString nextName()
    {
        // Reserved numbers are skipped before one is used. For example, after SDViewEditor07 comes
        // SDViewEditor09, because 8 is reserved. ReservedNumbers also holds 69 and 77, the
        // picture's named editors, so the pages never repeat them.
        while (ReservedNumbers.contains(m_next))
            ++m_next;
        // Padded to at least two digits: 1 gives "SDViewEditor01", while 114 stays three digits.
        return QStringLiteral("SDViewEditor%1").arg(m_next++, 2, 10, QLatin1Char('0'));
    }

    TPIViewForm &m_form;
    int m_next = 1;
};

QVBoxLayout *column(QHBoxLayout *row)
{
    // Each column is added to the page's row in call order, so the order of column() calls is the
    // order of the columns on screen.
    auto *layout = new QVBoxLayout;
    layout->setSpacing(6);
    row->addLayout(layout);
    return layout;
}

void finish(QVBoxLayout *column)
{
    // The stretch pushes the column's groups to its top.
    column->addStretch(1);
}

// Moves widget into the cell of the given layout that reference holds in its own layout.
void takePlaceOf(QGridLayout *layout, QWidget *widget, const QGridLayout *referenceLayout, QWidget *reference)
{
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    // The cell is copied with its spans. Only the row and column numbers pass from one grid to the
    // other; for example, vocheader at row 0 of the VOC grid puts co2header at row 0 of the CO2
    // grid.
    referenceLayout->getItemPosition(referenceLayout->indexOf(reference), &row, &col, &rowSpan, &colSpan);
    // The widget is removed first so the layout does not hold it twice once it is added at the new
    // cell.
    layout->removeWidget(widget);
    layout->addWidget(widget, row, col, rowSpan, colSpan);
}

void putAt(QGridLayout *layout, QWidget *widget, int row)
{
    layout->removeWidget(widget);
    // Always column 0, with a single-cell span, which are the cells TBuilder::group gives.
    layout->addWidget(widget, row, 0);
}

QGridLayout *gridOf(QWidget *panel)
{
    // The static_cast holds for every frame TBuilder::group makes, which are the only panels
    // passed here.
    return static_cast<QGridLayout *>(panel->layout());
}

} // namespace

TPIViewForm::TPIViewForm(QWidget *parent) : QMainWindow(parent), StartFirmware(platform::StartDetached)
{
    setObjectName(QStringLiteral("PIViewForm"));
    setWindowTitle(QStringLiteral("PC Tool KMR600"));
    // The central widget exists before building because buildPicture and buildPages parent their
    // widgets to centralWidget().
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    setCentralWidget(central);
    // buildPicture must come before buildPages, which registers the picture's fan labels in
    // HeaderLabels. The menu must exist before FormCreate translates its actions.
    buildPicture();
    buildPages();
    buildMenu();
    NotLiveNotice = new QLabel(QStringLiteral("Values not live: logging was stopped for the firmware programmer. "
                                              "Start/Stop Log starts it again."),
                               central);
    NotLiveNotice->setObjectName(QStringLiteral("NotLiveNotice"));
    NotLiveNotice->setStyleSheet(QStringLiteral(
        "background: #fff3b0; color: #7a2e00; font-weight: bold; padding: 4px; border: 1px solid #c08000;"));
    NotLiveNotice->hide();
    // The picture is centred, the notice sits under it and the pages take the spare height.
    layout->addWidget(PiView, 0, Qt::AlignHCenter);
    layout->addWidget(NotLiveNotice);
    layout->addWidget(PagesTab, 1);
    // The picture and the pages' columns are wider than a laptop's screen: the window scrolls what does not fit.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PIViewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // takeCentralWidget hands over the built widget without deleting it; setCentralWidget alone
    // would delete the old central widget. From here on centralWidget() is the scroll area, which
    // fitToScreen casts.
    scroll->setWidget(takeCentralWidget());
    setCentralWidget(scroll);
    m_login = new QFutureWatcher<AccessCodes::TAccess>(this);
    // The login's result comes back through this watcher into loginDone.
    connect(m_login, &QFutureWatcherBase::finished, this, &TPIViewForm::loginDone);
    m_liveWatch = new platform::Timer(this, LiveWatchMs, true);
    // liveWatchTick runs every LiveWatchMs, which is 500 ms.
    connect(m_liveWatch, &platform::Timer::OnTimer, this, &TPIViewForm::liveWatchTick);
    // FormCreate comes last because it translates and hides widgets that all of the builders above
    // made.
    FormCreate();
}

TPIViewForm::~TPIViewForm() = default;

void TPIViewForm::buildPicture()
{
    // Everything on the picture is placed by pixel coordinates with no layout, so moving a reading
    // means changing its numbers here.
    PiView = new TUnitPicture(centralWidget());
    PiView->setObjectName(QStringLiteral("PiView"));
    TBuilder b(*this);
    const auto reading = [&](const TEditorSpec &spec, int x, int y, int width = PictureEditorWidth) {
        TSDViewEditor *e = b.editor(PiView, spec, width, PictureValueWidth);
        e->move(x, y);
        return e;
    };
    const auto picture = [this](const char *name, const QPixmap &pixmap, const QRect &place) {
        auto *label = new QLabel(PiView);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(pixmap);
        label->setGeometry(place);
        return label;
    };
    const auto panel = [this](const char *name, const QPoint &at) {
        auto *frame = new QFrame(PiView);
        frame->setObjectName(QLatin1String(name));
        frame->setGeometry(QRect(at, QSize(PictureEditorWidth + 6, EditorHeight + 6)));
        frame->setFrameShape(QFrame::Box);
        return frame;
    };

    // Each reading next to what it measures: exhaust and outdoor air on the left, extract and supply air on the right.
    reading({"T4Editor", D, 30, "T4"}, 80, 78);
    reading({"T1Editor", D, 27, "T1"}, 80, 292);
    reading({"T3Editor", D, 29, "T3"}, 1140, 78);
    reading({"RHEditor", D, 31, "RH%"}, 1140, 172);
    // Both panels share the spot at (1137, 194). VOCPanel starts hidden, so CO2Panel shows until
    // applyVisibility decides.
    CO2Panel = panel("CO2Panel", QPoint(1137, 194));
    VOCPanel = panel("VOCPanel", QPoint(1137, 194));
    VOCPanel->hide();
    // Each editor sits 3 px inside its panel, which panel() makes 6 px larger than an editor in
    // each direction.
    b.editor(CO2Panel, {"CO2Editor", D, 47, "CO2"}, PictureEditorWidth, PictureValueWidth)->move(3, 3);
    b.editor(VOCPanel, {"VOCEditor", D, 48, "VOC"}, PictureEditorWidth, PictureValueWidth)->move(3, 3);
    reading({"T2Editor", D, 28, "T2"}, 1140, 292);
    T2TempImg = picture("T2TempImg", TUnitPicture::ThermometerPicture(), QRect(1116, 287, 18, 30));

    ExhaustFanLabel = new QLabel(QStringLiteral("Exhaust fan"), PiView);
    ExhaustFanLabel->setObjectName(QStringLiteral("ExhaustFanLabel"));
    ExhaustFanLabel->setGeometry(380, 66, 140, 16);
    ExhaustFanLabel->setAlignment(Qt::AlignCenter);
    reading({"ExhaustFanStepEditor", D, 63, "Step"}, 380, 83, 140);
    InletFanLabel = new QLabel(QStringLiteral("Inlet fan"), PiView);
    InletFanLabel->setObjectName(QStringLiteral("InletFanLabel"));
    InletFanLabel->setGeometry(830, 289, 140, 16);
    InletFanLabel->setAlignment(Qt::AlignCenter);
    reading({"InletFanStepEditor", D, 63, "Step"}, 830, 306, 140);
    for (QLabel *label : {ExhaustFanLabel, InletFanLabel})
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));

    // Both bypass pictures fill the same flap rectangle and start hidden; applyVisibility shows
    // them from the rules' result.
    bypassclosed = picture("bypassclosed", TUnitPicture::BypassPicture(false), TUnitPicture::BypassFlap());
    bypasssopen = picture("bypasssopen", TUnitPicture::BypassPicture(true), TUnitPicture::BypassFlap());
    bypassclosed->hide();
    bypasssopen->hide();
    // It is kept as a member because applyVisibility reads its shown value for the bypass input.
    SDViewEditor69 = reading({"SDViewEditor69", D, 23, "Bypass"}, 500, 322, 0);
    VarmefladeImg = picture("VarmefladeImg", TUnitPicture::HeaterCoilPicture(), TUnitPicture::HeaterCoil());
    T7Image = picture("T7Image", TUnitPicture::ThermometerPicture(), QRect(934, 339, 18, 30));
    T7Editor = reading({"T7Editor", D, 45, "T7"}, 956, 344);
    reading({"IndreguleringEditor", S, 53, "Indregulering"}, 585, 344, 180);

    // ComLed toggles once per datalog line in OnDatalogLine.
    ComLed = new platform::Led(PiView);
    ComLed->setObjectName(QStringLiteral("ComLed"));
    ComLed->setGeometry(12, 374, 12, 12);
    Version = new QLabel(QStringLiteral("Version 1.3.4"), PiView);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(30, 371, 100, 18);
    SDViewEditor77 = reading({"SDViewEditor77", D, 0, "Software"}, 135, 370, 160);
    Button1 = new QPushButton(QStringLiteral("Init"), PiView);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(1270, 368, 60, 24);
    Button1->hide();
    // The Init button starts hidden, and its click runs Button1Click.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TPIViewForm::buildPages()
{
    // Every page is an unparented QWidget until addTab gives it to PagesTab.
    PagesTab = new QTabWidget(centralWidget());
    PagesTab->setObjectName(QStringLiteral("PagesTab"));
    const auto page = [this](const char *name, const char *caption) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        PagesTab->addTab(w, QLatin1String(caption));
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(10);
        return w;
    };
    MainPage = page("MainPage", "Forside");
    FactoryPage = page("FactoryPage", "Factory");
    ServicePage = page("ServicePage", "Service");
    // A hidden tab is still reached by Ctrl+Tab while it is enabled: the Factory page opens only by its login.
    PagesTab->setTabVisible(PagesTab->indexOf(FactoryPage), false);
    // The tab is both hidden and disabled, since hiding alone still lets Ctrl+Tab reach it.
    PagesTab->setTabEnabled(PagesTab->indexOf(FactoryPage), false);

    TBuilder b(*this);
    // This static_cast holds because the page lambda gives every page a QHBoxLayout.
    const auto row = [](QWidget *w) { return static_cast<QHBoxLayout *>(w->layout()); };

    // ---- MainPage
    QHBoxLayout *main = row(MainPage);
    QVBoxLayout *c = column(main);
    c->addWidget(b.group(MainPage, nullptr, "tempheader", "Temperatur instillinger",
                         {{nullptr, S, 39, "Room temperature"},
                          {nullptr, S, 82, "Supply air min. temp."},
                          {nullptr, S, 51, "Supply air max. temp."},
                          {nullptr, S, 48, "Heating limit outdoor"}}));
    c->addWidget(b.group(MainPage, nullptr, "humidityheader", "Fugtstyring",
                         {{nullptr, S, 46, "Humidity setpoint"}, {nullptr, S, 33, "Humidity fan step"}}));
    c->addWidget(b.group(MainPage, nullptr, "filteralarmheader", "Filteralarm",
                         {{nullptr, S, 34, "Filter interval"}, {nullptr, S, 32, "Filter alarm reset"}}));
    finish(c);
    c = column(main);
    c->addWidget(b.group(MainPage, nullptr, "ventheader", "Luftskifte",
                         {{nullptr, S, 64, "Inlet fan step 1"},
                          {nullptr, S, 65, "Inlet fan step 2"},
                          {nullptr, S, 66, "Inlet fan step 3"},
                          {nullptr, S, 67, "Inlet fan step 4"},
                          {nullptr, S, 60, "Exhaust fan step 1"},
                          {nullptr, S, 61, "Exhaust fan step 2"},
                          {nullptr, S, 62, "Exhaust fan step 3"},
                          {nullptr, S, 63, "Exhaust fan step 4"}}));
    finish(c);
    c = column(main);
    c->addWidget(b.group(MainPage, nullptr, "bypasssummerheader", "Bypass Sommerdrift",
                         {{nullptr, S, 38, "Bypass opening temp."}, {nullptr, S, 35, "Bypass min. outdoor temp."}}));
    c->addWidget(b.group(MainPage, nullptr, "afrimningsfunktionsheader", "Afrimningsfunktion",
                         {{nullptr, S, 90, "Defrost start temp."},
                          {nullptr, S, 91, "Defrost stop temp."},
                          {nullptr, S, 92, "Defrost max. time"},
                          {nullptr, S, 93, "Defrost interval"}}));
    c->addWidget(b.group(MainPage, nullptr, "userpanelheader", "User Panel",
                         {{nullptr, S, 88, "Display timeout"}, {nullptr, S, 89, "Display brightness"}}));
    finish(c);

    // The options of the user mode: one page each, no tabs; the datalog line's user mode chooses.
    c = column(main);
    // Each options frame is one page of the stack, and applyVisibility sets the current index from
    // PIViewRules.
    MainOptions = new QStackedWidget(MainPage);
    MainOptions->setObjectName(QStringLiteral("MainOptions"));
    const auto options = [&](const char *name, const char *headerName, const char *caption,
                             std::initializer_list<TEditorSpec> editors) {
        QFrame *frame = b.group(MainOptions, name, headerName, caption, editors);
        // Editors fill rows 1 to n, so the stretch row n + 1 keeps them at the top. For example,
        // Normal's 8 editors put the stretch at row 9.
        gridOf(frame)->setRowStretch(int(editors.size()) + 1, 1);
        MainOptions->addWidget(frame);
        return frame;
    };
    // Only Normal names its editors SDViewEditor08, 12 and 13. The other pages repeat ids 54 and
    // others under generated names, so applyVisibility reads user mode and sensor values from
    // Normal's editors.
    Normal = options("Normal", "usermodenormaloptionsheader", "Funktioner",
                     {{"SDViewEditor08", S, 54, "User mode"},
                      {nullptr, S, 80, "Week program"},
                      {nullptr, S, 72, "Boost time"},
                      {nullptr, S, 47, "Away fan step"},
                      {"SDViewEditor12", S, 83, "User select 2"},
                      {"SDViewEditor13", S, 49, "CO2 Sensor"},
                      {nullptr, S, 84, "Night cooling"},
                      {nullptr, S, 87, "Summer mode"}});
    HeaterW = options("HeaterW", "usermodeheaterwheader", "Options",
                      {{nullptr, S, 54, "User mode"},
                       {nullptr, S, 80, "Week program"},
                       {nullptr, S, 72, "Boost time"},
                       {nullptr, S, 47, "Away fan step"},
                       {nullptr, S, 58, "Heater setpoint"},
                       {nullptr, S, 59, "Heater frost limit"},
                       {nullptr, S, 87, "Summer mode"},
                       {nullptr, D, 105, "Water valve"},
                       {nullptr, D, 26, "Heater output"}});
    Fire = options("Fire", "usermodeheateroptionsheader", "Options",
                   {{nullptr, S, 54, "User mode"},
                    {nullptr, S, 80, "Week program"},
                    {nullptr, S, 72, "Boost time"},
                    {nullptr, S, 47, "Away fan step"},
                    {nullptr, S, 76, "Fireplace time"},
                    {nullptr, S, 87, "Summer mode"},
                    {nullptr, D, 106, "Fireplace time left"},
                    {nullptr, D, 100, "Fireplace contact"},
                    {nullptr, D, 104, "Pressure difference"}});
    HeaterE = options("HeaterE", "usermodeheatereheader", "Options",
                      {{nullptr, S, 54, "User mode"},
                       {nullptr, S, 80, "Week program"},
                       {nullptr, S, 72, "Boost time"},
                       {nullptr, S, 47, "Away fan step"},
                       {nullptr, S, 58, "Heater setpoint"},
                       {nullptr, S, 59, "Heater frost limit"},
                       {nullptr, S, 87, "Summer mode"},
                       {nullptr, D, 109, "Heater temperature"},
                       {nullptr, D, 26, "Heater output"}});
    c->addWidget(MainOptions);
    UserSelect2Panel = b.group(MainPage, "UserSelect2Panel", "useroption2header", "Brugervalg 2",
                               {{nullptr, S, 86, "User select 2 function"}, {nullptr, S, 85, "User select 2 step"}});
    c->addWidget(UserSelect2Panel);
    finish(c);

    // The sensor column: the VOC panel's cell first, the CO2 panel's own below it.
    auto *sensors = new QWidget(MainPage);
    sensors->setObjectName(QStringLiteral("SensorColumn"));
    // The sensor column's rows: VOC panel at row 0, CO2 panel at row 1, and a stretch at row 2
    // that placeSensorPanels leaves in place.
    m_sensorColumn = new QGridLayout(sensors);
    m_sensorColumn->setContentsMargins(0, 0, 0, 0);
    m_sensorColumn->setVerticalSpacing(6);
    VOCSensorPanel =
        b.group(sensors, "VOCSensorPanel", "vocheader", "VOC Sensor",
                {{"SDViewEditor84", S, 81, "Air quality fan step"}, {"SDViewEditor85", S, 37, "VOC limit"}});
    VOCSensorPanel->hide();
    CO2SensorPanel =
        b.group(sensors, "CO2SensorPanel", "co2header", "CO2 Sensor", {{"SDViewEditor26", S, 36, "CO2 sensor"}});
    // The variant-2 settings have a heading of their own, below the sensor choice.
    QGridLayout *co2 = gridOf(CO2SensorPanel);
    co2sensorheader = b.header(CO2SensorPanel, "co2sensorheader", "CO2 control");
    co2->addWidget(co2sensorheader, 2, 0);
    // Rows 0 to 2 hold the header, SDViewEditor26 and co2sensorheader, so these editors start at
    // row 3. SDViewEditor27 lands at row 3, the row placeSensorPanels gives back on variant 2.
    int co2Row = 3;
    for (const TEditorSpec &spec :
         {TEditorSpec{"SDViewEditor27", S, 81, "Air quality fan step"},
          TEditorSpec{"SDViewEditor114", S, 81, "Air quality fan step"},
          TEditorSpec{"SDViewEditor116", S, 36, "CO2 limit"}, TEditorSpec{"SDViewEditor118", S, 81, "CO2 ramp end"},
          TEditorSpec{"SDViewEditor119", S, 81, "CO2 limit Austria"}})
        co2->addWidget(b.editor(CO2SensorPanel, spec, PageEditorWidth, PageValueWidth), co2Row++, 0);
    m_sensorColumn->addWidget(VOCSensorPanel, 0, 0);
    m_sensorColumn->addWidget(CO2SensorPanel, 1, 0);
    m_sensorColumn->setRowStretch(2, 1);
    main->addWidget(sensors);
    main->addStretch(1);

    // ---- FactoryPage
    QHBoxLayout *factory = row(FactoryPage);
    c = column(factory);
    c->addWidget(b.group(FactoryPage, nullptr, "factorysetupheader", "Factory setup",
                         {{nullptr, S, 69, "Unit type"},
                          {nullptr, S, 68, "Unit size"},
                          {nullptr, S, 77, "Heater type"},
                          {nullptr, S, 78, "Preheater"},
                          {nullptr, S, 55, "Fan type"},
                          {nullptr, S, 56, "Max. fan output"},
                          {nullptr, S, 43, "T1 correction"},
                          {nullptr, S, 94, "T2 correction"},
                          {nullptr, S, 95, "T3 correction"},
                          {nullptr, S, 45, "T4 correction"},
                          {nullptr, S, 79, "Condensate pump"},
                          {nullptr, S, 7, "Production week"}}));
    finish(c);
    factory->addStretch(1);

    // ---- ServicePage
    QHBoxLayout *service = row(ServicePage);
    c = column(service);
    c->addWidget(b.group(ServicePage, nullptr, "defrostheader", "Defrost Settings",
                         {{nullptr, S, 40, "Defrost method"},
                          {nullptr, S, 41, "Defrost fan step"},
                          {nullptr, S, 44, "Defrost min. time"},
                          {nullptr, S, 42, "Defrost hysteresis"}}));
    c->addWidget(b.group(ServicePage, nullptr, "userpanellokcheader", "User Panel Lock",
                         {{nullptr, S, 74, "Panel lock"}, {nullptr, S, 73, "Panel lock delay"}}));
    c->addWidget(b.group(ServicePage, nullptr, "modbusidheader", "Modbus ID", {{nullptr, S, 3, "Modbus address"}}));
    finish(c);
    c = column(service);
    c->addWidget(b.group(ServicePage, nullptr, "pidregulatorheader", "PID Regulering",
                         {{nullptr, S, 23, "P band"},
                          {nullptr, S, 24, "I time"},
                          {nullptr, S, 25, "D time"},
                          {nullptr, S, 26, "Sample time"},
                          {nullptr, S, 22, "Max. output"}}));
    finish(c);
    c = column(service);
    c->addWidget(b.group(ServicePage, nullptr, "manuelsetupheader", "Manuel Setup",
                         {{nullptr, S, 9, "Manual mode"},
                          {nullptr, S, 21, "Manual inlet fan"},
                          {nullptr, S, 10, "Manual bypass"},
                          {nullptr, S, 20, "Manual exhaust fan"},
                          {nullptr, S, 8, "Manual heater"},
                          {nullptr, S, 11, "Manual damper"},
                          {nullptr, S, 71, "Manual preheater"},
                          {nullptr, S, 70, "Manual alarm relay"},
                          {"SDViewEditor115", S, 88, "Co2 function mode"},
                          {"SDViewEditor117", S, 88, "Mode Austria"}}));
    finish(c);
    c = column(service);
    c->addWidget(b.group(ServicePage, nullptr, "alarmlistheader", "Alarm List",
                         {{nullptr, D, 52, "Alarm 1"}, {nullptr, D, 51, "Alarm 2"}, {nullptr, D, 53, "Alarm 3"}}));
    c->addWidget(b.group(ServicePage, nullptr, "infoalarmlistheader", "INFO Alarm Liste",
                         {{nullptr, D, 58, "Info 1"}, {nullptr, D, 57, "Info 2"}, {nullptr, D, 56, "Info 3"}}));
    finish(c);
    service->addStretch(1);

    // The headers are looked up only after every group is built. The fan labels are added so
    // FormCreate translates them with the headers.
    co2header = HeaderLabels.value(QStringLiteral("co2header"));
    vocheader = HeaderLabels.value(QStringLiteral("vocheader"));
    HeaderLabels.insert(QStringLiteral("ExhaustFanLabel"), ExhaustFanLabel);
    HeaderLabels.insert(QStringLiteral("InletFanLabel"), InletFanLabel);
    // The named editors are found by object name because group() returns only the frame. findChild
    // searches all descendants, and no generated name uses these numbers.
    SDViewEditor08 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor08"));
    SDViewEditor12 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor12"));
    SDViewEditor13 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor13"));
    SDViewEditor26 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor26"));
    SDViewEditor27 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor27"));
    SDViewEditor84 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor84"));
    SDViewEditor85 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor85"));
    SDViewEditor114 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor114"));
    SDViewEditor115 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor115"));
    SDViewEditor116 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor116"));
    SDViewEditor117 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor117"));
    SDViewEditor118 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor118"));
    SDViewEditor119 = findChild<TSDViewEditor *>(QStringLiteral("SDViewEditor119"));
}

void TPIViewForm::buildMenu()
{
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Each action's object name is its language key, read by SetMenuName as "str_" plus the name.
    // The member pointer lets one lambda connect every handler.
    const auto item = [this](QWidget *menu, const char *name, const char *caption, void (TPIViewForm::*handler)()) {
        auto *a = new QAction(QLatin1String(caption), this);
        a->setObjectName(QLatin1String(name));
        menu->addAction(a);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    Exit = item(MainMenu, "Exit", "Exit", &TPIViewForm::ExitClick);
    Language = item(MainMenu, "Language", "Language", &TPIViewForm::LanguageClick);
    auto *config = new QMenu(QStringLiteral("Config"), this);
    config->setObjectName(QStringLiteral("ConfigMenu"));
    // The submenu's own action is named too, so it is translated, and SetMenuName recurses from it
    // into Load and Save.
    Config = config->menuAction();
    Config->setObjectName(QStringLiteral("Config"));
    MainMenu->addMenu(config);
    ConfigLoad = item(config, "ConfigLoad", "Load", &TPIViewForm::ConfigLoadClick);
    ConfigSave = item(config, "ConfigSave", "Save", &TPIViewForm::ConfigSaveClick);
    Login = item(MainMenu, "Login", "Login", &TPIViewForm::LoginClick);
    Login->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Firmware = item(MainMenu, "Firmware", "Firmware", &TPIViewForm::FirmwareClick);
    StartStopLog = item(MainMenu, "StartStopLog", "Start/Stop Log", &TPIViewForm::StartStopLogClick);
}

int TPIViewForm::Variant() const
{
    // No FormMain, or any HardwareVariant other than 2, counts as variant 1.
    return FormMain && FormMain->HardwareVariant == 2 ? 2 : 1;
}

// ---- creation and showing

void TPIViewForm::FormCreate()
{
    // With PCToolOnly set, closing this window closes the main window rather than showing it (see
    // FormClose).
    PCToolOnly = true;
    // Without a Splashscreen the file name is empty, and every text keeps the design text passed
    // as its default.
    const platform::IniFile language(Splashscreen ? Splashscreen->CurrentInifilesPath.LanguageFile : QString());
    for (QAction *a : MainMenu->actions())
        SetMenuName(a, language);
    const auto text = [&language](const QString &name, const QString &design) {
        return language.readString(LanguageSection, QStringLiteral("str_") + name, design);
    };
    for (QWidget *page : {MainPage, ServicePage, FactoryPage}) {
        const int index = PagesTab->indexOf(page);
        // Tabs are keyed by their page's object name; for example, the Forside tab reads
        // str_MainPage.
        PagesTab->setTabText(index, text(page->objectName(), PagesTab->tabText(index)));
    }
    for (QLabel *label : std::as_const(HeaderLabels))
        label->setText(text(label->objectName(), label->text()));
    // The variant-2 heading and the notice are ours, not designed labels; they are translated the same way.
    for (QLabel *label : {co2sensorheader, NotLiveNotice})
        label->setText(text(label->objectName(), label->text()));
    // The translated initial notice is kept as the firmware-stopped reason, since liveWatchTick
    // later replaces the label's text.
    m_firmwareText = NotLiveNotice->text();
    m_firmwareRunningText =
        text(QStringLiteral("NotLiveFirmwareRunning"),
             QStringLiteral("Values not live: the firmware programmer is programming the controller on the link's "
                            "port. Logging can be started again once it has finished."));
    m_stoppedText = text(QStringLiteral("NotLiveStopped"),
                         QStringLiteral("Values not live: logging is stopped. Start/Stop Log starts it again."));
    m_silentText = text(QStringLiteral("NotLiveSilent"),
                        QStringLiteral("Values not live: the unit does not answer. They come back by themselves once "
                                       "it answers again."));
    m_refusedText = text(QStringLiteral("NotLiveRefused"),
                         QStringLiteral("Values not live: the unit refuses a read request of the profile. They do not "
                                        "come back by themselves: the profile must match the unit."));
    // These two have no design default, unlike the texts above.
    WrongCodeText = language.readString(LanguageSection, QStringLiteral("str_wrongcode"));
    OkCodeText = language.readString(LanguageSection, QStringLiteral("str_okcode"));

    // The heater pictures start hidden until applyVisibility's HeaterPictures result shows them.
    VarmefladeImg->hide();
    T7Editor->hide();
    T7Image->hide();
    // Sizing runs after translation because the translated texts change the content's size hint.
    fitToScreen();

    // The lock dialogue's request and code stay out of the link's debug log.
    if (FormMain && FormMain->ModbusPanel) {
        for (int reg : {ControllerCodes::Register(ControllerCodes::Code::PanelUnlockRequest), PanelCodeRegister}) {
            FormMain->ModbusPanel->AddSecretRegister(reg);
        }
    }
    if (FormMain && FormMain->DatalogObserver) {
        try {
            // Subscribing again under "PIView" throws DuplicateError. It is logged, and the window
            // goes on without a second subscription.
            FormMain->DatalogObserver->Subscribe(
                QStringLiteral("PIView"),
                [this](TDatalogObserver *observer, const QString &line) { OnDatalogLine(observer, line); });
        } catch (const TDatalogObserver::DuplicateError &e) {
            FormMain->LogEvent(QStringLiteral("PC tool: ") + QString::fromUtf8(e.what()));
        }
    }
}

void TPIViewForm::SetMenuName(QAction *Item, const platform::IniFile &LanguageFile)
{
    Item->setText(LanguageFile.readString(LanguageSection, QStringLiteral("str_") + Item->objectName(), Item->text()));
    // Submenus are handled recursively, so actions at any depth are translated.
    if (QMenu *menu = Item->menu()) {
        for (QAction *sub : menu->actions())
            SetMenuName(sub, LanguageFile);
    }
}

void TPIViewForm::fitToScreen()
{
    // Room for the frame and title bar a window manager adds around the window.
    const QSize frame(16, 40);
    // The width is the scrolled content's size hint and the height is fixed at 820, and each is
    // capped on its own. For example, an available area of 1366x728 caps 1400x820 to 1350x688.
    QSize wanted(static_cast<QScrollArea *>(centralWidget())->widget()->sizeHint().width(), 820);
    if (const QScreen *shownOn = screen())
        wanted = wanted.boundedTo(shownOn->availableGeometry().size() - frame);
    resize(wanted);
}

void TPIViewForm::FormShow()
{
    // InitFields runs before logging starts, so the first datalog line already finds the editors
    // bound.
    InitFields();
    if (FormMain)
        FormMain->StartLog(TBusAction{QStringLiteral("PC tool"), false, this}, false, true);
}

void TPIViewForm::placeSensorPanels(int variant)
{
    QGridLayout *co2 = gridOf(CO2SensorPanel);
    const QGridLayout *voc = gridOf(VOCSensorPanel);
    // Any variant below 2 uses the single-heading arrangement.
    if (variant < 2) {
        // The CO2 panel takes the VOC panel's place and looks like it: two settings under its heading.
        co2sensorheader->hide();
        // The CO2 panel moves into row 0, the VOC panel's cell. In the VOC grid the header sits at
        // row 0, SDViewEditor84 at row 1 and SDViewEditor85 at row 2, so SDViewEditor26 goes to
        // row 2 and SDViewEditor27 to row 1.
        takePlaceOf(m_sensorColumn, CO2SensorPanel, m_sensorColumn, VOCSensorPanel);
        takePlaceOf(co2, co2header, voc, vocheader);
        SDViewEditor26->setFixedWidth(SDViewEditor85->width());
        SDViewEditor27->setFixedWidth(SDViewEditor85->width());
        takePlaceOf(co2, SDViewEditor26, voc, SDViewEditor85);
        takePlaceOf(co2, SDViewEditor27, voc, SDViewEditor84);
    } else {
        co2sensorheader->show();
        // The rows buildPages gave are restored, so a change of variant between showings undoes
        // the variant-1 moves.
        m_sensorColumn->removeWidget(CO2SensorPanel);
        m_sensorColumn->addWidget(CO2SensorPanel, 1, 0);
        putAt(co2, co2header, 0);
        putAt(co2, SDViewEditor26, 1);
        putAt(co2, SDViewEditor27, 3);
        SDViewEditor26->setFixedWidth(PageEditorWidth);
        SDViewEditor27->setFixedWidth(PageEditorWidth);
    }
}

void TPIViewForm::InitFields()
{
    const int variant = Variant();
    // Nothing of an earlier profile or controller stays bound.
    UnbindViewEditors(*this);
    // Ids are set before binding, so BindViewEditors binds each of these editors by its variant's
    // id.
    for (const TVariantId &v : VariantIds)
        (this->*v.Editor)->SetValueID(variant == 2 ? v.Variant2 : v.Variant1);
    placeSensorPanels(variant);
    // Variant 2 restarts the panel lock steps, which OnDatalogLine runs while LockState is below
    // 4.
    if (variant == 2) {
        LockState = 0;
        LockRetryCount = 0;
    }

    if (FormMain && FormMain->ModbusPanel) {
        const TMDeviceList &devices = FormMain->ModbusPanel->Devices();
        for (int d = 0; d < devices.Count(); ++d) {
            // A click writes to the device its editor was bound from.
            const TValueClickEvent click = [this, d](QObject *sender, const QString &row, const QString &value) {
                if (FormMain && FormMain->ModbusPanel)
                    FormMain->ModbusPanel->SelectDevice(d);
                ViewEditorClick(sender, row, value);
            };
            const QStringList problems =
                BindViewEditors(*this, devices.GetItem(d)->Grids, click, FormMain->GraphPointLines);
            // A problem found again on a later showing is not logged again.
            for (const QString &problem : problems)
                tellOnce(problem);
        }
    }

    const QList<TSDViewEditor *> variant2Editors = {SDViewEditor114, SDViewEditor115, SDViewEditor116,
                                                    SDViewEditor117, SDViewEditor118, SDViewEditor119};
    // On variant 1 these are disabled and hidden. applyVisibility may later show 114, 116, 117,
    // 118 and 119; SDViewEditor115 is not in its map and stays as set here.
    for (TSDViewEditor *e : variant2Editors) {
        e->setEnabled(variant == 2);
        e->setVisible(variant == 2);
    }
}

void TPIViewForm::tellOnce(const QString &text)
{
    // m_reportedProblems lasts as long as the window. Without FormMain nothing is recorded, so the
    // text can still be told once FormMain exists.
    if (!FormMain || m_reportedProblems.contains(text))
        return;
    m_reportedProblems << text;
    FormMain->LogEvent(QStringLiteral("PC tool: ") + text);
}

// ---- closing

void TPIViewForm::FormClose()
{
    if (!FormMain)
        return;
    if (PCToolOnly)
        FormMain->close(); // the program ends through the main window's close, with its saves
    else
        FormMain->show();
}

void TPIViewForm::ExitClick()
{
    close();
}

void TPIViewForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    // The close is always accepted; FormClose cannot refuse it.
    event->accept();
}

void TPIViewForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous())
        FormShow();
}

// ---- menu

void TPIViewForm::LanguageClick()
{
    // The dialog opens only when there is a language dialog and the tools agree to the "Language"
    // bus action.
    if (languagedialog && ToolsAgreeToBusAction(TBusAction{QStringLiteral("Language"), false}))
        languagedialog->exec();
}

void TPIViewForm::ConfigLoadClick()
{
    if (FormMain)
        FormMain->Loadsetpointfromfile1Click();
}

void TPIViewForm::ConfigSaveClick()
{
    if (!FormMain)
        return;
    const TBusAction action{QStringLiteral("Config → Save"), false};
    if (!FormMain->ModbusPanel) {
        // The tools are asked even here, so the message appears only when the action would be
        // allowed.
        if (ToolsAgreeToBusAction(action))
            platform::prompts().showMessage(QStringLiteral("No device is loaded: there are no setpoints to save."));
        return;
    }
    const TBusPermit permit = FormMain->ModbusPanel->AskBusAction(action);
    // A refused permit ends the save silently.
    if (!permit)
        return;
    // The device count is checked after the permit is granted, so the message follows the same
    // agreement.
    if (FormMain->ModbusPanel->Devices().Count() == 0) {
        platform::prompts().showMessage(QStringLiteral("No device is loaded: there are no setpoints to save."));
        return;
    }
    // Only the first device's setpoints are saved, and logging restarts under the same permit.
    FormMain->SaveSetpoints(FormMain->ModbusPanel->Devices().GetItem(0)->Name);
    FormMain->StartLog(permit, false, true);
}

void TPIViewForm::StartStopLogClick()
{
    if (FormMain)
        FormMain->TrafficButtonClick();
}

// ---- live data

QString TPIViewForm::NotLiveReason() const
{
    // Until it has finished, starting logging is refused: the notice must not offer it.
    if (FirmwareRunning())
        return m_firmwareRunningText;
    // Without FormMain only the firmware-stopped reason can apply.
    if (!FormMain)
        return m_stoppedForFirmware ? m_firmwareText : QString();
    // Once logging runs again the firmware programmer is no reason any more, whatever the unit says.
    if (!FormMain->Logging)
        return m_stoppedForFirmware ? m_firmwareText : m_stoppedText;
    // For example, with logging on and a silent device whose ReadFailure is 514, that is 512 + 2,
    // the refused text is chosen.
    if (!FormMain->LogState.SilentDevices.isEmpty())
        return unitRefusesRead() ? m_refusedText : m_silentText;
    return QString();
}

bool TPIViewForm::unitRefusesRead() const
{
    // Callers reach this only after NotLiveReason has checked FormMain.
    if (!FormMain->ModbusPanel)
        return false;
    const TMDeviceList &devices = FormMain->ModbusPanel->Devices();
    for (int d = 0; d < devices.Count(); ++d) {
        const TMDevice *device = devices.GetItem(d);
        // 512 + the exception code: an answer that says no, which asking again will not change.
        const int failure = device->ReadFailure();
        // Only codes 513 to 767 count, and only for devices logging reports as silent.
        if (FormMain->LogState.SilentDevices.contains(device->Name) && failure > 512 && failure < 768)
            return true;
    }
    return false;
}

void TPIViewForm::liveWatchTick()
{
    // Autostart, held while the firmware programmer ran, is released once on the first tick after
    // it has finished.
    if (m_autoStartHeld && !FirmwareRunning()) {
        m_autoStartHeld = false;
        if (FormMain)
            FormMain->TimerLogAutostart->setEnabled(true);
    }
    // The main window, which would say what is wrong, is hidden behind this one.
    const QString reason = isVisible() ? NotLiveReason() : QString();
    if (reason.isEmpty())
        return; // the next line takes a notice away
    // The text is set only when it changes, so an unchanged notice is not laid out again every 500
    // ms.
    if (NotLiveNotice->text() != reason)
        NotLiveNotice->setText(reason);
    NotLiveNotice->show();
}

void TPIViewForm::OnDatalogLine(TDatalogObserver *, const QString &Line)
{
    // Any line proves the values are live, so the firmware reason and the notice are cleared
    // before the editors update.
    m_stoppedForFirmware = false;
    NotLiveNotice->hide();
    UpdateViewEditorValues(*this, Line);
    ComLed->toggle();
    if (Variant() == 2 && LockState < 4)
        PanelLockStep();
    // Visibility is worked out after the editors are updated because the rules read their shown
    // values.
    applyVisibility();
}

void TPIViewForm::applyVisibility()
{
    using namespace PIViewRules;
    TInputs in;
    in.HardwareVariant = Variant();
    in.ActivePage = MainOptions->currentIndex();
    // Every input is the whole number of an editor's shown text, so the rules see what the window
    // shows.
    in.Bypass = ShownWhole(SDViewEditor69->ValueText());
    in.UserMode = ShownWhole(SDViewEditor08->ValueText());
    in.Sensor26 = ShownWhole(SDViewEditor26->ValueText());
    in.Sensor13 = ShownWhole(SDViewEditor13->ValueText());
    in.CO2Mode115 = ShownWhole(SDViewEditor115->ValueText());
    in.Austria117 = ShownWhole(SDViewEditor117->ValueText());
    in.UserSelect2 = ShownWhole(SDViewEditor12->ValueText());
    const TResult result = Evaluate(in);

    // The options page is set before visibility is applied to the controls.
    MainOptions->setCurrentIndex(result.ActivePage);
    const QMap<TControl, QList<QWidget *>> controls = {
        {TControl::BypassClosed, {bypassclosed}},
        {TControl::BypassOpen, {bypasssopen}},
        {TControl::HeaterPictures, {VarmefladeImg, T7Editor, T7Image}},
        {TControl::VOCPanel, {VOCPanel}},
        {TControl::VOCSensorPanel, {VOCSensorPanel}},
        {TControl::CO2SensorPanel, {CO2SensorPanel}},
        {TControl::CO2Panel, {CO2Panel}},
        {TControl::UserSelect2Panel, {UserSelect2Panel}},
        {TControl::Editor26, {SDViewEditor26}},
        {TControl::Editor27, {SDViewEditor27}},
        {TControl::Editor114, {SDViewEditor114}},
        {TControl::Editor116, {SDViewEditor116}},
        {TControl::Editor117, {SDViewEditor117}},
        {TControl::Editor118, {SDViewEditor118}},
        {TControl::Editor119, {SDViewEditor119}},
    };
    // Controls absent from result.Visible keep their current visibility. Only widgets listed in
    // the map are ever changed.
    for (auto it = result.Visible.cbegin(); it != result.Visible.cend(); ++it) {
        for (QWidget *w : controls.value(it.key()))
            w->setVisible(it.value());
    }
}

void TPIViewForm::ViewEditorClick(QObject *, const QString &RowText, const QString &ValueText)
{
    if (!FormMain)
        return;
    QString row;
    try {
        // An unreadable row is logged and no value entry is prepared.
        row = FormMain->FormatSetpointRow(RowText);
    } catch (const AppTools::ConvertError &e) {
        FormMain->LogEvent(QStringLiteral("PC tool: setpoint row not readable: ") + QString::fromUtf8(e.what()));
        return;
    }
    FormMain->PrepareValueEntry(row);
    FormMain->ValueEntryRequest.ValueText = ValueText;
    FormMain->ValueEntryRequest.SelectAll = 1;
    // With CurrentModbusID at -1 the entry is prepared and filled but not opened.
    if (FormMain->CurrentModbusID != -1)
        FormMain->OpenValueEntry();
}
