// Step kinds that write to the controller, run against the simulated production unit through the program's own
// link: what reaches the controller, in which order, and how a write the controller refuses ends the run.
#include "integration/station_sim_rig.h"
#include "link/controllercodes.h"
#include "mainwindow/formmain.h"
#include "platform/timer.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

// Runs a step once per tick of the cycle timer, as the sequencer does, while it asks for another tick and until
// done() or n ticks.
template <typename Step, typename Done> bool runTicks(Step step, Done done, int n = 3000)
{
    bool again = true;
    for (int i = 0; i < n && again && !done(); ++i) {
        QTest::qWait(qMax(1, platform::scaledMs(TestForm->Timer_CycleLoop->Interval())));
        step();
        again = TestForm->Timer_CycleLoop->Enabled();
        TestForm->Timer_CycleLoop->setEnabled(false);
    }
    return done();
}

} // namespace

class TestTestStepsSim : public QObject
{
    Q_OBJECT

    // The program found the unit, logs, and (with run) a controller run is under way at test n.
    bool begin(StationSimRig &rig, int test, bool run = true)
    {
        QString error;
        if (!rig.startWithController(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        if (!rig.connectAndLog())
            return false;
        if (run && !(TestForm->Run.prepare() && TestForm->Run.start()))
            return false;
        TestForm->SelectTest(test);
        // The steps run here one by one, without the sequencer's cycle.
        QObject::disconnect(TestForm->Timer_CycleLoop, nullptr, TestForm, nullptr);
        return true;
    }

private slots:
    void testModeNeedsTheUnlockValue()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 70, false)); // a refused write alone, without ending a run
        QVERIFY(!TestForm->WriteStep(9, 16));
        QVERIFY(rig.writesTo(16).isEmpty());
        QVERIFY(TestForm->WriteCodeStep(ControllerCodes::Code::Unlock));
        QVERIFY(TestForm->WriteStep(9, 16));
        QCOMPARE(rig.writesTo(438), QList<int>{4660});
        QCOMPARE(rig.writesTo(16), QList<int>{9});
        QVERIFY(!TestForm->Memo1->toPlainText().contains(QStringLiteral("4660"))); // the code stays out of the log
    }

    // A failed run leaves the pre-heater forced (0 in 101); the end of test mode lets it go, so a re-test of the unit
    // starts from a cold pre-heater.
    void leavingTestModeEndsThePreheater()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 41));
        QVERIFY(TestForm->WriteStep(5000, 99));
        QVERIFY(TestForm->WriteStep(5000, 114));
        QVERIFY(TestForm->WriteStep(0, 101));
        QVERIFY(TestForm->WriteStep(0, 16));
        QCOMPARE(rig.controller.holding(1, 99), quint16(0));
        QCOMPARE(rig.controller.holding(1, 114), quint16(0));
    }

    void toggleSwitchesTheOutput()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 18));
        const int from = rig.controller.nextTransactionNumber();
        const auto step = [] {
            TestForm->ToggleOutputStep(1013, 1000, 108, 2000, 8738, 109, QStringLiteral("An"), QStringLiteral("Aus"));
        };
        QVERIFY(runTicks(step, [&] { return rig.writesTo(108, from).size() >= 3; }));
        QCOMPARE(rig.writesTo(109, from), QList<int>{8738});
        QCOMPARE(rig.writesTo(108, from), (QList<int>{1013, 1000, 1013}));
        QCOMPARE(rig.controller.holding(1, 108), quint16(1013));
        QCOMPARE(TestForm->Timer_CycleLoop->Interval(), 2000);
        QCOMPARE(TestForm->TestPanel_ExpextedValue->text(), QStringLiteral("An"));
        TestForm->TestPanel_ButOkClick();
        QVERIFY(runTicks(step, [] { return TestForm->CurrentTest == 19; }));
        QCOMPARE(rig.writesTo(108, from), (QList<int>{1013, 1000, 1013, 1000})); // the last value stays
        QCOMPARE(TestForm->Timer_CycleLoop->Interval(), 500);
        QCOMPARE(TestForm->Run.failCode(), 0);
    }

    // Register 108 forces an output only while 109 holds the override code.
    void forcedOutputNeedsTheOverrideCode()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 36));
        const auto fan = [] { return TestForm->ReadField(3) ? TestForm->UnitTestVar.Reading : -1; };
        const auto lineAfterWrites = [&] {
            const int lines = TestForm->DatalogLines.size();
            return QTest::qWaitFor([&] { return TestForm->DatalogLines.size() >= lines + 2; }, 10000);
        };
        QVERIFY(TestForm->WriteStep(1050, 108));
        QVERIFY(lineAfterWrites());
        QCOMPARE(fan(), 40);
        QVERIFY(TestForm->WriteCodeStep(ControllerCodes::Code::OutputOverride));
        QVERIFY(lineAfterWrites());
        QCOMPARE(fan(), 1800);
    }

    void heatPumpRunConfirmed()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 42));
        const int from = rig.controller.nextTransactionNumber();
        QVERIFY(runTicks([] { TestForm->HeatPumpRunStep(); }, [] { return TestForm->CurrentTest != 42; }));
        QCOMPARE(TestForm->CurrentTest, 43);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QCOMPARE(rig.writtenRegisters(from), (QList<int>{111, 71, 111, 71, 69}));
        QCOMPARE(rig.writesTo(111, from), (QList<int>{13107, 0}));
        QCOMPARE(rig.writesTo(71, from), (QList<int>{6000, 3000}));
        QVERIFY(!TestForm->TimerWarten->Enabled());
    }

    // Without field 79 = 1 the run ends with 16 after 600 s, once the run has been put back.
    void heatPumpRunNotConfirmed()
    {
        StationSimRig rig;
        QVERIFY(rig.set("ControllerCodes", "HeatPumpRunCode", QStringLiteral("1234")));
        QVERIFY(begin(rig, 42));
        const double scale = platform::timeScale();
        platform::setTimeScale(0.002);
        const int from = rig.controller.nextTransactionNumber();
        const bool ended = runTicks([] { TestForm->HeatPumpRunStep(); }, [] { return TestForm->Run.failCode() != 0; });
        platform::setTimeScale(scale);
        QVERIFY(ended);
        QCOMPARE(TestForm->Run.failCode(), 16);
        QCOMPARE(rig.writtenRegisters(from), (QList<int>{111, 71, 111, 71, 69}));
        QVERIFY(TestForm->Memo1->toPlainText().contains(QStringLiteral("Heat pump run not confirmed")));
    }

    void clock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<int>>("values"); // hour, minute, weekday, day, month, year
        QTest::newRow("a Sunday") << QDateTime(QDate(2025, 3, 16), QTime(7, 5, 9)) << QList<int>{7, 5, 7, 16, 3, 25};
        QTest::newRow("before 2000") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))
                                     << QList<int>{23, 59, 5, 31, 12, 0};
    }
    void clock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QList<int>, values);
        StationSimRig rig;
        QVERIFY(begin(rig, 50));
        TestForm->Clock = [now] { return now; };
        const int from = rig.controller.nextTransactionNumber();
        TestForm->SetDeviceClock();
        QCOMPARE(TestForm->UnitTestVar.ClockWriteIndex, 6);
        QCOMPARE(rig.writtenRegisters(from), (QList<int>{452, 451, 453, 454, 455, 456}));
        // What was written (the controller's clock runs on from there).
        const int regs[] = {452, 451, 453, 454, 455, 456};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rig.writesTo(regs[i], from), QList<int>{values.at(i)});
        QCOMPARE(TestForm->Run.failCode(), 0);
    }

    // A clock write that fails ends the run, and nothing is written after it.
    void clockWriteFails()
    {
        StationSimRig rig;
        QVERIFY(begin(rig, 50));
        TestForm->Clock = [] { return QDateTime(QDate(2025, 3, 16), QTime(7, 5, 9)); };
        QObject::connect(TestForm->Memo1, &QPlainTextEdit::textChanged, TestForm, [&rig] {
            if (TestForm->Memo1->toPlainText().endsWith(QStringLiteral("Data Value= 7 Adr= 453")))
                rig.controller.setFault(1, sim::Fault::exception(sim::ServerDeviceFailure));
        });
        const int from = rig.controller.nextTransactionNumber();
        TestForm->SetDeviceClock();
        rig.controller.setFault(1, sim::Fault());
        QCOMPARE(TestForm->UnitTestVar.ClockWriteIndex, 2);
        QCOMPARE(TestForm->Run.failCode(), 13);
        QCOMPARE(rig.writtenRegisters(from), (QList<int>{452, 451}));
        for (const sim::Transaction &t : rig.controller.transactions())
            if (t.number >= from && t.function == 6)
                QVERIFY2(t.start <= 453, qPrintable(sim::describe(t)));
    }
};

QTEST_MAIN(TestTestStepsSim)
#include "test_teststeps_sim.moc"
