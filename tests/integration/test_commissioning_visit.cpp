// The commissioning visit without its window and without the main window: the real link polling the simulated
// commissioning unit, a fake host, and the visit fed a line per cycle. The start, balancing on and off, the put-back
// a bus action and the program end ask for, each counted by what went to the unit and what it holds.
#include "integration/linkrig.h"
#include "qzvmodel.h"
#include "support/fakehost.h"
#include "tools/commissioningvisit.h"

#include <QPair>
#include <QVector>

namespace {

using Writes = QVector<QPair<int, int>>;

constexpr int LineWaitMs = 60000;
// The balancing-off writes of the sample's commissioning file, in their order.
const Writes OffWrites{{0, 0}, {20, 0}, {22, 0}, {23, 0}, {21, 0}, {24, 0}, {30, 1}, {330, 1}};

class VisitRig
{
public:
    bool begin(QString &why)
    {
        if (!link.setUp({}, &why, QStringLiteral("qzv_english.pls")))
            return false;
        sim::QzvModel::seed(link.sim, 1);
        host.FakeLink = link.panel.get();
        host.FakeDataRoot = link.root;
        visit.View.ShowBalancing = [this](bool On) { shownOn << On; };
        if (!visit.Prepare() || !visit.LoadFile(QStringLiteral("commissioning_qzv.ini"))) {
            why = QStringLiteral("the visit was not prepared on the sample's commissioning file");
            return false;
        }
        // As the main window hands each cycle's line to the visit.
        link.onCycle = [this] { visit.DatalogLine(QStringLiteral("%1;17.12.2026;12:00:00;").arg(link.cycles)); };
        if (!link.startPolling()) {
            why = QStringLiteral("the link did not start polling");
            return false;
        }
        return true;
    }
    // The start as the window runs it, once a line is there (a busy machine may need longer for the first cycle
    // than the visit's own, time-scaled, wait).
    bool start(QString &why)
    {
        if (!QTest::qWaitFor([this] { return !visit.DatalogLines.isEmpty(); }, LineWaitMs)) {
            why = QStringLiteral("no datalog line came");
            return false;
        }
        if (!action([this] { return visit.Start(); }) || !visit.Run.started()) {
            why = QStringLiteral("the visit did not start");
            return false;
        }
        return true;
    }
    bool balancingOn(QString &why)
    {
        if (action([this] { return visit.StartBalancing(); }) && visit.Run.balancingOn() && link.sim.holding(1, 0) == 9)
            return true;
        why = QStringLiteral("the balancing did not start: ") + visit.MemoLines.join(QLatin1Char('\n'));
        return false;
    }
    // One click's action, as the window runs it.
    bool action(const std::function<bool()> &Body)
    {
        if (!visit.Run.beginAction())
            return false;
        const bool done = Body();
        visit.Run.endAction();
        visit.ActionReturned();
        return done;
    }
    Writes writesFrom(int first) const
    {
        Writes writes;
        for (const sim::Transaction &t : link.transactionsFrom(first)) {
            if (t.function == 6 && t.ok())
                writes.append({t.start, int(t.written.value(0))});
        }
        return writes;
    }
    int next() const { return link.sim.nextTransactionNumber(); }
    // Lets a few more cycles come: what phase one might have sent has had its turn.
    bool moreLines(int Count)
    {
        const qsizetype wanted = visit.DatalogLines.size() + Count;
        return QTest::qWaitFor([&] { return visit.DatalogLines.size() >= wanted; }, LineWaitMs);
    }

    // Declared first: the link and the controller outlive the visit that writes through them.
    LinkRig link;
    testsupport::ScopedPrompts script;
    TFakeHost host{nullptr};
    TCommissioningVisit visit{&host};
    QList<bool> shownOn;
};

} // namespace

class TestCommissioningVisitSim : public QObject
{
    Q_OBJECT

