// The life of a maintenance visit: which phase each move may come from, the writes a put-back missed kept until
// they are written or overtaken, the tool's actions in the order they came with a due tick after them, and the
// program's end that stops everything.
#include "tools/wartungrun.h"

#include <QtTest>

using Phase = TWartungRun::Phase;
using TWrite = TWartungRun::TWrite;
Q_DECLARE_METATYPE(TWartungRun::Phase)

namespace {

const QList<TWrite> Missing = {{449, 2}, {111, 0}};

// A put-back's outcome whose writes the unit did not answer.
UnitPutBack::TResult unanswered(const QList<TWrite> &Writes)
{
    UnitPutBack::TResult result;
    for (const TWrite &w : Writes)
        result.Missed << UnitPutBack::TMissed{w, UnitPutBack::TMissed::TWhy::Silent, 256, std::nullopt, QString()};
    return result;
}

// A run brought to phase the way the tool brings it there; Kept: a stop left writes unanswered.
TWartungRun runIn(Phase phase, bool Kept = false)
{
    TWartungRun run;
    if (Kept) {
        run.start();
        run.stop();
        run.kept().Keep(unanswered(Missing));
        run.stopped();
    }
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
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<Phase>("to");
        QTest::newRow("start an idle tool") << Phase::Idle << false << "start" << true << Phase::Visit;
        QTest::newRow("start during a visit") << Phase::Visit << false << "start" << false << Phase::Visit;
        QTest::newRow("start during a stop") << Phase::Stopping << false << "start" << false << Phase::Stopping;
        QTest::newRow("start with writes kept") << Phase::Idle << true << "start" << true << Phase::Visit;
        QTest::newRow("start after the program end") << Phase::Ended << false << "start" << false << Phase::Ended;
        QTest::newRow("stop a visit") << Phase::Visit << false << "stop" << true << Phase::Stopping;
        QTest::newRow("stop an idle tool") << Phase::Idle << false << "stop" << true << Phase::Stopping;
        QTest::newRow("stop with writes kept") << Phase::Idle << true << "stop" << true << Phase::Stopping;
        QTest::newRow("stop after the program end") << Phase::Ended << false << "stop" << false << Phase::Ended;
        QTest::newRow("stopped") << Phase::Stopping << false << "stopped" << true << Phase::Idle;
        QTest::newRow("stopped during a visit") << Phase::Visit << false << "stopped" << false << Phase::Visit;
        QTest::newRow("stopped after the program end") << Phase::Ended << false << "stopped" << false << Phase::Ended;
        QTest::newRow("the program ends during a visit") << Phase::Visit << false << "end" << true << Phase::Ended;
        QTest::newRow("the program ends with writes kept") << Phase::Idle << true << "end" << true << Phase::Ended;
    }
    void transitions()
    {
        QFETCH(Phase, from);
        QFETCH(bool, kept);
        QFETCH(QString, move);
        QFETCH(bool, taken);
        QFETCH(Phase, to);
        TWartungRun run = runIn(from, kept);
        QCOMPARE(run.phase(), from);
        bool result = true;
        if (move == QLatin1String("start"))
            result = run.start();
        else if (move == QLatin1String("stop"))
            result = run.stop();
        else if (move == QLatin1String("stopped"))
            result = run.stopped();
        else
            run.endProgram();
        QCOMPARE(result, taken);
        QCOMPARE(run.phase(), to);
        QCOMPARE(run.visitRunning(), to == Phase::Visit);
        QCOMPARE(run.programEnded(), to == Phase::Ended);
    }

    // Kept writes hold the unit, are resent by the timer only while no visit runs (a visit's tick and a stop send
    // them before their own), and a new visit overtakes them.
    void keptWrites()
    {
        TWartungRun run = runIn(Phase::Idle, true);
        run.setKeptReason(QStringLiteral("das Gerät antwortet nicht"));
        QVERIFY(run.holdsUnit());
        QVERIFY(run.resendDue());
        QVERIFY(!run.nothingToPutBack());
        QVERIFY(!run.kept().Resend([](const QList<TWrite> &W) { return unanswered(W.mid(1)); }));
        QCOMPARE(run.kept().Writes(), Missing.mid(1));
        QCOMPARE(run.keptReason(), QStringLiteral("das Gerät antwortet nicht"));
        QVERIFY(run.kept().Resend([](const QList<TWrite> &) { return UnitPutBack::TResult(); }));
        QVERIFY(!run.holdsUnit() && run.nothingToPutBack());

        run = runIn(Phase::Idle, true);
        QVERIFY(run.start());
        QVERIFY(run.kept().Empty());
        QVERIFY(run.keptReason().isEmpty());
        // A step's end the unit did not answer: kept during the visit, but the timer leaves them to the tick.
        run.kept().Add(unanswered({{21, 0}}));
        QVERIFY(!run.resendDue());
        QVERIFY(run.stop());
        QVERIFY(!run.resendDue());
        QVERIFY(run.stopped());
        QVERIFY(run.resendDue());
        QVERIFY(run.holdsUnit());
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
        TWartungRun run = runIn(Phase::Idle, true);
        QVERIFY(run.askEnd());
        QVERIFY(run.endAsked());
        QVERIFY(!run.mayStart());
        QVERIFY(!run.start());
        run.endRefused();
        QVERIFY(run.mayStart());
        QVERIFY(run.holdsUnit());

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
        QCOMPARE(run.kept().Writes(), Missing);
    }
};

QTEST_MAIN(TestWartungRun)
#include "test_wartungrun.moc"
