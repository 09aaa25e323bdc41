// The life of a maintenance visit: which phase each move may come from, a stop's missing writes kept until they
// are written or overtaken, the tool's actions in the order they came with a due tick after them, and the program's
// end that stops everything.
#include "tools/wartungrun.h"

#include <QtTest>

using Phase = TWartungRun::Phase;
using TWrite = TWartungRun::TWrite;
Q_DECLARE_METATYPE(TWartungRun::Phase)

namespace {

const QList<TWrite> Missing = {{449, 2}, {111, 0}};

// A run brought to phase the way the tool brings it there.
TWartungRun runIn(Phase phase)
{
    TWartungRun run;
    switch (phase) {
    case Phase::Idle:
        break;
    case Phase::Visit:
        run.start();
        break;
    case Phase::Stopping:
        run.start();
        run.stop();
        break;
    case Phase::WritesMissing:
        run.start();
        run.stop();
        run.setNotWritten(Missing);
        run.stopped();
        break;
    case Phase::Ended:
        run.endProgram();
        break;
    }
    return run;
}

} // namespace

class TestWartungRun : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<Phase>("from");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<Phase>("to");
        QTest::newRow("start an idle tool") << Phase::Idle << "start" << true << Phase::Visit;
        QTest::newRow("start during a visit") << Phase::Visit << "start" << false << Phase::Visit;
        QTest::newRow("start during a stop") << Phase::Stopping << "start" << false << Phase::Stopping;
        QTest::newRow("start with writes missing") << Phase::WritesMissing << "start" << true << Phase::Visit;
        QTest::newRow("start after the program end") << Phase::Ended << "start" << false << Phase::Ended;
        QTest::newRow("stop a visit") << Phase::Visit << "stop" << true << Phase::Stopping;
        QTest::newRow("stop an idle tool") << Phase::Idle << "stop" << true << Phase::Stopping;
        QTest::newRow("stop with writes missing") << Phase::WritesMissing << "stop" << true << Phase::Stopping;
        QTest::newRow("stop after the program end") << Phase::Ended << "stop" << false << Phase::Ended;
        QTest::newRow("stopped, everything written") << Phase::Stopping << "stopped" << true << Phase::Idle;
        QTest::newRow("stopped, writes missing")
            << Phase::Stopping << "stopped missing" << true << Phase::WritesMissing;
        QTest::newRow("stopped during a visit") << Phase::Visit << "stopped" << false << Phase::Visit;
        QTest::newRow("stopped after the program end") << Phase::Ended << "stopped" << false << Phase::Ended;
        QTest::newRow("the unit answers again") << Phase::WritesMissing << "resent" << true << Phase::Idle;
        QTest::newRow("the unit still silent")
            << Phase::WritesMissing << "resent missing" << false << Phase::WritesMissing;
        QTest::newRow("the program ends during a visit") << Phase::Visit << "end" << true << Phase::Ended;
        QTest::newRow("the program ends with writes missing") << Phase::WritesMissing << "end" << true << Phase::Ended;
    }
    void transitions()
    {
        QFETCH(Phase, from);
        QFETCH(QString, move);
        QFETCH(bool, taken);
        QFETCH(Phase, to);
        TWartungRun run = runIn(from);
        QCOMPARE(run.phase(), from);
        bool result = true;
        if (move == QLatin1String("start")) {
            result = run.start();
        } else if (move == QLatin1String("stop")) {
            result = run.stop();
        } else if (move.startsWith(QLatin1String("stopped"))) {
            run.setNotWritten(move.endsWith(QLatin1String("missing")) ? Missing : QList<TWrite>());
            result = run.stopped();
        } else if (move.startsWith(QLatin1String("resent"))) {
            result = run.resent(move.endsWith(QLatin1String("missing")) ? Missing.mid(1) : QList<TWrite>());
        } else {
            run.endProgram();
        }
        QCOMPARE(result, taken);
        QCOMPARE(run.phase(), to);
        QCOMPARE(run.visitRunning(), to == Phase::Visit);
        QCOMPARE(run.programEnded(), to == Phase::Ended);
    }

    // A stop's missing writes wait for the unit, are never resent during a visit, and a new visit overtakes them.
    void missingWrites()
    {
        TWartungRun run = runIn(Phase::WritesMissing);
        run.setNotWrittenReason(QStringLiteral("das Gerät antwortet nicht"));
        QVERIFY(run.resendDue());
        QVERIFY(!run.nothingToPutBack());
        QVERIFY(!run.resent(Missing.mid(1)));
        QCOMPARE(run.notWrittenAtEnd().size(), 1);
        QCOMPARE(run.notWrittenAtEnd().first().Register, 111);
        QCOMPARE(run.notWrittenReason(), QStringLiteral("das Gerät antwortet nicht"));

        QVERIFY(run.start());
        QVERIFY(run.notWrittenAtEnd().isEmpty());
        QVERIFY(run.notWrittenReason().isEmpty());
        QVERIFY(!run.resendDue());
        QVERIFY(!run.nothingToPutBack()); // the visit itself has the unit out of its normal state

        // No link: the stop sends nothing, and what an earlier stop missed stays missing.
        TWartungRun earlier = runIn(Phase::WritesMissing);
        QVERIFY(earlier.stop());
        QVERIFY(!earlier.nothingToPutBack());
        QVERIFY(earlier.stopped());
        QCOMPARE(earlier.phase(), Phase::WritesMissing);
        earlier.dropNotWritten();
        QCOMPARE(earlier.phase(), Phase::Idle);
        QVERIFY(earlier.nothingToPutBack());
    }

    // The tool's actions never nest: one runs, those that come meanwhile wait in their order, a tick that fell due
    // comes after them; once the program ends, nothing waits and nothing runs.
    void actionsInOrder()
    {
        TWartungRun run;
        QStringList ran;
        const auto action = [&ran](const char *Name) { return [&ran, Name] { ran << QLatin1String(Name); }; };
        QVERIFY(run.mayRunNow(action("first")));
        run.enterAction();
        QVERIFY(!run.mayRunNow(action("second")));
        run.deferTick();
        QVERIFY(!run.mayRunNow(action("third")));
        QCOMPARE(run.waiting(), 2);
        std::function<void()> next;
        bool tick = false;
        while (run.takeNext(next, tick)) {
            if (tick)
                ran << QStringLiteral("tick");
            else
                next();
        }
        run.leaveAction();
        QCOMPARE(ran, (QStringList{"second", "third", "tick"}));
        QVERIFY(!run.tickDue() && !run.busy());

        run.enterAction();
        run.mayRunNow(action("late"));
        run.deferTick();
        run.endProgram();
        QVERIFY(!run.takeNext(next, tick));
        run.leaveAction();
        QVERIFY(!run.mayRunNow(action("after the end")));
        QCOMPARE(run.waiting(), 0);
    }

    // The stop drops the due tick and the output reset; a new visit starts with neither.
    void stopEndsTheStepsState()
    {
        TWartungRun run = runIn(Phase::Visit);
        run.beginOutputReset();
        run.setOutputsForced(true);
        run.enterAction();
        run.deferTick();
        QVERIFY(run.stop());
        QVERIFY(!run.tickDue());
        QVERIFY(!run.resetPending());
        run.leaveAction();
        QVERIFY(run.stopped());
        run.setOutputsForced(true);
        run.beginOutputReset();
        QVERIFY(run.tellVersionOnce());
        QVERIFY(!run.tellVersionOnce());
        QVERIFY(run.start());
        QVERIFY(!run.outputsForced() && !run.resetPending());
        QVERIFY(run.tellVersionOnce()); // once per START
    }

    // The main window feeds datalog lines from START until the window closes, a stop in between or not.
    void linesFromStartUntilTheWindowCloses()
    {
        TWartungRun run;
        QVERIFY(!run.linesWanted());
        run.start();
        QVERIFY(run.linesWanted());
        run.stop();
        run.stopped();
        QVERIFY(run.linesWanted());
        run.windowClosed();
        QVERIFY(!run.linesWanted());
    }

    // While the end is asked about no visit starts; refused, the tool goes on; a deferred end stays wanted until
    // it is asked again.
    void programEndHandshake()
    {
        TWartungRun run = runIn(Phase::WritesMissing);
        QVERIFY(run.askEnd());
        QVERIFY(run.endAsked());
        QVERIFY(!run.mayStart());
        QVERIFY(!run.start());
        run.endRefused();
        QVERIFY(run.mayStart());
        QCOMPARE(run.phase(), Phase::WritesMissing);

        run.deferEnd();
        QVERIFY(run.endDeferred());
        run.deferredEndAsked();
        QVERIFY(!run.endDeferred());

        run.deferEnd();
        run.askEnd();
        run.endProgram();
        QVERIFY(!run.endDeferred() && !run.endAsked());
        QVERIFY(!run.askEnd());
        QVERIFY(!run.mayStart());
        // What the unit missed stays named for the end's log line.
        QCOMPARE(run.notWrittenAtEnd().size(), Missing.size());
    }
};

QTEST_MAIN(TestWartungRun)
#include "test_wartungrun.moc"
