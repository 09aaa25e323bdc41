// The PC-tool window offscreen with the KMR600 profile: its captions, the layout and binding by hardware variant,
// what the datalog lines show and hide, the value entry from an editor, its closing, and the switch to it.
#include "gui/connect_rig.h"
#include "link/apptools.h"
#include "mainwindow/inputdialog.h"
#include "mainwindow/piview.h"
#include "platform/led.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// File name of the KMR600 English profile, turned into a path through the rig's profile().
const QString Kmr600 = QStringLiteral("kmr600_english.pls");

// The datalog line of the KMR600 profile: holding registers 0..95 at fields 3.., 122..127 at 99.., inputs 0..21 at
// 105..; every register not given is 0. "H54=2,I0=1" gives holding 54 and input 0.
QString kmrLine(const QString &assignments)
{
    // Keys starting with H go to holding registers and any other letter to inputs. The number
    // after the letter is the register, and a repeated key overwrites the earlier value.
    QMap<int, int> holding, inputs;
    for (const QString &a : assignments.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = a.section(QLatin1Char('='), 0, 0).trimmed();
        const int value = a.section(QLatin1Char('='), 1).toInt();
        (key.startsWith(QLatin1Char('H')) ? holding : inputs)[key.mid(1).toInt()] = value;
    }
    // Three leading fields come first, so holding 0 is field 3, H54=2 lands in field 57 and I2 in
    // field 107. Registers not given read 0 through QMap::value.
    QString line = QStringLiteral("5;01-02-2025;10:00:00;");
    for (int r = 0; r < 96; ++r)
        line += QString::number(holding.value(r)) + QLatin1Char(';');
    for (int r = 122; r < 128; ++r)
        line += QString::number(holding.value(r)) + QLatin1Char(';');
    for (int i = 0; i < 22; ++i)
        line += QString::number(inputs.value(i)) + QLatin1Char(';');
    return line;
}

// Row and column of a widget in its parent's grid layout.
QPoint cellOf(QWidget *w)
{
    // Null when the parent has no grid layout. The result (-1,-1) then marks a widget outside any
    // grid.
    auto *grid = qobject_cast<QGridLayout *>(w->parentWidget()->layout());
    if (!grid || grid->indexOf(w) < 0)
        return QPoint(-1, -1);
    int row = 0, col = 0, rowSpan = 0, colSpan = 0;
    grid->getItemPosition(grid->indexOf(w), &row, &col, &rowSpan, &colSpan);
    // x is the column and y the row, so QPoint(0, 1) means column 0, row 1.
    return QPoint(col, row);
}

bool shown(QWidget *w)
{
    // Visible relative to its parent, which holds even though the window itself is not shown.
    return w->isVisibleTo(w->parentWidget());
}

TSDViewEditor *editor(const QString &name)
{
    // Looks up an editor by object name below the PC-tool window. Returns null if there is none.
    return PIViewForm->findChild<TSDViewEditor *>(name);
}

// The first editor of the window with this id and kind, in creation order.
TSDViewEditor *editorWithId(int id, TValueType type = TValueType::Setpoint)
{
    // Returns null if no editor has that id and type.
    for (TSDViewEditor *e : ViewEditorsOf(*PIViewForm)) {
        if (e->ValueID() == id && e->ValueType() == type)
            return e;
    }
    return nullptr;
}

// Controls whose visibility the datalog rows check. Any name a row expects to be shown must be in
// this list.
const QStringList WatchedControls = {
    "bypassclosed",    "bypasssopen",     "VarmefladeImg",   "T7Editor",         "T7Image",        "VOCPanel",
    "VOCSensorPanel",  "CO2SensorPanel",  "CO2Panel",        "UserSelect2Panel", "SDViewEditor26", "SDViewEditor27",
    "SDViewEditor114", "SDViewEditor116", "SDViewEditor117", "SDViewEditor118",  "SDViewEditor119"};

} // namespace

class TestPIView : public QObject
{
    Q_OBJECT
private:
    // A fresh rig for each test. cleanup checks its script and then frees it.
    std::unique_ptr<ConnectRig> m_rig;

    // Korvel on a sample copy with the KMR600 profile loaded (no port scan, no PC-tool switch unless asked).
    bool start(const QString &pcTool = QStringLiteral("false"), const QString &profile = Kmr600)
    {
        // Port scan is off so start goes straight on. PCTool is the switch that lets the profile
        // load change windows.
        m_rig = std::make_unique<ConnectRig>();
        m_rig->set("Port", "PortScan", QStringLiteral("false"));
        m_rig->set("Ostvang", "PCTool", pcTool);
        if (!m_rig->start() || !PIViewForm)
            return false;
        // The scripted file dialog answers with the profile path, so OpenProfileDialog loads it
        // unattended. Success needs a loaded profile with at least one Modbus device.
        m_rig->script->answerOpenFile(m_rig->profile(profile));
        FormMain->OpenProfileDialog();
        return FormMain->ProfileLoaded && FormMain->ModbusPanel->Devices().Count() >= 1;
    }

