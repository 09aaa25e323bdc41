// The step kinds of the controller test and the rules between tests, on datalog lines the test hands the station
// and a link without a bus whose writes always succeed.
#include "link/controllercodes.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "support/fakehost.h"
#include "support/modbuspanel_testaccess.h"
#include "tools/testform.h"
#include "unit/modbuspanel_rig.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

namespace {

// The one enabled device section the rig is built with; LoadProfile in the StepRig constructor
// loads it before any step runs.
const QString OneDevice = QStringLiteral("[Device A]\r\n"
                                         "Enable=true\r\n"
                                         "R1=2;3;0;2;G;\r\n"
                                         "W1=2;6;0;1;G;\r\n");
// The controller codes the rig reads. toggle and aFailedWriteEndsTheStep pass 8738 as the code
// written to register 109, matching OutputOverrideCode. remoteDeviceId expects the Domain value as
// the suffix of the id. It holds no HeatPumpRunCode, and missingCodeIsToldAndWritesNothing passes
// its own string holding only UnlockValue.
const QString Codes = QStringLiteral("UnlockValue=4660\r\nOutputOverrideCode=8738\r\n[RemoteAccess]\r\n"
                                     "Domain=devices.example.com\r\n");

// The station on its own: the sample spec file, a link without a bus, a controller run under way.
struct StepRig
{
    // Order matters here. The profile is loaded and KORVEL_ROOT set before LoadTestSpec reads the
    // spec file, and the run is started last so that Run.running() and Run.failCode() mean
    // something in each test.
    explicit StepRig(const QString &codes = Codes) : rig(OneDevice, QString(), codes)
    {
        rig.panel->LoadProfile();
        // The variable points at the rig's own root; the destructor unsets it so one test's root
        // does not reach the next.
        qputenv("KORVEL_ROOT", rig.root.toLocal8Bit());
        form.SpecFile = rig.root + QStringLiteral("cfg/spec.ini");
        QByteArray spec = testsupport::readFile(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/unittest_unit240.ini"));
        // Tests 17 and 30 are switched off in the copied sample. The nextEnabledTest rows ("over a
        // disabled test", 16 to 18) and quickJumpOverADisabledTest rely on this.
        spec.replace("T17=TRUE", "T17=FALSE").replace("T30=TRUE", "T30=FALSE");
        testsupport::writeFile(form.SpecFile, spec);
        form.LoadTestSpec();
        // The steps run here one by one, without the sequencer's cycle.
        QObject::disconnect(form.Timer_CycleLoop, nullptr, &form, nullptr);
        // OnCycleDone still reaches PollCycleDone, and the poll timer is switched on again after
        // each cycle, so polling goes on while the cycle timer no longer drives the steps.
        QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone, &form, [this] {
            form.PollCycleDone();
            TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
        });
        // The poll timer starts enabled; the lambda above keeps it so after every cycle.
        TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
        form.Run.prepare();
        form.Run.start();
    }
    ~StepRig() { qunsetenv("KORVEL_ROOT"); }

    // A datalog line whose fields are the values given (the others empty).
    void feed(const QMap<int, QString> &fields)
    {
        // One slot per field up to the highest key. For {{103, "2500"}} that is 104 slots, indices
        // 0 to 103; an empty map still gets the three header slots.
        QStringList parts(fields.isEmpty() ? 3 : fields.lastKey() + 1);
        // Field 0 is the count of lines already held, so each fed line gets the next number;
        // fields 1 and 2 are a fixed date and time.
        parts[0] = QString::number(form.DatalogLines.size());
        parts[1] = QStringLiteral("14-03-2025");
        parts[2] = QStringLiteral("09:05:07");
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            parts[it.key()] = it.value();
        // With no earlier lines, {{8, "130"}} gives "0;14-03-2025;09:05:07;;;;;;130;": five empty
        // fields between the time and the value, and a closing ';'.
        form.DatalogLines << parts.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    // Puts the form on a test and sets its step phase; phase 0 is where a step takes its first
    // reading or makes its first write.
    void at(int test, int state = 0)
    {
        form.SelectTest(test);
        form.StepState = state;
    }
    // The operator presses OK on the current test's pop-up.
    void ok()
    {
        // The pop-up must be shown before the click, because an OK that comes before the test's
        // pop-up is not counted (see okBeforeThePopupDoesNotCount).
        form.ShowTestPopup();
        form.TestPanel_ButOkClick();
    }
    // Only function 6 entries (Modbus write single register) are kept, as (register offset, first
    // value) pairs in the order the fake link logged them, so tests can compare whole write
    // sequences.
    QList<QPair<int, int>> writes() const
    {
        QList<QPair<int, int>> list;
        for (const FakeTransaction &t : rig.control->log)
            if (t.function == 6)
                list << qMakePair(t.offset(), int(t.registers.value(0)));
        return list;
    }
    // The result's colour is read from its style sheet by hex substring: 00c000 passed, c0c0c0
    // neutral, ff3030 failed.
    QString fill() const { return form.TestPanel_Result->styleSheet(); }
    bool passedColour() const { return fill().contains(QStringLiteral("00c000")); }
    bool neutralColour() const { return fill().contains(QStringLiteral("c0c0c0")); }
    bool failedColour() const { return fill().contains(QStringLiteral("ff3030")); }

    // Members are built in declaration order. The rig must exist before the host, which takes its
    // panel, and the host before the form, which takes the host.
    PanelRig rig;
    TFakeHost host{rig.panel.get()};
    TTestForm form{&host};
    // A reference into the fake host. Setting it false makes the form see logging as stopped,
    // which the rules between tests treat as a lost link.
    bool &logging = host.FakeLogging;
};

} // namespace

class TestTestSteps : public QObject
{
    Q_OBJECT

private slots:
    // ---- display

