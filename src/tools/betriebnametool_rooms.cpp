// The commissioning tool's rooms, heating-module and sensor pages: one panel per room and per sensor of the
// controller's masks, built anew when a mask changes, refreshed every tick, with the buttons that rename a room
// and edit its settings; the central display's hidden panel; the heating modules shown.
#include "betriebnametool.h"

#include "link/apptools.h"
#include "platform/prompts.h"
#include "tools/categorypanels.h"
#include "tools/toolwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace {

// The same section names sectionOf gives for File.raumkonfiguration and File.sensorkonfiguration,
// so a row edited here and a row the refresh logs carry the same section.
const QString SectionRaumkonfiguration = QStringLiteral("raumkonfiguration");
const QString SectionSensorkonfiguration = QStringLiteral("sensorkonfiguration");

// Panel sizes in pixels handed to AddPanel; BuildRoomPanel divides a room panel's contents height
// by RoomButtons so its six buttons stack down the right side, and a sensor panel's by 5.
constexpr int RoomPanelWidth = 600, RoomPanelHeight = 200, SensorPanelHeight = 160;
// Buttons start at x 380, right of the labels, which start at 10 and are 360 wide, so they end at
// 370.
constexpr int ButtonLeft = 380, ButtonWidth = 220;
// Button k of a room panel carries digit k at the end of its object name, which RoomButtonClick
// and RefreshRoomPanels read back as d % 10.
constexpr int RoomButtons = 6;
// Room 20 is built first, takes mask bit 19, block offset 0 and room name entry 1, unlike rooms 1
// to 19.
constexpr int Room20 = 20;
constexpr int Room20Bit = 19;
// Sensors 1 to 5 take bits 0 to 4 of the sensor mask in page value 0, and their room pointers sit
// in page values 1 to 5.
constexpr int Sensors = 5;
// The first row of each room block edited by room buttons 1 to 5; room 20 uses offset 0, room r offset r.
constexpr int RoomRowBase[5] = {3, 23, 43, 63, 109};
// Blocks of rows 20 apart in the raumkonfiguration page values; room r reads base + r and room 20
// reads base itself. For example, room 5's release row is 43 + 5 = 48, and room 20's is 43.
constexpr int SetpointBase = 3, CorrectionBase = 23, ReleaseBase = 43, KeylockBase = 63;
// Row 2 holds the heating module mask that RefreshHeatingPage reads; rows 107, 108 and 129 are the
// rows the heater and calibration buttons hand to editRow.
constexpr int HeatingModuleRow = 2, Heaters1Row = 107, Heaters2Row = 108, CalibrationRow = 129;
// The default number for a control whose name yields none; in RoomButtonClick 9999 gives k 9,
// which matches no branch, and in SensorComboWrite it fails the range check.
constexpr int NoNumber = 9999;

// A font of family Arial at the given point size, used for every placed label and button.
QFont arial(int size)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(size);
    return font;
}

// Height is the font's line height plus 4 pixels, so a label holds one line; the object name is
// what the refresh later uses to find the label and its kind.
QLabel *placedLabel(const QString &name, const QString &text, int size, int top, int left, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(arial(size));
    label->setGeometry(left, top, width, QFontMetrics(label->font()).height() + 4);
    return label;
}

// Only top and height vary; left and width are fixed by ButtonLeft and ButtonWidth, and gray is
// the same colour RefreshRoomPanels gives a state that is off.
QPushButton *placedButton(const QString &name, const QString &caption, int top, int height, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(arial(8));
    button->setGeometry(ButtonLeft, top, ButtonWidth, height);
    ToolWidgets::SetColour(button, ToolWidgets::Gray());
    return button;
}

// Name and caption come from UTF-8 C strings; no geometry is set, since the page layouts place
// these buttons.
QPushButton *plainButton(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Returns `none` wherever Commissioning::NameNumber leaves n as it was, so the caller chooses what
// a name with no number means.
int number(const QObject *control, int none)
{
    int n = none;
    Commissioning::NameNumber(control->objectName(), n);
    return n;
}

// Offset of a room within its blocks of rows: room 20 first, room r at r.
int blockOffset(int room)
{
    // For example, room 20 gives 0 and room 7 gives 7, so no two rooms share a row within a block.
    return room == Room20 ? 0 : room;
}

// A shown value with one decimal, as the live values are shown.
QString oneDecimal(double value)
{
    // One decimal place, so 21.5 and 21 show as "21.5" and "21.0".
    return AppTools::FormatFixed(value, 1);
}

} // namespace

// ---- pages

