// Putting the commissioning unit back after the air balancing, against the simulated commissioning unit: the
// balancing-off writes, each confirmed by what the unit holds, and every way out while it runs (the tool's close,
// the program's end, the main window's actions).
#include "gui/busactions.h"
#include "integration/qzv_rig.h"
#include "mainwindow/formmain.h"
#include "platform/scope.h"
#include "tools/toolwidgets.h"

#include <QPushButton>
#include <QTimer>

namespace {

using Writes = QVector<QPair<int, int>>;

QString vcl(const QWidget *w)
{
    return platform::VclColor::toText(ToolWidgets::Colour(w));
}

} // namespace

class TestCommissioningPutBack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    // Balancing off with one write not made: a refused one is named and the writes after it still go out (the text
    // says the mode the unit holds); the mode acknowledged but not kept is told, not counted as put back. Balancing
    // stays on, the run names that register; done again, it puts all of them back.
    void aBalancingOffWriteNotMadeIsNamedAndTheRestGoOut_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("told");
        QTest::newRow("T06 refused") << 22 << true
                                     << QStringLiteral("\"Beenden\" hat das Gerät nicht zurückgesetzt: \"Energieregler "
                                                       "Position\" 0 in Register 22: das Gerät hat es abgelehnt "
                                                       "(Ausnahme 4). Es ist in Betriebsart 0, die genannten "
                                                       "Schreibbefehle fehlen.");
        QTest::newRow("mode not stored") << 0 << false
                                         << QStringLiteral("\"Beenden\" hat das Gerät nicht zurückgesetzt: "
                                                           "\"Betriebsart\" 0 in Register 0: das Gerät hält 9. Es kann "
                                                           "in Betriebsart 9 bleiben.");
    }
    void aBalancingOffWriteNotMadeIsNamedAndTheRestGoOut()
    {
        QFETCH(int, reg);
        QFETCH(bool, refused);
        QFETCH(QString, told);
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.controller.failRequests(1, 6, reg, 1,
                                    refused ? sim::Fault::exception(sim::ServerDeviceFailure) : sim::Fault::unstored());
        rig.rig.script->expectMessage(told);
        int first = rig.nextTransaction();
        tool->but_einregulerung_aus->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        const Writes all{{0, 0}, {20, 0}, {22, 0}, {23, 0}, {21, 0}, {24, 0}, {30, 1}, {330, 1}};
        Writes acknowledged = all;
        if (refused)
            acknowledged.removeOne(qMakePair(22, 0));
        QCOMPARE(rig.writesFrom(first), acknowledged);
        QCOMPARE(rig.controller.holding(1, 0), quint16(refused ? 0 : 9));
        QVERIFY(tool->Run.balancingOn());
        QCOMPARE(tool->Run.notWrittenAtEnd(), QList<int>{reg});
        QCOMPARE(vcl(tool->but_einregulerung_aus), QStringLiteral("clGray"));
        QVERIFY(rig.form->MemoEventLog->toPlainText().contains(told));

        first = rig.nextTransaction();
        tool->but_einregulerung_aus->click();
        QCOMPARE(rig.writesFrom(first), all);
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QVERIFY(!tool->Run.balancingOn());
        QVERIFY(tool->Run.notWrittenAtEnd().isEmpty());
        QCOMPARE(vcl(tool->but_einregulerung_aus), QStringLiteral("clGreen"));
    }

    // After "Starten" (the unit in mode 9) every action of the main window that takes the bus is refused, naming the
    // tool: logging and the poll go on, and "Beenden" then puts the mode back. F10 only brings the open tool up.
    void busActionsDuringBalancingAreRefused()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        const QString refusal =
            QStringLiteral("is not possible now: the commissioning tool holds the unit (the air balancing runs, "
                           "operating mode 9).");
        QStringList names;
        for (const busactions::Action &action : busactions::refusedActions()) {
            names << QLatin1String(action.name);
            rig.rig.script->expectMessage(refusal);
            action.trigger();
            const QString row = QLatin1String(action.name) + QLatin1Char(' ') + rig.failures().join('\n');
            QVERIFY2(rig.failures().isEmpty(), qPrintable(row));
            QVERIFY2(rig.rig.script->pending() == 0, qPrintable(row));
            QVERIFY2(rig.form->Logging && !rig.form->LogState.PollingStopped, qPrintable(row));
            QVERIFY2(tool->Run.balancingOn() && tool->isVisible(), qPrintable(row));
        }
        for (const char *named : {"Save setpoints", "Setup (F8)", "Open profile (F2)"})
            QVERIFY(names.contains(QLatin1String(named)));
        const QString memo = rig.memo();
        rig.form->Inbreibnametool1Click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QVERIFY(tool->isVisible() && tool->Run.balancingOn());
        QCOMPARE(tool->Steppage->currentWidget(), tool->Einregulerung);
        QCOMPARE(rig.memo(), memo);
        QVERIFY(rig.moreLines(2));
        QCOMPARE(rig.controller.holding(1, 0), quint16(9));

        tool->but_einregulerung_aus->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QVERIFY(!tool->Run.balancingOn());
        QVERIFY(tool->Run.notWrittenAtEnd().isEmpty());
    }

    // While a balancing-off write waits on a unit that has not answered yet, even the logging stop is refused at once,
    // without a question; the write goes on, and the unit is put back.
    void busActionWhileABalancingOffWriteWaitsIsRefused()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.controller.failRequests(1, 6, 0, 1, sim::Fault::delay(50));
        const int first = rig.nextTransaction();
        const busactions::Action action = busactions::loggingButton().first();
        bool triggered = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, tool, [&] {
            const QVector<sim::Transaction> log = rig.controller.transactions();
            const bool modeWriteOut = std::any_of(log.cbegin(), log.cend(), [&](const sim::Transaction &t) {
                return t.number >= first && t.function == 6 && t.start == 0;
            });
            if (!modeWriteOut || triggered)
                return;
            triggered = true;
            watch.stop();
            rig.rig.script->expectMessage(QStringLiteral(
                "is not possible now: the commissioning tool holds the unit (a write waits on the unit)."));
            action.trigger();
        });
        watch.start(1);
        tool->but_einregulerung_aus->click();
        watch.stop();
        QVERIFY(triggered);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(rig.form->Logging);
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QVERIFY(!tool->Run.balancingOn());
    }

    // The logging stop during the balancing asks: yes ends the balancing first (the mode put back), then logging
    // stops; no changes nothing. The tool's close works either way afterwards.
    void theLoggingStopDuringBalancingAsksAndPutsTheUnitBack_data() { busactions::loggingStopRows(); }
    void theLoggingStopDuringBalancingAsksAndPutsTheUnitBack()
    {
        QFETCH(int, way);
        QFETCH(bool, yes);
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.rig.script->answerQuestion(yes ? platform::Button::Yes : platform::Button::No,
                                       QStringLiteral("und die Datenaufzeichnung beenden?"));
        const int first = rig.nextTransaction();
        busactions::loggingButton().at(way).trigger();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        if (yes) {
            QVERIFY(!tool->Run.balancingOn());
            QVERIFY(tool->Run.notWrittenAtEnd().isEmpty());
            QCOMPARE(rig.controller.holding(1, 0), quint16(0));
            QCOMPARE(rig.writesFrom(first).first(), qMakePair(0, 0));
            QVERIFY(!rig.form->Logging);
        } else {
            QVERIFY(tool->Run.balancingOn());
            QVERIFY(rig.form->Logging);
            QVERIFY(rig.moreLines(1));
            QVERIFY(rig.writesFrom(first).isEmpty());
            QCOMPARE(rig.controller.holding(1, 0), quint16(9));
            rig.rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("Die Einregulierung läuft noch"));
        }
        tool->close();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(!tool->isVisible());
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
    }

    // The program's end while "Starten" waits on a slow unit: the tool refuses it at first, the sequence stops at
    // its next step, and once it has returned the end comes again: asked, the unit put back, the program ends.
    void aProgramEndDuringASlowWriteWaitsForTheSequence()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(rig.started(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.controller.failRequests(1, 6, 20, 1, sim::Fault::delay(50)); // T01, the second write
        rig.rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("Die Einregulierung läuft noch"));
        const int first = rig.nextTransaction();
        bool asked = false, agreed = true, pending = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, tool, [&] {
            const QVector<sim::Transaction> log = rig.controller.transactions();
            const bool slowWriteOut = std::any_of(log.cbegin(), log.cend(), [&](const sim::Transaction &t) {
                return t.number >= first && t.function == 6 && t.start == 20;
            });
            if (!slowWriteOut || asked)
                return;
            asked = true;
            watch.stop();
            // As the main window asks it.
            agreed = tool->QueryProgramEnd();
            pending = tool->ProgramEndPending();
        });
        watch.start(1);
        tool->but_einregulerung_an->click();
        QVERIFY(asked);
        QVERIFY(!agreed);
        QVERIFY(pending);
        QVERIFY(QTest::qWaitFor([&] { return rig.form->Closing(); }, QzvRig::LineWaitMs));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        // Nothing of "Starten" after the write it waited on; the balancing-off writes put the mode back.
        QCOMPARE(rig.writesFrom(first).mid(0, 3), (Writes{{0, 9}, {20, 3}, {0, 0}}));
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QVERIFY(!tool->Run.balancingOn());
    }

    // Closing the tool while "Starten" runs (mode 9 already sent), or ending the program with balancing on: the
    // technician is asked, and the balancing-off writes put the unit back; "No" keeps the tool open. The tool lets
    // go of the link only once the program really ends.
    void leavingWithBalancingOnPutsTheUnitBack_data()
    {
        QTest::addColumn<bool>("duringStart");
        QTest::addColumn<bool>("programEnd");
        QTest::addColumn<bool>("yes");
        QTest::newRow("window closed during Starten") << true << false << true;
        QTest::newRow("window closed, no") << true << false << false;
        QTest::newRow("program end after Starten") << false << true << true;
    }
    void leavingWithBalancingOnPutsTheUnitBack()
    {
        QFETCH(bool, duringStart);
        QFETCH(bool, programEnd);
        QFETCH(bool, yes);
        QzvRig rig;
        QString why;
        QVERIFY2(rig.started(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.rig.script->answerQuestion(yes ? platform::Button::Yes : platform::Button::No,
                                       QStringLiteral("Die Einregulierung läuft noch"));
        const int first = rig.nextTransaction();
        QTimer watch;
        if (duringStart) {
            connect(&watch, &QTimer::timeout, tool, [&] {
                if (rig.controller.holding(1, 0) == 9) {
                    watch.stop();
                    tool->close();
                }
            });
            watch.start(1);
        }
        tool->but_einregulerung_an->click();
        if (programEnd)
            QCOMPARE(tool->QueryProgramEnd(), yes);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        // The German question has German buttons.
        const auto shown = rig.rig.script->shown();
        const auto asked = std::find_if(shown.cbegin(), shown.cend(), [](const auto &s) {
            return s.text.contains(QStringLiteral("Die Einregulierung läuft noch"));
        });
        QVERIFY(asked != shown.cend());
        QCOMPARE(asked->captions.value(platform::Button::Yes), QStringLiteral("Ja"));
        QCOMPARE(asked->captions.value(platform::Button::No), QStringLiteral("Nein"));
        const Writes writes = rig.writesFrom(first);
        QVERIFY(!writes.isEmpty());
        QCOMPARE(writes.first(), qMakePair(0, 9));
        if (!yes) {
            QVERIFY(tool->isVisible());
            QVERIFY(tool->Run.balancingOn());
            return;
        }
        // The balancing-off writes, mode 0 first, the last one the rooms' release.
        QVERIFY(writes.contains(qMakePair(0, 0)));
        QCOMPARE(writes.last(),
                 qMakePair(Commissioning::RegisterAddress(tool->File.raumkonfiguration, QStringLiteral("L131")), 1));
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QVERIFY(!tool->Run.balancingOn());
        QVERIFY(tool->Run.notWrittenAtEnd().isEmpty());
        if (!programEnd)
            QVERIFY(!tool->isVisible());
        if (programEnd) {
            // A later tool may still keep the program: until every tool agreed, this one refreshes and writes on,
            // and asked again it agrees at once.
            QVERIFY(tool->UpdateValues->Enabled() && tool->UnitWatch->Enabled());
            const int kept = rig.nextTransaction();
            QVERIFY(tool->NamedWrite(QStringLiteral("T06_MADR"), tool->File.einregulerung,
                                     QStringLiteral("einregulerung"), 4));
            QVERIFY(!rig.writesFrom(kept).isEmpty());
            QVERIFY(tool->QueryProgramEnd());
            QCOMPARE(rig.rig.script->pending(), 0);
            // Once the program ends, the tool writes nothing more.
            tool->ProgramEnds();
            QVERIFY(!tool->UpdateValues->Enabled() && !tool->UnitWatch->Enabled());
            const int after = rig.nextTransaction();
            QVERIFY(!tool->NamedWrite(QStringLiteral("T06_MADR"), tool->File.einregulerung,
                                      QStringLiteral("einregulerung"), 4));
            QVERIFY(rig.moreLines(1));
            QVERIFY(rig.writesFrom(after).isEmpty());
        }
    }
};

QTEST_MAIN(TestCommissioningPutBack)
#include "test_commissioning_putback.moc"