    void initFields(int variant)
    {
        // InitFields lays out and binds the editors by hardware variant, so the variant is set
        // first.
        FormMain->HardwareVariant = variant;
        PIViewForm->InitFields();
    }

private slots:
    // One time scale for every test in this class, set before the first one runs.
    void initTestCase() { platform::setTimeScale(0.01); }
    void cleanup()
    {
        // Any unexpected script event fails the test that just ran, before its rig is freed.
        if (m_rig)
            QVERIFY2(m_rig->script->failures().isEmpty(), qPrintable(m_rig->script->failures().join('\n')));
        m_rig.reset();
    }

    void captions_data()
    {
        // Runs the window with the language file as shipped, and once with its [PCTool] section
        // removed.
        QTest::addColumn<bool>("withSection");
        QTest::newRow("from the language file") << true;
        QTest::newRow("design captions without [PCTool]") << false;
    }

    void captions()
    {
        QFETCH(bool, withSection);
        m_rig = std::make_unique<ConnectRig>();
        // Cuts from [PCTool] up to and including the CR LF before the next section header. The +2
        // keeps that header's bracket.
        if (!withSection) {
            const QString path = m_rig->root + QStringLiteral("cfg/english.lng");
            QByteArray bytes = testsupport::readFile(path);
            const qsizetype from = bytes.indexOf("[PCTool]");
            const qsizetype to = bytes.indexOf("\r\n[", from);
            QVERIFY(from >= 0 && to > from);
            bytes.remove(from, to + 2 - from);
            QVERIFY(testsupport::writeFile(path, bytes));
        }
        QVERIFY(m_rig->start());
        TPIViewForm *w = PIViewForm;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("PC Tool KMR600"));
        QCOMPARE(w->HeaderLabels.size(), 24);
        const auto tab = [w](QWidget *page) { return w->PagesTab->tabText(w->PagesTab->indexOf(page)); };
        if (withSection) {
            QCOMPARE(w->Exit->text(), QStringLiteral("Exit"));
            QCOMPARE(w->StartStopLog->text(), QStringLiteral("Start/Stop Log"));
            QCOMPARE(w->ConfigLoad->text(), QStringLiteral("Load")); // a sub-item of Config
            QCOMPARE(tab(w->MainPage), QStringLiteral("Main page"));
            QCOMPARE(w->HeaderLabels.value("tempheader")->text(), QStringLiteral("Temperature settings"));
            QCOMPARE(w->HeaderLabels.value("InletFanLabel")->text(), QStringLiteral("Inlet fan"));
            QCOMPARE(w->WrongCodeText, QStringLiteral("Wrong code. The program will restart."));
            QCOMPARE(w->OkCodeText, QStringLiteral("Code accepted. The user panel is unlocked."));
        } else {
            // Without the section the design captions remain, and both code texts stay empty.
            QCOMPARE(w->Config->text(), QStringLiteral("Config"));
            QCOMPARE(w->ConfigSave->text(), QStringLiteral("Save"));
            QCOMPARE(tab(w->MainPage), QStringLiteral("Forside"));
            QCOMPARE(tab(w->FactoryPage), QStringLiteral("Factory"));
            QCOMPARE(w->HeaderLabels.value("tempheader")->text(), QStringLiteral("Temperatur instillinger"));
            QCOMPARE(w->HeaderLabels.value("infoalarmlistheader")->text(), QStringLiteral("INFO Alarm Liste"));
            QCOMPARE(w->WrongCodeText, QString());
            QCOMPARE(w->OkCodeText, QString());
        }
        // Shared by both rows: the version, the login shortcut, a hidden Factory tab, a visible
        // Service tab, a hidden Button1, the picture size, and four option pages with HeaterE
        // last.
        QCOMPARE(w->Version->text(), QStringLiteral("Version 1.3.4"));
        QCOMPARE(w->Login->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(!w->PagesTab->isTabVisible(w->PagesTab->indexOf(w->FactoryPage)));
        QVERIFY(w->PagesTab->isTabVisible(w->PagesTab->indexOf(w->ServicePage)));
        QVERIFY(!shown(w->Button1));
        QCOMPARE(w->PiView->size(), QSize(1350, 400));
        QCOMPARE(w->MainOptions->count(), 4);
        QCOMPARE(w->MainOptions->widget(3), w->HeaterE);
        // The heading of the variant-2 CO2 settings: from [PCTool] as well, English without it.
        QCOMPARE(w->co2sensorheader->text(), QStringLiteral("CO2 control"));
    }