QWidget *TBetriebnametool::buildRoomsPage()
{
    // The buttons column sits on the left, raumbox takes all spare width with stretch 1, and the
    // hidden central display group sits on the right.
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    ButRaumkonfig = plainButton("ButRaumkonfig", "NBP 1-16 konfig", page);
    but_raumconfig2 = plainButton("but_raumconfig2", "NBP 17-19 HNBP konfig", page);
    but_wp1 = plainButton("but_wp1", "Wärmeele. ohne WP 1-16", page);
    but_wp2 = plainButton("but_wp2", "Wärmeele. ohne WP 17-21", page);
    for (QPushButton *b : {ButRaumkonfig, but_raumconfig2, but_wp1, but_wp2}) {
        b->setMinimumSize(200, 32);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    raumbox = new TCategoryPanelGroup(page);
    raumbox->setObjectName(QStringLiteral("raumbox"));

    // The central display's panel: laid out and refreshed, but nothing shows its group.
    CategoryPanelGroupHBDE = new TCategoryPanelGroup(page);
    CategoryPanelGroupHBDE->setObjectName(QStringLiteral("CategoryPanelGroupHBDE"));
    // The display panel's controls are made once here; SetupHbdePanel later sets their captions
    // and sizes the buttons from the panel's height.
    PanelHBDE = CategoryPanelGroupHBDE->AddPanel(QStringLiteral("PanelHBDE"), RoomPanelWidth, RoomPanelHeight);
    LabHBDEName = placedLabel(QStringLiteral("LabHBDEName"), QString(), 14, 20, 10, 360, PanelHBDE);
    LabHBDEAdr = placedLabel(QStringLiteral("LabHBDEAdr"), QString(), 11, 50, 10, 360, PanelHBDE);
    labHBDEistwert = placedLabel(QStringLiteral("labHBDEistwert"), QString(), 8, 70, 10, 360, PanelHBDE);
    // A placeholder geometry of 30 pixels per button with no caption; SetupHbdePanel replaces both
    // on the first visit to the rooms page.
    ButHBDEBezeinung = placedButton(QStringLiteral("ButHBDEBezeinung"), QString(), 0, 30, PanelHBDE);
    ButHBDEMessKalibrerung = placedButton(QStringLiteral("ButHBDEMessKalibrerung"), QString(), 30, 30, PanelHBDE);
    CategoryPanelGroupHBDE->setVisible(false);

    layout->addLayout(buttons);
    layout->addWidget(raumbox, 1);
    layout->addWidget(CategoryPanelGroupHBDE);

    // Each configuration button opens its own editor through the click handlers below.
    connect(ButRaumkonfig, &QPushButton::clicked, this, &TBetriebnametool::ButRaumkonfigClick);
    connect(but_raumconfig2, &QPushButton::clicked, this, &TBetriebnametool::but_raumconfig2Click);
    connect(but_wp1, &QPushButton::clicked, this, &TBetriebnametool::but_wp1Click);
    connect(but_wp2, &QPushButton::clicked, this, &TBetriebnametool::but_wp2Click);
    connect(ButHBDEBezeinung, &QPushButton::clicked, this, &TBetriebnametool::ButHBDEBezeinungClick);
    connect(ButHBDEMessKalibrerung, &QPushButton::clicked, this, &TBetriebnametool::ButHBDEMessKalibrerungClick);
    // A collapse of the display panel is answered by expanding it again, as PanelCollapse does for
    // room and sensor panels.
    connect(PanelHBDE, &TCategoryPanel::OnCollapse, this, &TBetriebnametool::PanelHBDECollapse);
    return page;
}

QWidget *TBetriebnametool::buildHeatingPage()
{
    // GroupBox_H1 and GroupBox_H2, added to the layout below, are the groups RefreshHeatingPage
    // shows or hides by the module count.
    auto *page = new QWidget;
    buildHeatingModuleGroups(page);
    ButHeizkonfig = plainButton("ButHeizkonfig", "Heizmodul konfigurator", page);
    ButHeizkonfig->setMinimumSize(200, 32);
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(ButHeizkonfig);
    left->addStretch(1);
    layout->addLayout(left);
    layout->addWidget(GroupBox_H1, 0, Qt::AlignTop);
    layout->addWidget(GroupBox_H2, 0, Qt::AlignTop);
    layout->addStretch(1);
    connect(ButHeizkonfig, &QPushButton::clicked, this, &TBetriebnametool::ButHeizkonfigClick);
    return page;
}

QWidget *TBetriebnametool::buildSensorPage()
{
    // The sensor page mirrors the rooms page: a configuration button on the left and sensorbox,
    // whose panels RebuildSensorPanels makes, taking the spare width.
    auto *page = new QWidget;
    ButSensorkonfig = plainButton("ButSensorkonfig", "Sensor konfigurator", page);
    ButSensorkonfig->setMinimumSize(200, 32);
    sensorbox = new TCategoryPanelGroup(page);
    sensorbox->setObjectName(QStringLiteral("sensorbox"));
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(ButSensorkonfig);
    left->addStretch(1);
    layout->addLayout(left);
    layout->addWidget(sensorbox, 1);
    connect(ButSensorkonfig, &QPushButton::clicked, this, &TBetriebnametool::ButSensorkonfigClick);
    return page;
}

// True only for controls inside raumbox or sensorbox, the panels freed and rebuilt when a mask
// changes; the null checks let it be asked before those pages exist.
bool TBetriebnametool::isRuntimeControl(const QWidget *Widget) const
{
    return (raumbox && raumbox->Holds(Widget)) || (sensorbox && sensorbox->Holds(Widget));
}

// ---- texts the panels show

QString TBetriebnametool::roomNameOr(int Entry) const
{
    // Entry 0 is the central display, entry 1 room 20, entry r + 1 room r; for example, room 3
    // reads entry 4. Any entry not read yet shows "--".
    return Entry >= 0 && Entry < RoomNames.size() ? RoomNames.at(Entry) : QStringLiteral("--");
}

QString TBetriebnametool::listTextOr(const QStringList &List, int Position) const
{
    // The list text is trimmed; a position the list does not hold shows "--".
    QString text;
    return Commissioning::ListText(List, Position, text) ? text.trimmed() : QStringLiteral("--");
}

QString TBetriebnametool::namedField(const QStringList &Numbers, const QString &Key) const
{
    // The key's value in Numbers is the datalog field number, -1 where it is not a whole number;
    // newestLine throws TRefreshStop when no datalog line has arrived.
    return m_newestFields.field(newestLine(), AppTools::WholeOr(Commissioning::KeyValue(Numbers, Key), -1));
}

qint64 TBetriebnametool::roomMask() const
{
    // Page values 0 and 1 hold the low and high 16 bits of the room mask. For example, low 5 and
    // high 8 give 8 * 65536 + 5 = 524293, bits 0, 2 and 19: rooms 1, 3 and 20. An unreadable half
    // gives -1.
    int low = 0, high = 0;
    if (!AppTools::ReadWhole(pageValue(0), low) || !AppTools::ReadWhole(pageValue(1), high))
        return -1;
    return qint64(high) * 65536 + low;
}

// ---- room panels

void TBetriebnametool::RebuildRoomPanels()
{
    // LastRoomMask holds the mask the panels were last built from, so an unchanged mask keeps the
    // existing panels and their state.
    const qint64 mask = roomMask();
    // A mask that cannot be read builds nothing and frees nothing.
    if (mask < 0 || mask == LastRoomMask)
        return;
    LastRoomMask = mask;
    // All old panels go before the new ones are built; refreshPage calls this only while no action
    // runs, so no running handler loses its panel.
    raumbox->FreePanels();
    const QString prefix = File.Misch.RoomSensorName;
    // Room 20 comes first, then rooms 1 to 19 in bit order.
    if (mask & (1 << Room20Bit))
        BuildRoomPanel(prefix, Room20);
    for (int r = 1; r < Room20; ++r) {
        if (mask & (1 << (r - 1)))
            BuildRoomPanel(prefix, r);
    }
    // New panels start collapsed and the view at the top.
    raumbox->CollapseAll();
    raumbox->ScrollToTop();
}

void TBetriebnametool::BuildRoomPanel(const QString &Prefix, int Room)
{
    // Each button's name is the prefix, "Raum", the room and the button digit; RoomButtonClick
    // splits the number as d / 10 and d % 10, so room 12's button 3 gives 123.
    const QString r = QString::number(Room);
    TCategoryPanel *panel = raumbox->AddPanel(Prefix + r, RoomPanelWidth, RoomPanelHeight);
    connect(panel, &TCategoryPanel::OnCollapse, this, &TBetriebnametool::PanelCollapse);
    // An even share of the contents height for each of the six buttons; any remainder stays unused
    // at the bottom.
    const int height = panel->contentsRect().height() / RoomButtons;
    for (int k = 0; k < RoomButtons; ++k) {
        QPushButton *button = placedButton(Prefix + QStringLiteral("Raum") + r + QString::number(k),
                                           listTextOr(File.RaumButNames, k), k * height, height, panel);
        // The button is captured so one handler serves every room; the room and button are read
        // back from its name on click.
        connect(button, &QPushButton::clicked, this, [this, button] { RoomButtonClick(button); });
    }
    // A room number of 0 or less has no name entry.
    const QString name = Room <= 0 ? QStringLiteral("--") : roomNameOr(Room == Room20 ? 1 : Room + 1);
    // The object name's prefix chooses what refreshRoomLabel writes, and its number is the room;
    // each label starts as "--" until the first refresh.
    placedLabel(QStringLiteral("LabName_") + Prefix + r, name, 14, 20, 10, 360, panel);
    placedLabel(QStringLiteral("LabAdr_") + Prefix + r, listTextOr(File.RaumName, Room), 11, 60, 10, 360, panel);
    placedLabel(QStringLiteral("LabSoll_") + Prefix + r, QStringLiteral("--"), 8, 90, 10, 235, panel);
    placedLabel(QStringLiteral("LabIst_") + Prefix + r, QStringLiteral("--"), 8, 110, 10, 235, panel);
    placedLabel(QStringLiteral("LabFreigeben_") + Prefix + r, QStringLiteral("--"), 8, 130, 250, 125, panel);
    // The message label sits at y 100 in the right column, above the release label at 130.
    placedLabel(QStringLiteral("LabMeldung_") + Prefix + r, QStringLiteral("--"), 8, 100, 250, 125, panel);
    panel->show();
}

void TBetriebnametool::PanelCollapse(TCategoryPanel *Panel)
{
    // A room or sensor panel never stays collapsed: each collapse is undone at once.
    Panel->Expand();
}

void TBetriebnametool::PanelHBDECollapse()
{
    PanelHBDE->Expand();
}

void TBetriebnametool::RefreshRoomPanels()
{
    // With no converted values the whole tick stops quietly; UpdateValuesTimer swallows
    // TRefreshStop, so the next tick tries again.
    if (PageValues.isEmpty())
        throw TRefreshStop();
    const Commissioning::TMischTexts &m = File.Misch;
    // Without [Misch] texts a state button keeps its design caption; its colour still tells the state.
    const auto state = [](QPushButton *button, int k, bool on, const QString &onText, const QString &offText,
                          const QStringList &captions) {
        const QString text = on ? onText : offText;
        QString design;
        button->setText(!text.isEmpty()                                ? text
                        : Commissioning::ListText(captions, k, design) ? design.trimmed()
                                                                       : QStringLiteral("--"));
        ToolWidgets::SetColour(button, on ? ToolWidgets::Green() : ToolWidgets::Gray());
    };
    for (TCategoryPanel *panel : raumbox->Panels()) {
        for (QWidget *control : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto *button = qobject_cast<QPushButton *>(control)) {
                // d is the button's name number: k is the button and offset the room's place
                // within each block of rows.
                const int d = number(button, 0);
                const int k = d % 10;
                const int offset = blockOffset(d / 10);
                int on = 0;
                // Button 3 reads the release row and button 4 the keylock row; for other buttons
                // the row is computed but never read.
                const int row = k == 3 ? ReleaseBase + offset : KeylockBase + offset;
                bool known = true;
                try {
                    // Only buttons 3 and 4 show a state; the rest count as known without a read,
                    // match neither branch below, and keep their captions.
                    known = (k != 3 && k != 4) || AppTools::ReadWhole(pageValue(row), on);
                } catch (const TRefreshStop &) {
                    // A TRefreshStop while reading the row shows this button as unknown instead of
                    // stopping every other panel.
                    known = false;
                }
                if (!known) {
                    // Not known: neither state shown.
                    state(button, k, false, QString(), QString(), File.RaumButNames);
                    continue;
                }
                // Only a value of exactly 1 counts as on; any other number shows the off state.
                if (k == 3)
                    state(button, k, on == 1, m.HEActive, m.HEPassive, File.RaumButNames);
                else if (k == 4)
                    state(button, k, on == 1, m.ButKeylockActive, m.ButKeylockInActive, File.RaumButNames);
                continue;
            }
            auto *label = qobject_cast<QLabel *>(control);
            if (!label)
                continue;
            // Each label is refreshed on its own, so one unreadable value turns only that label to
            // "--".
            try {
                refreshRoomLabel(label);
            } catch (const TRefreshStop &) {
                label->setText(QStringLiteral("--"));
            }
        }
    }
}

