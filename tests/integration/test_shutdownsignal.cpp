// Ending the real program by a signal: SIGTERM, SIGINT and SIGHUP go through the normal shut-down, which writes the
// datalog, the event log and the debug log, as Esc does.
#include "platform/inifile.h"
#include "simcontroller.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>

class TestShutdownSignal : public QObject
{
    Q_OBJECT
private slots:
    void signalSavesLikeEscape_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalSavesLikeEscape()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        // root is the tree the program is started from; it is passed below as KORVEL_ROOT.
        const QString root = testsupport::useSampleCopy(dir);
        sim::SimController controller;
        QString error;
        QVERIFY2(controller.start(&error), qPrintable(error));
        QVERIFY2(controller.loadProfile(root + QStringLiteral("profile/unit600_english.pls"), &error),
                 qPrintable(error));
        // The copy's system file points COM1 at the simulator, starts logging on its own, and
        // enables Modbus debugging so that debug.log is written.
        platform::IniFile system(root + QStringLiteral("cfg/system_demo.inn"));
        QVERIFY(system.writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM1"), controller.portPath()));
        QVERIFY(system.writeString(QStringLiteral("LogAutoStart"), QStringLiteral("Enabled"), QStringLiteral("true")));
        QVERIFY(system.writeString(QStringLiteral("CommInitModbus"), QStringLiteral("DebugEnable"),
                                   QStringLiteral("true")));

        QProcess korvel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVEL_ROOT"), root);
        // The offscreen platform lets the program run without a display. Forwarded channels put
        // its output into the test's output.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KORVEL_TIME_SCALE"), QStringLiteral("0.01"));
        korvel.setProcessEnvironment(environment);
        korvel.setProcessChannelMode(QProcess::ForwardedChannels);
        korvel.start(QStringLiteral(KORVEL_EXE), {});
        QVERIFY(korvel.waitForStarted(10000));

        // Logging runs once the reads of the profile come in, cycle after cycle.
        const auto reads = [&controller] {
            // Counts successful requests with Modbus function 3 or 4, the register reads.
            int n = 0;
            for (const sim::Transaction &t : controller.transactions())
                n += (t.function == 3 || t.function == 4) && t.ok();
            return n;
        };
        // Waits up to 60 seconds for the reads to come in.
        QVERIFY(QTest::qWaitFor([&] { return reads() >= 12; }, 60000));

        // The signal is sent with kill, because QProcess::terminate covers only SIGTERM.
        QCOMPARE(::kill(pid_t(korvel.processId()), signal), 0);
        QVERIFY(korvel.waitForFinished(60000));
        // A normal exit with code 0 shows the signal ended the program through its shut-down. A
        // crash exit or another code fails the check.
        QCOMPARE(korvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvel.exitCode(), 0);

        const QString logs = root + QStringLiteral("log/systemlog/");
        const QStringList files = QDir(logs).entryList(QDir::Files);
        // Exactly one file named "datalog", then digits and dashes, then ".csv".
        const QStringList datalogs = files.filter(QRegularExpression(QStringLiteral("^datalog[-0-9]+\\.csv$")));
        QCOMPARE(datalogs.size(), 1);
        const QList<QByteArray> rows = testsupport::readFile(logs + datalogs.first()).split('\n');
        // Splitting on '\n' must give at least three rows, the first starting with "1;".
        QVERIFY2(rows.size() >= 3 && rows.first().startsWith("1;"), rows.first().constData());
        // Exactly one header marker shows the header was written once.
        QVERIFY(std::count_if(rows.begin(), rows.end(),
                              [](const QByteArray &row) { return row.startsWith(";[HeaderStart]"); }) == 1);
        const QStringList eventLogs = files.filter(QStringLiteral("eventlog.log"));
        QCOMPARE(eventLogs.size(), 1);
        QVERIFY(testsupport::readFile(logs + eventLogs.first()).contains("Logging started"));
        // debug.log exists because DebugEnable was set above.
        QCOMPARE(files.filter(QStringLiteral("debug.log")).size(), 1);
    }
};

// No widgets are created in this process; the program runs as its own process with its own
// platform.
QTEST_GUILESS_MAIN(TestShutdownSignal)
#include "test_shutdownsignal.moc"