    // In the German window every heading is German, the variant-2 CO2 heading too.
    void captionsInGerman()
    {
        m_rig = std::make_unique<ConnectRig>();
        // The language is chosen in the system file before start, so the window is built with
        // German captions.
        QVERIFY(m_rig->set("System", "LanguageFile_Current", QStringLiteral("deutsch.lng")));
        QVERIFY(m_rig->start());
        TPIViewForm *w = PIViewForm;
        QVERIFY(w);
        QCOMPARE(w->HeaderLabels.value("co2header")->text(), QStringLiteral("CO2-Sensor"));
        QCOMPARE(w->co2sensorheader->text(), QStringLiteral("CO2-Regelung"));
    }

    void initFieldsByVariant()
    {
        QVERIFY(start());
        TPIViewForm *w = PIViewForm;
        // Six editors whose ids depend on the variant, and the six that only variant 2 shows. Four
        // editors are in both lists.
        const QList<TSDViewEditor *> six = {w->SDViewEditor26,  w->SDViewEditor27,  w->SDViewEditor115,
                                            w->SDViewEditor117, w->SDViewEditor118, w->SDViewEditor119};
        const QList<TSDViewEditor *> variant2Only = {w->SDViewEditor114, w->SDViewEditor115, w->SDViewEditor116,
                                                     w->SDViewEditor117, w->SDViewEditor118, w->SDViewEditor119};
        const auto ids = [&six] {
            QList<int> list;
            for (TSDViewEditor *e : six)
                list << e->ValueID();
            return list;
        };

        // Variant 2, then variant 1 twice, in two rounds. Each InitFields must therefore undo what
        // the other variant set.
        for (int round = 0; round < 2; ++round) {
            initFields(2);
            // In variant 2 the six editors read holding registers 122 to 127. For example,
            // SDViewEditor26 reads 127, the sensor-fitted setting.
            QCOMPARE(ids(), (QList<int>{127, 123, 122, 124, 125, 126}));
            for (TSDViewEditor *e : variant2Only)
                QVERIFY(e->isEnabled() && shown(e));
            QVERIFY(shown(w->co2sensorheader));
            // Variant 2 puts the CO2 sensor panel and editor 26 at column 0, row 1, and editor 27
            // at row 3.
            QCOMPARE(cellOf(w->CO2SensorPanel), QPoint(0, 1));
            QCOMPARE(cellOf(w->SDViewEditor26), QPoint(0, 1));
            QCOMPARE(cellOf(w->SDViewEditor27), QPoint(0, 3));
            QCOMPARE(w->SDViewEditor26->ValueName(), QStringLiteral(" CO2 sensor"));
            QCOMPARE(w->SDViewEditor27->ValueName(), QStringLiteral(" CO2 ramp start"));
            QCOMPARE(w->SDViewEditor115->ValueName(), QStringLiteral(" CO2 function mode"));

            // Variant 1, run twice: the same places, ids, names and hidden editors each time.
            for (int again = 0; again < 2; ++again) {
                initFields(1);
                // Variant 1 gives these editors other ids, with 88 and 81 each used more than
                // once, and hides every variant 2 editor.
                QCOMPARE(ids(), (QList<int>{36, 81, 88, 88, 81, 81}));
                for (TSDViewEditor *e : variant2Only)
                    QVERIFY(!e->isEnabled() && !shown(e));
                QVERIFY(!shown(w->co2sensorheader));
                // Variant 1 puts the CO2 widgets in the cells and widths of the VOC widgets.
                QCOMPARE(cellOf(w->CO2SensorPanel), cellOf(w->VOCSensorPanel));
                QCOMPARE(cellOf(w->co2header), cellOf(w->vocheader));
                QCOMPARE(cellOf(w->SDViewEditor26), cellOf(w->SDViewEditor85));
                QCOMPARE(cellOf(w->SDViewEditor27), cellOf(w->SDViewEditor84));
                QCOMPARE(w->SDViewEditor26->width(), w->SDViewEditor85->width());
                QCOMPARE(w->SDViewEditor27->width(), w->SDViewEditor85->width());
                QCOMPARE(w->SDViewEditor26->ValueName(), QStringLiteral(" CO2 limit"));
                QCOMPARE(w->SDViewEditor27->ValueName(), QStringLiteral(" Air quality fan step"));
            }
        }

        // The picture's readings and an editor without an id.
        TSDViewEditor *t1 = editor(QStringLiteral("T1Editor"));
        // T1Editor reads field 107, which is input register 2 in kmrLine's layout (105 + 2), shown
        // with one decimal.
        QCOMPARE(t1->ValueName(), QStringLiteral(" T1 Outdoor"));
        QCOMPARE(t1->DataIndex, 107);
        QCOMPARE(t1->Decimals, 1);
        // SDViewEditor77 stays unbound. Editor 69 has zero width yet still reads field 105, input
        // 0.
        QVERIFY(!w->SDViewEditor77->Bound);
        QCOMPARE(w->SDViewEditor69->width(), 0);
        QCOMPARE(w->SDViewEditor69->DataIndex, 105);
        // Every editor with an id finds its row or datapoint in the KMR600 profile.
        for (TSDViewEditor *e : ViewEditorsOf(*w)) {
            // Id 0 marks an editor with nothing to bind, so only the others must be bound.
            if (e->ValueID() != 0)
                QVERIFY2(e->Bound, qPrintable(e->objectName()));
        }
        // With PCTool false, the event log records no switch to the PC tool.
        QVERIFY(!m_rig->eventLog().contains(QStringLiteral("PC tool")));
    }