void TBetriebnametool::refreshRoomLabel(QLabel *label)
{
    const Commissioning::TMischTexts &m = File.Misch;
    {
        {
            // r is the room from the label's name; a label whose prefix matches no branch, such as
            // LabAdr_, keeps its text.
            const int r = number(label, 0);
            const int offset = blockOffset(r);
            const QString kind = Commissioning::NamePrefix(label->objectName());
            if (kind == QLatin1String("LabName_")) {
                label->setText(roomNameOr(r == Room20 ? 1 : r + 1));
            } else if (kind == QLatin1String("LabSoll_")) {
                // Shown setpoint = base setpoint + correction; for example, room 2 reads rows 5
                // and 25, and 21 plus -1 shows "20 °C".
                const int setpoint = wholePageValue(SetpointBase + offset) + wholePageValue(CorrectionBase + offset);
                label->setText(misch(m.RoomSetpoint, "Soll:") + QString::number(setpoint) + QStringLiteral(" °C"));
            } else if (kind == QLatin1String("LabFreigeben_")) {
                const bool released = wholePageValue(ReleaseBase + offset) == 1;
                label->setText(released ? misch(m.HeatRelaseAktiv, "Wärmefreigabe ja")
                                        : misch(m.HeatRelaseInAktiv, "Wärmefreigabe nein"));
            } else if (kind == QLatin1String("LabIst_")) {
                // Room r at field b + 3 (r - 1); room 20 at b - 3, unless that is no field.
                const int b = structureField(QStringLiteral("IstTemp_HNBE"));
                // Room 20 reads field b - 3 when b > 3, else field b itself as room 1 does; with b
                // = 40, room 5 reads field 52 and room 20 field 37.
                const int room = r == Room20 ? (b > 3 ? 0 : 1) : r;
                double t = numberOrStop(m_newestFields.field(newestLine(), b + 3 * (room - 1)));
                // The field holds tenths of a degree: 215 shows as "21.5".
                if (t != 0)
                    t /= 10;
                label->setText(misch(m.RoomDatapoint, "Ist:") + oneDecimal(t) + QStringLiteral(" °C"));
            } else if (kind == QLatin1String("LabMeldung_")) {
                // IstFehler2 is the high and IstFehler1 the low 16 bits, bit for bit like the room
                // mask; for example, IstFehler2 = 8 sets bit 19, so room 20 shows no
                // communication.
                const qint64 faults = qint64(wholeStructureValue(QStringLiteral("IstFehler2"))) * 65536 +
                                      wholeStructureValue(QStringLiteral("IstFehler1"));
                const int bit = r == Room20 ? Room20Bit : r - 1;
                // A room number of 0 gives bit -1, which counts as no fault instead of shifting by
                // a negative amount.
                const bool failed = bit >= 0 && ((faults >> bit) & 1);
                label->setText(failed ? misch(m.RoomCommNOk, "Keine Kommunikation")
                                      : misch(m.RoomCommOk, "Kommunikation OK"));
            }
        }
    }
}

