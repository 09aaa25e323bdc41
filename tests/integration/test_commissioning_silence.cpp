// The commissioning unit silent at "Beenden", against the simulated commissioning unit: a moment's silence is
// ridden out, a longer one keeps the unit until the writes it missed went out again, and the text says what the
// unit holds; after a port that came back the installer confirms the unit first.
#include "gui/busactions.h"
#include "integration/qzv_rig.h"
#include "mainwindow/formmain.h"

#include <QPushButton>

class TestCommissioningSilence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    // The unit falls silent at "Beenden" (the close, F5, the program's end, the button): a short silence is ridden
    // out and the unit is put back; a longer one keeps the unit, the tool saying what is missing: the window stays,
    // a bus action is refused naming it, the program's end asks (declined). Once the unit answers the writes go out
    // again and the technician is told.
    void aSilentUnitAtBalancingOff_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("shortSilence");
        for (const char *way : {"close", "F5", "program end", "button"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, short").arg(QLatin1String(way)))) << way << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, long").arg(QLatin1String(way)))) << way << false;
        }
    }
    void aSilentUnitAtBalancingOff()
    {
        QFETCH(QString, way);
        QFETCH(bool, shortSilence);
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        // Silent from the mode write on: a few requests, or until the test lets it answer.
        if (shortSilence)
            rig.controller.failRequests(1, 6, 0, 2, sim::Fault::silence());
        else
            rig.controller.setFault(1, sim::Fault::silence());
        const QString owedText =
            QStringLiteral("0 := 0, 20 := 0, 22 := 0, 23 := 0, 21 := 0, 24 := 0, 30 := 1, 330 := 1");
        if (way != QLatin1String("button"))
            rig.rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("Die Einregulierung läuft noch"));
        if (!shortSilence) {
            rig.rig.script->expectMessage(
                QStringLiteral("in Register 0: das Gerät antwortet nicht; danach wurde nichts "
                               "mehr gesendet (Register 20, 22, 23, 21, 24, 30, 330). Es kann "
                               "in Betriebsart 9 bleiben. Das Werkzeug behält das Gerät und "
                               "sendet sie, sobald es wieder antwortet."));
            if (way == QLatin1String("F5"))
                rig.rig.script->expectMessage(
                    QStringLiteral("is not possible now: the commissioning tool holds the unit (the unit is not put "
                                   "back: %1 not written).")
                        .arg(owedText));
            if (way == QLatin1String("program end"))
                rig.rig.script->answerQuestion(
                    platform::Button::No,
                    QStringLiteral("Das Gerät ist nicht zurückgesetzt: %1 nicht geschrieben.").arg(owedText));
        }
        const int first = rig.nextTransaction();
        bool agreed = false;
        if (way == QLatin1String("close"))
            tool->close();
        else if (way == QLatin1String("F5"))
            busactions::triggerAction(FormMain, "StartLog1");
        else if (way == QLatin1String("program end"))
            agreed = tool->QueryProgramEnd();
        else
            tool->but_einregulerung_aus->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        // Tried: a short silence needs the mode write more than once.
        int modeWrites = 0;
        for (const sim::Transaction &t : rig.controller.transactions())
            modeWrites += t.number >= first && t.function == 6 && t.start == 0 ? 1 : 0;
        QVERIFY2(modeWrites >= (shortSilence ? 2 : 1), qPrintable(QString::number(modeWrites)));
        if (shortSilence) {
            QCOMPARE(rig.controller.holding(1, 0), quint16(0));
            QCOMPARE(rig.controller.holding(1, 330), quint16(1));
            QVERIFY(!tool->Run.balancingOn());
            QCOMPARE(tool->isVisible(), way != QLatin1String("close"));
            if (way == QLatin1String("program end"))
                QVERIFY(agreed);
            return;
        }
        // Kept: nothing given up, the unit still in mode 9, the window open, logging on.
        QVERIFY(tool->Run.balancingOn());
        QVERIFY(tool->isVisible());
        QVERIFY(rig.form->Logging);
        QVERIFY(!agreed);
        QCOMPARE(rig.controller.holding(1, 0), quint16(9));
        // A bus action is refused, naming what is missing.
        rig.rig.script->expectMessage(
            QStringLiteral("Setup (F8) is not possible now: the commissioning tool holds the unit (the unit is not put "
                           "back: %1 not written).")
                .arg(owedText));
        busactions::triggerAction(FormMain, "Setup1");
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        // The unit answers: the writes go out at its next line, and the technician is told.
        rig.rig.script->expectMessage(
            QStringLiteral("\"Beenden\" hat das Gerät zurückgesetzt: die fehlenden Schreibbefehle wurden gesendet."));
        rig.controller.setFault(1, sim::Fault());
        QVERIFY(QTest::qWaitFor([&] { return !tool->Run.balancingOn(); }, QzvRig::LineWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return rig.rig.script->pending() == 0; }, QzvRig::LineWaitMs));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
        QCOMPARE(rig.controller.holding(1, 330), quint16(1));
        QVERIFY(tool->Run.notWrittenAtEnd().isEmpty());
    }

    // Late answers: the mode write lands, the rest do not. The text says what the unit holds (mode 0), not mode 9.
    void theTextSaysWhatTheUnitHolds()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(rig.balancing(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        rig.controller.failRequests(1, 6, 20, 1, sim::Fault::exception(sim::ServerDeviceFailure));
        rig.rig.script->expectMessage(QStringLiteral("Es ist in Betriebsart 0, die genannten Schreibbefehle fehlen."));
        tool->but_einregulerung_aus->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QVERIFY(!rig.memo().contains(QStringLiteral("Es kann in Betriebsart 9 bleiben")));
        QCOMPARE(rig.controller.holding(1, 0), quint16(0));
    }

    // The port goes during the balancing and comes back (an adapter re-plugged): the tool names the loss and, before
    // "Beenden" writes, asks whether the unit on the port is the one balancing started on. Yes (the same unit came
    // back): it is put back. No (another unit): nothing is written to it, the tool says the first may stay in mode 9,
    // and the answer holds until the port is lost again.
    void aPortThatComesBackIsConfirmed_data()
    {
        QTest::addColumn<bool>("sameUnit");
        QTest::newRow("the same unit") << true;
        QTest::newRow("another unit") << false;
    }
    void aPortThatComesBackIsConfirmed()
    {
        QFETCH(bool, sameUnit);
        sim::SimController other; // outlives the rig's windows
        QzvRig rig;
        QString why;
        QVERIFY2(rig.begin(why), qPrintable(why));
        const QString link = rig.rig.root + QStringLiteral("ttyCOM1");
        QVERIFY(QFile::link(rig.controller.portPath(), link));
        QVERIFY(rig.rig.set("SerialPorts", "COM1", link));
        QVERIFY2(rig.start(why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        tool->but_einregulerung_an->click();
        QVERIFY(tool->Run.balancingOn());
        QCOMPARE(rig.controller.holding(1, 0), quint16(9));

        const int losses = rig.form->ModbusPanel->PortLosses();
        rig.controller.stop();
        QVERIFY(QTest::qWaitFor([&] { return rig.form->ModbusPanel->PortLosses() > losses; }, QzvRig::LineWaitMs));
        QVERIFY(QFile::remove(link));
        sim::SimController &back = sameUnit ? rig.controller : other;
        QVERIFY2(back.start(&why), qPrintable(why));
        if (!sameUnit) {
            QVERIFY2(other.loadProfile(rig.rig.qzvProfile(), &why), qPrintable(why));
            sim::QzvModel::seed(other, 1);
        }
        QVERIFY(QFile::link(back.portPath(), link));
        QVERIFY(rig.moreLines(2));
        QVERIFY2(rig.memo().contains(QStringLiteral("Die Verbindung zum Gerät war unterbrochen und wird neu geöffnet")),
                 qPrintable(rig.memo()));

        rig.rig.script->answerQuestion(sameUnit ? platform::Button::Yes : platform::Button::No,
                                       QStringLiteral("Ist am Anschluss das Gerät, an dem die Einregulierung begann?"));
        if (!sameUnit)
            rig.rig.script->expectMessage(QStringLiteral(
                "nicht gesendet: vom Gerät am Anschluss ist seit der Unterbrechung nicht bekannt, dass "
                "es das Gerät ist, an dem die Einregulierung begann. Es kann in Betriebsart 9 bleiben."));
        tool->but_einregulerung_aus->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n') + rig.memo()));
        QCOMPARE(rig.rig.script->pending(), 0);
        // Not put back, the balancing stays on in the tool: "Beenden" may be pressed again once the unit is back.
        QCOMPARE(tool->Run.balancingOn(), !sameUnit);
        if (sameUnit) {
            QCOMPARE(rig.controller.holding(1, 0), quint16(0));
            QCOMPARE(rig.controller.holding(1, 330), quint16(1));
        } else {
            QCOMPARE(rig.controller.holding(1, 0), quint16(9));
            // Pressed again with the same unit on the port: decided, it is not asked again and gets nothing.
            rig.rig.script->expectMessage(QStringLiteral("Es kann in Betriebsart 9 bleiben."));
            tool->but_einregulerung_aus->click();
            QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
            QCOMPARE(rig.rig.script->pending(), 0);
            for (const sim::Transaction &t : other.transactions())
                QVERIFY(t.function != 6);
        }
    }
};

QTEST_MAIN(TestCommissioningSilence)
#include "test_commissioning_silence.moc"