    void nothingStaysBoundFromAnEarlierProfile()
    {
        // Binds editor 39 under KMR600, then loads unit600 and lays out variant 1, so that the
        // earlier binding and click handler must be dropped.
        QVERIFY(start());
        initFields(2);
        TSDViewEditor *room = editorWithId(39);
        QVERIFY(room->Bound && room->OnValueClick);
        m_rig->script->answerOpenFile(m_rig->profile(QStringLiteral("unit600_english.pls")));
        FormMain->OpenProfileDialog();
        initFields(1);
        QVERIFY(!room->Bound);
        QVERIFY(!room->OnValueClick);
        // The row text is cleared, but the name set under the earlier profile stays.
        QCOMPARE(room->RowText, QString());
        QCOMPARE(room->ValueName(), QStringLiteral(" Room temperature"));
        // The unit600 profile has the outdoor temperature as datapoint 27 too.
        QCOMPARE(editor(QStringLiteral("T1Editor"))->ValueName(), QStringLiteral(" Outdoor temperature"));
        // A line under the new profile leaves the unbound editor without text.
        PIViewForm->OnDatalogLine(nullptr, QStringLiteral("0;01-02-2025;10:00:00;1;2;3;"));
        QCOMPARE(room->ValueText(), QString());
    }

    void datalogLinesShowAndHide_data()
    {
        // Each row gives the variant, datalog lines on top of fixed base values, the options page
        // expected after them, and the watched controls expected to be shown.
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("lines");   // lines separated by "|", each on top of the base values
        QTest::addColumn<QString>("page");    // MainOptions page shown after them
        QTest::addColumn<QString>("visible"); // the watched controls shown; the others hidden

        const QString v2Base = QStringLiteral("bypassclosed CO2SensorPanel CO2Panel SDViewEditor26 ");
        // clang-format off
        QTest::newRow("user mode 1") << 2 << "H54=1" << "Normal" << v2Base + "SDViewEditor114 SDViewEditor116";
        // User mode H54 picks the options page: 1 Normal, 2 HeaterW, 3 HeaterE, 4 Fire. Modes 2
        // and 3 also show the heater picture and T7.
        QTest::newRow("user mode 2") << 2 << "H54=2" << "HeaterW"
                                     << v2Base + "SDViewEditor114 SDViewEditor116 VarmefladeImg T7Editor T7Image";
        QTest::newRow("user mode 3") << 2 << "H54=3" << "HeaterE"
                                     << v2Base + "SDViewEditor114 SDViewEditor116 VarmefladeImg T7Editor T7Image";
        QTest::newRow("user mode 4") << 2 << "H54=4" << "Fire" << v2Base + "SDViewEditor114 SDViewEditor116";
        // Mode 5 after mode 3 leaves the HeaterE page and its pictures as they were.
        QTest::newRow("user mode 5 keeps the page") << 2 << "H54=3|H54=5" << "HeaterE"
                                     << v2Base + "SDViewEditor114 SDViewEditor116 VarmefladeImg T7Editor T7Image";
        // Input 0 at 1 shows the open bypass picture instead of the closed one, and a following 2
        // keeps it.
        QTest::newRow("bypass open") << 2 << "I0=1" << "Normal"
                                     << "bypasssopen CO2SensorPanel CO2Panel SDViewEditor26 SDViewEditor114 "
                                        "SDViewEditor116";
        QTest::newRow("bypass 2 keeps the picture") << 2 << "I0=1|I0=2" << "Normal"
                                     << "bypasssopen CO2SensorPanel CO2Panel SDViewEditor26 SDViewEditor114 "
                                        "SDViewEditor116";
        // H83 at 1 shows the second user-select panel.
        QTest::newRow("user select 2") << 2 << "H83=1" << "Normal"
                                       << v2Base + "SDViewEditor114 SDViewEditor116 UserSelect2Panel";

        // CO2 function mode (H122) x sensor fitted (H127, SDViewEditor26) x mode Austria (H124, SDViewEditor117).
        const QString allSix = "SDViewEditor26 SDViewEditor27 SDViewEditor114 SDViewEditor116 SDViewEditor117 "
                               "SDViewEditor118 SDViewEditor119";
        QTest::newRow("mode 0, sensor") << 2 << "H122=0,H127=1" << "Normal"
            << "bypassclosed CO2Panel SDViewEditor26 SDViewEditor27 SDViewEditor114 SDViewEditor116 "
               "SDViewEditor118 SDViewEditor119";
        QTest::newRow("mode 0, no sensor") << 2 << "H122=0,H127=0,H124=1" << "Normal"
            << "bypassclosed SDViewEditor26 SDViewEditor27 SDViewEditor114 SDViewEditor116 SDViewEditor118 "
               "SDViewEditor119";
        QTest::newRow("mode 1, sensor") << 2 << "H122=1,H127=1,H124=1" << "Normal"
            << v2Base + "SDViewEditor114 SDViewEditor116";
        // Without a sensor, modes 1 to 3 hide the CO2 panel and show the sensor panel with editor
        // 26. Modes 2 and 3 add editor 117.
        QTest::newRow("mode 1, no sensor") << 2 << "H122=1,H127=0" << "Normal"
            << "bypassclosed CO2SensorPanel SDViewEditor26";
        // With a sensor in modes 2 and 3, H124 at 1 swaps SDViewEditor27 for SDViewEditor119.
        QTest::newRow("mode 2, sensor") << 2 << "H122=2,H127=1,H124=0" << "Normal"
            << v2Base + "SDViewEditor27 SDViewEditor117 SDViewEditor118";
        QTest::newRow("mode 2, sensor, Austria") << 2 << "H122=2,H127=1,H124=1" << "Normal"
            << v2Base + "SDViewEditor117 SDViewEditor118 SDViewEditor119";
        QTest::newRow("mode 2, no sensor") << 2 << "H122=2,H127=0,H124=1" << "Normal"
            << "bypassclosed CO2SensorPanel SDViewEditor26 SDViewEditor117";
        QTest::newRow("mode 3, sensor") << 2 << "H122=3,H127=1,H124=0" << "Normal"
            << v2Base + "SDViewEditor27 SDViewEditor114 SDViewEditor116 SDViewEditor117 SDViewEditor118";
        QTest::newRow("mode 3, sensor, Austria") << 2 << "H122=3,H127=1,H124=1" << "Normal"
            << v2Base + "SDViewEditor114 SDViewEditor116 SDViewEditor117 SDViewEditor118 SDViewEditor119";
        QTest::newRow("mode 3, no sensor") << 2 << "H122=3,H127=0,H124=0" << "Normal"
            << "bypassclosed CO2SensorPanel SDViewEditor26 SDViewEditor117";
        // Mode 4 touches no editor. All seven CO2 editors stay as InitFields(2) showed them, with
        // both panels.
        QTest::newRow("mode 4 changes no editor") << 2 << "H122=4,H127=1" << "Normal"
            << "bypassclosed CO2SensorPanel CO2Panel " + allSix;
        // Mode 0 after mode 2 hides the sensor panel and editor 117, yet leaves hidden the editors
        // 27, 114 and 116 that mode 2 hid.
        QTest::newRow("mode 2 then 0") << 2 << "H122=2,H127=1,H124=1|H122=0,H127=1,H124=1" << "Normal"
            << "bypassclosed CO2Panel SDViewEditor26 SDViewEditor118 SDViewEditor119";

        // Variant 1: the CO2 sensor editor (H49, SDViewEditor13) chooses the panels; the CO2 mode plays no part.
        QTest::newRow("v1 no sensor") << 1 << "H49=0,H88=1" << "Normal" << "bypassclosed SDViewEditor26 SDViewEditor27";
        // In variant 1, H49 at 1 shows the VOC panels, at 2 the CO2 panels, and at 3 keeps
        // whichever were shown. At 0 it shows neither.
        QTest::newRow("v1 VOC") << 1 << "H49=1" << "Normal"
                                << "bypassclosed VOCPanel VOCSensorPanel SDViewEditor26 SDViewEditor27";
        QTest::newRow("v1 CO2") << 1 << "H49=1|H49=2" << "Normal"
                                << "bypassclosed CO2Panel CO2SensorPanel SDViewEditor26 SDViewEditor27";
        QTest::newRow("v1 other keeps the panels") << 1 << "H49=1|H49=3" << "Normal"
                                << "bypassclosed VOCPanel VOCSensorPanel SDViewEditor26 SDViewEditor27";
        // clang-format on
    }

