// The commissioning visit's two answers, without its window and without a unit: what it answers a bus action and
// the program end in each state, that the answer alone leaves the visit as it was (nothing put back, nothing
// stopped, nothing told but the question), and what the second phase then does.
#include "support/fakehost.h"
#include "support/testsupport.h"
#include "tools/commissioningvisit.h"

#include <QWidget>
#include <QtTest>

using Answer = TUnitOwner::Answer;
using Phase = TCommissioningRun::Phase;
Q_DECLARE_METATYPE(TUnitOwner::Answer)

namespace {

enum class State
{
    Started,          // the start went through, balancing off
    Balancing,        // balancing on: the unit may be in mode 9
    WriteUnderWay,    // started, a click's action waits on the unit
    BalancingWriting, // balancing on and an action under way
    Released          // balancing on, the program end released the link
};

// What the first phase must leave as it was.
struct TSnapshot
{
    Phase phase;
    QList<int> notWritten;
    TCommissioningRun::PendingEnd pending;
    bool goesOn, released;
    QStringList memo, events;
    bool operator==(const TSnapshot &o) const
    {
        return phase == o.phase && notWritten == o.notWritten && pending == o.pending && goesOn == o.goesOn &&
               released == o.released && memo == o.memo && events == o.events;
    }
};

TSnapshot snapshot(const TCommissioningVisit &visit, const TFakeHost &host)
{
    const TCommissioningRun &run = visit.Run;
    return {run.phase(),    run.notWrittenAtEnd(), run.pendingEnd(), run.actionGoesOn(),
            run.released(), visit.MemoLines,       host.Events};
}

// A visit on the sample's commissioning file, brought to State as the window brings it there (no link: a write
// cannot go out).
struct TVisitFixture
{
    explicit TVisitFixture(State state)
    {
        host.FakeDataRoot = testsupport::useSampleCopy(dir);
        visit.Window = &window;
        visit.Prepare();
        loaded = visit.LoadFile(QStringLiteral("commissioning_qzv.ini"));
        visit.Run.start();
        if (state != State::Started && state != State::WriteUnderWay)
            visit.Run.startBalancing();
        if (state == State::WriteUnderWay || state == State::BalancingWriting)
            visit.Run.beginAction();
        if (state == State::Released)
            visit.Run.release();
    }
    QTemporaryDir dir;
    TFakeHost host;
    TCommissioningVisit visit{&host};
    QWidget window;
    bool loaded = false;
};

} // namespace