    void measuredValue_data()
    {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // Expected values are the threshold shown with the given decimals. 250 with one decimal
        // gives 2.5. Fractions are cut towards zero (24.7 and 24,7 give 24, -0.5 gives 0), and
        // text that is no number gives 0.
        QTest::newRow("sensor: 250 is 2.5") << "250" << 1 << "2.5";
        QTest::newRow("whole") << "250" << 0 << "250";
        QTest::newRow("truncated") << "24.7" << 0 << "24";
        QTest::newRow("comma as mark") << "24,7" << 0 << "24";
        QTest::newRow("towards zero") << "-0.5" << 0 << "0";
        QTest::newRow("two decimals") << "1234" << 2 << "1.23";
        QTest::newRow("no number") << "abc" << 1 << "0";
    }
    void measuredValue()
    {
        QFETCH(QString, threshold);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        StepRig s;
        s.at(5);
        // Threshold slots are zero-based, so index 4 belongs to test 5, the test selected above.
        s.form.TestSpecs.TestThresholds[4] = threshold;
        // The measured text is shown as given; only the expected value goes through the threshold
        // conversion checked by the rows.
        s.form.ShowMeasuredValue(QStringLiteral("-1.5"), decimals);
        QCOMPARE(s.form.TestPanel_Result->text(), QStringLiteral("Änderung -1.5 K"));
        QCOMPARE(s.form.TestPanel_ExpextedValue->text(), QStringLiteral("Änderung %1 K").arg(expected));
    }

    void popupOncePerTest()
    {
        StepRig s;
        s.at(18); // confirmed
        // Showing the same test's pop-up twice counts it once. ShownTestCount rises only when a
        // different test's pop-up is shown, as the second test's 2 confirms.
        s.form.ShowTestPopup();
        s.form.ShowTestPopup();
        QCOMPARE(s.form.UnitTestVar.ShownTestCount, 1);
        QCOMPARE(s.form.PanelTest_header->text(), QStringLiteral("Test18: Relais Heizung"));
        QCOMPARE(int(s.form.UnitTestVar.AutoTest), 0);
        QVERIFY(!s.form.ButPanel->isHidden());
        QVERIFY(!s.form.TestPopUpPanel->isHidden());
        QVERIFY(s.neutralColour());
        // An automatic test hides the OK panel, and a test without an expected value also hides
        // that label and its caption; test 49 shows it again.
        s.at(48); // automatic, no expected value
        s.form.ShowTestPopup();
        QCOMPARE(s.form.UnitTestVar.ShownTestCount, 2);
        QVERIFY(s.form.ButPanel->isHidden());
        QVERIFY(s.form.TestPanel_ExpextedValue->isHidden());
        QVERIFY(s.form.TestPanel_LabExpected->isHidden());
        s.at(49);
        s.form.ShowTestPopup();
        QVERIFY(!s.form.TestPanel_ExpextedValue->isHidden());
    }

    // An OK that came before a test's pop-up was shown is not that test's: through the button it is not taken, and
    // one counted before the pop-up was prepared is dropped when it shows. The test then waits for its own OK.
    void okBeforeThePopupDoesNotCount_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::newRow("pressed on the button") << false;
        QTest::newRow("counted before the pop-up") << true;
    }
    void okBeforeThePopupDoesNotCount()
    {
        QFETCH(bool, counted);
        StepRig s;
        s.at(21, 1); // confirmed, waiting for OK
        if (counted)
            s.form.UnitTestVar.OkPressed = 1;
        else
            s.form.TestPanel_ButOkClick();
        // One cycle tick with the stray OK: the test stays in phase 1, the stray OK is cleared to
        // 0, and the tick shows the pop-up with its OK panel.
        s.form.Timer_CycleLoopTimer();
        QCOMPARE(s.form.CurrentTest, 21);
        QCOMPARE(s.form.StepState, 1);
        QCOMPARE(int(s.form.UnitTestVar.OkPressed), 0);
        QVERIFY(!s.form.ButPanel->isHidden());
        s.form.TestPanel_ButOkClick(); // the pop-up's own OK
        // After the pop-up's own OK, two ticks bring the run to test 22.
        s.form.Timer_CycleLoopTimer();
        s.form.Timer_CycleLoopTimer();
        QCOMPARE(s.form.CurrentTest, 22);
    }

    // ---- step kinds

