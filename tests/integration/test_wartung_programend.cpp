// Ending Korvel while the maintenance tool has the unit out of its normal state: a visit under way is stopped, a
// stop's missing writes are tried once more, what is still missing is named and asked about (never on a signal),
// and the event log names every write not made.
#include "integration/wartungrig.h"
#include "link/modbuspanel.h"
#include "platform/shutdownsignals.h"
#include "tools/wartungpopup.h"
#include "tools/wartungtool.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <csignal>

namespace {

const QString StopWritesText =
    QStringLiteral("16 := 9, 109 := ****, 108 := 1000, 16 := 0, 108 := 0, 109 := 0, 449 := 2");

// The event log as the program saved it when it ended.
QString savedEventLog(const WartungRig &rig)
{
    const QDir logs(rig.rig.root + QStringLiteral("log/systemlog"));
    const QStringList files = logs.entryList({QStringLiteral("*eventlog.log")}, QDir::Files);
    return files.size() == 1 ? QString::fromLatin1(testsupport::readFile(logs.filePath(files.first()))) : QString();
}

} // namespace

class TestWartungProgramEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<WartungRig> m_rig;

    WartungRig &startRig()
    {
        m_rig = std::make_unique<WartungRig>();
        QString error;
        if (!m_rig->start(&error))
            qFatal("%s", qPrintable(error));
        m_rig->sim.setLiveRunning(true, 20, 20.0);
        Wartungtool->show();
        return *m_rig;
    }

    // START, the checklist at step 2, then the unit falls silent and STOP cannot put it back.
    void stopOnASilentUnit(WartungRig &rig)
    {
        Wartungtool->StartBtn->click();
        QVERIFY(driveTo(2));
        rig.sim.setFault(1, sim::Fault::silence());
        rig.rig.script->expectMessage(QStringLiteral("Gerät nicht zurückgesetzt"));
        Wartungtool->StopBtn->click();
        QVERIFY(Wartungtool->StartBtn->isEnabled());
        QCOMPARE(rig.sim.holding(1, 449), quint16(1));
    }

private slots:
    void cleanup() { m_rig.reset(); }

    void closeTriesTheStopsWritesOnceMore_data()
    {
        QTest::addColumn<bool>("unitBack");
        QTest::addColumn<int>("answer"); // to the question, when the unit is still silent
        QTest::newRow("the unit answers again: no question") << true << 0;
        QTest::newRow("still silent, No: Korvel stays") << false << int(platform::Button::No);
        QTest::newRow("still silent, Yes: Korvel ends") << false << int(platform::Button::Yes);
    }
    void closeTriesTheStopsWritesOnceMore()
    {
        QFETCH(bool, unitBack);
        QFETCH(int, answer);
        WartungRig &rig = startRig();
        stopOnASilentUnit(rig);
        if (QTest::currentTestFailed())
            return;
        if (unitBack)
            rig.sim.setFault(1, sim::Fault());
        else
            rig.rig.script->answerQuestion(platform::Button(answer), QStringLiteral("Korvel trotzdem beenden?"));
        rig.form->close();
        QCOMPARE(rig.rig.script->pending(), 0);
        if (!unitBack)
            QVERIFY(rig.rig.script->shown().last().text.contains(StopWritesText));

        if (answer == int(platform::Button::No)) {
            QVERIFY(rig.form->isVisible());
            // The retries go on: once the unit answers, the writes go out and Korvel ends without a question.
            rig.rig.script->expectMessage(QStringLiteral("Gerät zurückgesetzt"));
            rig.sim.setFault(1, sim::Fault());
            QVERIFY(QTest::qWaitFor([&] { return rig.rig.script->pending() == 0; }, 20000));
            rig.form->close();
        }
        QVERIFY(!rig.form->isVisible());
        const QString log = savedEventLog(rig);
        if (answer == int(platform::Button::Yes)) {
            QCOMPARE(rig.sim.holding(1, 449), quint16(1));
            QVERIFY2(
                log.contains(QStringLiteral("Korvel ends with the unit not reset, not written: ") + StopWritesText),
                qPrintable(log));
        } else {
            QCOMPARE(rig.sim.holding(1, 449), quint16(2));
            QCOMPARE(rig.sim.holding(1, 16), quint16(0));
            QVERIFY2(log.contains(QStringLiteral("the writes of the stop were sent")), qPrintable(log));
        }
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void closeDuringAVisitOnASilentUnit_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("missing");
        QTest::newRow("an inspection") << 2 << StopWritesText;
        QTest::newRow("the heating run") << 29 << QStringLiteral("69 := 0, 449 := 2, 111 := 0, ") + StopWritesText;
    }
    void closeDuringAVisitOnASilentUnit()
    {
        QFETCH(int, step);
        QFETCH(QString, missing);
        WartungRig &rig = startRig();
        Wartungtool->StartBtn->click();
        QVERIFY(driveTo(step));
        if (step == 29)
            QVERIFY(QTest::qWaitFor([&] { return rig.sim.holding(1, 111) == 13107; }, 10000));
        rig.sim.setFault(1, sim::Fault::silence());
        // No notice of the stop: the question before the end names what is missing.
        rig.rig.script->answerQuestion(platform::Button::Yes, missing);
        rig.form->close();
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(!rig.form->isVisible());
        QVERIFY(!Wartungtool->Timer1->Enabled());
        const QString log = savedEventLog(rig);
        QVERIFY2(log.contains(QStringLiteral("Korvel ends with the unit not reset, not written: ") + missing),
                 qPrintable(log));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void closeDuringAStepsWriteStopsTheVisitFirst()
    {
        WartungRig &rig = startRig();
        Wartungtool->StartBtn->click();
        QVERIFY(driveTo(19));
        // The close comes while the valve step's write waits for the poll cycle.
        bool closed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!closed && Wartungtool->CurrentStep == 19 && rig.form->ModbusPanel->WritePending() == 1) {
                closed = true;
                rig.form->close();
            }
        });
        probe.start(1);
        QVERIFY(QTest::qWaitFor([&] { return closed && !rig.form->isVisible(); }, 30000));
        probe.stop();
        QCOMPARE(rig.sim.holding(1, 449), quint16(2));
        QCOMPARE(rig.sim.holding(1, 16), quint16(0));
        QCOMPARE(rig.sim.holding(1, 108), quint16(0));
        QCOMPARE(rig.sim.holding(1, 109), quint16(0));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    // Last: a signal's request stays for the rest of the process.
    void signalEndsWithoutAQuestion()
    {
        WartungRig &rig = startRig();
        platform::InstallShutdownSignals([] {
            if (FormMain)
                FormMain->close();
        });
        stopOnASilentUnit(rig);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(QTest::qWaitFor([&] { return !rig.form->isVisible(); }, 30000));
        QVERIFY(platform::ShutdownRequested());
        const QString log = savedEventLog(rig);
        QVERIFY2(log.contains(QStringLiteral("Korvel ends with the unit not reset, not written: ") + StopWritesText),
                 qPrintable(log));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }
};

QTEST_MAIN(TestWartungProgramEnd)
#include "test_wartung_programend.moc"
