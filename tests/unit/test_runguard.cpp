// The one rule of the three tools for what comes while an action holds the unit: nothing nests in it. What the
// station, the commissioning tool and the maintenance tool meet, each as a row: a click runs after the action under
// way (once, however often it was asked), a tick after the clicks waiting, a stop, close or program end after it
// too, an action of the main window is refused; with nothing under way everything runs now. Then the same through
// each tool's run object, and what a visit's end does with what still waits.
#include "tools/commissioningrun.h"
#include "tools/runguard.h"
#include "tools/testrun.h"
#include "tools/wartungrun.h"

#include <QtTest>

using Kind = TRunGuard::Kind;
using Answer = TRunGuard::Answer;
Q_DECLARE_METATYPE(TRunGuard::Kind)
Q_DECLARE_METATYPE(TRunGuard::Answer)

namespace {
// What the rows call the action that holds the unit and the one that already waits behind it.
const QString Holding = QStringLiteral("holding");
const QString Waiting = QStringLiteral("waiting");

// Runs what the guard gives back once the holding action is over, in its order; a tick shows as "tick".
QStringList drain(TRunGuard &guard)
{
    QStringList ran;
    std::function<void()> next;
    bool tick = false;
    while (guard.takeNext(next, tick)) {
        if (tick)
            ran << QStringLiteral("tick");
        else
            next();
    }
    return ran;
}
} // namespace

class TestRunGuard : public QObject
{
    Q_OBJECT

private slots:
    void oneRuleForWhatComesMeanwhile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("key"); // of the arriving action; empty: unnamed
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("ran"); // after the holding action, in order