class TestCommissioningVisit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<TUnitOwner::Answer>(); }

    // A bus action: the answer in each state; phase one only asks (a refusal tells why), phase two of an owner that
    // answered PutBack puts the unit back: balancing counts as ended, told in the memo when a write did not go out.
    void aBusActionIsAnsweredFirstAndActedOnOnlyInPhaseTwo_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("getOut");
        QTest::addColumn<bool>("opensOwnWindow");
        QTest::addColumn<int>("userSays"); // 0: not asked, 1: yes, 2: no
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<Answer>("answer");
        const QString setup =
            QStringLiteral("Setup (F8) is not possible now: the commissioning tool holds the unit (%1).");
        QTest::newRow("balancing off: agree") << State::Started << true << false << 0 << QString() << Answer::Agree;
        QTest::newRow("balancing, logging stop, the user lets go")
            << State::Balancing << true << false << 1 << QString() << Answer::PutBack;
        QTest::newRow("balancing, logging stop, the user stays")
            << State::Balancing << true << false << 2 << QString() << Answer::Refuse;
        QTest::newRow("balancing, set-up: refused")
            << State::Balancing << false << false << 0
            << setup.arg(QStringLiteral("the air balancing runs, operating mode 9")) << Answer::Refuse;
        // Even an action that lets the user get out waits for nothing here: the write is further down the stack.
        QTest::newRow("a write under way: refused")
            << State::WriteUnderWay << true << false << 0
            << QStringLiteral("Logging stop is not possible now: the commissioning tool holds the unit (a write waits "
                              "on the unit).")
            << Answer::Refuse;
        QTest::newRow("balancing, its own window shown: agree")
            << State::Balancing << false << true << 0 << QString() << Answer::Agree;
        QTest::newRow("after the program end: agree")
            << State::Released << false << false << 0 << QString() << Answer::Agree;
    }
    void aBusActionIsAnsweredFirstAndActedOnOnlyInPhaseTwo()
    {
        QFETCH(State, state);
        QFETCH(bool, getOut);
        QFETCH(bool, opensOwnWindow);
        QFETCH(int, userSays);
        QFETCH(QString, refusal);
        QFETCH(Answer, answer);
        testsupport::ScopedPrompts script;
        TVisitFixture f(state);
        QVERIFY(f.loaded);
        TBusAction action{getOut ? QStringLiteral("Logging stop") : QStringLiteral("Setup (F8)"), getOut,
                          opensOwnWindow ? &f.window : nullptr};
        if (userSays)
            script->answerQuestion(userSays == 1 ? platform::Button::Yes : platform::Button::No,
                                   QStringLiteral("Einregulierung läuft noch"));
        if (!refusal.isEmpty())
            script->expectMessage(refusal);
        const TSnapshot before = snapshot(f.visit, f.host);
        QCOMPARE(f.visit.QueryBusAction(action), answer);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
        QVERIFY2(snapshot(f.visit, f.host) == before, "the answer alone changed the visit");
        if (answer != Answer::PutBack)
            return;
        // No link: the put-back writes cannot go out, which the visit tells; it keeps the unit, so the action is
        // refused naming them.
        script->expectMessage(QStringLiteral("nicht zurückgesetzt"))
            .expectMessage(QStringLiteral("holds the unit (the unit is not put back: "));
        QVERIFY(!f.visit.BusActionAgreed(action));
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QVERIFY(f.visit.Run.balancingOn());
        QVERIFY(!f.visit.Run.actionRunning());
        QVERIFY(!f.visit.MemoLines.isEmpty());
        QVERIFY(f.visit.MemoLines.last().contains(QStringLiteral("Betriebsart 9")));
    }

    // The program end: the answer in each state, phase one changing nothing; phase two puts the unit back (PutBack)
    // or stops the action under way and asks for the end again once it returned (PutOff); only ProgramEnds
    // releases the link.
    void theProgramEndIsAnsweredFirstAndCommittedOnlyAtTheEnd_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("userSays");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("agreed"); // what phase two says
        QTest::newRow("balancing off: agree") << State::Started << 0 << Answer::Agree << true;
        QTest::newRow("balancing, the user lets go") << State::Balancing << 1 << Answer::PutBack << true;
        QTest::newRow("balancing, the user stays") << State::Balancing << 2 << Answer::Refuse << false;
        QTest::newRow("a write under way: put off") << State::WriteUnderWay << 0 << Answer::PutOff << false;
        QTest::newRow("balancing and a write under way: put off")
            << State::BalancingWriting << 0 << Answer::PutOff << false;
        QTest::newRow("released already: agree") << State::Released << 0 << Answer::Agree << true;
    }
    void theProgramEndIsAnsweredFirstAndCommittedOnlyAtTheEnd()
    {
        QFETCH(State, state);
        QFETCH(int, userSays);
        QFETCH(Answer, answer);
        QFETCH(bool, agreed);
        testsupport::ScopedPrompts script;
        TVisitFixture f(state);
        QVERIFY(f.loaded);
        if (userSays)
            script->answerQuestion(userSays == 1 ? platform::Button::Yes : platform::Button::No,
                                   QStringLiteral("Einregulierung läuft noch"));
        const TSnapshot before = snapshot(f.visit, f.host);
        QCOMPARE(f.visit.QueryProgramEnd(), answer);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
        QVERIFY2(snapshot(f.visit, f.host) == before, "the answer alone changed the visit");
        QVERIFY(!f.visit.ProgramEndPending());
        if (answer == Answer::Agree || answer == Answer::Refuse) {
            QVERIFY(f.visit.Run.released() == (state == State::Released));
            return;
        }
        // No link: the writes are not sent, the end asks once more.
        if (answer == Answer::PutBack)
            script->expectMessage(QStringLiteral("nicht zurückgesetzt"))
                .answerQuestion(platform::Button::Yes, QStringLiteral("Korvel trotzdem beenden?"));
        QCOMPARE(f.visit.ProgramEndAgreed(), agreed);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QVERIFY(!f.visit.Run.released());
        if (answer == Answer::PutOff) {
            // The action ends at its next step; once it returned, the visit asks for the end again.
            QVERIFY(!f.visit.ActionGoesOn());
            QVERIFY(f.visit.ProgramEndPending());
            f.visit.Run.endAction();
            f.visit.ActionReturned();
            QCOMPARE(f.host.ProgramEndRequests, 1);
            QVERIFY(!f.visit.ProgramEndPending());
            return;
        }
        QVERIFY(!f.visit.Run.balancingOn());
        bool stopped = false;
        f.visit.View.Stopped = [&stopped] { stopped = true; };
        f.visit.ProgramEnds();
        QVERIFY(f.visit.Run.released());
        QVERIFY(stopped);
        // Released, the visit sends nothing more and agrees to whatever comes.
        QCOMPARE(f.visit.QueryBusAction({QStringLiteral("Setup (F8)"), false, nullptr}), Answer::Agree);
        QVERIFY(!f.visit.ConfirmedWrite(1, 0, QStringLiteral("after the end")));
    }

    // Lines reach the visit only while it is active: closed, the main window keeps them for itself.
    void datalogLinesAreKeptOnlyWhileTheVisitIsActive()
    {
        TFakeHost host;
        TCommissioningVisit visit(&host);
        visit.DatalogLine(QStringLiteral("before"));
        QVERIFY(visit.DatalogLines.isEmpty());
        visit.Prepare();
        visit.DatalogLine(QStringLiteral("one"));
        visit.DatalogLine(QStringLiteral("two"));
        QCOMPARE(visit.DatalogLines, QStringList({QStringLiteral("one"), QStringLiteral("two")}));
        visit.Run.close();
        visit.DatalogLine(QStringLiteral("after"));
        QCOMPARE(visit.DatalogLines.size(), 2);
        // A new visit starts without the old one's lines.
        visit.Prepare();
        QVERIFY(visit.DatalogLines.isEmpty());
    }
};

QTEST_MAIN(TestCommissioningVisit)
#include "test_commissioningvisit.moc"
