// The commissioning tool's room, heating-module and sensor pages without a controller: which panels a mask builds
// and in what order, their controls' names and places, what the refresh shows, and the buttons' rows.
#include "gui/commissioning_rig.h"
#include "platform/scope.h"
#include "platform/timer.h"
#include "tools/categorypanels.h"
#include "tools/toolwidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// [raumkonfiguration] page values: room mask 5/8 (rooms 1 and 3, room 20), both heating modules, every room
// released and unlocked, setpoints 20 + 0.
QStringList roomValues()
{
    // 131 rows reach past the highest row these tests open (129, the HBDE calibration); every row
    // not set below stays "0".
    QStringList values(131, QStringLiteral("0"));
    // The mask's low word: 5 sets bits 0 and 2, rooms 1 and 3, so mask bit n stands for room n +
    // 1.
    values[0] = QStringLiteral("5");
    // The high word: 8 is its bit 3, which is bit 19 of the whole mask 8 * 65536 + 5 = 524293,
    // room 20.
    values[1] = QStringLiteral("8");
    // Heating-module bits: 1 shows module 1, 2 shows module 2 and 3 shows both, as heatingPage
    // checks.
    values[2] = QStringLiteral("3");
    // Setpoint rows 3 to 22: row 3 + k holds room k's setpoint, and row 3 itself (offset 0) holds
    // room 20's.
    for (int k = 0; k < 20; ++k)
        values[3 + k] = QStringLiteral("20");
    return values;
}

// A datalog line with the given fields set, every other field 0.
QString lineWith(const QMap<int, QString> &fields)
{
    // 1030 fields cover every field named below 1030 (the highest is 747), while a field such as
    // 5000 stays past the end.
    QStringList line(1030, QStringLiteral("0"));
    // Keys are 0-based field indices into the line; fields not named keep "0".
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line[it.key()] = it.value();
    // The fields are joined with ';' and the line ends with one more ';', so {2: "x"} gives
    // "0;0;x;0;...;0;".
    return line.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Lists the group's panels by object name in the group's own order, so a comparison checks both
// which panels were built and their order.
QStringList panelNames(const TCategoryPanelGroup *group)
{
    QStringList names;
    for (const TCategoryPanel *panel : group->Panels())
        names << panel->objectName();
    return names;
}

// Gives a widget's colour as VCL colour text, so checks compare names such as "clGray" or
// "clGreen" instead of RGB values.
QString vcl(const QWidget *w)
{
    return platform::VclColor::toText(ToolWidgets::Colour(w));
}

} // namespace

// Each test builds its own CommissioningRig and tool, fills PageValues, DatalogLines or the file's
// sections by hand, and then calls the rebuild, refresh and click methods directly. Each refresh
// here follows a rebuild, which creates the controls the refresh fills and finds by object name.
class TestRoomPages : public QObject
{
    Q_OBJECT

    TBetriebnametool *openTool(CommissioningRig &rig)
    {
        // If the rig cannot start or the tool does not open, the result is nullptr, and every test
        // checks that with QVERIFY(tool) and stops there.
        if (!rig.startWithProfile())
            return nullptr;
        TBetriebnametool *tool = rig.openTool();
        if (!tool)
            return nullptr;
        // Index 0 is the central unit's name, which the HBDE panel shows. Room 1 shows index 2
        // ("Küche") and room 20 shows index 1 ("Wohnzimmer"), and sensor room pointers 3 and 2
        // show those same two names.
        tool->RoomNames = {"Zentrale", "Wohnzimmer", "Küche", "Bad", "Schlafzimmer"};
        // The pages' controls are used here without the walk through the pages: each is enabled as when it is shown.
        for (int i = 0; i < tool->Steppage->count(); ++i)
            tool->Steppage->setTabEnabled(i, true);
        return tool;
    }

    // The sensor page's panels built from values: the sensor mask, then each sensor's room pointer.
    TBetriebnametool *withSensorPanels(CommissioningRig &rig, const QStringList &values)
    {
        TBetriebnametool *tool = openTool(rig);
        if (tool) {
            tool->PageValues = values;
            // The rebuild reads the sensor mask and the pointers from PageValues, so the values
            // must be in place before it runs.
            tool->RebuildSensorPanels();
        }
        return tool;
    }

    template <typename T> static T *control(TBetriebnametool *tool, const QString &name)
    {
        // findChild searches all descendants by object name and gives nullptr when no widget of
        // type T has that name.
        return tool->findChild<T *>(name);
    }

private slots:
    // initTestCase runs once before the first test, so the time scale set here holds for every
    // test of the class.
    void initTestCase() { platform::setTimeScale(0.01); }