        const QStringList both{Waiting, QStringLiteral("arrived")};
        const QStringList waitingOnly{Waiting};
        const QStringList waitingThenTick{Waiting, QStringLiteral("tick")};
        const QStringList none;
        // The production station: a step's confirmed write or countdown holds the unit.
        QTest::newRow("station: the cycle's tick during a step")
            << Kind::Tick << true << "" << Answer::After << waitingThenTick;
        QTest::newRow("station: the program end during a step") << Kind::GetOut << true << "" << Answer::After << both;
        QTest::newRow("station: a bus action during a step")
            << Kind::BusAction << true << "" << Answer::Refuse << waitingOnly;
        QTest::newRow("station: the cycle's tick between steps") << Kind::Tick << false << "" << Answer::Now << none;
        // The commissioning tool: a button's sequence (a write, a value entry, a countdown) holds the unit.
        QTest::newRow("commissioning: another button during a write")
            << Kind::Action << true << "POS3" << Answer::After << both;
        QTest::newRow("commissioning: the same button again during its write")
            << Kind::Action << true << Holding << Answer::After << waitingOnly;
        QTest::newRow("commissioning: the window's close during a write")
            << Kind::GetOut << true << "" << Answer::After << both;
        QTest::newRow("commissioning: a bus action during a write")
            << Kind::BusAction << true << "" << Answer::Refuse << waitingOnly;
        QTest::newRow("commissioning: a button with nothing under way")
            << Kind::Action << false << "POS3" << Answer::Now << none;
        // The maintenance tool: a tick's or a button's writes hold the unit.
        QTest::newRow("maintenance: a pop-up button during a tick's write")
            << Kind::Action << true << "" << Answer::After << both;
        QTest::newRow("maintenance: the tick during a button's write")
            << Kind::Tick << true << "" << Answer::After << waitingThenTick;
        QTest::newRow("maintenance: STOP during a write") << Kind::GetOut << true << "STOP" << Answer::After << both;
        QTest::newRow("maintenance: STOP again while one waits")
            << Kind::GetOut << true << Waiting << Answer::After << waitingOnly;
        QTest::newRow("maintenance: a bus action while a write waits")
            << Kind::BusAction << true << "" << Answer::Refuse << waitingOnly;
        QTest::newRow("maintenance: STOP with nothing under way")
            << Kind::GetOut << false << "STOP" << Answer::Now << none;
    }
    void oneRuleForWhatComesMeanwhile()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, held);
        QFETCH(QString, key);
        QFETCH(Answer, answer);
        QFETCH(QStringList, ran);
        QCOMPARE(TRunGuard::rule(kind, held), answer);

        TRunGuard guard;
        QStringList done;
        const auto action = [&done](const QString &Name) { return [&done, Name] { done << Name; }; };
        if (held) {
            guard.enter(Holding);
            QCOMPARE(guard.arrive(Kind::Action, action(Waiting), Waiting), Answer::After);
        }
        QCOMPARE(guard.arrive(kind, action(QStringLiteral("arrived")), key), answer);
        if (answer == Answer::Now) {
            // The caller runs it: nothing is kept, and it holds the unit until it leaves.
            QCOMPARE(guard.waiting(), 0);
            QVERIFY(!guard.tickDue());
            guard.enter(key);
            QVERIFY(guard.held());
            QCOMPARE(guard.answer(Kind::Action), Answer::After);
            QCOMPARE(guard.answer(Kind::BusAction), Answer::Refuse);
        }
        done += drain(guard);
        guard.leave();
        QCOMPARE(done, ran);
        QVERIFY(!guard.held() && guard.waiting() == 0 && !guard.tickDue());
        for (Kind k : {Kind::Action, Kind::Tick, Kind::GetOut, Kind::BusAction})
            QCOMPARE(guard.answer(k), Answer::Now);
    }

    // Unnamed actions are never taken for one another: each waits in its order, and a tick comes once after them,
    // however often it fell due. A named one asked again while it waits or runs is kept once, in its first place;
    // once it has run, the same name waits again.
    void orderAndOnce()
    {
        TRunGuard guard;
        QStringList done;
        const auto action = [&done](const QString &Name) { return [&done, Name] { done << Name; }; };
        guard.enter(QStringLiteral("write"));
        guard.arrive(Kind::Tick);
        guard.arrive(Kind::Action, action(QStringLiteral("a")));
        guard.arrive(Kind::Action, action(QStringLiteral("STOP")), QStringLiteral("STOP"));
        guard.arrive(Kind::Tick);
        guard.arrive(Kind::Action, action(QStringLiteral("a")));
        guard.arrive(Kind::GetOut, action(QStringLiteral("STOP again")), QStringLiteral("STOP"));
        guard.arrive(Kind::Action, action(QStringLiteral("write again")), QStringLiteral("write"));
        QCOMPARE(guard.waiting(), 3);
        std::function<void()> next;
        bool tick = false;
        QVERIFY(guard.takeNext(next, tick) && !tick);
        next();
        // STOP runs now: asked again while it runs, it is the same stop.
        QVERIFY(guard.takeNext(next, tick) && !tick);
        guard.arrive(Kind::GetOut, action(QStringLiteral("STOP during STOP")), QStringLiteral("STOP"));
        next();
        // Once it has run, a STOP is a new one.
        QVERIFY(guard.takeNext(next, tick) && !tick);
        guard.arrive(Kind::GetOut, action(QStringLiteral("STOP after STOP")), QStringLiteral("STOP"));
        next();
        done += drain(guard);
        guard.leave();
        QCOMPARE(done, (QStringList{"a", "STOP", "a", "STOP after STOP", "tick"}));
    }

    // The three run objects answer by the rule: the station's tick comes after its step, the commissioning tool's
    // and the maintenance tool's actions wait their turn, the same again once; a close, a program end or a new run
    // drops what waited for the visit or run it ends.
    void theRunsFollowIt()
    {
        TTestRun station;
        QVERIFY(station.prepare() && station.start());
        QVERIFY(station.enterStep());
        QVERIFY(!station.enterStep()); // the tick during the step
        QVERIFY(station.stepRunning());
        QVERIFY(station.leaveStep()); // it comes again now
        QVERIFY(!station.stepRunning());
        QVERIFY(station.enterStep());
        QVERIFY(!station.leaveStep()); // nothing came meanwhile

        QStringList done;
        const auto action = [&done](const QString &Name) { return [&done, Name] { done << Name; }; };
        TCommissioningRun visit;
        QVERIFY(visit.prepare() && visit.start());
        QVERIFY(visit.beginAction(action("POS2"), QStringLiteral("POS")));
        QVERIFY(!visit.beginAction(action("POS again"), QStringLiteral("POS")));
        QVERIFY(!visit.beginAction(action("clock"), QStringLiteral("clock")));
        QVERIFY(!visit.beginAction()); // a put-back does not start inside it
        std::function<void()> next;
        while (visit.takeNextAction(next))
            next();
        visit.endAction();
        QCOMPARE(done, QStringList{"clock"});
        QVERIFY(visit.beginAction(action("rename"), QStringLiteral("rename")));
        QVERIFY(!visit.beginAction(action("clock"), QStringLiteral("clock")));
        QVERIFY(visit.deferWindowClose());
        QVERIFY(!visit.takeNextAction(next)); // it was for the window now closing
        visit.endAction();
        QVERIFY(visit.beginAction(action("rename"), QStringLiteral("rename")));
        QVERIFY(!visit.beginAction(action("clock"), QStringLiteral("clock")));
        QCOMPARE(visit.queryProgramEnd(), TCommissioningRun::EndAnswer::Wait);
        QVERIFY(!visit.takeNextAction(next));
        visit.endAction();

        done.clear();
        TWartungRun maintenance;
        QVERIFY(maintenance.start());
        QVERIFY(maintenance.mayRunNow(action("tick's write")));
        maintenance.enterAction();
        QVERIFY(!maintenance.mayRunNow(action("STOP"), QStringLiteral("STOP")));
        QVERIFY(!maintenance.mayRunNow(action("STOP again"), QStringLiteral("STOP")));
        QVERIFY(!maintenance.mayRunNow(action("pop-up")));
        QCOMPARE(maintenance.waiting(), 2);
        bool tick = false;
        while (maintenance.takeNext(next, tick))
            next();
        maintenance.leaveAction();
        QCOMPARE(done, (QStringList{"STOP", "pop-up"}));
        maintenance.enterAction();
        maintenance.mayRunNow(action("late"));
        maintenance.deferTick();
        maintenance.endProgram();
        QVERIFY(!maintenance.takeNext(next, tick));
        maintenance.leaveAction();
    }
};

QTEST_MAIN(TestRunGuard)
#include "test_runguard.moc"
