// The main window frame: texts, menus, keys, status bar and the files written at shut-down.
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/shutdownsignals.h"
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
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// A start without the connection: no port scan and the profile dialog cancelled.
QString prepareRoot(const QTemporaryDir &dir)
{
    // useSampleCopy fills the temporary folder with a copy of the sample tree and returns its
    // root. The root must end with a separator, since every path below is the root with a relative
    // path appended. The copy goes when dir does, so callers keep dir alive for the whole test.
    const QString root = testsupport::useSampleCopy(dir);
    platform::IniFile system(root + QStringLiteral("cfg/system_demo.inn"));
    // Writing "false" into PortScan of the demo system file before the start keeps start-up from
    // scanning ports for a controller, so each test starts without a connection.
    system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
    return root;
}

// A folder nothing can write into while the object lives. Its mode is taken away, and for root, whom modes do not
// stop, the folder is made immutable. writable() tells whether that worked on this file system.
class ReadOnlyFolder
{
public:
    // Owner and group keep read and search rights but every write bit goes, so the folder can
    // still be listed and entered while nothing can be created in it.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // An effective user id of 0 is not stopped by modes, so only then is the immutable flag
        // tried; m_immutable records whether it took hold.
        if (::geteuid() == 0)
            m_immutable = setImmutable(true);
    }
    // The flag is cleared before the mode is given back, because an immutable folder refuses a
    // mode change too. The owner then gets full rights so QTemporaryDir can delete the tree
    // afterwards.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Asks the file system by creating a real file rather than by reading modes, because root
    // without the flag, or a file system that ignores modes, can still write. The probe is removed
    // at once so the folder stays as empty as before.
    bool writable() const
    {
        QFile probe(m_path + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

private:
    // Reads the inode flags with FS_IOC_GETFLAGS, changes only the immutable bit and writes them
    // back with FS_IOC_SETFLAGS. Returns false when the folder cannot be opened or either call
    // fails, for example on a file system without these flags.
    bool setImmutable(bool on)
    {
        // O_DIRECTORY makes the open fail unless the path is a folder.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    QString m_path;
    // Set only by a successful setImmutable(true), so the destructor clears nothing it did not
    // set.
    bool m_immutable = false;
};

// Both the held lines and the replaced log clock use this moment, so every shut-down file name
// built from TimeStampDigits(CloseMoment) is known to the test beforehand.
const QDateTime CloseMoment(QDate(2026, 12, 17), QTime(13, 5, 9));

// Korvel started on root with a held datalog of three lines and a fixed clock for the shut-down's names.
bool startWithHeldLines()
{
    // Returns bool rather than using QVERIFY, which only works in a void test function; callers
    // wrap the call in QVERIFY.
    if (!StartKorvel() || !FormMain)
        return false;
    // The start timer is switched off so its delayed start work cannot run while the test drives
    // the window.
    FormMain->InitTimer->setEnabled(false);
    // Every time stamp the shut-down asks for through LogClock is this fixed moment, not the wall
    // clock.
    FormMain->LogClock = [] { return CloseMoment; };
    // Line i is stamped i seconds after the close moment with the values 10 + i and 0. The first
    // line therefore reads 1, the close moment's date and time, 10 and 0, and the tests' "(3
    // lines)" messages follow from the count.
    for (int i = 0; i < 3; ++i)
        FormMain->HeldDatalog.AppendLine(CloseMoment.date(), CloseMoment.time().addSecs(i), {10 + i, 0});
    return FormMain->HeldDatalog.LineCount() == 3;
}
} // namespace

// Each test function starts the main window afresh on its own temporary copy; the slots run in the
// order declared, which the last one depends on.
class TestFormMain : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // FreeWindows destroys the forms so the next StartKorvel builds new ones, and the root
        // variable is cleared so no test inherits the previous test's setting.
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }

    // Expected texts are read from the sample's English language file rather than written here, so
    // the test follows that file.
    void textsMenusAndStatusBar()
    {
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QVERIFY(FormMain);
        // ApplicationMainWindow() must give the same object as the FormMain pointer.
        QCOMPARE(ApplicationMainWindow(), FormMain);
        // The start timer fires only after the start-up window is gone.
        QVERIFY(FormMain->InitTimer->Enabled());

        const platform::IniFile language(root + QStringLiteral("cfg/english.lng"));
        // Reads one key of the HeadAppl section; language is captured by reference and lives to
        // the end of the test.
        const auto head = [&](const char *key) {
            return language.readString(QStringLiteral("HeadAppl"), QLatin1String(key));
        };
        QCOMPARE(FormMain->windowTitle(), head("appl_title"));
        QCOMPARE(FormMain->TheTab->tabText(0), head("TabSetpoint"));
        QCOMPARE(FormMain->TheTab->tabText(1), head("TabGraph"));
        // The traffic button starts with its OFF text because nothing is logging after a plain
        // start.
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
        // The Modbus panel's status label sits in the first status bar panel, not inside the panel
        // itself.
        QCOMPARE(FormMain->ModbusPanel->StatusLabel()->parentWidget(), FormMain->StatusBarPanels[0]);
        // The start leaves the Graph page current, and the graph controls panel is shown only
        // while that page is current, as the switch to the Setpoint page below shows.
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabGraph);
        QVERIFY(FormMain->GraphControlsPanel->isVisible());

        FormMain->WindowSetpoint1->trigger();
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabSetpoint);
        QVERIFY(!FormMain->GraphControlsPanel->isVisible());
        FormMain->WindowGraph1->trigger();
        QCOMPARE(FormMain->TheTab->currentWidget(), FormMain->TabGraph);

        // A tool takes the Graph page away; putting it back restores its place and text, once.
        FormMain->TheTab->removeTab(FormMain->TheTab->indexOf(FormMain->TabGraph));
        // The first call puts the page back at index 1 with its language text; the second finds it
        // already there and adds nothing, so the tab count stays 2.
        FormMain->ShowGraphPage();
        FormMain->ShowGraphPage();
        QCOMPARE(FormMain->TheTab->count(), 2);
        QCOMPARE(FormMain->TheTab->indexOf(FormMain->TabGraph), 1);
        QCOMPARE(FormMain->TheTab->tabText(1), head("TabGraph"));

        // Start-up makes these folders under the root; QVERIFY2 names the folder that is missing.
        for (const char *folder : {"Help", "log/userlog", "log/systemlog", "log/exported", "setpoint"})
            QVERIFY2(QFileInfo(root + QLatin1String(folder)).isDir(), folder);
        QVERIFY(script->failures().isEmpty());
    }

    // A Time below 10 ms is raised to 10, so 5 gives 10. Text that is no number falls back to
    // 1000, 50000 and 1000, and so do a count or jump below one: 0 or -3 give 50000, and 0 or -100
    // give 1000. A small but valid count of 10 and jump of 1 are kept.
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
        // The Time setting goes to the graph delay timer and the count and jump to the update
        // callback's settings, while the update timer itself runs at 10 ms whatever the file says.
        QCOMPARE(FormMain->GraphDelayTimer->Interval(), interval);
        QCOMPARE(FormMain->UpdateTimerCallBackEvents.DatalogCount, datalogCount);
        QCOMPARE(FormMain->UpdateTimerCallBackEvents.XAxisJump, xAxisJump);
        QCOMPARE(FormMain->Updatetimer->Interval(), 10);
    }

    // TRUE and a non-zero number such as -1 show the entry; false, 0 and other text such as yes
    // hide it.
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
        // With PCToolLeft set, the next FormShow hides the entry whatever the system file says.
        FormMain->PCToolLeft = true;
        FormMain->FormShow();
        QVERIFY(!FormMain->PCTool1->isVisible());
    }

    void escapeClosesAndWritesTheShutDownFiles_data()
    {
        // The rows cover a debug log written or not, and a log folder removed after the start.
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
        // The folder goes after the start, so start-up has already made it and the close must make
        // it again.
        if (!logFolder)
            QVERIFY(QDir(logs).removeRecursively());
        // One event line and one debug line give both logs something to write at the close.
        FormMain->LogEvent(QStringLiteral("first line"));
        FormMain->ModbusPanel->AddDebugLine(QStringLiteral("debug line"));

        // Escape alone closes the main window and runs the whole shut-down, writing the files
        // checked below.
        QTest::keyClick(FormMain, Qt::Key_Escape);
        QVERIFY(!FormMain->isVisible());
        QVERIFY(!FormMain->ModbusPanel);
        // A log folder removed while the program ran is made again, and the files go into it.
        const QStringList files = QDir(logs).entryList(QDir::Files);
        QVERIFY(script->failures().isEmpty());
        // The names carry a time stamp, so the files are found by the end of their names. Exactly
        // one event log must exist, and a debug log only when DebugEnable was true.
        QCOMPARE(files.filter(QStringLiteral("eventlog.log")).size(), 1);
        QCOMPARE(files.filter(QStringLiteral("debug.log")).size(), debug ? 1 : 0);
        const QByteArray eventLog = testsupport::readFile(logs + files.filter(QStringLiteral("eventlog.log")).first());
        // Event log lines end in CR LF.
        QVERIFY(eventLog.contains("first line\r\n"));
    }

    // Another Korvel on the same folder that closed in the same second keeps its files: the names get a number,
    // as the partial files' do.
    void shutDownFilesNeverTakeATakenName()
    {
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        testsupport::ScopedPrompts script;
        QVERIFY(startWithHeldLines());
        const QString logs = root + QStringLiteral("log/systemlog/");
        // The shut-down names its files "datalog" + stamp + ".csv" and stamp + "eventlog.log",
        // with the stamp taken from the fixed close moment.
        const QString stamp = AppTools::TimeStampDigits(CloseMoment);
        const QString datalog = logs + QStringLiteral("datalog") + stamp;
        const QString eventLog = logs + stamp + QStringLiteral("eventlog");
        // The names taken in advance are the datalog's plain and _2 names and the event log's
        // plain name.
        QVERIFY(testsupport::writeFile(datalog + QStringLiteral(".csv"), "the other one's datalog"));
        QVERIFY(testsupport::writeFile(eventLog + QStringLiteral(".log"), "the other one's event log"));
        QVERIFY(testsupport::writeFile(datalog + QStringLiteral("_2.csv"), "a third one's datalog"));
        FormMain->LogEvent(QStringLiteral("first line"));

        QTest::keyClick(FormMain, Qt::Key_Escape);
        QCOMPARE(testsupport::readFile(datalog + QStringLiteral(".csv")), QByteArray("the other one's datalog"));
        QCOMPARE(testsupport::readFile(eventLog + QStringLiteral(".log")), QByteArray("the other one's event log"));
        QCOMPARE(testsupport::readFile(datalog + QStringLiteral("_2.csv")), QByteArray("a third one's datalog"));
        // With the plain and _2 names taken, the datalog goes to _3, the first free number; only
        // the event log's plain name is taken, so it gets _2.
        const QByteArray mine = testsupport::readFile(datalog + QStringLiteral("_3.csv"));
        QVERIFY2(mine.startsWith("1;17-12-2026;13:05:09;10;0;\r\n"), mine.constData());
        // Three held lines give four line ends in the file, so one line more than the data is
        // written after the first data line.
        QCOMPARE(mine.count("\r\n"), 4);
        QVERIFY(testsupport::readFile(eventLog + QStringLiteral("_2.log")).contains("first line\r\n"));
        QVERIFY(script->failures().isEmpty());
    }

    // A close that cannot write the held datalog where it belongs says so and offers another place; given up, it
    // says the datalog was not saved, and the program still ends.
    void closeThatCannotWriteTheDatalog_data()
    {
        QTest::addColumn<bool>("otherPlace");
        QTest::newRow("saved in another place") << true;
        QTest::newRow("cancelled") << false;
    }
    void closeThatCannotWriteTheDatalog()
    {
        QFETCH(bool, otherPlace);
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        testsupport::ScopedPrompts script;
        QVERIFY(startWithHeldLines());
        const QString logs = root + QStringLiteral("log/systemlog");
        // The folder is made read-only after the start, when it already exists, so only the writes
        // of the close fail.
        ReadOnlyFolder readOnly(logs);
        // Where the probe still succeeds the failure cannot be staged, and the test is skipped
        // rather than failed.
        if (readOnly.writable())
            QSKIP("this file system lets the test's user write into any folder");

        const QString elsewhere = root + QStringLiteral("log/userlog/rescued");
        // The datalog is scripted first and the event log after. Each gets a message, then a save
        // dialog, and a cancelled dialog adds one more message.
        script->expectMessage(QStringLiteral("The datalog (3 lines) could not be saved"));
        // An empty answer stands for a cancelled save dialog.
        script->answerSaveFile(otherPlace ? elsewhere : QString());
        if (!otherPlace)
            script->expectMessage(QStringLiteral("The datalog (3 lines) was not saved."));
        // The event log cannot be written there either, and is offered the same way.
        script->expectMessage(QStringLiteral("The event log could not be saved"));
        script->answerSaveFile(QString());
        script->expectMessage(QStringLiteral("The event log was not saved."));
        QTest::keyClick(FormMain, Qt::Key_Escape);

        QVERIFY(!FormMain->isVisible());
        QVERIFY(!FormMain->ModbusPanel);
        // A pending() count of 0 means every scripted answer and message was used.
        QCOMPARE(script->pending(), 0);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join(QLatin1Char('\n'))));
        const auto &shown = script->shown();
        QVERIFY(shown.size() >= 2);
        // The second prompt shown is the datalog's save dialog, offered the name the shut-down
        // wanted in the log folder.
        QCOMPARE(shown.at(1).kind, platform::PromptKind::SaveFile);
        QCOMPARE(shown.at(1).proposed,
                 QStringLiteral("datalog") + AppTools::TimeStampDigits(CloseMoment) + QStringLiteral(".csv"));
        // The read-only folder stays empty: no datalog, no event log and no probe left behind.
        QVERIFY(QDir(logs).entryList(QDir::Files).isEmpty());
        const QString events = FormMain->MemoEventLog->toPlainText();
        if (otherPlace) {
            // The answer had no extension, and the datalog is written with ".csv" added to it.
            const QByteArray rescued = testsupport::readFile(elsewhere + QStringLiteral(".csv"));
            QVERIFY(rescued.startsWith("1;17-12-2026;13:05:09;10;0;\r\n"));
            QCOMPARE(rescued.count("\r\n"), 4);
            // After a rescue the event log memo says where the datalog went; after a cancel it
            // holds the same "not saved" text the user was shown.
            QVERIFY(events.contains(QStringLiteral("The datalog was saved in")));
        } else {
            QVERIFY(events.contains(QStringLiteral("The datalog (3 lines) was not saved.")));
        }
    }

    // The log folder removed while Korvel runs, and not to be made again: every file of the close is named with why
    // it was not written, and each is offered the place the user chose for the first.
    void closeWithTheLogFolderGoneNamesEveryFile()
    {
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        platform::IniFile(root + QStringLiteral("cfg/system_demo.inn"))
            .writeString(QStringLiteral("CommInitModbus"), QStringLiteral("DebugEnable"), QStringLiteral("true"));
        testsupport::ScopedPrompts script;
        QVERIFY(startWithHeldLines());
        FormMain->ModbusPanel->AddDebugLine(QStringLiteral("debug line"));
        const QString logs = root + QStringLiteral("log/systemlog");
        // The log folder above is then made read-only, so the removed systemlog folder cannot be
        // made again by the close.
        QVERIFY(QDir(logs).removeRecursively());
        ReadOnlyFolder readOnly(root + QStringLiteral("log"));
        if (readOnly.writable())
            QSKIP("this file system lets the test's user write into any folder");
        const QString rescue = root + QStringLiteral("rescue");
        QVERIFY(QDir().mkpath(rescue));

        script->expectMessage(QStringLiteral("The datalog (3 lines) could not be saved"));
        script->answerSaveFile(rescue + QStringLiteral("/datalog"));
        script->expectMessage(QStringLiteral("The event log could not be saved"));
        script->answerSaveFile(rescue + QStringLiteral("/events"));
        script->expectMessage(QStringLiteral("The debug log could not be saved"));
        script->answerSaveFile(rescue + QStringLiteral("/debug"));
        QTest::keyClick(FormMain, Qt::Key_Escape);

        QVERIFY(!FormMain->isVisible());
        QCOMPARE(script->pending(), 0);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join(QLatin1Char('\n'))));
        const auto &shown = script->shown();
        // Each of the three files adds a message and then a save dialog, so messages sit at even
        // indexes and each dialog at the odd index after its message.
        QCOMPARE(shown.size(), 6);
        const QString stamp = AppTools::TimeStampDigits(CloseMoment);
        const QStringList proposed{QStringLiteral("datalog") + stamp + QStringLiteral(".csv"),
                                   stamp + QStringLiteral("eventlog.log"), stamp + QStringLiteral("debug.log")};
        for (int i = 0; i < 3; ++i) {
            // The message names the file it could not write and why.
            QVERIFY2(shown.at(2 * i).text.contains(QStringLiteral("log/systemlog/") + proposed.at(i)),
                     qPrintable(shown.at(2 * i).text));
            // The reason must be one of the two texts; which one appears is not fixed by the test.
            QVERIFY2(
                shown.at(2 * i).text.contains(QRegularExpression(QStringLiteral("does not exist|cannot be created"))),
                qPrintable(shown.at(2 * i).text));
            QCOMPARE(shown.at(2 * i + 1).kind, platform::PromptKind::SaveFile);
            QCOMPARE(shown.at(2 * i + 1).proposed, proposed.at(i));
            // The first dialog has no earlier choice to follow; the later ones open in the rescue
            // folder chosen for the datalog.
            if (i > 0)
                QCOMPARE(shown.at(2 * i + 1).dir, rescue);
        }
        QCOMPARE(testsupport::readFile(rescue + QStringLiteral("/datalog.csv")).count("\r\n"), 4);
        const QByteArray events = testsupport::readFile(rescue + QStringLiteral("/events.log"));
        // The datalog is saved before the event log is written, so the rescued event log already
        // records where the datalog went.
        QVERIFY2(events.contains("The datalog was saved in"), events.constData());
        QVERIFY(testsupport::readFile(rescue + QStringLiteral("/debug.log")).contains("debug line"));
        // The close did not make the systemlog folder again.
        QVERIFY(!QFileInfo::exists(logs));
    }

    // At a signal's shut-down nobody answers: the loss goes to the event log and no prompt is shown. The signal's
    // request lasts for the rest of the process, so this case comes last.
    void signalCloseThatCannotWriteTheDatalog()
    {
        QTemporaryDir dir;
        const QString root = prepareRoot(dir);
        testsupport::ScopedPrompts script;
        QVERIFY(startWithHeldLines());
        ReadOnlyFolder readOnly(root + QStringLiteral("log/systemlog"));
        if (readOnly.writable())
            QSKIP("this file system lets the test's user write into any folder");
        // The handler installed here calls CloseForShutdownSignal, the close used for a signal.
        platform::InstallShutdownSignals([] { CloseForShutdownSignal(); });
        // raise sends SIGTERM to this process; the test then processes events for up to
        // WindowWaitMs until the window is hidden.
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(QTest::qWaitFor([] { return !FormMain->isVisible(); }, testsupport::WindowWaitMs));
        QVERIFY(!FormMain->ModbusPanel);
        // Not one prompt was shown during this close.
        QVERIFY(script->shown().isEmpty());
        QVERIFY(FormMain->MemoEventLog->toPlainText().contains(QStringLiteral("The datalog (3 lines) was not saved.")));
    }
};

// QTEST_MAIN makes the application object and runs the slots in declaration order, with cleanup
// after each.
QTEST_MAIN(TestFormMain)
#include "test_formmain.moc"