// The [RaumStrukturNum] value for Key is a datalog field number; a missing, non-numeric or
// negative one is logged once per key and stops this label's refresh.
int TBetriebnametool::structureField(const QString &Key) const
{
    int field = 0;
    if (!AppTools::ReadWhole(Commissioning::KeyValue(File.RaumStrukturNum, Key), field) || field < 0) {
        logOnce(QStringLiteral("RaumStrukturNum/") + Key,
                Text("MsgStructureNoField", QStringLiteral("Commissioning file, [RaumStrukturNum] \"%1\" names no "
                                                           "datalog field; its value is shown as \"--\"."))
                    .arg(Key));
        throw TRefreshStop();
    }
    return field;
}

int TBetriebnametool::wholeStructureValue(const QString &Key) const
{
    // Both failures are logged once under their own keys, so a missing field and a field with no
    // number are each reported once.
    const int field = structureField(Key);
    int value = 0;
    if (!AppTools::ReadWhole(m_newestFields.field(newestLine(), field), value)) {
        logOnce(QStringLiteral("RaumStrukturNum/") + Key + QStringLiteral("/value"),
                Text("MsgStructureNoValue", QStringLiteral("Commissioning file, [RaumStrukturNum] \"%1\": datalog "
                                                           "field %2 is missing or holds no number; its value is "
                                                           "shown as \"--\"."))
                    .arg(Key)
                    .arg(field));
        throw TRefreshStop();
    }
    return value;
}