    void equality_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("advances");
        // The rows treat 130 as the equal reading for test 1. An automatic test advances on
        // equality alone. A confirmed one needs both equality and OK, and an OK on a different
        // reading leaves it where it is.
        QTest::newRow("automatic, equal") << "130" << true << false << true;
        QTest::newRow("automatic, different") << "129" << true << false << false;
        QTest::newRow("automatic, no number") << "x" << true << false << false;
        QTest::newRow("confirmed, equal, no OK") << "130" << false << false << false;
        QTest::newRow("confirmed, equal, OK") << "130" << false << true << true;
        QTest::newRow("confirmed, different, OK does nothing") << "129" << false << true << false;
    }
    void equality()
    {
        QFETCH(QString, reading);
        QFETCH(bool, automatic);
        QFETCH(bool, ok);
        QFETCH(bool, advances);
        StepRig s;
        // AutoTests is zero-based too, so index 0 is test 1's automatic flag.
        s.form.TestSpecs.AutoTests[0] = automatic ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        s.at(1);
        s.feed({{8, reading}});
        if (ok)
            s.ok();
        s.form.EqualityStep(8);
        QCOMPARE(s.form.CurrentTest, advances ? 2 : 1);
        // Results[0] becomes 1 only when the test advanced; otherwise it stays 0.
        QCOMPARE(s.form.UnitTestVar.Results[0], advances ? 1 : 0);
        // The passed colour follows the reading alone, so an equal confirmed reading turns green
        // even before its OK.
        QCOMPARE(s.passedColour(), reading == QLatin1String("130"));
        QVERIFY(s.form.Timer_CycleLoop->Enabled());
    }

    void sensorFirstReading_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("warning");
        // Bounds on the first sensor reading: 11999 and -2499 are taken, while 12000 and -2500 are
        // refused with a warning. A reading that is no number stays in phase 0 with no warning, to
        // be read again.
        QTest::newRow("11999 accepted") << "11999" << 1 << "";
        QTest::newRow("12000 too high") << "12000" << 0 << "Fühlerwert zu hoch: Fühler prüfen";
        QTest::newRow("-2499 accepted") << "-2499" << 1 << "";
        QTest::newRow("-2500 too low") << "-2500" << 0 << "Fühlerwert zu niedrig: Fühler prüfen";
        QTest::newRow("no number: read again") << "--" << 0 << "";
    }
    void sensorFirstReading()
    {
        QFETCH(QString, reading);
        QFETCH(int, state);
        QFETCH(QString, warning);
        StepRig s;
        s.at(5);
        s.feed({{103, reading}});
        s.form.SensorStep(103, false);
        QCOMPARE(s.form.StepState, state);
        QCOMPARE(!s.form.testpanel_labwarning->isHidden(), !warning.isEmpty());
        if (!warning.isEmpty()) {
            QCOMPARE(s.form.testpanel_labwarning->text(), warning);
            // A second call on the same refused reading hides the warning, so each call flips its
            // visibility.
            s.form.SensorStep(103, false);
            QVERIFY(s.form.testpanel_labwarning->isHidden()); // it blinks
        }
        if (state == 1)
            QCOMPARE(s.form.UnitTestVar.StartValue, reading.toInt());
        QVERIFY(s.form.Timer_CycleLoop->Enabled());
    }

    void sensorFall_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("advances");
        QTest::addColumn<QString>("shown");
        // The start reading is 2500 and the change is shown in hundredths. 2210 gives -290, shown
        // -2.9, and does not pass. 2200 gives -300, shown -3.0, and passes. A rise, or text that
        // is no number, does not pass. A confirmed test advances on OK whatever the reading.
        QTest::newRow("fell 290") << "2210" << true << false << false << "-2.9";
        QTest::newRow("fell 300") << "2200" << true << false << true << "-3.0";
        QTest::newRow("rose") << "2600" << true << false << false << "1.0";
        QTest::newRow("no number") << "x" << true << false << false << "";
        QTest::newRow("confirmed: OK whatever the reading") << "2600" << false << true << true << "1.0";
        QTest::newRow("confirmed without OK") << "2200" << false << false << false << "-3.0";
    }
    void sensorFall()
    {
        QFETCH(QString, reading);
        QFETCH(bool, automatic);
        QFETCH(bool, ok);
        QFETCH(bool, advances);
        QFETCH(QString, shown);
        StepRig s;
        s.form.TestSpecs.AutoTests[4] = automatic ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        s.at(5);
        s.feed({{103, QStringLiteral("2500")}});
        // The first call only takes the start value; the second call, on the next fed line, judges
        // the change.
        s.form.SensorStep(103, false);
        s.feed({{103, reading}});
        if (ok)
            s.ok();
        s.form.SensorStep(103, false);
        QCOMPARE(s.form.CurrentTest, advances ? 6 : 5);
        if (!shown.isEmpty())
            QCOMPARE(s.form.TestPanel_Result->text(), QStringLiteral("Änderung %1 K").arg(shown));
        // Only the 2200 reading is shown in the passed colour, including the confirmed row without
        // OK, which does not advance.
        QCOMPARE(s.passedColour(), reading == QLatin1String("2200"));
    }

    void sensorAbsolute()
    {
        StepRig s;
        s.at(14);
        s.feed({{85, QStringLiteral("2500")}});
        // With the absolute flag set, the second reading is shown as a temperature rather than a
        // change: 2345 appears as 23.5 °C.
        s.form.SensorStep(85, true);
        s.feed({{85, QStringLiteral("2345")}});
        s.form.SensorStep(85, true);
        QCOMPARE(s.form.TestPanel_Result->text(), QStringLiteral("Temperatur 23.5 °C"));
    }

    void delta_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("advances");
        // Field 113's change must be at least 200 either way: 1000 to 1200 and 1000 to 800 pass,
        // 1000 to 1199 does not. A start that is no number counts as 0, so 200 passes.
        QTest::newRow("rose by the threshold") << "1000"
                                               << "1200" << true;
        QTest::newRow("fell by the threshold") << "1000"
                                               << "800" << true;
        QTest::newRow("rose too little") << "1000"
                                         << "1199" << false;
        QTest::newRow("start not a number counts from 0") << "x"
                                                          << "200" << true;
    }
    void delta()
    {
        QFETCH(QString, start);
        QFETCH(QString, reading);
        QFETCH(bool, advances);
        StepRig s;
        s.at(15);
        s.feed({{113, start}});
        s.form.DeltaStep(113);
        // The first call only stores the start and moves to phase 1; the second call judges.
        QCOMPARE(s.form.StepState, 1);
        s.feed({{113, reading}});
        s.form.DeltaStep(113);
        QCOMPARE(s.form.CurrentTest, advances ? 16 : 15);
        QCOMPARE(s.passedColour(), advances);
    }

    void measureAutomatic_data()
    {
        QTest::addColumn<bool>("below");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("passes");
        // The reading is divided by 10 as an integer and compared with the threshold 24: 235 gives
        // 23, below 24. 240 gives 24, not below. 250 gives 25, above. 249 gives 24, not above.
        QTest::newRow("235 div 10 below 24") << true << "235" << true;
        QTest::newRow("240 div 10 not below 24") << true << "240" << false;
        QTest::newRow("250 div 10 above 24") << false << "250" << true;
        QTest::newRow("249 div 10 not above 24") << false << "249" << false;
    }
    void measureAutomatic()
    {
        QFETCH(bool, below);
        QFETCH(QString, reading);
        QFETCH(bool, passes);
        StepRig s;
        s.at(37);
        // Test 37's threshold sits at zero-based slot 36.
        s.form.TestSpecs.TestThresholds[36] = QStringLiteral("24");
        const auto tick = [&] { s.form.MeasureStep(27, below, 1050, 108, 0, 9999, 1000, 108, 2000, 10); };
        tick();
        // The first tick only writes 1050 to register 108, the third and fourth arguments.
        QCOMPARE(s.writes(), (QList<QPair<int, int>>{{108, 1050}}));
        s.feed({{27, reading}});
        tick();
        QCOMPARE(s.form.StepState, passes ? 2 : 1);
        QCOMPARE(s.passedColour(), passes);
        // The shown current is the same integer division, so 235 shows "Strom 23 A".
        QCOMPARE(s.form.TestPanel_Result->text(), QStringLiteral("Strom %1 A").arg(reading.toInt() / 10));
        if (!passes)
            return;
        tick();
        QCOMPARE(s.form.CurrentTest, 38);
        // Leaving the test writes 1000, the seventh argument, to register 108, the eighth, and
        // sets the cycle interval to 2000, the ninth.
        QCOMPARE(s.writes(), (QList<QPair<int, int>>{{108, 1050}, {108, 1000}}));
        QCOMPARE(s.form.Timer_CycleLoop->Interval(), 2000);
    }

    void measureConfirmed()
    {
        StepRig s;
        s.at(21); // no field: the instruction stands in the expected value
        // Field 9999 means no reading. Two ticks show the instruction and wait in phase 1 for OK,
        // writing only 2 to register 21.
        s.form.MeasureStep(9999, false, 2, 21, 0, 9999, 0, 9999, 0, 1);
        s.form.MeasureStep(9999, false, 2, 21, 0, 9999, 0, 9999, 0, 1);
        QCOMPARE(s.form.TestPanel_ExpextedValue->text(), QStringLiteral("Klappe WRG prüfen"));
        QCOMPARE(s.form.TestPanel_labInfo->text(), QStringLiteral("Prüfen und mit OK bestätigen"));
        QCOMPARE(s.form.StepState, 1);
        s.ok();
        s.form.MeasureStep(9999, false, 2, 21, 0, 9999, 0, 9999, 0, 1);
        s.form.MeasureStep(9999, false, 2, 21, 0, 9999, 0, 9999, 0, 1);
        // After OK two more ticks move on to 22, and still nothing but the first write was made.
        QCOMPARE(s.form.CurrentTest, 22);
        QCOMPARE(s.writes(), (QList<QPair<int, int>>{{21, 2}}));
        // A confirmed test with a field shows the reading in the failed colour until OK.
        s.form.TestSpecs.AutoTests[30] = QStringLiteral("FALSE");
        s.at(31, 1);
        s.feed({{27, QStringLiteral("20")}});
        s.form.MeasureStep(27, true, 0, 9999, 0, 9999, 0, 9999, 0, 10);
        QVERIFY(s.failedColour());
        QCOMPARE(s.form.StepState, 1);
    }

    // An automatic measure step without a field never passes.
    void measureWithoutFieldStaysAutomatic()
    {
        StepRig s;
        // Test 21 is made automatic. With no field to read, neither the OK nor three ticks let it
        // pass, so it stays in phase 1.
        s.form.TestSpecs.AutoTests[20] = QStringLiteral("TRUE");
        s.at(21, 1);
        s.ok();
        for (int i = 0; i < 3; ++i)
            s.form.MeasureStep(9999, false, 2, 21, 0, 9999, 0, 9999, 0, 1);
        QCOMPARE(s.form.StepState, 1);
        QCOMPARE(s.form.CurrentTest, 21);
    }

    void toggle()
    {
        StepRig s;
        s.at(18);
        const auto tick = [&] {
            // The first tick writes the code 8738 to register 109 and the second writes 1013 to
            // register 108. Then each tick alternates 1000 and 1013, and the expected text
            // switches between "An" and "Aus" with them.
            s.form.ToggleOutputStep(1013, 1000, 108, 2000, 8738, 109, QStringLiteral("An"), QStringLiteral("Aus"));
        };
        tick();
        tick();
        QCOMPARE(s.form.TestPanel_ExpextedValue->text(), QStringLiteral("An"));
        QCOMPARE(s.form.Timer_CycleLoop->Interval(), 2000);
        tick();
        QCOMPARE(s.form.TestPanel_ExpextedValue->text(), QStringLiteral("Aus"));
        tick();
        // Four writes after four ticks, then the form asks for OK; the cycle runs at 2000 until
        // the test is left.
        QCOMPARE(s.writes(), (QList<QPair<int, int>>{{109, 8738}, {108, 1013}, {108, 1000}, {108, 1013}}));
        QCOMPARE(s.form.TestPanel_labInfo->text(), QStringLiteral("Weiter mit OK"));
        s.ok();
        tick();
        QCOMPARE(s.form.CurrentTest, 19);
        // Leaving the test sets the cycle back to 500, keeps it running and marks test 18 passed
        // in Results[17].
        QCOMPARE(s.form.Timer_CycleLoop->Interval(), 500);
        QVERIFY(s.form.Timer_CycleLoop->Enabled());
        QCOMPARE(s.form.UnitTestVar.Results[17], 1);
        // A second press on test 18's OK, before test 19's pop-up is shown, is not test 19's OK.
        QVERIFY(s.form.ButPanel->isHidden());
        // This click comes while test 19's OK panel is hidden, so it must not count as test 19's
        // OK.
        s.form.TestPanel_ButOkClick();
        // Test 19 runs with CoolingEnabled set to 1.
        s.form.SerialNumDeviceInfo.CoolingEnabled = 1;
        const auto tick19 = [&] {
            s.form.ToggleOutputStep(1012, 1000, 108, 2000, 8738, 109, QStringLiteral("An"), QStringLiteral("Aus"));
        };
        tick19();
        tick19();
        QCOMPARE(s.form.CurrentTest, 19);
        // mid(5) skips the five writes of test 18, the fifth made on the tick that advanced. Test
        // 19 starts with the code and 1012 and waits at 19 until its own OK.
        QCOMPARE(s.writes().mid(5), (QList<QPair<int, int>>{{109, 8738}, {108, 1012}}));
        s.ok();
        tick19();
        QCOMPARE(s.form.CurrentTest, 20);
    }

    // ---- the rules between tests

    void nextEnabledTest_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("marked"); // the test marked passed, 0 none
        // Tests 17 and 30 are disabled.
        QTest::newRow("entry") << false << 0 << false << 1 << 0;
        QTest::newRow("after 5") << false << 5 << false << 6 << 5;
        QTest::newRow("over a disabled test") << false << 16 << false << 18 << 16;
        QTest::newRow("the last") << false << 50 << false << -1 << 50;
        QTest::newRow("link lost: the finished test still passed") << false << 5 << true << -1 << 5;
        QTest::newRow("beyond the list") << false << 60 << false << -1 << 0;
        QTest::newRow("quick: entry marks test 1") << true << 0 << false << 1 << 1;
        QTest::newRow("quick: the test about to run") << true << 16 << false << 18 << 18;
        QTest::newRow("quick: 33 marks 34") << true << 33 << false << 34 << 34;
        QTest::newRow("quick: above 33 the test itself") << true << 40 << false << 41 << 40;
        QTest::newRow("quick: link lost marks nothing") << true << 16 << true << -1 << 0;
    }
    void nextEnabledTest()
    {
        QFETCH(bool, quick);
        QFETCH(int, from);
        QFETCH(bool, lost);
        QFETCH(int, next);
        QFETCH(int, marked);
        StepRig s;
        s.form.ResetTestStates();
        s.form.UnitTestVar.QuickTest = quick ? 1 : 0;
        // Logging off is read as a lost link, so NextEnabledTest returns -1.
        s.logging = !lost;
        QCOMPARE(s.form.NextEnabledTest(from), next);
        // The returned test is also stored in UnitTestVar.NextTest.
        QCOMPARE(s.form.UnitTestVar.NextTest, next);
        for (int t = 1; t <= 50; ++t)
            QCOMPARE(s.form.UnitTestVar.Results[size_t(t - 1)], t == marked ? 1 : 2);
    }

    void quickTestJump_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("finishing");
        QTest::addColumn<int>("jump");
        // In quick mode finishing test 4 jumps to 16, 17 to 19 and 20 to 32; any other test, and
        // every test of a full run, stays.
        QTest::newRow("4 to 16") << true << 4 << 16;
        QTest::newRow("17 to 19") << true << 17 << 19;
        QTest::newRow("20 to 32") << true << 20 << 32;
        QTest::newRow("others stay") << true << 5 << 5;
        QTest::newRow("a full test never jumps") << false << 4 << 4;
    }
    void quickTestJump()
    {
        QFETCH(bool, quick);
        QFETCH(int, finishing);
        QFETCH(int, jump);
        StepRig s;
        s.form.UnitTestVar.QuickTest = quick ? 1 : 0;
        // NextTest is set to the finishing test before asking for the jump.
        s.form.UnitTestVar.NextTest = finishing;
        QCOMPARE(s.form.QuickTestJump(finishing), jump);
    }

    // A quick test jumps over 5-16 after test 4; with test 17 disabled the next to run is 18, and only that one is
    // marked, never the disabled test.
    void quickJumpOverADisabledTest()
    {
        StepRig s;
        s.form.ResetTestStates();
        s.form.UnitTestVar.QuickTest = 1;
        // This prepares the state as after test 3, so that AdvanceWhenConfirmed below leaves test
        // 4 through the quick jump.
        s.form.NextEnabledTest(3);
        s.form.SelectTest(4);
        s.form.UnitTestVar.AutoTest = 1;
        s.form.AdvanceWhenConfirmed();
        QCOMPARE(s.form.CurrentTest, 18);
        // Test 17, disabled, keeps its reset value 2, while test 18 is marked 1; tests 5 to 16,
        // jumped over, keep 2.
        QCOMPARE(s.form.UnitTestVar.Results[16], 2);
        QCOMPARE(s.form.UnitTestVar.Results[17], 1);
        for (int t = 5; t <= 16; ++t)
            QCOMPARE(s.form.UnitTestVar.Results[size_t(t - 1)], 2);
    }

    void commonEnding()
    {
        StepRig s;
        s.at(20);
        s.form.UnitTestVar.AutoTest = 0;
        // A confirmed test waits for OK with "Weiter mit OK", and the cycle keeps running so the
        // OK can be taken.
        s.form.AdvanceWhenConfirmed();
        QCOMPARE(s.form.CurrentTest, 20);
        QCOMPARE(s.form.TestPanel_labInfo->text(), QStringLiteral("Weiter mit OK"));
        QVERIFY(s.form.Timer_CycleLoop->Enabled());
        s.ok();
        s.form.AdvanceWhenConfirmed();
        QCOMPARE(s.form.CurrentTest, 21);
        // At the end of the list the run ends: 0 with the link up, 14 without.
        s.at(50);
        // Made automatic, the last test leaves without OK. The run ends with code 0, the done
        // timer runs and the cycle stops.
        s.form.UnitTestVar.AutoTest = 1;
        s.form.AdvanceWhenConfirmed();
        QCOMPARE(s.form.Run.failCode(), 0);
        QVERIFY(s.form.TimerTestDone->Enabled());
        QVERIFY(!s.form.Timer_CycleLoop->Enabled());
    }

    // Between two tests a moment's silence (the last poll unanswered) is ridden out: the run goes on, the silence
    // watch ends it if the unit stays silent. Logging that stopped has lost the unit: 14.
    void linkLostEndsWith14_data()
    {
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("a moment's silence") << true << true;
        QTest::newRow("logging stopped") << false << false;
    }
    void linkLostEndsWith14()
    {
        QFETCH(bool, logging);
        QFETCH(bool, goesOn);
        StepRig s;
        s.at(48);
        // 256 is set as the panel's last poll result, the case the comment above names as a
        // moment's silence.
        TModbusPanelTestAccess::LastResult(*s.rig.panel) = 256;
        s.logging = logging;
        QCOMPARE(s.form.Advance(), goesOn);
        // Advance's result and Run.running() agree in both rows; with logging off the run ends
        // with 14.
        QCOMPARE(s.form.Run.running(), goesOn);
        if (!goesOn)
            QCOMPARE(s.form.Run.failCode(), 14);
    }

    // A run ends once: the cycle stops, the done sequence starts once, and the first code holds.
    void finishTest_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("code");
        // The code of the first FinishTest holds. A second call, whether 0, 13 or 16, cannot
        // replace it, and the done sequence sits at StopRun either way.
        QTest::newRow("passed, then a write fails") << 0 << 13 << 0;
        QTest::newRow("passed, then halted") << 0 << 16 << 0;
        QTest::newRow("halted, then nothing left") << 16 << 0 << 16;
        QTest::newRow("halted, then a write fails") << 16 << 13 << 16;
    }
    void finishTest()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, code);
        StepRig s;
        s.at(7);
        s.form.Timer_CycleLoop->setEnabled(true);
        s.form.FinishTest(first);
        QVERIFY(!s.form.Timer_CycleLoop->Enabled());
        QVERIFY(s.form.TimerTestDone->Enabled());
        // CycleOn after the end must not start the cycle again.
        s.form.CycleOn();
        QVERIFY(!s.form.Timer_CycleLoop->Enabled());
        s.form.FinishTest(second);
        QCOMPARE(s.form.Run.failCode(), code);
        QCOMPARE(s.form.Run.doneStep(), TTestRun::DoneStep::StopRun);
    }

    // A write that ends the run ends the step: nothing is written after it.
    void aFailedWriteEndsTheStep()
    {
        StepRig s;
        // Every write is answered with the result 512 + 2 and every read with zero registers, so
        // the first write of the step fails.
        s.rig.control->answer = [](const FakeTransaction &t) {
            FakeOutcome o;
            if (t.function == 6)
                o.result = 512 + 2;
            else
                o.registers = QVector<quint16>(t.memQty, 0);
            return o;
        };
        s.at(34);
        // Of the step's two writes, 1051 to register 108 and 8738 to register 109, only the first
        // is tried. The run ends with 13 and the step stays in phase 0.
        s.form.MeasureStep(4, false, 1051, 108, 8738, 109, 0, 9999, 0, 1);
        QCOMPARE(s.form.Run.failCode(), 13);
        QCOMPARE(s.form.StepState, 0);
        for (const FakeTransaction &t : s.rig.control->log)
            if (t.function == 6)
                QCOMPARE(t.offset(), 108);
        QVERIFY(!s.form.Timer_CycleLoop->Enabled());
    }

    void missingCodeIsToldAndWritesNothing()
    {
        // The codes file holds only UnlockValue, so the HeatPumpRun code cannot be found.
        StepRig s(QStringLiteral("UnlockValue=4660\r\n"));
        s.at(42);
        QVERIFY(!s.form.WriteCodeStep(ControllerCodes::Code::HeatPumpRun));
        QVERIFY(s.writes().isEmpty());
        QCOMPARE(s.form.Run.failCode(), 13);
        // The memo names the key, the codes file path under the rig root and register 111, which
        // is left unwritten.
        QVERIFY(s.form.Memo1->toPlainText().contains(
            QStringLiteral("[ControllerCodes] HeatPumpRunCode of %1cfg/system_test.inn is missing or not a 16-bit "
                           "number; register 111 is not written")
                .arg(s.rig.root)));
    }

    // ---- operator, wait clock, thresholds, remote id

    void okCutsAWaitShort_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<bool>("cut");
        // In phase 2 an OK on tests 38, 41 or 47 cuts the wait: the cycle goes back to 500 and
        // runs, and the wait clock stops. Test 39 keeps its 180000 interval and its wait clock.
        QTest::newRow("38") << 38 << true;
        QTest::newRow("41") << 41 << true;
        QTest::newRow("47") << 47 << true;
        QTest::newRow("39") << 39 << false;
    }
    void okCutsAWaitShort()
    {
        QFETCH(int, test);
        QFETCH(bool, cut);
        StepRig s;
        s.at(test, 2);
        s.form.Timer_CycleLoop->setInterval(180000);
        s.form.StartWaitClock();
        s.ok();
        QCOMPARE(int(s.form.UnitTestVar.OkPressed), 1);
        QCOMPARE(s.form.Timer_CycleLoop->Interval(), cut ? 500 : 180000);
        QCOMPARE(s.form.Timer_CycleLoop->Enabled(), cut);
        QCOMPARE(s.form.TimerWarten->Enabled(), !cut);
    }

    void waitClock()
    {
        StepRig s;
        s.form.StartWaitClock();
        // The label shows the elapsed time: after 59 ticks "Zeit - 59 Sec", after 61 ticks "Zeit -
        // 1 Min 1 Sec". Its visibility flips each tick, so the odd count is visible and 60 hidden.
        for (int i = 0; i < 59; ++i)
            s.form.TimerWartenTimer();
        QCOMPARE(s.form.testpanel_labwarning->text(), QStringLiteral("Zeit - 59 Sec"));
        QVERIFY(!s.form.testpanel_labwarning->isHidden()); // every tick changes its visibility
        s.form.TimerWartenTimer();
        QVERIFY(s.form.testpanel_labwarning->isHidden());
        s.form.TimerWartenTimer();
        QCOMPARE(s.form.testpanel_labwarning->text(), QStringLiteral("Zeit - 1 Min 1 Sec"));
        // Stopping resets the seconds to 0, stops the timer and hides the label.
        s.form.StopWaitClock();
        QCOMPARE(s.form.WaitSeconds, 0);
        QVERIFY(!s.form.TimerWarten->Enabled());
        QVERIFY(s.form.testpanel_labwarning->isHidden());
    }

    // The pre-heater passes only when field 82 rose by the threshold (slot 93) above its first reading.
    void preHeater_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("passes");
        QTest::newRow("rose by the threshold") << "2300" << true;
        QTest::newRow("rose less than the threshold") << "2299" << false;
    }
    void preHeater()
    {
        QFETCH(QString, after);
        QFETCH(bool, passes);
        StepRig s;
        TTestForm &f = s.form;
        s.at(41);
        s.feed({{82, QStringLiteral("2000")}, {103, QStringLiteral("1500")}});
        // The first tick loads test 41's thresholds into Results from slot 93 (300 here) and keeps
        // field 82's first reading, 2000, in slot 51.
        f.Timer_CycleLoopTimer(); // the first reading, the thresholds, the pre-heater on
        QCOMPARE(f.StepState, 1);
        QCOMPARE(f.UnitTestVar.Results[93], 300);
        QCOMPARE(f.UnitTestVar.Results[51], 2000);
        s.feed({{82, after}});
        // The second tick keeps the new reading in slot 72 and passes when it is at least 300
        // above 2000: 2300 passes, 2299 shows "Fehl punkt: 1".
        f.Timer_CycleLoopTimer();
        QCOMPARE(f.UnitTestVar.Results[72], after.toInt());
        QCOMPARE(f.StepState, passes ? 2 : 1);
        QCOMPARE(f.TestPanel_Result->text(), passes ? QStringLiteral("OK") : QStringLiteral("Fehl punkt: 1"));
    }

    // Test 70 is the test-mode entry: a spec file whose line 70 enables it is told, and the run never goes there.
    void testModeLineIsRefused()
    {
        StepRig s;
        QByteArray spec = testsupport::readFile(s.form.SpecFile);
        QByteArray lines;
        for (int t = 51; t <= 70; ++t)
            lines += "T" + QByteArray::number(t) + (t == 70 ? "=TRUE\r\n" : "=FALSE\r\n");
        // Lines T51 to T70 are inserted just after the line holding T50=TRUE, with only T70 set
        // TRUE.
        const int at = spec.indexOf("\r\n", spec.indexOf("T50=TRUE")) + 2;
        spec.insert(at, lines);
        QVERIFY(testsupport::writeFile(s.form.SpecFile, spec));
        testsupport::ScopedPrompts script;
        script->expectMessage(QStringLiteral("[TestEnable] line 70 is TRUE"));
        // Loading tells the expected message. TestEnable still holds 70 entries, yet nothing after
        // test 50 is reached.
        s.form.LoadTestSpec();
        QVERIFY(script->failures().isEmpty());
        QCOMPARE(s.form.TestSpecs.TestEnable.size(), 70);
        QCOMPARE(s.form.NextEnabledTest(50), -1);
    }

    void stepThresholds()
    {
        StepRig s;
        s.form.SpecFile = s.rig.root + QStringLiteral("cfg/thresholds.ini");
        QByteArray content = "[VH_Register_Thresholds]\r\n";
        // The section holds 23 values, 100 to 122.
        for (int i = 0; i < 23; ++i)
            content += "P" + QByteArray::number(i) + "=" + QByteArray::number(100 + i) + "\r\n";
        content += "[Kompressor_HK_Kühlen_Thresholds]\r\nP0=7\r\nP1=1.5\r\nP2=9\r\n";
        // The file is encoded with platform::encodeText because a section name holds ü.
        QVERIFY(testsupport::writeFile(s.form.SpecFile, platform::encodeText(QString::fromUtf8(content))));
        QVERIFY(s.form.LoadStepThresholds(41));
        // Test 41 takes the first 21 values into slots 93 to 113; slot 114 stays 0.
        for (int i = 0; i < 21; ++i)
            QCOMPARE(s.form.UnitTestVar.Results[size_t(93 + i)], 100 + i);
        QCOMPARE(s.form.UnitTestVar.Results[114], 0); // at most 21 are taken
        testsupport::ScopedPrompts script;
        script->expectMessage(QStringLiteral("'1.5' is not a valid integer value"));
        // Test 44's section fails on P1 = 1.5 with that message. P0 = 7 was already stored in slot
        // 93, while slot 94 keeps 101 from the earlier load.
        QVERIFY(!s.form.LoadStepThresholds(44));
        QVERIFY(script->failures().isEmpty());
        QCOMPARE(s.form.UnitTestVar.Results[93], 7);
        QCOMPARE(s.form.UnitTestVar.Results[94], 101);
    }

    void remoteDeviceId()
    {
        StepRig s;
        // Each field holds two characters as the high and low byte of one 16-bit number, so ('R',
        // 'M') gives 'R' * 256 + 'M'.
        const auto pair = [](char a, char b) { return QString::number(quint8(a) << 8 | quint8(b)); };
        s.feed({{1291, pair('R', 'M')},
                {1292, pair('2', '4')},
                {1293, QStringLiteral("x")},
                {1294, pair('\n', 'A')},
                {1295, QString::number(qint16(0xC4C5))},
                {1296, pair('0', '1')}});
        // The id ends with ".remote." and the Domain from the codes file.
        QCOMPARE(s.form.ReadRemoteDeviceId(), QStringLiteral("RM24 AÄÅ01.remote.devices.example.com"));
    }
};

// Creates the application object and runs each private slot as a test function, each one fed by
// the rows of its _data slot.
QTEST_MAIN(TestTestSteps)
#include "test_teststeps.moc"
