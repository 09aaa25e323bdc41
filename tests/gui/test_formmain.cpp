// The main window frame: texts, menus, keys, status bar and the files written at shut-down.
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// A start without the connection: no port scan and the profile dialog cancelled.
QString prepareRoot(const QTemporaryDir &dir)
{
    const QString root = testsupport::useSampleCopy(dir);
    platform::IniFile system(root + QStringLiteral("cfg/system_demo.inn"));
    system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
    return root;
}
} // namespace

class TestFormMain : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }

    void textsMenusAndStatusBar()
    {
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QVERIFY(FormMain);
        QCOMPARE(ApplicationMainWindow(), FormMain);
        // The start timer fires only after the start-up window is gone.
        QVERIFY(FormMain->InitTimer->Enabled());

        const platform::IniFile language(root + QStringLiteral("cfg/english.lng"));
        const auto head = [&](const char *key) {
            return language.readString(QStringLiteral("HeadAppl"), QLatin1String(key));
        };
        QCOMPARE(FormMain->windowTitle(), head("appl_title"));
        QCOMPARE(FormMain->TheTab->tabText(0), head("TabSetpoint"));
        QCOMPARE(FormMain->TheTab->tabText(1), head("TabGraph"));
        QCOMPARE(FormMain->TrafficButton->text(), head("TrafficButtonOFF"));
        QCOMPARE(FormMain->OpenProfile2->text(), head("FileMenu_OpenProfile"));
        QCOMPARE(FormMain->Close1->text(), head("FileMenu_CloseProgram"));
        QCOMPARE(FormMain->OpenProfile2->shortcut(), QKeySequence(Qt::Key_F2));
        QCOMPARE(FormMain->Setup1->shortcut(), QKeySequence(Qt::Key_F8));
        QVERIFY(!FormMain->SDCardDatalog1->isVisible());
        QVERIFY(!FormMain->TestPage1->isVisible()); // production test mode is off in the sample
        QVERIFY(!FormMain->WartungTool1->isVisible() && !FormMain->WartungTool1->isEnabled());
        QVERIFY(!FormMain->PCTool1->isVisible());
        QCOMPARE(FormMain->ComportMessages.size(), 7);
        QCOMPARE(FormMain->SetpointHeadlines.size(), 6);
        QVERIFY(FormMain->VersionLabel->text().startsWith(QStringLiteral("Version : ")));
        QCOMPARE(FormMain->ModbusPanel->StatusLabel->parentWidget(), FormMain->StatusBarPanels[0]);
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabGraph);
        QVERIFY(FormMain->GraphControlsPanel->isVisible());

        FormMain->WindowSetpoint1->trigger();
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabSetpoint);
        QVERIFY(!FormMain->GraphControlsPanel->isVisible());
        FormMain->WindowGraph1->trigger();
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabGraph);

        // A tool takes the Graph page away; putting it back restores its place and text, once.
        FormMain->TheTab->removeTab(FormMain->TheTab->indexOf(FormMain->TabGraph));
        FormMain->ShowGraphPage();
        FormMain->ShowGraphPage();
        QCOMPARE(FormMain->TheTab->count(), 2);
        QCOMPARE(FormMain->TheTab->indexOf(FormMain->TabGraph), 1);
        QCOMPARE(FormMain->TheTab->tabText(1), head("TabGraph"));

        for (const char *folder : {"Help", "log/userlog", "log/systemlog", "log/exported", "setpoint"})
            QVERIFY2(QFileInfo(root + QLatin1String(folder)).isDir(), folder);
        QVERIFY(script->failures().isEmpty());
    }

    void updateTimerSettings_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("jump");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("datalogCount");
        QTest::addColumn<int>("xAxisJump");
        QTest::newRow("sample") << "1000"
                                << "50000"
                                << "1000" << 1000 << 50000 << 1000;
        QTest::newRow("too short") << "5"
                                   << "10"
                                   << "1" << 10 << 10 << 1;
        QTest::newRow("no numbers") << "soon"
                                    << "many"
                                    << "wide" << 1000 << 50000 << 1000;
        // A page of no samples would divide the paging by zero.
        QTest::newRow("below one") << "250"
                                   << "0"
                                   << "0" << 250 << 50000 << 1000;
        QTest::newRow("negative") << "250"
                                  << "-3"
                                  << "-100" << 250 << 50000 << 1000;
    }
    void updateTimerSettings()
    {
        QFETCH(QString, time);
        QFETCH(QString, count);
        QFETCH(QString, jump);
        QFETCH(int, interval);
        QFETCH(int, datalogCount);
        QFETCH(int, xAxisJump);
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        platform::IniFile system(root + QStringLiteral("cfg/system_demo.inn"));
        system.writeString(QStringLiteral("UpdateTimer"), QStringLiteral("Time"), time);
        system.writeString(QStringLiteral("UpdateTimer"), QStringLiteral("DatalogCount"), count);
        system.writeString(QStringLiteral("UpdateTimer"), QStringLiteral("XAxisJump"), jump);
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QCOMPARE(FormMain->GraphDelayTimer->Interval(), interval);
        QCOMPARE(FormMain->UpdateTimerCallBackEvents.DatalogCount, datalogCount);
        QCOMPARE(FormMain->UpdateTimerCallBackEvents.XAxisJump, xAxisJump);
        QCOMPARE(FormMain->Updatetimer->Interval(), 10);
    }

    void pcToolEntryFollowsTheSystemFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("visible");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("number") << "-1" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("other text") << "yes" << false;
    }
    void pcToolEntryFollowsTheSystemFile()
    {
        QFETCH(QString, value);
        QFETCH(bool, visible);
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        platform::IniFile(root + QStringLiteral("cfg/system_demo.inn"))
            .writeString(QStringLiteral("Ostvang"), QStringLiteral("PCTool"), value);
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QCOMPARE(FormMain->PCTool1->isVisible(), visible);
        FormMain->PCToolLeft = true;
        FormMain->FormShow();
        QVERIFY(!FormMain->PCTool1->isVisible());
    }

    void escapeClosesAndWritesTheShutDownFiles_data()
    {
        QTest::addColumn<bool>("logFolder");
        QTest::addColumn<bool>("debug");
        QTest::newRow("log folder, debug on") << true << true;
        QTest::newRow("log folder, debug off") << true << false;
        QTest::newRow("no log folder") << false << true;
    }
    void escapeClosesAndWritesTheShutDownFiles()
    {
        QFETCH(bool, logFolder);
        QFETCH(bool, debug);
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        platform::IniFile(root + QStringLiteral("cfg/system_demo.inn"))
            .writeString(QStringLiteral("CommInitModbus"), QStringLiteral("DebugEnable"),
                         debug ? QStringLiteral("true") : QStringLiteral("false"));
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        const QString logs = root + QStringLiteral("log/systemlog/");
        if (!logFolder)
            QVERIFY(QDir(logs).removeRecursively());
        FormMain->LogEvent(QStringLiteral("first line"));
        FormMain->ModbusPanel->AddDebugLine(QStringLiteral("debug line"));

        QTest::keyClick(FormMain, Qt::Key_Escape);
        QVERIFY(!FormMain->isVisible());
        QVERIFY(!FormMain->ModbusPanel);
        const QStringList files = QDir(logs).entryList(QDir::Files);
        if (!logFolder) {
            QVERIFY(files.isEmpty());
            return;
        }
        QCOMPARE(files.filter(QStringLiteral("eventlog.log")).size(), 1);
        QCOMPARE(files.filter(QStringLiteral("debug.log")).size(), debug ? 1 : 0);
        const QByteArray eventLog = testsupport::readFile(logs + files.filter(QStringLiteral("eventlog.log")).first());
        QVERIFY(eventLog.contains("first line\r\n"));
    }
};

QTEST_MAIN(TestFormMain)
#include "test_formmain.moc"