// An empty text from the commissioning file falls back to the built-in design text.
QString TBetriebnametool::misch(const QString &Text, const char *Design)
{
    return Text.isEmpty() ? QString::fromUtf8(Design) : Text;
}

void TBetriebnametool::SetupHbdePanel()
{
    // refreshPage runs this once for each visit to the rooms page, since HbdePanelReady is cleared
    // on the other pages; the buttons share the panel's height in sixths, as room buttons do.
    const int height = PanelHBDE->height() / RoomButtons;
    ButHBDEBezeinung->setText(listTextOr(File.RaumButNames, 0));
    ButHBDEBezeinung->setGeometry(ButtonLeft, 0, ButtonWidth, height);
    ButHBDEMessKalibrerung->setText(listTextOr(File.RaumButNames, 5));
    ButHBDEMessKalibrerung->setGeometry(ButtonLeft, height, ButtonWidth, height);
    LabHBDEName->setFont(arial(14));
    LabHBDEName->setText(roomNameOr(0));
    LabHBDEAdr->setFont(arial(11));
    // Entry 21 of RaumName is the display's address text, and room name entry 0 its name.
    LabHBDEAdr->setText(listTextOr(File.RaumName, 21));
    labHBDEistwert->setFont(arial(8));
    labHBDEistwert->setText(QStringLiteral("--"));
}

void TBetriebnametool::RefreshHbdePanel()
{
    try {
        // The display's field holds hundredths of a degree: 2150 shows as "21.5"; an unreadable
        // field shows "--".
        double t = numberOrStop(namedField(File.RaumStrukturNum, QStringLiteral("IstTemp_HBDE")));
        if (t != 0)
            t /= 100;
        labHBDEistwert->setText(misch(File.Misch.RoomDatapoint, "Ist:") + oneDecimal(t) + QStringLiteral(" °C"));
    } catch (const TRefreshStop &) {
        labHBDEistwert->setText(QStringLiteral("--"));
    }
}

// A ParseReal result other than 0 counts as failure and stops the refresh of whatever asked.
double TBetriebnametool::numberOrStop(const QString &Text)
{
    double value = 0;
    if (AppTools::ParseReal(Text.trimmed(), value) != 0)
        throw TRefreshStop();
    return value;
}

// ---- room buttons

