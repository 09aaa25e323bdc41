// The life of a commissioning visit: which phase each step may come from, the balancing-off writes that name the
// registers not yet written, one action at a time with a close or a program end waiting for it, and the program-end
// question.
#include "tools/commissioningrun.h"

#include <QtTest>

using Phase = TCommissioningRun::Phase;
using Pending = TCommissioningRun::PendingEnd;
using Answer = TCommissioningRun::EndAnswer;
Q_DECLARE_METATYPE(TCommissioningRun::Phase)
Q_DECLARE_METATYPE(TCommissioningRun::EndAnswer)

namespace {

const QList<int> OffRegisters = {0, 19, 20, 21, 22, 23, 29, 131};

// A visit brought to phase the way the tool brings it there.
TCommissioningRun runIn(Phase phase)
{
    TCommissioningRun run;
    if (phase == Phase::Idle)
        return run;
    run.prepare();
    if (phase == Phase::Prepared)
        return run;
    run.start();
    if (phase == Phase::Started)
        return run;
    run.startBalancing();
    if (phase == Phase::Balancing)
        return run;
    run.beginEndWrites(OffRegisters);
    return run;
}

bool step(TCommissioningRun &run, const QString &name)
{
    if (name == QLatin1String("prepare"))
        return run.prepare();
    if (name == QLatin1String("start"))
        return run.start();
    if (name == QLatin1String("startBalancing"))
        return run.startBalancing();
    if (name == QLatin1String("beginEndWrites"))
        return run.beginEndWrites(OffRegisters);
    if (name == QLatin1String("allWritten"))
        return run.endWritesOver(true);
    if (name == QLatin1String("notAllWritten"))
        return run.endWritesOver(false);
    if (name == QLatin1String("giveUpBalancing"))
        return run.giveUpBalancing();
    run.close();
    return true;
}

} // namespace

