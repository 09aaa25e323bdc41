// What the maintenance tool's writes leave in the unit when it does not take them, and what it does after the port
// came back: a step's write the unit refused or did not keep is told and counts as not made, a step's end the unit
// did not answer is kept and sent again, and a put-back after the port came back reaches only the visit's own unit.
#include "integration/wartungrig.h"
#include "link/modbuspanel.h"
#include "tools/flashblocks.h"

#include <QPlainTextEdit>

Q_DECLARE_METATYPE(sim::Fault)

namespace {

const QString OtherId = QStringLiteral("60002412431000421299999");

QVector<quint16> withId(QVector<quint16> Area, const QString &Id)
{
    for (int i = 0; i < Id.size(); ++i)
        Area[i] = Id.at(i).unicode();
    return Area;
}

// The writes that change what a unit holds: every write but the flash block's unlock, area and command.
QStringList unitWrites(const sim::SimController &Unit, int First)
{
    QStringList out;
    for (const sim::Transaction &t : Unit.transactions()) {
        if (t.number >= First && t.function == 6 && t.start != 438 && t.start != 180 && t.start != 179)
            out << brief(t);
    }
    return out;
}

bool usable(const QPushButton *b)
{
    return WartungPopupForm->isVisible() && !b->isHidden() && b->isEnabled();
}

} // namespace

class TestWartungPutBack : public QObject
{
    Q_OBJECT

    std::unique_ptr<WartungRig> m_rig;

private slots:
    void cleanup() { m_rig.reset(); }

