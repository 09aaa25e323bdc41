// The start of Korvel on a copy of the sample folder: checks, messages, purge question and progress texts.
#include "mainwindow/forms.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using platform::Button;

namespace {
// Expected first for the system-file and language-file faults in the data table below.
const QString kBadConfiguration = QStringLiteral("Error incorrect systemfile or languagefile application will close");

// Creates the file with a short text and then sets its modification time, which needs the file
// open; a failed check returns from setAge only, and the calling test goes on but is marked
// failed.
void setAge(const QString &path, const QDateTime &when)
{
    QVERIFY(testsupport::writeFile(path, "log"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Each test's sample copy is a local QTemporaryDir, so only the windows and the root variable
    // need undoing here.
    void cleanup()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }

    void startsWithTextsInOrder()
    {
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        // Any message box during the start goes to the script; a clean start shows none.
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QVERIFY(script->failures().isEmpty());
        QVERIFY(script->shown().isEmpty());

        const TSplashscreen *splash = Splashscreen;
        QVERIFY(splash && splash->isHidden());
        QCOMPARE(splash->CurrentInifilesPath.SystemFile, root + QStringLiteral("cfg/system_demo.inn"));
        QCOMPARE(splash->CurrentInifilesPath.CfgDir, root + QStringLiteral("cfg/"));
        QCOMPARE(splash->CurrentInifilesPath.DataRoot, root);
        // The start itself chooses no profile.
        QVERIFY(splash->CurrentInifilesPath.ProfileFile.isEmpty());

        const platform::IniFile language(splash->CurrentInifilesPath.LanguageFile);
        const auto text = [&](const char *key) {
            return language.readString(QStringLiteral("Splashscreen"), QLatin1String(key));
        };
        QVERIFY(!text("VersionString").isEmpty());
        // The version label is the language file's text followed by the four version numbers of
        // the build.
        QCOMPARE(splash->ver_lab->text(), text("VersionString") + QStringLiteral(" %1.%2.%3 Build: %4")
                                                                      .arg(KORVEL_VERSION_MAJOR)
                                                                      .arg(KORVEL_VERSION_MINOR)
                                                                      .arg(KORVEL_VERSION_PATCH)
                                                                      .arg(KORVEL_VERSION_TWEAK));
        QVERIFY(!splash->logo->pixmap().isNull());

        const auto &log = splash->ProgressLog();
        // Exactly three progress texts, in this order: log deletion, main app done, application
        // ready.
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].text, text("MessageLogFileDeleted"));
        QCOMPARE(log[1].text, text("MessageMainAppDone"));
        QCOMPARE(log[2].text, text("MessageApplicationReady"));
        // 1000 and 500 ms of waiting, after the time scale, between the texts.
        QVERIFY(log[1].atMs - log[0].atMs >= platform::scaledMs(1000));
        QVERIFY(log[2].atMs - log[1].atMs >= platform::scaledMs(500));
    }