    void datalogLinesShowAndHide()
    {
        QFETCH(int, variant);
        QFETCH(QString, lines);
        QFETCH(QString, page);
        QFETCH(QString, visible);
        QVERIFY(start());
        initFields(variant);
        // Base values: user mode 1, bypass closed, sensor fitted, CO2 mode 1, H124 0, H83 0, H49
        // 2. A row's own keys come after these and override them.
        const QString base = QStringLiteral("H54=1,I0=0,H127=1,H122=1,H124=0,H83=0,H49=2,");
        const bool led = PIViewForm->ComLed->isActive();
        // Each line toggles the COM LED. After an odd number of lines, which is an even count of
        // |, the LED is the opposite of before.
        for (const QString &line : lines.split(QLatin1Char('|')))
            PIViewForm->OnDatalogLine(nullptr, kmrLine(base + line));
        QCOMPARE(PIViewForm->ComLed->isActive(), lines.count(QLatin1Char('|')) % 2 == 0 ? !led : led);
        QCOMPARE(PIViewForm->MainOptions->currentWidget()->objectName(), page);
        const QStringList expected = visible.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Without this guard, a misspelt expected name would never be checked.
        for (const QString &name : expected)
            QVERIFY2(WatchedControls.contains(name), qPrintable(name));
        for (const QString &name : WatchedControls) {
            // Every watched control must exist, and must be shown exactly when the row lists it.
            QWidget *w = PIViewForm->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(shown(w) == expected.contains(name),
                     qPrintable(name + (shown(w) ? QStringLiteral(" shown") : QStringLiteral(" hidden"))));
        }
    }