class TestCommissioningRun : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data()
    {
        QTest::addColumn<Phase>("from");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<Phase>("to");
        QTest::newRow("prepare a closed window") << Phase::Idle << "prepare" << true << Phase::Prepared;
        QTest::newRow("prepare again") << Phase::Prepared << "prepare" << true << Phase::Prepared;
        QTest::newRow("prepare a started visit anew") << Phase::Started << "prepare" << true << Phase::Prepared;
        QTest::newRow("prepare over balancing") << Phase::Balancing << "prepare" << false << Phase::Balancing;
        QTest::newRow("prepare while the unit is put back")
            << Phase::Finishing << "prepare" << false << Phase::Finishing;
        QTest::newRow("start a closed window") << Phase::Idle << "start" << false << Phase::Idle;
        QTest::newRow("start a prepared visit") << Phase::Prepared << "start" << true << Phase::Started;
        QTest::newRow("start again") << Phase::Started << "start" << true << Phase::Started;
        QTest::newRow("start again while balancing") << Phase::Balancing << "start" << true << Phase::Balancing;
        QTest::newRow("balancing before the start") << Phase::Prepared << "startBalancing" << false << Phase::Prepared;
        QTest::newRow("balancing in a closed window") << Phase::Idle << "startBalancing" << false << Phase::Idle;
        QTest::newRow("balancing on") << Phase::Started << "startBalancing" << true << Phase::Balancing;
        QTest::newRow("balancing on again") << Phase::Balancing << "startBalancing" << true << Phase::Balancing;
        QTest::newRow("balancing on while the unit is put back")
            << Phase::Finishing << "startBalancing" << false << Phase::Finishing;
        QTest::newRow("balancing-off writes without balancing")
            << Phase::Started << "beginEndWrites" << false << Phase::Started;
        QTest::newRow("balancing-off writes with balancing on")
            << Phase::Balancing << "beginEndWrites" << true << Phase::Finishing;
        QTest::newRow("balancing-off writes all confirmed")
            << Phase::Finishing << "allWritten" << true << Phase::Started;
        QTest::newRow("balancing-off writes stopped")
            << Phase::Finishing << "notAllWritten" << true << Phase::Balancing;
        QTest::newRow("balancing-off writes over without balancing")
            << Phase::Started << "allWritten" << false << Phase::Started;
        QTest::newRow("give up balancing") << Phase::Balancing << "giveUpBalancing" << true << Phase::Started;
        QTest::newRow("give up the balancing-off writes")
            << Phase::Finishing << "giveUpBalancing" << true << Phase::Started;
        QTest::newRow("give up without balancing") << Phase::Started << "giveUpBalancing" << false << Phase::Started;
        QTest::newRow("close a prepared window") << Phase::Prepared << "close" << true << Phase::Idle;
        QTest::newRow("close with balancing on") << Phase::Balancing << "close" << true << Phase::Idle;
    }
    void transitions()
    {
        QFETCH(Phase, from);
        QFETCH(QString, step);
        QFETCH(bool, taken);
        QFETCH(Phase, to);
        TCommissioningRun run = runIn(from);
        QCOMPARE(run.phase(), from);
        QCOMPARE(::step(run, step), taken);
        QCOMPARE(run.phase(), to);
        // The main window hands over the datalog lines exactly while the window is not closed; the unit may be in
        // mode 9 exactly from balancing on until the balancing-off writes went through or were given up.
        QCOMPARE(run.active(), to != Phase::Idle);
        QCOMPARE(run.balancingOn(), to == Phase::Balancing || to == Phase::Finishing);
    }

    // The balancing-off writes name the registers not yet written: stopped, they stay named and balancing stays on;
    // given up at the end, they stay named; all written, none are.
    void endWritesNameWhatIsNotWritten()
    {
        TCommissioningRun run = runIn(Phase::Finishing);
        QCOMPARE(run.notWrittenAtEnd(), OffRegisters);
        run.written(0);
        run.written(19);
        QVERIFY(run.endWritesOver(false));
        QCOMPARE(run.notWrittenAtEnd(), OffRegisters.mid(2));
        run.written(20); // not while the writes are not under way
        QCOMPARE(run.notWrittenAtEnd(), OffRegisters.mid(2));

        QVERIFY(run.beginEndWrites(OffRegisters)); // balancing off again: all of them again
        QCOMPARE(run.notWrittenAtEnd(), OffRegisters);
        for (int reg : OffRegisters.mid(0, 5))
            run.written(reg);
        QVERIFY(run.giveUpBalancing());
        QCOMPARE(run.notWrittenAtEnd(), OffRegisters.mid(5));
        QVERIFY(!run.balancingOn());

        QVERIFY(run.startBalancing() && run.beginEndWrites(OffRegisters));
        for (int reg : OffRegisters)
            run.written(reg);
        QVERIFY(run.endWritesOver(true));
        QVERIFY(run.notWrittenAtEnd().isEmpty());
        // A new visit starts with a clean end.
        TCommissioningRun stopped = runIn(Phase::Finishing);
        stopped.endWritesOver(false);
        stopped.giveUpBalancing();
        QVERIFY(stopped.prepare());
        QVERIFY(stopped.notWrittenAtEnd().isEmpty());
    }

    // One action at a time; a second one is passed over. A close or a program end during an action stops it at
    // its next step and waits for it: the program end is the one that is done when both came.
    void oneActionAtATime_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<int>("pending");
        QTest::newRow("nothing") << "" << int(Pending::None);
        QTest::newRow("window close") << "close" << int(Pending::Window);
        QTest::newRow("program end") << "end" << int(Pending::Program);
        QTest::newRow("window close, then program end") << "close end" << int(Pending::Program);
        QTest::newRow("program end, then window close") << "end close" << int(Pending::Program);
    }
    void oneActionAtATime()
    {
        QFETCH(QString, during);
        QFETCH(int, pending);
        TCommissioningRun run = runIn(Phase::Started);
        QVERIFY(!run.deferWindowClose()); // no action: the window closes now
        QVERIFY(run.beginAction());
        QVERIFY(run.actionRunning());
        QVERIFY(!run.beginAction());
        QVERIFY(run.actionGoesOn() && run.mayWrite());
        for (const QString &what : during.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (what == QLatin1String("close"))
                QVERIFY(run.deferWindowClose());
            else
                QCOMPARE(run.queryProgramEnd(), Answer::Wait);
        }
        QCOMPARE(run.actionGoesOn(), during.isEmpty());
        QCOMPARE(int(run.pendingEnd()), pending);
        run.endAction();
        QVERIFY(!run.actionRunning());
        // What came during the action stays pending until taken, and the action stays stopped until the next.
        QCOMPARE(run.actionGoesOn(), during.isEmpty());
        QCOMPARE(int(run.takePendingEnd()), pending);
        QCOMPARE(run.takePendingEnd(), Pending::None);
        QVERIFY(run.beginAction());
        QVERIFY(run.actionGoesOn());
    }

    // The window closed during an action: the action ends at its next step, nothing waits for it.
    void closeStopsTheAction()
    {
        TCommissioningRun run = runIn(Phase::Balancing);
        QVERIFY(run.beginAction());
        run.close();
        QVERIFY(!run.actionGoesOn() && !run.mayWrite());
        QCOMPARE(run.pendingEnd(), Pending::None);
        QVERIFY(!run.balancingOn());
    }

    void programEndQuestion_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("action");
        QTest::addColumn<bool>("released");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("closed window") << Phase::Idle << false << false << Answer::Agree;
        QTest::newRow("started visit") << Phase::Started << false << false << Answer::Agree;
        QTest::newRow("balancing on") << Phase::Balancing << false << false << Answer::PutBack;
        QTest::newRow("an action runs") << Phase::Started << true << false << Answer::Wait;
        QTest::newRow("an action runs with balancing on") << Phase::Balancing << true << false << Answer::Wait;
        QTest::newRow("released") << Phase::Balancing << false << true << Answer::Agree;
        QTest::newRow("released during an action") << Phase::Started << true << true << Answer::Agree;
    }
    void programEndQuestion()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, action);
        QFETCH(bool, released);
        QFETCH(Answer, answer);
        TCommissioningRun run = runIn(phase);
        if (action)
            run.beginAction();
        if (released)
            run.release();
        QCOMPARE(run.queryProgramEnd(), answer);
        QCOMPARE(run.pendingEnd(), answer == Answer::Wait ? Pending::Program : Pending::None);
        QCOMPARE(run.phase(), phase); // the question itself moves nothing
    }

    // Once the program ends the tool writes nothing; a new visit (the end did not happen) writes again.
    void releasedLinkTakesNoWrites()
    {
        TCommissioningRun run = runIn(Phase::Started);
        QVERIFY(run.mayWrite());
        run.release();
        QVERIFY(run.released() && !run.mayWrite());
        run.close();
        QVERIFY(run.released());
        QVERIFY(run.prepare());
        QVERIFY(!run.released() && run.mayWrite());
    }
};

QTEST_MAIN(TestCommissioningRun)
#include "test_commissioningrun.moc"
