// A signal ends the program while a controller test runs: nobody is asked, the run is halted and its done sequence
// puts the simulated unit back before the link goes; what the end would have shown goes to the event log. Its own
// executable: once a signal has come, the program counts as shutting down.
#include "integration/station_sim_rig.h"
#include "link/confirmedwrite.h"
#include "mainwindow/formmain.h"
#include "mainwindow/formmain_toolhost.h"
#include "mainwindow/startup.h"
#include "platform/shutdownsignals.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <csignal>

namespace {
#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))
} // namespace

class TestProductionSignal : public QObject
{
    Q_OBJECT

private slots:
    void signalDuringAPendingWrite()
    {
        StationSimRig rig;
        rig.enableOnly({17});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7))));
        FormMain->show();
        const qsizetype asked = rig.script->shown().size();
        platform::InstallShutdownSignals(CloseForShutdownSignal);
        rig.controller.failRequests(1, 6, 108, 1, sim::Fault::silence());
        bool raised = false;
        QTimer signaller;
        signaller.setInterval(2);
        QObject::connect(&signaller, &QTimer::timeout, [&] {
            if (!raised && TestForm->CurrentTest == 17 && MainToolHost->ConfirmedWrite()->WriteAttempt == 1) {
                raised = true;
                ::raise(SIGTERM);
            }
        });
        signaller.start();
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return !FormMain->isVisible(); }, 60000));
        QVERIFY(raised);
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->shown().size(), asked); // nobody is asked
        QCOMPARE(TestForm->Run.failCode(), 16);
        QVERIFY(!FormMain->ModbusPanel);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 108), quint16(0));
        QVERIFY(rig.eventLog().contains(QStringLiteral("Production test: Fehler Test abgebrochen")));
    }
};

QTEST_MAIN(TestProductionSignal)
#include "test_productionsignal.moc"