    // Before its login no key reaches the Factory page, whose editors write to the unit.
    void theFactoryPageOpensOnlyByItsLogin_data()
    {
        // The four key combinations a tab widget uses to step between tabs.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier);
    }

    void theFactoryPageOpensOnlyByItsLogin()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(start());
        // The window is shown so the key clicks reach the tab widget.
        PIViewForm->show();
        QTabWidget *tabs = PIViewForm->PagesTab;
        tabs->setCurrentWidget(PIViewForm->MainPage);
        // One press more than there are tabs, so a full round of steps is tried. The Factory page
        // must never become current.
        for (int press = 0; press < tabs->count() + 1; ++press) {
            QTest::keyClick(tabs->currentWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QVERIFY(tabs->currentWidget() != PIViewForm->FactoryPage);
        }
    }

    void emptyValuesChangeNothing()
    {
        QVERIFY(start());
        initFields(2);
        // A full line sets HeaterE (mode 3), the open bypass and the sensor panel.
        PIViewForm->OnDatalogLine(nullptr, kmrLine(QStringLiteral("H54=3,I0=1,H127=1,H122=1")));
        QVERIFY(shown(PIViewForm->bypasssopen));
        QCOMPARE(PIViewForm->MainOptions->currentWidget(), PIViewForm->HeaterE);
        // A line that stops after the time: no value is known, so no picture changes.
        PIViewForm->OnDatalogLine(nullptr, QStringLiteral("6;01-02-2025;10:00:01;"));
        // The readings go blank, so T1Editor has no text, while the pictures, the page and the
        // panel keep their state.
        QCOMPARE(editor(QStringLiteral("T1Editor"))->ValueText(), QString());
        QVERIFY(shown(PIViewForm->bypasssopen));
        QVERIFY(!shown(PIViewForm->bypassclosed));
        QCOMPARE(PIViewForm->MainOptions->currentWidget(), PIViewForm->HeaterE);
        QVERIFY(shown(PIViewForm->CO2SensorPanel));
    }

