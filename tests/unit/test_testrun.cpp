// The life of a run: which phase each step may come from, the fail code set once, the done sequence only forward,
// and a unit that passes only when its done sequence put everything back.
#include "tools/testrun.h"

#include <QtTest>

using Phase = TTestRun::Phase;
using Step = TTestRun::DoneStep;
Q_DECLARE_METATYPE(TTestRun::Phase)

namespace {

// A run brought to phase the way the station brings it there; code is the fail code of its end.
TTestRun runIn(Phase phase, int code = RunFail::Passed)
{
    TTestRun run;
    if (phase == Phase::Idle)
        return run;
    run.prepare();
    if (phase == Phase::Prepared)
        return run;
    run.start();
    if (phase == Phase::Running)
        return run;
    run.end(code);
    if (phase == Phase::Ending)
        return run;
    run.ended();
    return run;
}

} // namespace

class TestTestRun : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<Phase>("from");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<Phase>("to");
        QTest::newRow("prepare an empty station") << Phase::Idle << "prepare" << true << Phase::Prepared;
        QTest::newRow("prepare again") << Phase::Prepared << "prepare" << true << Phase::Prepared;
        QTest::newRow("prepare during a run") << Phase::Running << "prepare" << false << Phase::Running;
        QTest::newRow("prepare over a unit waiting for its printout")
            << Phase::Ended << "prepare" << false << Phase::Ended;
        QTest::newRow("start without a unit") << Phase::Idle << "start" << false << Phase::Idle;
        QTest::newRow("start a prepared unit") << Phase::Prepared << "start" << true << Phase::Running;
        QTest::newRow("start during a run") << Phase::Running << "start" << false << Phase::Running;
        QTest::newRow("start during the done sequence") << Phase::Ending << "start" << false << Phase::Ending;
        QTest::newRow("start a unit waiting for its printout") << Phase::Ended << "start" << false << Phase::Ended;
        QTest::newRow("end a prepared unit") << Phase::Prepared << "end" << true << Phase::Ending;
        QTest::newRow("end a run") << Phase::Running << "end" << true << Phase::Ending;
        QTest::newRow("end an ending run") << Phase::Ending << "end" << false << Phase::Ending;
        QTest::newRow("end a unit waiting for its printout") << Phase::Ended << "end" << false << Phase::Ended;
        QTest::newRow("ended while running") << Phase::Running << "ended" << false << Phase::Running;
        QTest::newRow("ended after the done sequence") << Phase::Ending << "ended" << true << Phase::Ended;
        QTest::newRow("release during the done sequence") << Phase::Ending << "release" << false << Phase::Ending;
        QTest::newRow("release after the printout") << Phase::Ended << "release" << true << Phase::Idle;
    }
    void transitions()
    {
        QFETCH(Phase, from);
        QFETCH(QString, step);
        QFETCH(bool, taken);
        QFETCH(Phase, to);
        TTestRun run = runIn(from);
        QCOMPARE(run.phase(), from);
        bool result = false;
        if (step == QLatin1String("prepare"))
            result = run.prepare();
        else if (step == QLatin1String("start"))
            result = run.start();
        else if (step == QLatin1String("end"))
            result = run.end(RunFail::Halted);
        else if (step == QLatin1String("ended"))
            result = run.ended();
        else
            result = run.release();
        QCOMPARE(result, taken);
        QCOMPARE(run.phase(), to);
    }

    // The first end's code holds; a failed run lets its unit go, a passed one keeps it for the printout.
    void verdict()
    {
        TTestRun halted = runIn(Phase::Ending, RunFail::Halted);
        QVERIFY(!halted.end(RunFail::Passed));
        QCOMPARE(halted.failCode(), int(RunFail::Halted));
        QVERIFY(!halted.passed());
        QVERIFY(halted.ended());
        QCOMPARE(halted.phase(), Phase::Idle);

        TTestRun passed = runIn(Phase::Ending);
        QVERIFY(passed.passed());
        passed.notWritten(16);
        QVERIFY(!passed.passed()); // a unit left in test mode does not pass
        QCOMPARE(passed.failCode(), int(RunFail::Passed));
        QVERIFY(passed.ended());
        QCOMPARE(passed.phase(), Phase::Ended);
        // The next run starts with a clean end.
        QVERIFY(passed.release() && passed.prepare() && passed.start());
        QVERIFY(passed.passed());
        QVERIFY(passed.notWrittenAtEnd().isEmpty());
        QVERIFY(!passed.unitInTestMode());
    }

    void doneStepsGoForwardOnly()
    {
        TTestRun running = runIn(Phase::Running);
        QVERIFY(!running.toDoneStep(Step::ReleaseOutputs)); // not before the run ends
        TTestRun run = runIn(Phase::Ending);
        QCOMPARE(run.doneStep(), Step::StopRun);
        QVERIFY(run.toDoneStep(Step::ReleaseOutputs));
        QVERIFY(!run.toDoneStep(Step::StopRun));
        QVERIFY(!run.toDoneStep(Step::ReleaseOutputs));
        QVERIFY(run.toDoneStep(Step::Close)); // the link lost: test mode cannot be left
        QVERIFY(!run.toDoneStep(Step::LeaveTestMode));
        QCOMPARE(run.doneStep(), Step::Close);
    }

    // While the program ends nothing new starts; the safety tests only for a prepared unit.
    void closedStationStartsNothing()
    {
        TTestRun run;
        run.setClosed(true);
        QVERIFY(!run.prepare());
        run.setClosed(false);
        QVERIFY(run.prepare());
        QVERIFY(run.safetyTestMayStart());
        run.setClosed(true);
        QVERIFY(!run.safetyTestMayStart());
        QVERIFY(!run.start());
        run.setClosed(false);
        QVERIFY(run.start());
        QVERIFY(!run.safetyTestMayStart());
    }
};

QTEST_MAIN(TestTestRun)
#include "test_testrun.moc"