    static bool started(VisitRig &rig, QString &why) { return rig.begin(why) && rig.start(why); }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    // The start asks for logging and reads the lines it is given; balancing on puts the unit in mode 9, balancing
    // off puts it back through the shared put-back: every write held by the unit, the run back to started.
    void theVisitStartsAndBalancesOnAndOff()
    {
        VisitRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        QCOMPARE(rig.host.StartLogCalls, 1);
        QVERIFY2(rig.balancingOn(why), qPrintable(why));
        QCOMPARE(rig.shownOn, QList<bool>{true});
        const int first = rig.next();
        QVERIFY(rig.action([&rig] { return rig.visit.BalancingOffSequence(); }));
        QCOMPARE(rig.writesFrom(first), OffWrites);
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(0));
        QCOMPARE(rig.link.sim.holding(1, 330), quint16(1));
        QVERIFY(!rig.visit.Run.balancingOn());
        QVERIFY(rig.visit.Run.notWrittenAtEnd().isEmpty());
        QCOMPARE(rig.shownOn, (QList<bool>{true, false}));
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
    }

    // A bus action during balancing: one that does not let the user get out is refused and nothing goes to the
    // unit; the logging stop is answered with the user's yes and nothing goes out either, until phase two puts the
    // unit back.
    void aBusActionIsRefusedOrPutBackOnlyInPhaseTwo()
    {
        VisitRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        QVERIFY2(rig.balancingOn(why), qPrintable(why));

        int first = rig.next();
        rig.script->expectMessage(QStringLiteral("Setup (F8) is not possible now: the commissioning tool holds the "
                                                 "unit (the air balancing runs, operating mode 9)."));
        const TBusAction setup{QStringLiteral("Setup (F8)"), false, nullptr};
        QCOMPARE(rig.visit.QueryBusAction(setup), TUnitOwner::Answer::Refuse);

        const TBusAction stop{QStringLiteral("Logging stop"), true, nullptr};
        rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("Datenaufzeichnung beenden"));
        QCOMPARE(rig.visit.QueryBusAction(stop), TUnitOwner::Answer::PutBack);
        QVERIFY(rig.moreLines(2));
        QVERIFY(rig.writesFrom(first).isEmpty());
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(9));
        QVERIFY(rig.visit.Run.balancingOn());

        first = rig.next();
        QVERIFY(rig.visit.BusActionAgreed(stop));
        QCOMPARE(rig.writesFrom(first), OffWrites);
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(0));
        QVERIFY(!rig.visit.Run.balancingOn());
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
    }

    // The finish puts the unit back, then to mode 3; without a whole cycle's values it saves nothing and says so,
    // and the window is not to close.
    void theFinishPutsTheUnitBackAndSavesNothingWithoutValues()
    {
        VisitRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        QVERIFY2(rig.balancingOn(why), qPrintable(why));
        const QString notSaved = QStringLiteral("Das Gerät antwortet nicht: es hat keinen vollständigen Satz Werte "
                                                "geschickt, die Einstellungen wurden nicht gespeichert.");
        rig.script->expectMessage(notSaved + QStringLiteral("\nDie Sollwerte wurden nicht gespeichert: das Tool "
                                                            "bleibt offen. \"Fertigstellen\" drücken"));
        const int first = rig.next();
        QVERIFY(!rig.action([&rig] { return rig.visit.Finish(QStringLiteral("Fertigstellen")); }));
        QCOMPARE(rig.writesFrom(first), OffWrites + Writes({{0, 3}}));
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(3));
        QVERIFY(!rig.visit.Run.balancingOn());
        QCOMPARE(rig.host.Events.last(), QStringLiteral("Commissioning tool: ") + notSaved);
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
    }

    // The program end during balancing: the answer sends nothing; phase two puts the unit back; the end releases
    // the link, and a write after it goes nowhere.
    void theProgramEndPutsTheUnitBackThenReleasesTheLink()
    {
        VisitRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        QVERIFY2(rig.balancingOn(why), qPrintable(why));

        int first = rig.next();
        rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("schließen"));
        QCOMPARE(rig.visit.QueryProgramEnd(), TUnitOwner::Answer::PutBack);
        QVERIFY(rig.moreLines(2));
        QVERIFY(rig.writesFrom(first).isEmpty());
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(9));

        first = rig.next();
        QVERIFY(rig.visit.ProgramEndAgreed());
        QCOMPARE(rig.writesFrom(first), OffWrites);
        QCOMPARE(rig.link.sim.holding(1, 0), quint16(0));
        QVERIFY(!rig.visit.ProgramEndPending());

        rig.visit.ProgramEnds();
        QVERIFY(rig.visit.Run.released());
        first = rig.next();
        QVERIFY(!rig.visit.ConfirmedWrite(9, 0, QStringLiteral("after the end")));
        QVERIFY(rig.moreLines(1));
        QVERIFY(rig.writesFrom(first).isEmpty());
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
    }
};

QTEST_MAIN(TestCommissioningVisitSim)
#include "test_commissioning_visit.moc"