    // At the bypass step: the pop-up's drive refused or not kept is told and moves the step nowhere; the step's
    // end the unit did not answer for a moment is ridden out, one it did not answer past the waits keeps the unit
    // and goes out with the next tick.
    void stepWritesTheUnitDoesNotTake_data()
    {
        QTest::addColumn<bool>("atTheEnd"); // the step's end write, else the pop-up's "Fahren auf"
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("told"); // empty: nothing to tell
        QTest::newRow("drive refused") << false << sim::Fault::exception(2) << 1
                                       << "Schreibbefehl nicht ausgeführt: 21 := 1 (refused, exception 2).";
        QTest::newRow("drive not kept") << false << sim::Fault::unstored() << 1
                                        << "Schreibbefehl nicht ausgeführt: 21 := 1 (the unit holds 2).";
        QTest::newRow("step's end, a moment's silence") << true << sim::Fault::silence() << 1 << QString();
        QTest::newRow("step's end unanswered")
            << true << sim::Fault::silence() << 4 << "Gerät nicht zurückgesetzt (das Gerät antwortet nicht";
    }
    void stepWritesTheUnitDoesNotTake()
    {
        QFETCH(bool, atTheEnd);
        QFETCH(sim::Fault, fault);
        QFETCH(int, times);
        QFETCH(QString, told);
        m_rig = std::make_unique<WartungRig>();
        WartungRig &rig = *m_rig;
        QString error;
        QVERIFY2(rig.start(&error), qPrintable(error));
        TWartungtool &tool = *Wartungtool;
        TWartungPopupForm &popup = *WartungPopupForm;
        tool.show();
        tool.StartBtn->click();
        QVERIFY(driveTo(24));
        // The step's own first drive (21 := 2) is out.
        QVERIFY(QTest::qWaitFor([&] { return tool.TickCount >= 1 && usable(popup.FahrenAufBtn); }, 10000));
        QCOMPARE(rig.sim.holding(1, 21), quint16(2));
        if (atTheEnd) {
            popup.FahrenRunterBtn->click();
            QVERIFY(QTest::qWaitFor([&] { return tool.TickCount == 99 && usable(popup.OKBtn); }, 10000));
        }
        rig.sim.failRequests(1, 6, 21, times, fault);
        if (!told.isEmpty()) {
            rig.rig.script->expectMessage(told);
            if (atTheEnd)
                rig.rig.script->expectMessage(QStringLiteral("Gerät zurückgesetzt: die fehlenden Schreibbefehle"));
        }
        (atTheEnd ? popup.OKBtn : popup.FahrenAufBtn)->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.rig.script->pending() == 0; }, 20000));
        if (atTheEnd && told.isEmpty()) {
            QCOMPARE(rig.rig.script->shown().size(), 0);
            QVERIFY(tool.Run.kept().Empty());
            QCOMPARE(rig.sim.holding(1, 21), quint16(0));
        } else if (atTheEnd) {
            QVERIFY2(rig.rig.script->shown().at(rig.rig.script->shown().size() - 2).text.contains("21 := 0"),
                     qPrintable(rig.rig.script->shown().at(rig.rig.script->shown().size() - 2).text));
            QVERIFY(QTest::qWaitFor([&] { return tool.Run.kept().Empty(); }, 10000));
            QCOMPARE(rig.sim.holding(1, 21), quint16(0));
            QVERIFY(QTest::qWaitFor([&] { return tool.CurrentStep == 25; }, 10000));
        } else {
            // Not made: the step is not in manual mode, as it would be after a drive the unit took.
            QCOMPARE(tool.CurrentStep, quint8(24));
            QVERIFY(tool.TickCount != 99);
            QVERIFY(tool.Run.kept().Empty());
        }
        tool.StopBtn->click();
        QCOMPARE(rig.sim.holding(1, 449), quint16(2));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    // The port goes during a visit and comes back with the visit's unit or another behind it. The tool names the
    // loss; its stop confirms the unit by the ID number read at START, else asks the technician; nothing reaches
    // another unit, and nothing is kept for it.
    void portThatComesBack_data()
    {
        QTest::addColumn<bool>("idAtStart");
        QTest::addColumn<bool>("sameUnit");
        QTest::newRow("ID number read, the same unit") << true << true;
        QTest::newRow("ID number read, another unit") << true << false;
        QTest::newRow("no ID number, the technician: the same") << false << true;
        QTest::newRow("no ID number, the technician: another") << false << false;
    }
    void portThatComesBack()
    {
        QFETCH(bool, idAtStart);
        QFETCH(bool, sameUnit);
        m_rig = std::make_unique<WartungRig>();
        WartungRig &rig = *m_rig;
        rig.viaLink = true;
        QString error;
        QVERIFY2(rig.start(&error), qPrintable(error));
        TWartungtool &tool = *Wartungtool;
        const QString startId = idAtStart ? QStringLiteral("60002412431000421213021") : QString();
        if (!idAtStart) {
            rig.sim.setFlashArea(1, 6, withId(rig.sim.flashArea(1, 6), QStringLiteral("ABC")));
            // Read when the window shows, and again at START.
            rig.rig.script->expectMessage(QStringLiteral("ID-Nummer konnte nicht gelesen werden"));
            rig.rig.script->expectMessage(QStringLiteral("ID-Nummer konnte nicht gelesen werden"));
        }
        tool.show();
        tool.StartBtn->click();
        QVERIFY(driveTo(2));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.sim.holding(1, 449), quint16(1));

        sim::SimController other;
        rig.sim.stop();
        QVERIFY(QFile::remove(rig.portLink()));
        QVERIFY(QTest::qWaitFor(
            [&] { return tool.AbluftpunkteMemo->toPlainText().contains("Verbindung zum Gerät unterbrochen"); },
            WartungRig::WaitMs));
        QVERIFY(rig.rig.eventLog().contains(QStringLiteral("Wartung: the link lost the port and opened it again")));
        sim::SimController &back = sameUnit ? rig.sim : other;
        QVERIFY(back.start());
        if (!sameUnit) {
            other.addNode(1);
            sim::Unit820Model::seed(other, 1);
            other.setFlashArea(1, 6, withId(other.flashArea(1, 6), OtherId));
        }
        const int first = back.nextTransactionNumber();
        QVERIFY(rig.pointPortAt(back));
        QVERIFY(QTest::qWaitFor([&] { return back.nextTransactionNumber() > first + 3; }, WartungRig::WaitMs));

        if (!idAtStart)
            rig.rig.script->answerQuestion(sameUnit ? platform::Button::Yes : platform::Button::No,
                                           QStringLiteral("dasselbe Gerät wie bei Ablauf START"));
        if (!sameUnit)
            rig.rig.script->expectMessage(
                QStringLiteral("Gerät nicht zurückgesetzt: nicht gesendet: 16 := 9, 109 := ****, 108 := 1000, "
                               "16 := 0, 108 := 0, 109 := 0, 449 := 2 (") +
                (idAtStart ? QStringLiteral("am Anschluss ist ein anderes Gerät (ID-Nummer %1, bei Ablauf START %2)")
                                 .arg(OtherId, startId)
                           : QStringLiteral("am Anschluss ist seit der Unterbrechung nicht sicher dasselbe Gerät")));
        tool.StopBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(tool.StartBtn->isEnabled());
        // Nothing is kept for a unit the writes do not belong to.
        QVERIFY(!tool.Run.holdsUnit());
        const QStringList written = unitWrites(back, first);
        if (sameUnit) {
            QCOMPARE(written, (QStringList{"w16=9", "w109=8738", "w108=1000", "w16=0", "w108=0", "w109=0", "w449=2"}));
            QCOMPARE(rig.sim.holding(1, 449), quint16(2));
        } else {
            QVERIFY2(written.isEmpty(), qPrintable(written.join(',')));
            QCOMPARE(other.holding(1, 449), quint16(0));
        }
        // The ID number was read again before the first write.
        QStringList sent;
        for (const sim::Transaction &t : back.transactions()) {
            if (t.number >= first)
                sent << brief(t);
        }
        QCOMPARE(sent.contains(QStringLiteral("r20000x23")), idAtStart);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        other.stop();
    }
};

QTEST_MAIN(TestWartungPutBack)
#include "test_wartung_putback.moc"