    // At a page change the values are the new page's at once, not the old page's until the next tick: the room
    // mask's entry opens with the mask, not with the air volume of page 1.
    void aPageChangeTakesThePageShownsValues()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        int shown = 0;
        // Counts value-entry requests instead of opening an entry. The request's text is read from
        // FormMain->ValueEntryRequest afterwards.
        FormMain->ShowValueEntry = [&] { ++shown; };
        FormMain->CurrentModbusID = 1;
        // Fields of the first row of [einregulerung] (13), [raumkonfiguration] (203), [sensorkonfiguration] (343).
        tool->DatalogLines << lineWith({{13, "31"}, {203, "5"}, {343, "18"}});
        // Starts the walk on its first page, Einregulerung, which the loop below expects without a
        // Next click.
        tool->but_startINBTClick();
        tool->UpdateValues->setEnabled(false); // no tick between the clicks below
        // One row per page, in the order the Next clicks walk them: the page, the value expected
        // first, and the section whose row count the page's values must match. The heating-module
        // page shares [raumkonfiguration] and so also opens with field 203's "5".
        const struct
        {
            QWidget *page;
            const char *first;
            const QStringList &rows;
        } pages[] = {{tool->Einregulerung, "31", tool->File.einregulerung},
                     {tool->Raumkonfiguration, "5", tool->File.raumkonfiguration},
                     {tool->Heizmodulkonfiguration, "5", tool->File.raumkonfiguration},
                     {tool->Sensorkonfiguration, "18", tool->File.sensorkonfiguration}};
        for (const auto &p : pages) {
            // Einregulerung is already current after the start, so only the later pages take a
            // Next click.
            if (p.page != tool->Einregulerung)
                tool->ButNextClick();
            QCOMPARE(tool->Steppage->currentWidget(), p.page);
            QCOMPARE(tool->PageValues.value(0), QLatin1String(p.first));
            // The list holds one value per row of the page's section, so a wrong size would mean
            // another page's list is still in place.
            QCOMPARE(tool->PageValues.size(), p.rows.size());
        }
        // Two Back clicks from the sensor page pass the heating-module page and land on the room
        // page.
        tool->ButBackClick();
        tool->ButBackClick();
        QCOMPARE(tool->Steppage->currentWidget(), tool->Raumkonfiguration);
        // Exactly one entry is requested, and it carries the room page's first value.
        tool->ButRaumkonfigClick();
        QCOMPARE(shown, 1);
        QCOMPARE(FormMain->ValueEntryRequest.ValueText, QStringLiteral("5"));
    }

    void masksChooseThePanels()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->PageValues = roomValues();
        tool->RebuildRoomPanels();
        // Room 20 comes first even though its bit, 19, is the highest; rooms 1 and 3 follow in bit
        // order.
        QCOMPARE(panelNames(tool->raumbox), (QStringList{"Room20", "Room1", "Room3"}));
        // The mask is kept as high * 65536 + low: 8 * 65536 + 5 = 524293.
        QCOMPARE(tool->LastRoomMask, 8 * 65536 + 5);
        const QList<TCategoryPanel *> built = tool->raumbox->Panels();
        tool->RebuildRoomPanels();
        // This compares pointers, not names, so the same mask keeps the very same panel objects.
        QCOMPARE(tool->raumbox->Panels(), built); // an unchanged mask builds nothing
        for (const TCategoryPanel *panel : built)
            QVERIFY(!panel->Collapsed());
        built.first()->Collapse(); // a collapsed panel opens again at once
        QVERIFY(!built.first()->Collapsed());
        // The panel keeps its built height of 200, the full height of a room panel.
        QCOMPARE(built.first()->height(), 200);
        // The HBDE panel also opens again after Collapse.
        tool->PanelHBDE->Collapse();
        QVERIFY(!tool->PanelHBDE->Collapsed());

        tool->PageValues[0] = QStringLiteral("--"); // a mask that cannot be read leaves the panels as they are
        tool->RebuildRoomPanels();
        QCOMPARE(tool->raumbox->Panels(), built);
        // A low word of 0 drops rooms 1 and 3.
        tool->PageValues[0] = QStringLiteral("0");
        tool->PageValues[1] = QStringLiteral("65535"); // times 65536 is beyond 32 bits; bits above 19 are not used
        tool->RebuildRoomPanels();
        // High-word bits 0 to 3 are mask bits 16 to 19, rooms 17 to 20. Room 20 again leads, and
        // no room above 20 gets a panel.
        QCOMPARE(panelNames(tool->raumbox), (QStringList{"Room20", "Room17", "Room18", "Room19"}));

        // Sensor mask 18 = 16 + 2 sets bits 1 and 4, sensors 2 and 5. Row n holds sensor n's room
        // pointer: 3 for sensor 2 and 2 for sensor 5.
        tool->PageValues = QStringList{"18", "0", "3", "0", "0", "2"};
        tool->RebuildSensorPanels();
        QCOMPARE(panelNames(tool->sensorbox), (QStringList{"Sensor2", "Sensor5"}));
        tool->PageValues[0] = QStringLiteral("32"); // bits above sensor 5 are not used
        tool->RebuildSensorPanels();
        // The changed mask removes the old panels, and since only an unused bit is set, it builds
        // none.
        QVERIFY(tool->sensorbox->Panels().isEmpty());
        // The mask is recorded even though it built no panel.
        QCOMPARE(tool->LastSensorMask, 32);
    }

    void panelControlsCarryTheirNumbers()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->PageValues = roomValues();
        tool->RebuildRoomPanels();
        // The first panel is room 20's, as the build order puts it first.
        const TCategoryPanel *room20 = tool->raumbox->Panels().first();
        QCOMPARE(room20->size(), QSize(600, 200));
        // The six buttons share the contents height evenly; the integer division drops any
        // remainder.
        const int height = room20->contentsRect().height() / 6;
        const QStringList captions{"Raumname",     "Sollwert",     "Sollwertkorrektur",
                                   "Heizfreigabe", "Tastensperre", "Regelart"};
        for (int k = 0; k < 6; ++k) {
            // A button's name is "RoomRaum", then the room number, then the button index. So
            // "RoomRaum200" is room 20's first button and "RoomRaum11" is room 1's second.
            auto *button = control<QPushButton>(tool, QStringLiteral("RoomRaum20%1").arg(k));
            QVERIFY2(button, qPrintable(QString::number(k)));
            // The buttons stack in one column starting at x 380. They are 220 wide, so they end at
            // the panel's width of 600.
            QCOMPARE(button->geometry(), QRect(380, k * height, 220, height));
            QCOMPARE(button->text(), captions.at(k));
            // Before any refresh, every button is grey.
            QCOMPARE(vcl(button), QStringLiteral("clGray"));
        }
        QCOMPARE(control<QLabel>(tool, "LabName_Room20")->text(), QStringLiteral("Wohnzimmer"));
        QCOMPARE(control<QLabel>(tool, "LabName_Room1")->text(), QStringLiteral("Küche"));
        QCOMPARE(control<QLabel>(tool, "LabName_Room3")->font().pointSize(), 14);
        // Room 3's address reads "NBP 3", while room 20's reads "HNBP" with no number.
        QCOMPARE(control<QLabel>(tool, "LabAdr_Room3")->text(), QStringLiteral("NBP 3"));
        QCOMPARE(control<QLabel>(tool, "LabAdr_Room20")->text(), QStringLiteral("HNBP"));
        // The setpoint label shows "--" until a refresh reads a value.
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room1")->text(), QStringLiteral("--"));
        // The message label's top-left corner sits at x 250, y 100 inside its panel.
        QCOMPARE(control<QLabel>(tool, "LabMeldung_Room1")->geometry().topLeft(), QPoint(250, 100));

        // Mask 2 sets bit 1 alone, which is sensor 2; its pointer in row 2 is 3.
        tool->PageValues = QStringList{"2", "0", "3", "0", "0", "0"};
        tool->RebuildSensorPanels();
        const TCategoryPanel *sensor = tool->sensorbox->Panels().first();
        // A sensor panel is 600 by 160, lower than a room panel's 200.
        QCOMPARE(sensor->size(), QSize(600, 160));
        // "SensorSensor20" is sensor 2's first button, named the same way as the room buttons.
        auto *button = control<QPushButton>(tool, "SensorSensor20");
        QVERIFY(button);
        // Sensor panels split their contents height into five rows, where room panels use six.
        QCOMPARE(button->geometry(), QRect(380, 0, 220, sensor->contentsRect().height() / 5));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor2")->text(), QStringLiteral("Küche")); // pointer 3
        QCOMPARE(control<QLabel>(tool, "Lab_Sensor2")->text(), QStringLiteral("Raumzeiger:"));
        QVERIFY(control<QLabel>(tool, "LabCO2_Sensor2"));
        int number = 0;
        QVERIFY(Commissioning::NameNumber(QStringLiteral("LabCO2_Sensor2"), number));
        QCOMPARE(number, 22);
        auto *box = control<QComboBox>(tool, "Cbox_Sensor2");
        QCOMPARE(box->count(), 22);
        // The pointer list has 22 entries, and the selected index equals the pointer value, 3.
        QCOMPARE(box->currentIndex(), 3);
        // Building the panel chose an entry without writing it.
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
        // The window's own names are not the panels': a component text never reaches them.
        tool->ApplyComponentTexts({QStringLiteral("Lab_Sensor2=geändert")});
        QCOMPARE(control<QLabel>(tool, "Lab_Sensor2")->text(), QStringLiteral("Raumzeiger:"));
    }

    void missingNamesAndCaptionsStillBuild()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        // Only the first two button captions remain, so button 1 keeps "Sollwert" while button 5
        // has no caption.
        tool->File.RaumButNames = tool->File.RaumButNames.mid(0, 2);
        // With RaumName cleared and RoomNames cut down to index 0, room 3's name and address have
        // nothing to show.
        tool->File.RaumName.clear();
        tool->RoomNames = {"Zentrale"};
        tool->PageValues = roomValues();
        tool->RebuildRoomPanels();
        // The panels are still built, in the usual order.
        QCOMPARE(panelNames(tool->raumbox), (QStringList{"Room20", "Room1", "Room3"}));
        // A button whose caption is missing shows "--".
        QCOMPARE(control<QPushButton>(tool, "RoomRaum15")->text(), QStringLiteral("--"));
        QCOMPARE(control<QPushButton>(tool, "RoomRaum11")->text(), QStringLiteral("Sollwert"));
        QCOMPARE(control<QLabel>(tool, "LabName_Room3")->text(), QStringLiteral("--"));
        QCOMPARE(control<QLabel>(tool, "LabAdr_Room3")->text(), QStringLiteral("--"));
        // The HBDE panel, set up here on its own, takes its name from RoomNames index 0, which is
        // still there.
        tool->SetupHbdePanel();
        QCOMPARE(tool->ButHBDEMessKalibrerung->text(), QStringLiteral("--"));
        QCOMPARE(tool->LabHBDEName->text(), QStringLiteral("Zentrale"));
    }

    // A file without [Misch]: the state buttons keep their design captions (their colour tells the state), and the
    // labels keep "Soll:" and "Ist:"; a value that cannot be read shows "--".
    void withoutMischTheDesignTextsStay()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        // Default-constructed Misch texts stand for a file that has no such section.
        tool->File.Misch = Commissioning::TMischTexts();
        tool->File.Misch.RoomSensorName = QStringLiteral("Room");
        tool->PageValues = roomValues();
        // Row 43 + k is room k's heat release.
        tool->PageValues[43 + 1] = QStringLiteral("1");  // room 1 released
        // Row 63 + k is room k's key lock.
        tool->PageValues[63 + 3] = QStringLiteral("--"); // room 3's key lock unknown
        tool->DatalogLines = {lineWith({{60, QStringLiteral("215")}})};
        tool->RebuildRoomPanels();
        tool->RefreshRoomPanels();
        QString caption;
        // ListText fetches caption 3 of the button names, which is button 3's design caption; the
        // button shows it trimmed.
        QVERIFY(Commissioning::ListText(tool->File.RaumButNames, 3, caption));
        QCOMPARE(control<QPushButton>(tool, "RoomRaum13")->text(), caption.trimmed());
        // Room 1 is released, so its release button turns green while keeping the design caption.
        QCOMPARE(vcl(control<QPushButton>(tool, "RoomRaum13")), QStringLiteral("clGreen"));
        QVERIFY(Commissioning::ListText(tool->File.RaumButNames, 4, caption));
        QCOMPARE(control<QPushButton>(tool, "RoomRaum34")->text(), caption.trimmed());
        // An unreadable key lock leaves the button grey, showing neither state.
        QCOMPARE(vcl(control<QPushButton>(tool, "RoomRaum34")), QStringLiteral("clGray"));
        // Room 1's setpoint in row 4 is 20 and its correction is 0, so the label reads "Soll:20
        // °C".
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room1")->text(), QStringLiteral("Soll:20 °C"));
        QVERIFY(control<QLabel>(tool, "LabIst_Room1")->text().startsWith(QStringLiteral("Ist:")));
        QCOMPARE(control<QLabel>(tool, "LabFreigeben_Room1")->text(), QStringLiteral("Wärmefreigabe ja"));
        // Room 1's setpoint row becomes unreadable.
        tool->PageValues[3 + 1] = QStringLiteral("--");
        tool->RefreshRoomPanels();
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room1")->text(), QStringLiteral("--"));
        // The release label is refreshed from its own row, so it keeps its text.
        QCOMPARE(control<QLabel>(tool, "LabFreigeben_Room1")->text(), QStringLiteral("Wärmefreigabe ja"));
    }

    void roomRefresh()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        QStringList values = roomValues();
        // Row 3, offset 0, is room 20's setpoint: 21 plus a correction of 0 gives "Soll:21 °C".
        values[3] = QStringLiteral("21"); // room 20 at offset 0
        // Row 23 + k is room k's setpoint correction, so room 1 shows 20 + 2 = 22. Room 1 is then
        // released, and room 3's keys are locked.
        values[23 + 1] = QStringLiteral("2");
        values[43 + 1] = QStringLiteral("1");
        values[63 + 3] = QStringLiteral("1");
        tool->PageValues = values;
        tool->RebuildRoomPanels();
        // Room 20 at field 630, room 1 at 633; faults: room 3 (bit 2) and room 20 (bit 19 = bit 3 of the second).
        tool->DatalogLines << lineWith({{3, "7"}, {630, "223"}, {633, "215"}, {724, "4"}, {725, "8"}, {723, "2150"}});

        // Each case names the base field b for IstTemp_HNBE. Temperatures are in tenths, so field
        // 633's "215" shows as 21.5 °C and room 20's field 630, "223", shows as 22.3 °C.
        struct Case
        {
            const char *what, *temperatureField, *label; // temperatureField: [RaumStrukturNum] IstTemp_HNBE
            QString text;
        };
        // With b = 633, room 3 reads field 639, which is 0. With b = 3, room 20 shows 0.7 °C,
        // which is field 3's "7" rather than field 0.
        const Case cases[] = {
            {"room 1 at b", "633", "LabIst_Room1", QStringLiteral("Ist:21.5 °C")},
            {"room 3 at b + 6", "633", "LabIst_Room3", QStringLiteral("Ist:0.0 °C")},
            {"room 20 at b - 3", "633", "LabIst_Room20", QStringLiteral("Ist:22.3 °C")},
            {"room 20 with b at 3 or below", "3", "LabIst_Room20", QStringLiteral("Ist:0.7 °C")},
            {"setpoint 20 + 2", "633", "LabSoll_Room1", QStringLiteral("Soll:22 °C")},
            {"room 20's setpoint rows", "633", "LabSoll_Room20", QStringLiteral("Soll:21 °C")},
            {"communication fault", "633", "LabMeldung_Room3", QStringLiteral("Keine Kommunikation")},
            {"room 20 fault bit 19", "633", "LabMeldung_Room20", QStringLiteral("Keine Kommunikation")},
            {"communication ok", "633", "LabMeldung_Room1", QStringLiteral("Kommunikation OK")},
            {"heat released", "633", "LabFreigeben_Room1", QStringLiteral("Wärmefreigabe ja")},
            {"heat not released", "633", "LabFreigeben_Room3", QStringLiteral("Wärmefreigabe nein")},
        };
        for (const Case &c : cases) {
            // Rewrites the section's IstTemp_HNBE line before each refresh, so every case reads
            // from its own base field; the other lines stay as the file has them.
            for (QString &line : tool->File.RaumStrukturNum) {
                if (line.startsWith(QLatin1String("IstTemp_HNBE=")))
                    line = QStringLiteral("IstTemp_HNBE=") + QLatin1String(c.temperatureField);
            }
            // Each case runs only a refresh; the panels stay the ones built once above.
            tool->RefreshRoomPanels();
            // On failure, the message names the case and the text the label actually shows.
            QVERIFY2(control<QLabel>(tool, QLatin1String(c.label))->text() == c.text,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what),
                                                             control<QLabel>(tool, QLatin1String(c.label))->text())));
        }
        // The refresh leaves the name labels as they were built.
        QCOMPARE(control<QLabel>(tool, "LabName_Room1")->text(), QStringLiteral("Küche"));

        // Heat release and key lock captions and colours.
        QCOMPARE(control<QPushButton>(tool, "RoomRaum13")->text(), QStringLiteral("Heizen frei"));
        QCOMPARE(vcl(control<QPushButton>(tool, "RoomRaum13")), QStringLiteral("clGreen"));
        // Room 3's release row is 0, so its button reads "Heizen gesperrt".
        QCOMPARE(control<QPushButton>(tool, "RoomRaum33")->text(), QStringLiteral("Heizen gesperrt"));
        QCOMPARE(control<QPushButton>(tool, "RoomRaum34")->text(), QStringLiteral("Tasten gesperrt"));
        QCOMPARE(vcl(control<QPushButton>(tool, "RoomRaum34")), QStringLiteral("clGreen"));
        QCOMPARE(control<QPushButton>(tool, "RoomRaum14")->text(), QStringLiteral("Tasten frei"));
        QCOMPARE(vcl(control<QPushButton>(tool, "RoomRaum14")), QStringLiteral("clGray"));
        // Button 0 keeps its design caption.
        QCOMPARE(control<QPushButton>(tool, "RoomRaum10")->text(), QStringLiteral("Raumname"));

        // Refreshes the HBDE panel from the same data line.
        tool->RefreshHbdePanel();
        QCOMPARE(tool->labHBDEistwert->text(), QStringLiteral("Ist:21.5 °C"));
    }

    // A setpoint that is no whole number shows "--" for its room; the other rooms are refreshed all the same.
    void aBadSetpointShowsDashesForItsRoomOnly()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->PageValues = roomValues();
        tool->RebuildRoomPanels();
        // An all-zero data line gives the refresh a line to read.
        tool->DatalogLines << lineWith({});
        tool->PageValues[3] = QStringLiteral("2.5"); // room 20's setpoint: no whole number
        tool->RefreshRoomPanels();
        QCOMPARE(control<QLabel>(tool, "LabName_Room20")->text(), QStringLiteral("Wohnzimmer"));
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room20")->text(), QStringLiteral("--"));
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room1")->text(), QStringLiteral("Soll:20 °C"));
    }

    // A room value that cannot be read shows "--" (a button neither state), the commissioning file's row is logged
    // once, and the other rooms' panels are refreshed all the same.
    void unreadableRoomValuesShowDashes_data()
    {
        QTest::addColumn<QString>("structureLine"); // [RaumStrukturNum] line replaced: "key=" drops the key
        QTest::addColumn<int>("rows");              // [raumkonfiguration] values the page has
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        // 5000 lies beyond the line's 1030 fields.
        QTest::newRow("fault field past the line")
            << "IstFehler1=5000" << 131 << "LabMeldung_Room1"
            << "--"
            << "[RaumStrukturNum] \"IstFehler1\": Feld 5000 der Datenzeile fehlt";
        // Field 2 of the data line is "x", so the number is missing even though the field exists;
        // both cases log the same wording.
        QTest::newRow("fault field not a number") << "IstFehler2=2" << 131 << "LabMeldung_Room3"
                                                  << "--"
                                                  << "[RaumStrukturNum] \"IstFehler2\": Feld 2 der Datenzeile fehlt";
        // "IstFehler2=" keeps the key but names no field.
        QTest::newRow("fault key missing") << "IstFehler2=" << 131 << "LabMeldung_Room20"
                                           << "--"
                                           << "[RaumStrukturNum] \"IstFehler2\" nennt kein Feld";
        QTest::newRow("temperature key missing") << "IstTemp_HNBE=" << 131 << "LabIst_Room1"
                                                 << "--"
                                                 << "[RaumStrukturNum] \"IstTemp_HNBE\" nennt kein Feld";
        // An empty structure line leaves the section untouched. Values cut to 64 rows lose row 64,
        // room 1's key lock (63 + 1), and that button keeps its design caption.
        QTest::newRow("key lock row past a short section") << QString() << 64 << "RoomRaum14"
                                                           << "Tastensperre"
                                                           << "[raumkonfiguration] hat keine Zeile an Position 64";
    }
    void unreadableRoomValuesShowDashes()
    {
        QFETCH(QString, structureLine);
        QFETCH(int, rows);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->Steppage->setCurrentWidget(tool->Raumkonfiguration);
        tool->PageValues = roomValues();
        // The panels are built from all 131 rows first, so cutting the rows affects only the
        // refresh.
        tool->RebuildRoomPanels();
        tool->PageValues = tool->PageValues.mid(0, rows);
        // Field 2's "x" feeds the not-a-number case, and field 633 holds room 1's temperature.
        tool->DatalogLines << lineWith({{2, "x"}, {633, "215"}});
        // The part before '=' plus '=' finds the line to replace; when the structure line is
        // empty, the loop changes nothing.
        const QString key = structureLine.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (QString &line : tool->File.RaumStrukturNum) {
            if (!structureLine.isEmpty() && line.startsWith(key))
                line = structureLine;
        }
        // There are two refreshes, so the count below shows the row is logged once and not once
        // per refresh.
        tool->RefreshRoomPanels();
        tool->RefreshRoomPanels();
        auto *widget = control<QWidget>(tool, name);
        QVERIFY(widget);
        // The named control is either a label or a button; its text is read through whichever cast
        // succeeds.
        const QString text = qobject_cast<QLabel *>(widget) ? qobject_cast<QLabel *>(widget)->text()
                                                            : qobject_cast<QPushButton *>(widget)->text();
        QCOMPARE(text, shown);
        // An unreadable button value leaves the button grey, showing neither state.
        if (qobject_cast<QPushButton *>(widget))
            QCOMPARE(vcl(widget), QStringLiteral("clGray"));
        // Room 3's panel comes after room 1's.
        QCOMPARE(control<QLabel>(tool, "LabSoll_Room3")->text(), QStringLiteral("Soll:20 °C"));
        // count gives how many times the message occurs in the event log.
        QCOMPARE(int(FormMain->MemoEventLog->toPlainText().count(logged)), 1);
    }

    void heatingPage()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        // A case pairs the modules value with whether each module's group box should be shown.
        struct Case
        {
            const char *modules;
            bool h1, h2;
        };
        // Each case starts from module 1 shown; 4 leaves that.
        const Case cases[] = {
            {"0", false, false}, {"1", true, false}, {"2", false, true}, {"3", true, true}, {"4", true, false}};
        for (const Case &c : cases) {
            QStringList values = roomValues();
            // Before each case, a refresh with modules "1" sets the starting state.
            values[2] = QStringLiteral("1");
            tool->PageValues = values;
            tool->RefreshHeatingPage();
            values[2] = QLatin1String(c.modules);
            // Row 83 feeds CBox_H1_K[0], row 92 feeds CBox_H1_K[9] and row 93 feeds CBox_H2_K[0].
            // A box selects the entry whose index equals the value.
            values[83] = QStringLiteral("1");
            values[92] = QStringLiteral("20");
            // Row 104 feeds CBox_H1_E[1], and row 106 feeds CBox_H2_E[1].
            values[104] = QStringLiteral("2");
            values[93] = QStringLiteral("21"); // outside the list
            values[106] = QStringLiteral("3");
            tool->PageValues = values;
            // Clears the selections, so the checks below see only what this refresh chose.
            tool->ClearComboSelections();
            tool->CBox_H2_K[1]->setCurrentIndex(5); // not what the unit holds: the box follows the unit
            tool->RefreshHeatingPage();
            // isHidden reads a box's own hidden state, whether or not its parents are shown.
            QVERIFY2(!tool->GroupBox_H1->isHidden() == c.h1 && !tool->GroupBox_H2->isHidden() == c.h2, c.modules);
            QCOMPARE(tool->CBox_H1_K[0]->currentIndex(), 1);
            QCOMPARE(tool->CBox_H1_K[9]->currentIndex(), 20);
            QCOMPARE(tool->CBox_H1_E[1]->currentIndex(), 2);
            // "21" matches no entry, so CBox_H2_K[0] selects nothing.
            QCOMPARE(tool->CBox_H2_K[0]->currentIndex(), -1);
            QCOMPARE(tool->CBox_H2_K[1]->currentIndex(), 0);
            QCOMPARE(tool->CBox_H2_E[1]->currentIndex(), 3);
        }
        // Setting the boxes from the unit's values wrote nothing, so the info memo stays empty.
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
    }

    void sensorRefresh()
    {
        CommissioningRig rig;
        // Mask 18 means sensors 2 and 5, with pointers 3 and 0.
        TBetriebnametool *tool = withSensorPanels(rig, {"18", "0", "3", "0", "0", "0"});
        QVERIFY(tool);
        // Sensor 2's humidity and CO2 come from fields 734 and 744; sensor 5's CO2 comes from
        // field 747.
        tool->DatalogLines << lineWith({{734, "47"}, {744, "655"}, {737, "51"}, {747, "700"}});
        tool->RefreshSensorPanels();
        // Humidity shows as a whole percentage and CO2 in ppm, each straight from its field.
        QCOMPARE(control<QLabel>(tool, "LabHum_Sensor2")->text(), QStringLiteral("Ist:47 %"));
        QCOMPARE(control<QLabel>(tool, "LabCO2_Sensor2")->text(), QStringLiteral("Ist:655 ppm"));
        QCOMPARE(control<QLabel>(tool, "LabCO2_Sensor5")->text(), QStringLiteral("Ist:700 ppm"));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor2")->text(), QStringLiteral("Küche"));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor5")->text(), QString()); // pointer 0: no room
        // After the pointers change, a refresh alone renames the labels; the mask is unchanged.
        tool->PageValues[2] = QStringLiteral("0");
        tool->PageValues[5] = QStringLiteral("2");
        tool->RefreshSensorPanels();
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor2")->text(), QString());
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor5")->text(), QStringLiteral("Wohnzimmer"));
    }

    // A room pointer that cannot be read selects no entry of the list, as the name beside it shows "--": entry 0
    // ("kein Raum") would say the unit holds 0.
    void unreadableSensorPointerSelectsNoEntry()
    {
        CommissioningRig rig;
        // Sensor 2's pointer is unreadable, and sensor 5's is 3.
        TBetriebnametool *tool = withSensorPanels(rig, {"18", "0", "--", "0", "0", "3"});
        QVERIFY(tool);
        auto *box = control<QComboBox>(tool, "Cbox_Sensor2");
        QVERIFY(box);
        QCOMPARE(box->currentIndex(), -1);
        // The box shows "--", matching the name label, instead of an entry.
        QCOMPARE(box->currentText(), QStringLiteral("--"));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor2")->text(), QStringLiteral("--"));
        tool->DatalogLines << lineWith({{734, "47"}});
        // A refresh with a data line keeps the box without a selection.
        tool->RefreshSensorPanels();
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("--"));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor2")->text(), QStringLiteral("--"));
        // A pointer read before and lost afterwards leaves its entry as well.
        auto *other = control<QComboBox>(tool, "Cbox_Sensor5");
        // Sensor 5's readable pointer selected entry 3.
        QCOMPARE(other->currentIndex(), 3);
        // "3x" is not a whole number, so the pointer counts as unreadable.
        tool->PageValues[5] = QStringLiteral("3x");
        tool->RefreshSensorPanels();
        QCOMPARE(other->currentIndex(), -1);
        QCOMPARE(other->currentText(), QStringLiteral("--"));
        QCOMPARE(control<QLabel>(tool, "LabName_Sensor5")->text(), QStringLiteral("--"));
        // Clearing the selection wrote nothing.
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
    }

    void roomButtonsEditTheirRows()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        QStringList values = roomValues();
        // Each row holds "v" plus its position, so an entry's text names the row its button
        // opened.
        for (int i = 0; i < values.size(); ++i)
            values[i] = QStringLiteral("v%1").arg(i);
        // The mask rows go back to 5 and 8, so the rebuild still builds rooms 20, 1 and 3.
        values[0] = QStringLiteral("5");
        values[1] = QStringLiteral("8");
        tool->PageValues = values;
        tool->RebuildRoomPanels();
        QStringList edited;
        // Records each requested entry's text instead of showing it.
        FormMain->ShowValueEntry = [&] { edited << FormMain->ValueEntryRequest.ValueText; };
        for (const char *name :
             {"RoomRaum31", "RoomRaum32", "RoomRaum33", "RoomRaum34", "RoomRaum35", "RoomRaum201", "RoomRaum205"})
            control<QPushButton>(tool, QLatin1String(name))->click();
        // Room 3's buttons 1 to 4 open rows 3, 23, 43 and 63, each plus 3, and button 5 opens 109
        // + 3 = 112. Room 20 uses offset 0, so its button 1 opens row 3 and its button 5 opens row
        // 109.
        QCOMPARE(edited, (QStringList{"v6", "v26", "v46", "v66", "v112", "v3", "v109"}));
        // The last request's record text is the file's row 109, the row that button opened.
        QCOMPARE(FormMain->ValueEntryRequest.RecordText, Commissioning::RowTexts(tool->File.raumkonfiguration).at(109));

        edited.clear();
        tool->ButHeizkonfig->click();
        tool->but_wp1->click();
        tool->but_wp2->click();
        tool->ButHBDEMessKalibrerung->click();
        tool->ButRaumkonfig->click();
        tool->but_raumconfig2->click();
        // The heating button opens row 2, the two wp buttons open rows 107 and 108, the HBDE
        // calibration button opens row 129, and the two room-configuration buttons open the mask
        // rows, which hold 5 and 8.
        QCOMPARE(edited, (QStringList{"v2", "v107", "v108", "v129", "5", "8"}));
        QCOMPARE(panelNames(tool->raumbox), (QStringList{"Room20", "Room1", "Room3"})); // the old mask: no rebuild

        // Rows the file lacks: a message for the configuration buttons, nothing for the others.
        tool->File.raumkonfiguration.clear();
        // Only the second room-configuration button, which opens row 1, reports the missing row.
        rig.script->expectMessage(QStringLiteral("[raumkonfiguration] der Inbetriebnahmedatei hat keine Zeile an "
                                                 "Position 1"));
        tool->but_raumconfig2->click();
        tool->but_wp1->click();
        control<QPushButton>(tool, "RoomRaum31")->click();
        // With no values, the sensor-configuration button reports position 0.
        tool->PageValues.clear();
        rig.script->expectMessage(QStringLiteral("[sensorkonfiguration] der Inbetriebnahmedatei hat keine Zeile an "
                                                 "Position 0"));
        tool->ButSensorkonfig->click();
        // Every expected message came, and no unexpected one did.
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        // No entry opened after the section was cleared; the count is still the six from before.
        QCOMPARE(edited.size(), 6);
    }

    void renamingNeedsANameThatWasRead()
    {
        CommissioningRig rig;
        TBetriebnametool *tool = openTool(rig);
        QVERIFY(tool);
        tool->PageValues = roomValues();
        tool->RebuildRoomPanels();
        // The names are cut to indices 0 and 1, so room 3's name was never read, while room 20's,
        // "Wohnzimmer", was.
        tool->RoomNames = {"Zentrale", "Wohnzimmer"};
        rig.script->expectMessage(QStringLiteral("Raumname 4 wurde nicht vom Gerät gelesen"));
        // Button 0 is Raumname; for room 3 it gives the message instead of a prompt.
        control<QPushButton>(tool, "RoomRaum30")->click();
        // A cancelled or unchanged answer writes nothing.
        rig.script->cancelInput(QStringLiteral("Raumname max 20 Buchstaben"));
        // The prompt for room 20 is cancelled.
        control<QPushButton>(tool, "RoomRaum200")->click();
        rig.script->answerInput(QStringLiteral("Wohnzimmer"), QStringLiteral("Raumname max 20 Buchstaben"));
        // Answering with the name room 20 already has makes no change.
        control<QPushButton>(tool, "RoomRaum200")->click();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        // Neither answer wrote anything, so the info memo stays empty.
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
    }
};

// QTEST_MAIN supplies main() with an application object, as widget tests need, and runs every
// private slot.
QTEST_MAIN(TestRoomPages)
#include "test_roompages.moc"