void TBetriebnametool::renameEntry(int Entry, const QString &Caption, const QString &Prompt, QLabel *Shown)
{
    // Only a name already read from the controller can be renamed; the message gives the entry
    // number.
    if (Entry < 0 || Entry >= RoomNames.size()) {
        message(Text("MsgNoRoomName", QStringLiteral("Room name %1 has not been read from the controller: nothing to "
                                                     "rename."))
                    .arg(Entry));
        return;
    }
    // The unit pads its names with blanks: the box starts from the name as the user sees it.
    const QString before = RoomNames.at(Entry).trimmed();
    QString answer = before;
    // A cancelled prompt or an unchanged name writes nothing.
    if (!platform::prompts().inputQuery(Caption, Prompt, answer) || answer == before)
        return;
    // A non-empty fault text refuses the name before anything is written.
    if (const QString fault = RoomNameFault(answer); !fault.isEmpty()) {
        message(fault + QLatin1Char(' ') + Text("MsgNothingWritten", QStringLiteral("Nothing was written.")));
        return;
    }
    bool written = false;
    QString held;
    // The shown label is set from RoomNames after the attempt, whatever the outcome, so it shows
    // what was last read.
    const bool read = writeAndReadBack(answer, Entry, written, held);
    if (Shown)
        Shown->setText(RoomNames.value(Entry));
    // When the action has ended, nothing more is reported.
    if (!actionGoesOn())
        return;
    QString text;
    // What gets reported is chosen from what the unit holds, not from the write result: no
    // read-back, a match (nothing shown), a write acknowledged but not kept, no change, or a
    // partial change that offers a restore.
    if (!read) {
        text = Text("MsgNameNotReadBack", QStringLiteral("The room name \"%1\" was %2: what the unit holds now could "
                                                         "not be read back."))
                   .arg(answer, written ? Text("MsgNameSent", QStringLiteral("sent"))
                                        : Text("MsgNameNotSent", QStringLiteral("not written completely")));
    } else if (held == answer.trimmed()) {
        return; // what counts is what the unit holds
    } else if (written) {
        text = Text("MsgNameNotKept", QStringLiteral("The unit acknowledged the room name \"%1\" but holds \"%2\"."))
                   .arg(answer, held);
    } else if (held == before) {
        text = Text("MsgRenameFailed", QStringLiteral("The room name \"%1\" was not written: the unit keeps \"%2\"."))
                   .arg(answer, before);
    } else {
        // Part of the new name went in: the old one is offered back.
        const QString question =
            Text("MsgNamePartly", QStringLiteral("The room name \"%1\" was written only in part: the unit now holds "
                                                 "\"%2\". Write the old name \"%3\" back?"))
                .arg(answer, held, before);
        // The question goes to the memo before the dialog, so it stays recorded whatever the
        // answer.
        memo(question);
        if (!AskYesNo(question))
            return;
        bool restored = false;
        QString again;
        // The old name is written back the same way; only the read-back decides whether it
        // succeeded.
        const bool readAgain = writeAndReadBack(before, Entry, restored, again);
        if (Shown)
            Shown->setText(RoomNames.value(Entry));
        Q_UNUSED(restored);
        if (!actionGoesOn() || (readAgain && again == before))
            return;
        text = Text("MsgNameNotRestored", QStringLiteral("The old room name \"%1\" was not written back: the unit "
                                                         "holds \"%2\"."))
                   .arg(before, readAgain ? again : QStringLiteral("--"));
    }
    memo(text);
    message(text);
}

// Returns true only when the names were read again and Entry is among them; Written carries
// WriteRoomName's own result, and Held is trimmed so it compares with the trimmed answer.
bool TBetriebnametool::writeAndReadBack(const QString &Name, int Entry, bool &Written, QString &Held)
{
    Written = WriteRoomName(Name, Entry);
    // The lines from the second one after the last write on hold it.
    if (!actionGoesOn() || !waitForCycles(LinesUntilWritten))
        return false;
    // The names are read again so Held reflects what the unit holds now.
    ReadRoomNames();
    if (Entry >= RoomNames.size())
        return false;
    Held = RoomNames.at(Entry).trimmed();
    return true;
}

void TBetriebnametool::RoomButtonClick(QPushButton *Button)
{
    // The number is read before the action runs. k 0 renames the room; k 1 to 5 edits row
    // RoomRowBase[k - 1] + offset, for example room 7 button 5 gives 109 + 7 = 116 and room 20
    // button 2 gives 23.
    const int d = number(Button, NoNumber);
    runAction([this, d] {
        const int k = d % 10;
        const int r = d / 10;
        if (k == 0) {
            renameEntry(r == Room20 ? 1 : r + 1, QStringLiteral("Raumname"),
                        QStringLiteral("Raumname max 20 Buchstaben"), nullptr);
        } else if (k <= 5) {
            const int row = RoomRowBase[k - 1] + blockOffset(r);
            const QStringList rows = Commissioning::RowTexts(File.raumkonfiguration);
            // A row that either the values or the row texts lack is skipped without a message.
            if (row < PageValues.size() && row < rows.size())
                EditDescriptorRow(PageValues.at(row), rows.at(row));
        }
    });
}

void TBetriebnametool::ButHBDEBezeinungClick()
{
    // Entry 0 is the central display's name, and LabHBDEName shows the result.
    runAction([this] { renameEntry(0, QStringLiteral("Display"), QStringLiteral("HBDE name"), LabHBDEName); });
}

void TBetriebnametool::ButHBDEMessKalibrerungClick()
{
    // The calibration row 129 opens through the same row editor as the heater buttons.
    runAction([this] { editRow(File.raumkonfiguration, SectionRaumkonfiguration, CalibrationRow, false); });
}

void TBetriebnametool::EditRoomConfig(const QString &ShownValue, const QString &Row)
{
    // After an edit the panels are rebuilt only if the room mask read on that rebuild differs from
    // the last one built.
    EditDescriptorRow(ShownValue, Row);
    RebuildRoomPanels();
}

void TBetriebnametool::roomConfig(int Position)
{
    // Positions 0 and 1 are the low and high halves of the room mask; checkRow gets the section
    // name for its report.
    runAction([this, Position] {
        const QStringList rows = Commissioning::RowTexts(File.raumkonfiguration);
        if (!checkRow(rows, SectionRaumkonfiguration, Position))
            return;
        EditRoomConfig(PageValues.at(Position), rows.at(Position));
    });
}

void TBetriebnametool::ButRaumkonfigClick()
{
    roomConfig(0);
}

void TBetriebnametool::but_raumconfig2Click()
{
    roomConfig(1);
}

void TBetriebnametool::but_wp1Click()
{
    runAction([this] { editRow(File.raumkonfiguration, SectionRaumkonfiguration, Heaters1Row, false); });
}

void TBetriebnametool::but_wp2Click()
{
    runAction([this] { editRow(File.raumkonfiguration, SectionRaumkonfiguration, Heaters2Row, false); });
}

