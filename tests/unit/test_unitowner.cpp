// The program's tools asked as one list, in two phases: no owner puts its unit back or ends because of an action or
// an end that another owner refused, and every owner is asked even after one refused.
#include "tools/unitowner.h"

#include <QtTest>
#include <functional>

using Answer = TUnitOwner::Answer;
using Outcome = TUnitOwnerList::EndOutcome;
Q_DECLARE_METATYPE(TUnitOwnerList::EndOutcome)

namespace {

// One scripted owner: its answer, what it does when told to act, and everything it was told.
class TFakeOwner : public TUnitOwner
{
public:
    Answer answer = Answer::Agree;
    bool letsGo = true;   // phase two's outcome
    bool putsOff = false; // phase two leaves the end pending
    std::function<void()> whileAnswering;
    QStringList told;

    Answer QueryBusAction(const TBusAction &) override { return ask(QStringLiteral("query")); }
    bool BusActionAgreed(const TBusAction &) override { return act(); }
    Answer QueryProgramEnd() override { return ask(QStringLiteral("query")); }
    bool ProgramEndAgreed() override
    {
        m_pending = putsOff;
        return act() && !putsOff;
    }
    void ProgramEnds() override { told << QStringLiteral("ends"); }
    bool ProgramEndPending() const override { return m_pending; }
    void DatalogLine(const QString &Line) override { told << Line; }

private:
    Answer ask(const QString &What)
    {
        told << What;
        if (whileAnswering)
            whileAnswering();
        return answer;
    }
    bool act()
    {
        told << QStringLiteral("acts");
        return letsGo;
    }
    bool m_pending = false;
};

Answer answerOf(QChar c)
{
    switch (c.toLatin1()) {
    case 'r':
        return Answer::Refuse;
    case 'p':
        return Answer::PutBack;
    case 'o':
        return Answer::PutOff;
    default:
        return Answer::Agree;
    }
}

// Three owners from a script of one letter each: a agree, r refuse, p put back, o put off; upper case: the owner
// does not let go when told to act.
struct TThreeOwners
{
    TFakeOwner owners[3];
    TUnitOwnerList list;
    explicit TThreeOwners(const QString &Script)
    {
        for (int i = 0; i < 3; ++i) {
            owners[i].answer = answerOf(Script.at(i).toLower());
            owners[i].letsGo = Script.at(i).isLower();
            owners[i].putsOff = owners[i].answer == Answer::PutOff;
            list.Add(QStringLiteral("tool %1").arg(i), &owners[i]);
        }
    }
    // What each owner was told, as "query acts|query|query ends".
    QString told() const
    {
        QStringList all;
        for (const TFakeOwner &owner : owners)
            all << owner.told.join(QLatin1Char(' '));
        return all.join(QLatin1Char('|'));
    }
};

} // namespace

class TestUnitOwner : public QObject
{
    Q_OBJECT

private slots:
    void busAction_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("told");
        QTest::newRow("all agree") << "aaa" << true << "query|query|query";
        QTest::newRow("put back, then agreed") << "pap" << true << "query acts|query|query acts";
        QTest::newRow("refused after another would put back") << "par" << false << "query|query|query";
        QTest::newRow("refused first, the others still asked") << "rpa" << false << "query|query|query";
        QTest::newRow("a bus action is never put off") << "poa" << false << "query|query|query";
        QTest::newRow("one cannot put back: the ones after keep theirs") << "Ppa" << false << "query acts|query|query";
    }
    void busAction()
    {
        QFETCH(QString, script);
        QFETCH(bool, agreed);
        QFETCH(QString, told);
        TThreeOwners three(script);
        QCOMPARE(three.list.AgreeToBusAction(TBusAction{QStringLiteral("Setup (F8)")}), agreed);
        QCOMPARE(three.told(), told);
    }

    void programEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("told");
        QTest::newRow("all agree: every one ends") << "aaa" << Outcome::Agreed << "query ends|query ends|query ends";
        QTest::newRow("put back, then every one ends")
            << "apa" << Outcome::Agreed << "query ends|query acts ends|query ends";
        QTest::newRow("refused after another agreed to put back") << "par" << Outcome::Refused << "query|query|query";
        QTest::newRow("put off: nobody ends, each starts its put-back")
            << "opa" << Outcome::PutOff << "query acts|query acts|query";
        QTest::newRow("the user keeps the program while putting back")
            << "pPa" << Outcome::Refused << "query acts|query acts|query";
        QTest::newRow("refused and put off: the refusal holds, nobody acts")
            << "oar" << Outcome::Refused << "query|query|query";
    }
    void programEnd()
    {
        QFETCH(QString, script);
        QFETCH(Outcome, outcome);
        QFETCH(QString, told);
        TThreeOwners three(script);
        QCOMPARE(three.list.AgreeToProgramEnd(), outcome);
        QCOMPARE(three.told(), told);
    }

    // An answer may pump events: a second question meanwhile waits for the first one's outcome.
    void questionWhileAnswering()
    {
        TThreeOwners three(QStringLiteral("paa"));
        bool nestedAction = true;
        Outcome nestedEnd = Outcome::Agreed;
        three.owners[1].whileAnswering = [&] {
            nestedAction = three.list.AgreeToBusAction(TBusAction{QStringLiteral("Language")});
            nestedEnd = three.list.AgreeToProgramEnd();
        };
        QVERIFY(three.list.AgreeToBusAction(TBusAction{QStringLiteral("Setup (F8)")}));
        QVERIFY(!nestedAction);
        QCOMPARE(nestedEnd, Outcome::Agreed); // an end is not held up by a bus action's question...
        TThreeOwners again(QStringLiteral("aaa"));
        again.owners[0].whileAnswering = [&] { nestedEnd = again.list.AgreeToProgramEnd(); };
        QCOMPARE(again.list.AgreeToProgramEnd(), Outcome::Agreed);
        QCOMPARE(nestedEnd, Outcome::PutOff); // ...but a second end waits for the first
        // Once answered, the next question is asked again.
        QVERIFY(three.list.AgreeToBusAction(TBusAction{QStringLiteral("Setup (F8)")}));
    }

    void datalogLinesInOrder()
    {
        TThreeOwners three(QStringLiteral("aaa"));
        for (const TUnitOwnerList::TEntry &entry : three.list.Entries())
            entry.Owner->DatalogLine(entry.Name);
        QCOMPARE(three.told(), QStringLiteral("tool 0|tool 1|tool 2"));
    }
};

QTEST_GUILESS_MAIN(TestUnitOwner)
#include "test_unitowner.moc"
