// Ending the program by a signal while the commissioning tool's balancing is on: nothing is asked, the unit is put
// back when it answers, and a silent unit does not hold the end up. A process of its own: the request, once in,
// stays for the whole process.
#include "integration/qzv_rig.h"
#include "mainwindow/formmain.h"
#include "platform/shutdownsignals.h"

#include <QElapsedTimer>
#include <csignal>

class TestCommissioningSignal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        platform::setTimeScale(0.01);
        platform::InstallShutdownSignals([] {});
        std::raise(SIGTERM);
        QTRY_VERIFY(platform::ShutdownRequested());
    }

    void aSignalPutsTheUnitBackWithoutAsking_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("unit answers") << false;
        QTest::newRow("unit silent") << true;
    }
    void aSignalPutsTheUnitBackWithoutAsking()
    {
        QFETCH(bool, silent);
        QzvRig rig;
        QString why;
        QVERIFY2(rig.begin(why) && rig.start(why), qPrintable(why));
        rig.tool->but_einregulerung_an->click();
        QVERIFY(rig.tool->Run.balancingOn());
        QCOMPARE(rig.controller.holding(1, 0), quint16(9));
        if (silent) {
            rig.controller.setFault(1, sim::Fault::silence());
            QVERIFY(QTest::qWaitFor([&] { return rig.tool->UnitSilent(); }, QzvRig::LineWaitMs));
        }
        const int first = rig.nextTransaction();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.tool->QueryProgramEnd());
        // No question: the script has none queued, and any prompt would be a failure.
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QVERIFY(!rig.tool->Run.balancingOn());
        // The run names what the end could not put back: all of the balancing-off writes, or none.
        const QList<int> offRegisters = rig.tool->registersOf(TBetriebnametool::BalancingOffWrites());
        QCOMPARE(offRegisters.size(), TBetriebnametool::BalancingOffWrites().size());
        QCOMPARE(rig.tool->Run.notWrittenAtEnd(), silent ? offRegisters : QList<int>());
        if (silent) {
            QVERIFY(rig.writesFrom(first).isEmpty());
            QVERIFY(rig.form->MemoEventLog->toPlainText().contains(QStringLiteral("Betriebsart 9 bleiben")));
            QVERIFY(clock.elapsed() < 5000);
        } else {
            QCOMPARE(rig.controller.holding(1, 0), quint16(0));
            QCOMPARE(rig.writesFrom(first).first(), qMakePair(0, 0));
        }
    }
};

QTEST_MAIN(TestCommissioningSignal)
#include "test_commissioning_signal.moc"