    void valuesFromTheLine()
    {
        QVERIFY(start());
        initFields(2);
        // H39 215 shows as 21.5 and I2 83 as 8.3, each with one decimal. I8 712 is the CO2
        // reading, shown without decimals.
        PIViewForm->OnDatalogLine(nullptr, kmrLine(QStringLiteral("H39=215,H90=-30,I2=83,I8=712")));
        QCOMPARE(editorWithId(39)->ValueText(), QStringLiteral("21.5"));
        QCOMPARE(editor(QStringLiteral("T1Editor"))->ValueText(), QStringLiteral("8.3"));
        QCOMPARE(editor(QStringLiteral("CO2Editor"))->ValueText(), QStringLiteral("712"));
        // The defrost start (minimum -10.0) is signed, as in the setpoint grid.
        QCOMPARE(editorWithId(90)->ValueText(), QStringLiteral("-3.0"));

        // Below zero: a row from 0 on and the CO2 reading (type 200) stay unsigned, the outdoor air is signed.
        PIViewForm->OnDatalogLine(nullptr, kmrLine(QStringLiteral("H90=-5,H91=-30,I2=-50,I8=-1")));
        // -5 gives -0.5. H91 at -30 is read as the unsigned 16-bit 65506, so 6550.6. I2 -50 gives
        // -5.0, and I8 -1 gives 65535.
        QCOMPARE(editorWithId(90)->ValueText(), QStringLiteral("-0.5"));
        QCOMPARE(editorWithId(91)->ValueText(), QStringLiteral("6550.6"));
        QCOMPARE(editor(QStringLiteral("T1Editor"))->ValueText(), QStringLiteral("-5.0"));
        QCOMPARE(editor(QStringLiteral("CO2Editor"))->ValueText(), QStringLiteral("65535"));
    }