// ---- heating modules

void TBetriebnametool::RefreshHeatingPage()
{
    // With no converted values the tick stops here, as for the room and sensor pages.
    if (PageValues.isEmpty())
        throw TRefreshStop();
    int modules = -1; // not readable: the groups stay as they are
    AppTools::ReadWhole(pageValue(HeatingModuleRow), modules);
    // The count works as a bit mask: 1 shows module 1, 2 shows module 2, 3 shows both, 0 neither.
    switch (modules) {
    case 0:
        GroupBox_H1->setVisible(false);
        GroupBox_H2->setVisible(false);
        break;
    case 1:
        GroupBox_H1->setVisible(true);
        GroupBox_H2->setVisible(false);
        break;
    case 2:
        GroupBox_H1->setVisible(false);
        GroupBox_H2->setVisible(true);
        break;
    case 3:
        GroupBox_H1->setVisible(true);
        GroupBox_H2->setVisible(true);
        break;
    default:
        break; // anything else leaves the groups as they are
    }
    // Each combo follows the whole value at its page position through selectFromUnit.
    const auto select = [this](QComboBox *box, int position) {
        selectFromUnit(box, [this, position] { return wholePageValue(position); });
    };
    // Module 1's ten combos follow rows 83 to 92 and its two extra combos rows 103 and 104; module
    // 2 uses rows 93 to 102, 105 and 106.
    for (int k = 0; k < 10; ++k)
        select(CBox_H1_K[k], 83 + k);
    select(CBox_H1_E[0], 103);
    select(CBox_H1_E[1], 104);
    for (int k = 0; k < 10; ++k)
        select(CBox_H2_K[k], 93 + k);
    select(CBox_H2_E[0], 105);
    select(CBox_H2_E[1], 106);
}

void TBetriebnametool::ButHeizkonfigClick()
{
    runAction([this] { editRow(File.raumkonfiguration, SectionRaumkonfiguration, HeatingModuleRow, false); });
}

// ---- sensor panels

void TBetriebnametool::RebuildSensorPanels()
{
    // Page value 0 is the sensor mask; an unreadable or unchanged mask keeps the panels already
    // built.
    qint32 mask = 0;
    if (!AppTools::ReadWhole(pageValue(0), mask) || mask == LastSensorMask)
        return;
    LastSensorMask = mask;
    sensorbox->FreePanels();
    // Bit s - 1 builds sensor s, so a mask of 5 builds sensors 1 and 3.
    for (int s = 1; s <= Sensors; ++s) {
        if (mask & (1 << (s - 1)))
            BuildSensorPanel(QStringLiteral("Sensor"), s);
    }
    sensorbox->CollapseAll();
    sensorbox->ScrollToTop();
}

void TBetriebnametool::BuildSensorPanel(const QString &Prefix, int Sensor)
{
    const QString s = QString::number(Sensor);
    TCategoryPanel *panel = sensorbox->AddPanel(Prefix + s, RoomPanelWidth, SensorPanelHeight);
    connect(panel, &TCategoryPanel::OnCollapse, this, &TBetriebnametool::PanelCollapse);
    // A fifth of the contents height; only the top slot gets a button.
    const int height = panel->contentsRect().height() / 5;
    // The name repeats the prefix and ends in "0", so SensorButtonClick divides its number by 10
    // to get the sensor.
    QPushButton *button =
        placedButton(Prefix + Prefix + s + QStringLiteral("0"), listTextOr(File.RaumButNames, 0), 0, height, panel);
    connect(button, &QPushButton::clicked, this, [this, button] { SensorButtonClick(button); });
    // Page value s is sensor s's room pointer.
    const QString pointer = PageValues.value(Sensor);
    // A pointer that cannot be read selects no entry: entry 0 ("kein Raum") would claim the unit holds 0.
    int p = -1;
    if (!AppTools::ReadWhole(pointer, p))
        p = -1;
    // Pointer "0" shows no name; pointer p shows room name entry p - 1, and an unreadable
    // pointer's -1 gives entry -2, which shows "--".
    placedLabel(QStringLiteral("LabName_") + Prefix + s, pointer == QLatin1String("0") ? QString() : roomNameOr(p - 1),
                14, 20, 10, 185, panel);
    placedLabel(QStringLiteral("LabHum_") + Prefix + s, QStringLiteral("--"), 8, 90, 10, 185, panel);
    placedLabel(QStringLiteral("LabCO2_") + Prefix + s, QStringLiteral("--"), 8, 110, 10, 185, panel);
    placedLabel(QStringLiteral("Lab_") + Prefix + s, QStringLiteral("Raumzeiger:"), 8, 20, 200, 170, panel);
    auto *box = new QComboBox(panel);
    // RefreshSensorPanels reads the sensor back from this name's number.
    box->setObjectName(QStringLiteral("Cbox_") + Prefix + s);
    box->setFont(arial(8));
    box->setEditable(true);
    // Typed text is never added to the list, so a typed name that matches no entry gives no index
    // and SensorComboWrite writes nothing.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(200, 40, 170, 24);
    box->addItems(File.ListSensornames);
    // A pointer outside the list selects nothing and shows "--" instead of a wrong entry.
    box->setCurrentIndex(p >= 0 && p < box->count() ? p : -1);
    if (box->currentIndex() < 0)
        box->setEditText(QStringLiteral("--"));
    guardWheel(box);
    bindCombo(box, [this, box] { SensorComboWrite(box); });
    panel->show();
}

