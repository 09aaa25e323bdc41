// Whole controller tests against the simulated production unit: from the start button through the test-mode entry
// and every enabled test to the done sequence, the report, the result folder and the working files.
#include "integration/station_sim_rig.h"
#include "mainwindow/formmain.h"
#include "platform/timer.h"

#include <QPlainTextEdit>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));
const QString Stamp = QStringLiteral("14-03-2025090507");

// A run that ends early on a busy machine is rare and seldom repeats: its run log and the unit's last transactions
// show at once which step ended it and what the bus did then.
void showWhatTheRunSaw(StationSimRig &rig)
{
    for (const QString &name : rig.systemLogFiles(QStringLiteral("statemachinelog_*.txt")))
        qWarning("%s:\n%s", qPrintable(name),
                 qPrintable(rig.fileLines(rig.root + QStringLiteral("log/systemlog/") + name).join('\n')));
    const QVector<sim::Transaction> all = rig.controller.transactions();
    QStringList last;
    for (qsizetype i = std::max<qsizetype>(0, all.size() - 40); i < all.size(); ++i)
        last << QStringLiteral("at %1 ms: %2").arg(all.at(i).elapsedMs).arg(sim::describe(all.at(i)));
    qWarning("the unit's last transactions (%llu bytes dropped as garbage):\n%s",
             static_cast<unsigned long long>(rig.controller.discardedBytes()), qPrintable(last.join('\n')));
}

} // namespace

class TestProductionRun : public QObject
{
    Q_OBJECT

private slots:
    // The bus is not scaled: at a hundredth of the time a busy machine polls too few lines within a step's wait.
    void initTestCase() { platform::setTimeScale(0.02); }
    void fullRunPasses_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("golden");
        QTest::newRow("without cooling") << "KV243Q111234"
                                         << "QZV 1H-L"
                                         << "report_without_cooling.Txt";
        QTest::newRow("with cooling") << "KV242Q311234"
                                      << "QZV 3 -L"
                                      << "report_with_cooling.Txt";
    }
    void fullRunPasses()
    {
        QFETCH(QString, serial);
        QFETCH(QString, device);
        QFETCH(QString, golden);
        StationSimRig rig;
        QVERIFY(rig.prepareUnit(serial, Moment));
        QCOMPARE(TestForm->Edit_gereat->text(), device);
        rig.passSafetyTests();
        const int from = rig.controller.nextTransactionNumber();
        QVERIFY(rig.runControllerTest());
        if (!rig.script->failures().isEmpty())
            showWhatTheRunSaw(rig);
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 0);
        for (int t = 1; t <= 50; ++t)
            QVERIFY2(TestForm->UnitTestVar.Results[size_t(t - 1)] == 1, qPrintable(QString::number(t)));
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("OK"));

        const QString folder = rig.resultFolder(serial, device);
        const QString base = serial + QLatin1Char('_') + device + QStringLiteral("_Result");
        QStringList report = rig.fileLines(folder + QLatin1Char('/') + base + QStringLiteral(".Txt"));
        report.replaceInStrings(rig.root, QStringLiteral("<root>/"));
        const QStringList expected = rig.fileLines(QStringLiteral(KORVEL_FIXTURES_DIR "/production/") + golden);
        if (report != expected)
            qWarning("%s", qPrintable(report.join('\n')));
        QCOMPARE(report, expected);
        QCOMPARE(rig.reportMemo(), rig.fileLines(folder + QLatin1Char('/') + base + QStringLiteral(".Txt")));
        // The run's datalog: the lines since test 49's clear, under the trailer.
        const QStringList datalog = rig.fileLines(folder + QLatin1Char('/') + base + QStringLiteral("_datalog.csv"));
        QVERIFY(datalog.size() >= 2);
        QVERIFY(datalog.last().startsWith(QStringLiteral(";[HeaderStart]")));
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + base + QStringLiteral(".Err")));

        // The run log: every done state, and the controller codes never in clear.
        const QStringList logs = rig.systemLogFiles(QStringLiteral("statemachinelog_*.txt"));
        QCOMPARE(logs, QStringList{QStringLiteral("statemachinelog_") + Stamp + QStringLiteral(".txt")});
        const QStringList runLog = rig.fileLines(rig.root + QStringLiteral("log/systemlog/") + logs.first());
        for (int state = 0; state <= 3; ++state)
            QVERIFY(runLog.contains(QStringLiteral("Testdone state %1").arg(state)));
        QVERIFY(runLog.contains(QStringLiteral("Test Modus On -> OK")));
        QVERIFY(runLog.contains(QStringLiteral("ClockSet done")));
        for (const char *code : {"4660", "8738", "13107"})
            QVERIFY2(!runLog.join('\n').contains(QLatin1String(code)), code);
        QVERIFY(runLog.contains(QStringLiteral("Data Value= **** Adr= 438")));

        // The done sequence of a passed run lets the outputs go and leaves test mode.
        const QList<int> regs = rig.writtenRegisters(from);
        QCOMPARE(regs.mid(regs.size() - 4), (QList<int>{108, 109, 16, 22}));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QVERIFY(!FormMain->Logging);
        // The unit stays locked until its report is printed.
        QVERIFY(!TestForm->but_PrintReport->isHidden());
        QVERIFY(!TestForm->PanelUserInput->isEnabled());
        QVERIFY(!TestForm->ButTestHalt->isVisible());
        // The heating run's result list.
        QVERIFY(!rig.systemLogFiles(QStringLiteral("Resultlist_*.txt")).isEmpty());
    }
};

QTEST_MAIN(TestProductionRun)
#include "test_productionrun.moc"