    void clickOpensTheValueEntry()
    {
        QVERIFY(start());
        initFields(2);
        PIViewForm->OnDatalogLine(nullptr, kmrLine(QStringLiteral("H39=215,I2=83")));
        int opened = 0;
        // Counts each request to open the value entry.
        FormMain->ShowValueEntry = [&] { ++opened; };
        // Stale entry text and id, which the click must clear.
        InputDialog->EValue->setText(QStringLiteral("stale"));
        InputDialog->EId->setText(QStringLiteral("9"));
        TSDViewEditor *room = editorWithId(39);
        room->resize(room->size());
        QTest::mouseClick(room->ValueTextLabel, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(InputDialog->EValue->text(), QString());
        QCOMPARE(InputDialog->EId->text(), QString());
        // The record holds the row name in field 1 and 15.0 and 30.0 in fields 3 and 4. The entry
        // starts with the current 21.5, selected.
        QCOMPARE(AppTools::GetRecordField(InputDialog->RecordText, 1), QStringLiteral("Room temperature"));
        QCOMPARE(AppTools::GetRecordField(InputDialog->RecordText, 3), QStringLiteral("15.0"));
        QCOMPARE(AppTools::GetRecordField(InputDialog->RecordText, 4), QStringLiteral("30.0"));
        QCOMPARE(InputDialog->ValueText, QStringLiteral("21.5"));
        QCOMPARE(InputDialog->SelectAll, quint8(1));

        // A datapoint opens nothing; nor does anything while the tree's device has no node address.
        QTest::mouseClick(editor(QStringLiteral("T1Editor"))->ValueTextLabel, Qt::LeftButton);
        QCOMPARE(opened, 1);
        // With -1 as the node address, a click on editor 39, even on its name label, opens
        // nothing.
        FormMain->CurrentModbusID = -1;
        QTest::mouseClick(room->ValueNameLabel, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    void clickSelectsTheEditorsDevice()
    {
        // A second device whose setpoints come later binds the editors: a click must write to that one.
        m_rig = std::make_unique<ConnectRig>();
        // Inserts a second device before the setpoints section, reading and writing the KMR600
        // Setpoints rows. It is therefore the later device to bind the editors.
        const QString profile = m_rig->profile(Kmr600);
        QByteArray bytes = testsupport::readFile(profile);
        const QByteArray anchor = "[KMR600 Setpoints]";
        bytes.insert(bytes.indexOf(anchor), "[Device KMR600 B]\r\nEnable=true\r\nR1=2;3;0;96;KMR600 Setpoints;\r\n"
                                            "W1=2;6;0;1;KMR600 Setpoints;\r\n\r\n");
        QVERIFY(testsupport::writeFile(profile, bytes));
        m_rig->set("Port", "PortScan", QStringLiteral("false"));
        QVERIFY(m_rig->start());
        m_rig->script->answerOpenFile(profile);
        FormMain->OpenProfileDialog();
        QCOMPARE(FormMain->ModbusPanel->Devices().Count(), 2);
        initFields(2);
        // Device 0 is selected first, and the click on editor 39 must move the selection to device
        // 1 before opening the entry.
        FormMain->ModbusPanel->SelectDevice(0);
        int opened = 0;
        FormMain->ShowValueEntry = [&] { ++opened; };
        QTest::mouseClick(editorWithId(39)->ValueTextLabel, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QCOMPARE(FormMain->ModbusPanel->SelectedDevice(), 1);
        // The CO2 settings are read by the first device only.
        QTest::mouseClick(PIViewForm->SDViewEditor26->ValueTextLabel, Qt::LeftButton);
        // SDViewEditor26 selects device 0 again, the only device that reads the CO2 settings.
        QCOMPARE(FormMain->ModbusPanel->SelectedDevice(), 0);
    }

    void exitWithAndWithoutPCToolOnly()
    {
        QVERIFY(start());
        int lastWindowClosed = 0;
        // Context object on the stack, so the connection ends with this test.
        const QObject guard;
        connect(qApp, &QGuiApplication::lastWindowClosed, &guard, [&] { ++lastWindowClosed; });
        // The switch hides the main window and shows the PC tool.
        FormMain->PCTool1Click();
        QVERIFY(!FormMain->isVisible());
        QVERIFY(PIViewForm->isVisible());

        // Switched to the main window by the login: closing shows the main window again, the program goes on.
        PIViewForm->PCToolOnly = false;
        // With PCToolOnly false, Exit hides the PC tool and shows the main window, and no
        // last-window signal fires.
        PIViewForm->ExitClick();
        QVERIFY(!PIViewForm->isVisible());
        QVERIFY(FormMain->isVisible());
        QVERIFY(FormMain->ModbusPanel);
        QCOMPARE(lastWindowClosed, 0);

        // Only the PC tool: its close is the main window's close, with the shut-down saves.
        FormMain->PCTool1Click();
        // With PCToolOnly true, closing the PC tool closes the main window too. A new file in
        // log/systemlog shows the shut-down saves ran.
        PIViewForm->PCToolOnly = true;
        const QString systemLog = m_rig->root + QStringLiteral("log/systemlog");
        const int filesBefore = int(QDir(systemLog).entryList(QDir::Files).size());
        PIViewForm->close();
        QVERIFY(!PIViewForm->isVisible());
        QVERIFY(!FormMain->isVisible());
        QVERIFY(!FormMain->ModbusPanel); // freed by the main window's close
        QVERIFY(QDir(systemLog).entryList(QDir::Files).size() > filesBefore);
    }

    void switchesAfterTheProfileLoad_data()
    {
        // The PCTool value and the profile. Only exactly "true" with the KMR600 profile switches
        // to the PC tool after loading.
        QTest::addColumn<QString>("pcTool");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("switched");
        QTest::newRow("KMR600 and PCTool") << "true" << Kmr600 << true;
        QTest::newRow("PCTool must read exactly true") << "True" << Kmr600 << false;
        QTest::newRow("another profile") << "true"
                                         << "unit600_english.pls" << false;
    }

    void switchesAfterTheProfileLoad()
    {
        QFETCH(QString, pcTool);
        QFETCH(QString, profile);
        QFETCH(bool, switched);
        QVERIFY(start(pcTool, profile));
        // The switch happens during start's profile load, so the windows are already in their
        // final state here.
        QCOMPARE(PIViewForm->isVisible(), switched);
        QCOMPARE(FormMain->isVisible(), !switched);
    }

    void fileMenuEntry()
    {
        // The menu reads PCTool 1 as true and shows its entry, but the load does not switch, since
        // the PC tool stays hidden.
        QVERIFY(start(QStringLiteral("1")));
        FormMain->show();
        QVERIFY(FormMain->PCTool1->isVisible()); // the menu reads the switch as a Boolean word
        QVERIFY(!PIViewForm->isVisible());
        // The menu entry switches windows and sets PCToolOnly.
        FormMain->PCTool1->trigger();
        QVERIFY(PIViewForm->isVisible());
        QVERIFY(!FormMain->isVisible());
        QVERIFY(PIViewForm->PCToolOnly);
        // Shown: its fields are bound and logging is started.
        QVERIFY(editorWithId(39)->Bound);
        QVERIFY(FormMain->Logging);
    }
};

// Builds main() to run TestPIView. The moc output for this file's Q_OBJECT class is included after
// it.
QTEST_MAIN(TestPIView)
#include "test_piview.moc"