void TBetriebnametool::RefreshSensorPanels()
{
    if (PageValues.isEmpty())
        throw TRefreshStop();
    const Commissioning::TMischTexts &m = File.Misch;
    for (TCategoryPanel *panel : sensorbox->Panels()) {
        // The room pointer box follows the unit, as the fixed boxes do.
        for (QComboBox *box : panel->findChildren<QComboBox *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A pointer that cannot be read throws TRefreshStop from the lambda.
            const int s = number(box, 0);
            if (s >= 1 && s <= Sensors)
                selectFromUnit(box, [this, s] {
                    int p = 0;
                    if (!AppTools::ReadWhole(pageValue(s), p))
                        throw TRefreshStop();
                    return p;
                });
        }
        for (QLabel *label : panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            // n is the number in the label's name and kind its prefix, which decides the text.
            const int n = number(label, 0);
            const QString kind = Commissioning::NamePrefix(label->objectName());
            // A value that cannot be read shows "--", not the text around an empty one.
            const auto live = [this](const QString &key) {
                const QString value = namedField(File.SensorStrukturNum, key).trimmed();
                double number = 0;
                return AppTools::ParseReal(value, number) == 0 ? value : QStringLiteral("--");
            };
            if (kind == QLatin1String("LabName_")) {
                const QString pointer = PageValues.value(n);
                int p = 0;
                // A sensor that points at no room shows no name, not the one it pointed at before.
                if (pointer == QLatin1String("0"))
                    label->setText(QString());
                else
                    label->setText(AppTools::ReadWhole(pointer, p) ? roomNameOr(p - 1) : QStringLiteral("--"));
            } else if (kind == QLatin1String("LabHum_")) {
                // Humidity labels read key IstHum_n from [SensorStrukturNum]; outside 1 to Sensors
                // the value stays empty.
                const QString value = n >= 1 && n <= Sensors ? live(QStringLiteral("IstHum_%1").arg(n)) : QString();
                label->setText(misch(m.RoomDatapoint, "Ist:") + value + QStringLiteral(" %"));
            } else if (kind == QLatin1String("LabCO2_")) {
                // The CO2 key number is n - 20; a result outside 1 to Sensors reads no field and
                // leaves the value empty.
                const int s = n - 20;
                const QString value = s >= 1 && s <= Sensors ? live(QStringLiteral("IstCO2_%1").arg(s)) : QString();
                label->setText(misch(m.RoomDatapoint, "Ist:") + value + QStringLiteral(" ppm"));
            }
        }
    }
}

void TBetriebnametool::SensorButtonClick(QPushButton *Button)
{
    // The pointer is read when the action runs; pointer p renames room name entry p - 1, and a
    // pointer of 0 or one that is not a whole number renames nothing.
    const int s = number(Button, 0) / 10;
    runAction([this, s] {
        const int p = AppTools::WholeOr(PageValues.value(s), 0);
        if (p > 0)
            renameEntry(p - 1, QStringLiteral("Raumname"), QStringLiteral("Raumname max 20 Buchstaben"), nullptr);
    });
}

void TBetriebnametool::SensorComboWrite(QComboBox *Box)
{
    // Everything the action needs is taken from the box now; the QPointer turns null if the panel
    // is freed while the action waits.
    const int s = number(Box, NoNumber);
    const int index = SelectionIndex(Box);
    const QString shown = ComboName(Box);
    const QString typed = Box->currentText().trimmed();
    QPointer<QComboBox> box(Box);
    runAction([this, s, index, shown, typed, box] {
        if (s < 1 || s > Sensors)
            return;
        bool confirmed = false;
        if (index < 0) {
            // -1 would go out as 65535, a room pointer that names no room.
            memo(Text("MsgNotInList", QStringLiteral("%1: \"%2\" is not an entry of the list: nothing written"))
                     .arg(shown, typed));
        } else {
            if (box)
                m_comboHold.insert(box, {std::numeric_limits<qsizetype>::max(), index});
            // The register name is built from s + 1 in two digits: sensor 3 writes "J04_MADR",
            // with the list index as its value.
            confirmed = NamedWrite(QStringLiteral("J%1_MADR").arg(s + 1, 2, 10, QLatin1Char('0')),
                                   File.sensorkonfiguration, SectionSensorkonfiguration, index, shown);
        }
        // The combo is told whether the write was confirmed, unless its panel has gone.
        if (box)
            pickWritten(box, confirmed);
    });
}

void TBetriebnametool::EditSensorConfig(const QString &ShownValue, const QString &Row)
{
    // After an edit the sensor panels are rebuilt only if the mask read on that rebuild changed.
    EditDescriptorRow(ShownValue, Row);
    RebuildSensorPanels();
}

void TBetriebnametool::ButSensorkonfigClick()
{
    // Row 0 is the sensor mask, the value RebuildSensorPanels builds from.
    runAction([this] {
        const QStringList rows = Commissioning::RowTexts(File.sensorkonfiguration);
        if (!checkRow(rows, SectionSensorkonfiguration, 0))
            return;
        EditSensorConfig(PageValues.at(0), rows.at(0));
    });
}