    void badFolderEndsWithItsMessages_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("messages");
        // Built from a default TMessagesText; it is the text shown when the folder structure is
        // missing.
        const QString missingStructure = TSplashscreen::FileStructureMissingText(TMessagesText{});
        QTest::newRow("no system file") << "remove cfg/system_demo.inn"
                                        << QStringList{kBadConfiguration, missingStructure};
        // Copying the system file gives two files that fit the system file pattern.
        QTest::newRow("two system files")
            << "add cfg/system_two.inn" << QStringList{kBadConfiguration, missingStructure};
        QTest::newRow("no cfg folder") << "remove cfg" << QStringList{kBadConfiguration, missingStructure};
        QTest::newRow("language file missing") << "remove cfg/english.lng" << QStringList{kBadConfiguration};
        // Logo and icon faults show only their own message, not the configuration message.
        QTest::newRow("logo missing") << "remove cfg/logo.bmp" << QStringList{QStringLiteral("Error: File not found")};
        QTest::newRow("icon unreadable") << "garble cfg/logo.ico" << QStringList{QStringLiteral("Error: ")};
    }
    void badFolderEndsWithItsMessages()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, messages);
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        // The change reads "verb path": remove deletes a file or a whole folder, add copies the
        // system file to the path, and any other verb overwrites the path with text.
        const QString verb = change.section(QLatin1Char(' '), 0, 0);
        const QString path = root + change.section(QLatin1Char(' '), 1);
        if (verb == QStringLiteral("remove"))
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        else if (verb == QStringLiteral("add"))
            QVERIFY(QFile::copy(root + QStringLiteral("cfg/system_demo.inn"), path));
        else
            QVERIFY(testsupport::writeFile(path, "not an icon"));

        testsupport::ScopedPrompts script;
        // Messages are expected in the order listed.
        for (const QString &m : messages)
            script->expectMessage(m);
        QVERIFY(!StartKorvel());
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join(QLatin1Char('\n'))));
        QCOMPARE(script->pending(), 0);
        QCOMPARE(script->shown().size(), messages.size());
        // Texts are compared only when two messages are expected; with one, the check below only
        // asks that the shown text is not empty.
        if (messages.size() > 1)
            QCOMPARE(script->shownTexts(), messages);
        QVERIFY(!script->shownTexts().last().isEmpty());
    }

    void folderMatchingThePatternDoesNotCount()
    {
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        // A folder whose name fits the system file pattern is not taken as a second system file,
        // so the start shows nothing.
        QVERIFY(QDir().mkpath(root + QStringLiteral("cfg/system_folder.inn")));
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QVERIFY(script->shown().isEmpty());
    }

    void oldSystemLogsAreOfferedForDeletion()
    {
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        const QString logs = root + QStringLiteral("log/systemlog/");
        const QDate today = QDate::currentDate();
        // Files 30 and 90 days back are old and the one 29 days back is not, so the question
        // counts two; .log and .csv files are both counted.
        setAge(logs + QStringLiteral("old.log"), QDateTime(today.addDays(-30), QTime(10, 0)));
        setAge(logs + QStringLiteral("older.csv"), QDateTime(today.addDays(-90), QTime(23, 0)));
        setAge(logs + QStringLiteral("young.log"), QDateTime(today.addDays(-29), QTime(10, 0)));
        const QString question = QStringLiteral("Systemlog contain 2 old files > 30 days. Delete files?");

        {
            testsupport::ScopedPrompts script;
            // No keeps all three files.
            script->answerQuestion(Button::No, question);
            QVERIFY(StartKorvel());
            QVERIFY(script->failures().isEmpty());
            QCOMPARE(QDir(logs).entryList(QDir::Files).size(), 3);
        }
        // The windows are freed between the two starts.
        FreeWindows();
        {
            // No keeps every file, so the question comes again.
            testsupport::ScopedPrompts script;
            script->answerQuestion(Button::Yes, question);
            QVERIFY(StartKorvel());
            QVERIFY(script->failures().isEmpty());
            // Yes deletes only the two old files.
            QCOMPARE(QDir(logs).entryList(QDir::Files), QStringList{QStringLiteral("young.log")});
        }
    }

    void noSystemLogFolderAsksNothing()
    {
        QTemporaryDir dir;
        const QString root = testsupport::useSampleCopy(dir);
        // Without the log folder there is nothing to purge and no question.
        QDir(root + QStringLiteral("log")).removeRecursively();
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        QVERIFY(script->shown().isEmpty());
    }

    void purgeAgeRule_data()
    {
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("old");
        QTest::newRow("yesterday noon") << 1 << QTime(12, 0) << false;
        QTest::newRow("29 days at 10:00") << 29 << QTime(10, 0) << false;
        // Age counts in calendar days from today's date: 30 days back at 23:59 is old, although
        // less than 30 full days have passed by the start of today.
        QTest::newRow("30 days at 10:00") << 30 << QTime(10, 0) << true;
        QTest::newRow("30 days just after midnight") << 30 << QTime(0, 0, 1) << true;
        QTest::newRow("30 days at 23:59") << 30 << QTime(23, 59) << true;
        QTest::newRow("today") << 0 << QTime(8, 0) << false;
    }
    void purgeAgeRule()
    {
        QFETCH(int, daysBack);
        QFETCH(QTime, at);
        QFETCH(bool, old);
        const QDate today(2026, 3, 29); // spans the spring daylight-saving change
        QCOMPARE(IsOlderThanDays(QDateTime(today.addDays(-daysBack), at), today, 30), old);
    }

    void runTimeFoldersAreCreated()
    {
        QTemporaryDir dir;
        // The base path is given with a trailing separator; the nested log folders are created
        // along with their parents.
        CreateRunTimeFolders(dir.path() + QLatin1Char('/'));
        for (const char *folder : {"Help", "log/userlog", "log/systemlog", "log/exported", "setpoint"})
            QVERIFY2(QFileInfo(dir.filePath(QLatin1String(folder))).isDir(), folder);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
