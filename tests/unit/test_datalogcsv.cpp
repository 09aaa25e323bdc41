// Datalog CSV files of the main window: rows and trailer byte for byte, the shut-down file, the user's save with
// its name rule, write failures, and the graph export table with its decimal mark.
#include "link/modbuspanel.h"
#include "mainwindow/datalogcsv.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/graphexport.h"
#include "mainwindow/startup.h"
#include "platform/filewriter.h"
#include "platform/inifile.h"
#include "platform/localeformat.h"
#include "platform/progress.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Two devices, the second disabled and named with an umlaut; a write request between the first one's reads.
const QByteArray kProfile = "[Device Unit 1]\r\n"
                            "Enable=true\r\n"
                            "R1=1;3;0;2;Unit 1 Setpoints;\r\n"
                            "W1=1;6;0;1;Unit 1 Setpoints;\r\n"
                            "R2=1;4;0;2;Unit 1 Measurements;\r\n"
                            "[Device Pr\xFC"
                            "fstand]\r\n"
                            "Enable=false\r\n"
                            "R1=2;3;10;1;Pr\xFC"
                            "f Setpoints;\r\n";

// Three held lines; the newest carries three meter values more than the older ones, which hold none there (saved
// as empty fields, as one the second line's device sent no number for).
void fillHeldDatalog(THeldDatalog &held)
{
    // Clearing first makes a reused THeldDatalog end up with exactly these three lines, which the
    // file numbers from 1, as kRows shows.
    held.Clear();
    held.AppendLine(QDate(2026, 12, 14), QTime(13, 30, 21), {12, -5, 300, 0});
    // NoValue is written as an empty field, so this line's fourth column is empty. Its last three
    // columns are missing and are also empty: after 2147483647 come four empty fields, each closed
    // by ';'.
    held.AppendLine(QDate(2026, 12, 14), QTime(13, 30, 22), {INT_MIN + 1, 70000, INT_MAX, THeldDatalog::NoValue});
    // The widest line sets the column count at seven. The first line's four values are followed by
    // three empty fields, giving "0;;;;".
    held.AppendLine(QDate(2026, 12, 15), QTime(0, 0, 1), {13, -4, 301, 230, 1500, 4500, 0});
}

// Each row is the line number, the date as dd-MM-yyyy, the time as HH:mm:ss, then every value
// closed by ';', ending in CRLF.
const QByteArray kRows[] = {
    "1;14-12-2026;13:30:21;12;-5;300;0;;;;\r\n",
    "2;14-12-2026;13:30:22;-2147483647;70000;2147483647;;;;;\r\n",
    "3;15-12-2026;00:00:01;13;-4;301;230;1500;4500;0;\r\n",
};

// A started main window on a sample copy, with no connection under way, holding the profile above.
struct MainWindowRig
{
    // Holds the sample copy for the life of the rig, so every test gets its own root and the files
    // vanish afterwards.
    QTemporaryDir dir;
    QString root;
    QString profile;
    // Scripted dialog answers and expected messages. Tests check failures() is empty to prove no
    // unplanned prompt appeared.
    testsupport::ScopedPrompts script;

    // The steps must run in this order: edit the copied ini, start the window, then load the
    // profile and the held lines into it. Returns false at the first step that fails, so
    // QVERIFY(rig.start()) stops the test there.
    bool start()
    {
        root = testsupport::useSampleCopy(dir);
        // Written before StartKorvel, so the window that starts reads PortScan as false.
        platform::IniFile(root + QStringLiteral("cfg/system_demo.inn"))
            .writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
        if (!StartKorvel())
            return false;
        // Disabled straight after start, so this timer does not fire while the test drives the
        // window.
        FormMain->InitTimer->setEnabled(false);
        // The folder name has a non-ASCII letter, so the trailer's path also checks how such a
        // letter is encoded.
        profile = root + QString::fromUtf8("profile/Prüfstand/test.pls");
        if (!testsupport::writeFile(profile, kProfile))
            return false;
        // The panel gets the profile and loads its devices; the trailer lists the panel's read
        // requests.
        FormMain->ModbusPanel->SetProfileFile(profile);
        FormMain->ModbusPanel->LoadDevices();
        // ProfilePath is what the trailer still names once the panel is gone, as the shut-down
        // test checks.
        FormMain->ProfilePath = profile;
        fillHeldDatalog(FormMain->HeldDatalog);
        return true;
    }

    // Each read request appears with its fields, its device section and one more number. W1 does
    // not appear, while the disabled device's R1 does. The text is compared as Latin-1 bytes,
    // ending with the profile path inside the markers and CRLF.
    QByteArray trailer() const
    {
        return ";[HeaderStart]1;3;0;2;Unit 1 Setpoints;Device Unit 1;0;1;4;0;2;Unit 1 Measurements;Device Unit 1;2;"
               "2;3;10;1;Pr\xFC"
               "f Setpoints;Device Pr\xFC"
               "fstand;0;" +
               root.toLatin1() + "profile/Pr\xFC" + "fstand/test.pls[HeaderEnd]\r\n";
    }

    // The rows come first, then the trailer; no header line precedes the rows.
    QByteArray wholeFile() const { return kRows[0] + kRows[1] + kRows[2] + trailer(); }

    // The newest event is the memo's bottom line.
    QString lastEvent() const { return FormMain->MemoEventLog->toPlainText().split(QLatin1Char('\n')).last(); }
};

// Only shown channels reach the export table; Samples may be shorter or longer than the time list.
TGraphExportChannel channel(const QString &caption, bool shown, const QVector<double> &samples)
{
    TGraphExportChannel c;
    c.Caption = caption;
    c.Shown = shown;
    c.Samples = samples;
    return c;
}

// The time list runs one second apart from 13:30:21 and is sized apart from the channels, so tests
// can make the two disagree. The profile path holds ';' and a non-ASCII letter, so it must be
// quoted when it appears.
TGraphExportSource graphSource(const QVector<TGraphExportChannel> &channels, int samples)
{
    TGraphExportSource source;
    source.LogStartDate = QStringLiteral("14-12-2026");
    source.ProfilePath = QString::fromUtf8("C:\\Korvel\\profile\\Prüfstand;1.pls");
    for (int k = 0; k < samples; ++k)
        source.Times << QTime(13, 30, 21).addSecs(k).toString(QStringLiteral("HH:mm:ss"));
    source.Channels = channels;
    return source;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a TGraphExportSource through the data-driven tests.
Q_DECLARE_METATYPE(TGraphExportSource)

class TestDatalogCsv : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and every data row. The decimal mark goes back to '.' so one
    // case cannot leak ',' into the next.
    void cleanup()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
        platform::SetDecimalSeparator(QLatin1Char('.'));
    }

    // ---- the datalog CSV file

    void savedFileMatchesTheGoldenBytes()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // DatalogTrailer() returns the text without the line end; the file adds CRLF after it.
        QCOMPARE(FormMain->DatalogTrailer().toLatin1() + "\r\n", rig.trailer());

        const QString file = rig.root + QStringLiteral("log/userlog/golden.csv");
        QVERIFY(FormMain->SaveDatalogCsv(file));
        QCOMPARE(testsupport::readFile(file), rig.wholeFile());
        // Saving keeps the held lines.
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);

        // An existing file is replaced, not appended to.
        QVERIFY(FormMain->SaveDatalogCsv(file));
        // A second save under the same name gives the same bytes, so the old content was
        // overwritten, not extended.
        QCOMPARE(testsupport::readFile(file), rig.wholeFile());

        // With no held line the file is the trailer alone.
        FormMain->HeldDatalog.Clear();
        // With zero held lines the row loop writes nothing.
        QVERIFY(FormMain->SaveDatalogCsv(file));
        QCOMPARE(testsupport::readFile(file), rig.trailer());
        QVERIFY(rig.script->failures().isEmpty());
    }

    // The rows argument is clamped to 0 through LineCount: 10 gives 3 rows, -1 gives none, 2 gives
    // kRows[0] and kRows[1].
    void rowsNeverExceedTheHeldLines_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("written");
        QTest::newRow("all") << 3 << 3;
        QTest::newRow("more than held") << 10 << 3;
        QTest::newRow("the first two") << 2 << 2;
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void rowsNeverExceedTheHeldLines()
    {
        QFETCH(int, rows);
        QFETCH(int, written);
        THeldDatalog held;
        fillHeldDatalog(held);
        QByteArray expected;
        for (int i = 0; i < written; ++i)
            expected += kRows[i];
        // The trailer is written one byte per character, so the non-ASCII letter becomes a single
        // byte.
        expected += QByteArray("T\xE4il\r\n");
        // Build needs no window and yields the same bytes Save writes.
        QCOMPARE(DatalogCsv::Build(held, rows, QString::fromUtf8("Täil")), expected);
    }

    // Long saves go to the file in chunks and take their value texts from a table; neither may change a byte.
    void longDatalogIsWrittenWhole()
    {
        THeldDatalog held;
        // At about 70 bytes a line, 30000 lines pass the 2 MiB asserted below, so the save spans
        // many chunks.
        const int lines = 30000;
        QByteArray expected;
        for (int i = 0; i < lines; ++i) {
            // The extremes INT_MAX and INT_MIN + 1 and the numbers near ±32768 go through the
            // value-text table; each must match QByteArray::number.
            const QVector<int> values = {i, -i, 32767 - i, -32768 + i, i * 100, i % 2 ? INT_MIN + 1 : INT_MAX, 0};
            // i / 86400 is 0 for every i below 30000, so all lines share one date while the times
            // run from 00:00:00.
            held.AppendLine(QDate(2026, 12, 14).addDays(i / 86400), QTime(0, 0).addSecs(i % 86400), values);
            expected +=
                QByteArray::number(i + 1) + ';' + held.LineDate(i).toLatin1() + ';' + held.LineTime(i).toLatin1() + ';';
            for (const int v : values)
                expected += QByteArray::number(v) + ';';
            expected += "\r\n";
        }
        expected += "end\r\n";
        // 2 * (1 << 20) is 2097152 bytes.
        QVERIFY(expected.size() > 2 * (1 << 20));
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/long.csv");
        QString error;
        QVERIFY2(DatalogCsv::Save(file, held, lines, QStringLiteral("end"), &error), qPrintable(error));
        QCOMPARE(testsupport::readFile(file), expected);
        QCOMPARE(DatalogCsv::Build(held, lines, QStringLiteral("end")), expected);
    }

    // A long save shown with its progress can be cancelled: it writes nothing and an older file of the name stays.
    void cancelledSaveLeavesTheFile()
    {
        THeldDatalog held;
        for (int i = 0; i < 30000; ++i)
            held.AppendLine(QDate(2026, 12, 14), QTime(0, 0).addSecs(i % 86400), QVector<int>(20, i));
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/long.csv");
        QVERIFY(testsupport::writeFile(file, "older"));
        // Cancelled before the save begins, so Save must give up without replacing the file.
        platform::Progress progress(0);
        progress.cancel();
        QString error;
        QVERIFY(!DatalogCsv::Save(file, held, held.LineCount(), QStringLiteral("end"), &error, &progress));
        QVERIFY2(error.contains(QStringLiteral("cancelled")), qPrintable(error));
        // The older file keeps its bytes.
        QCOMPARE(testsupport::readFile(file), QByteArray("older"));
        // Only long.csv remains, so the cancelled save left no other file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"long.csv"});
        // Save set the progress maximum to the line count even though it was cancelled.
        QCOMPARE(progress.maximum(), 30000);

        // A fresh progress that is not cancelled lets the same save succeed and replace "older".
        platform::Progress going(0);
        QVERIFY2(DatalogCsv::Save(file, held, held.LineCount(), QStringLiteral("end"), &error, &going),
                 qPrintable(error));
        QVERIFY(testsupport::readFile(file).endsWith("end\r\n"));
    }

    void missingFolderIsCreatedOneLevelDeep_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("saved");
        // One missing folder level is created; two missing levels fail. A directory that already
        // holds the file's name also fails.
        QTest::newRow("existing folder") << "log/userlog/a.csv" << true;
        QTest::newRow("one missing level") << "log/fresh/a.csv" << true;
        QTest::newRow("two missing levels") << "log/gone/deeper/a.csv" << false;
        QTest::newRow("a folder in place of the file") << "log/userlog" << false;
    }
    void missingFolderIsCreatedOneLevelDeep()
    {
        QFETCH(QString, relative);
        QFETCH(bool, saved);
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QString file = rig.root + relative;
        // SaveDatalogCsv reports the outcome; a failure writes its reason to the event log instead
        // of prompting.
        QCOMPARE(FormMain->SaveDatalogCsv(file), saved);
        if (saved) {
            QCOMPARE(testsupport::readFile(file), rig.wholeFile());
        } else {
            // Nobody watches the automatic files: the reason goes to the event log, and no prompt appears.
            QVERIFY2(rig.lastEvent().startsWith(QStringLiteral("Cannot write ")), qPrintable(rig.lastEvent()));
            // The event names the file with native separators.
            QVERIFY(rig.lastEvent().contains(QDir::toNativeSeparators(file)));
            // The failed save left the existing userlog directory as a directory.
            QVERIFY(QFileInfo(rig.root + QStringLiteral("log/userlog")).isDir());
        }
        // The held lines stay whether the save worked or not.
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
        QVERIFY(rig.script->failures().isEmpty());
    }

    void shutDownWritesTheDatalogToTheSystemLog()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Captured before close, because close destroys the panel that the trailer reads.
        const QByteArray expected = rig.wholeFile();
        FormMain->close();
        // The panel is gone after close.
        QVERIFY(!FormMain->ModbusPanel);
        const QStringList files =
            QDir(rig.root + QStringLiteral("log/systemlog")).entryList({QStringLiteral("datalog*")}, QDir::Files);
        // Exactly one datalog file is written at shut-down, into log/systemlog.
        QCOMPARE(files.size(), 1);
        const QRegularExpression name(QStringLiteral("^datalog\\d\\d-\\d\\d-\\d{4}\\d{6}\\.csv$"));
        QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));
        QCOMPARE(testsupport::readFile(rig.root + QStringLiteral("log/systemlog/") + files.first()), expected);
        // Once the link is gone the trailer still names the profile.
        QCOMPARE(FormMain->DatalogTrailer(),
                 QStringLiteral(";[HeaderStart]") + FormMain->ProfilePath + QStringLiteral("[HeaderEnd]"));
    }

    // ---- "Save User Datalog"

    void userSaveAppliesTheNameRule_data()
    {
        // By these rows, a chosen name is kept when ".csv" occurs anywhere in it, in either case;
        // otherwise ".csv" is appended, so "log1.txt" becomes "log1.txt.csv".
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "log1"
                                      << "log1.csv";
        QTest::newRow(".csv inside the name") << "log1.csv.bak"
                                              << "log1.csv.bak";
        QTest::newRow(".csv") << "log1.csv"
                              << "log1.csv";
        QTest::newRow("upper case") << "LOG1.CSV"
                                    << "LOG1.CSV";
        QTest::newRow("other extension") << "log1.txt"
                                         << "log1.txt.csv";
    }
    void userSaveAppliesTheNameRule()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Logging is on, so the test can check that the save turns it off.
        FormMain->Logging = true;
        const QString folder = rig.root + QStringLiteral("log/userlog/");
        rig.script->answerSaveFile(folder + chosen);

        // F4 triggers the same action.
        QCOMPARE(FormMain->SaveUserDatalog1->shortcut(), QKeySequence(Qt::Key_F4));
        FormMain->SaveUserDatalog1->trigger();

        QVERIFY(rig.script->failures().isEmpty());
        // The save dialog is the only prompt, with its caption from FileDialogText.
        QCOMPARE(rig.script->shown().size(), 1);
        QCOMPARE(rig.script->shown().first().text, FormMain->FileDialogText.DialogSaveDatalogFile);
        // Only the renamed file is in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{written});
        QCOMPARE(testsupport::readFile(folder + written), rig.wholeFile());
        QCOMPARE(rig.lastEvent(), QStringLiteral("StringDatalog saved and cleared"));
        // Logging stopped and stays stopped; the held datalog stays.
        QVERIFY(!FormMain->Logging);
        // The traffic button shows its OFF text after logging stops.
        QCOMPARE(FormMain->TrafficButton->text(), FormMain->ButtonsText.TrafficButtonOFF);
        // The held datalog still has its three lines.
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
    }

    void userSaveCancelledWritesNothing()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // An empty answer means the dialog was cancelled.
        rig.script->answerSaveFile(QString());
        FormMain->SaveUserDatalog1Click();
        QVERIFY(rig.script->failures().isEmpty());
        // The scripted answer was used up, so the dialog was really shown.
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(QDir(rig.root + QStringLiteral("log/userlog")).entryList(QDir::Files).isEmpty());
        QVERIFY(!FormMain->MemoEventLog->toPlainText().contains(QStringLiteral("StringDatalog saved")));
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
    }

    void userSaveFailureIsShown()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        const QString blocked = rig.root + QStringLiteral("log/userlog/blocked.csv");
        // A directory made under the file's name makes the write fail.
        QVERIFY(QDir().mkpath(blocked));
        // Unlike the automatic save, the user's save shows its failure as a message, which starts
        // "Cannot write".
        rig.script->answerSaveFile(blocked).expectMessage(QStringLiteral("Cannot write"));
        FormMain->SaveUserDatalog1Click();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        // The message names the path with native separators.
        QVERIFY(rig.script->shown().last().text.contains(QDir::toNativeSeparators(blocked)));
        QVERIFY(QFileInfo(blocked).isDir());
        QVERIFY(!FormMain->MemoEventLog->toPlainText().contains(QStringLiteral("StringDatalog saved")));
    }

    // ---- the graph export table

    void graphExportTable_data()
    {
        QTest::addColumn<TGraphExportSource>("source");
        QTest::addColumn<QByteArray>("expected");

        // Row 0 is cut to the table width, one time column plus the shown channels. With one
        // channel it holds only the date; with two it adds "Profile" and no path; with three, the
        // quoted path; with five, two empty cells pad it.
        QTest::newRow("only the second of three shown")
            << graphSource(
                   {channel("T1", false, {1, 2}), channel("T2", true, {21.5, -3}), channel("T3", false, {5, 6})}, 2)
            << QByteArray("LogStartDate;14-12-2026\r\n"
                          "Time;T2\r\n"
                          "13:30:21;21,50\r\n"
                          "13:30:22;-3,00\r\n");
        // Fields with ';' or '"' are quoted and inner quotes doubled. Numbers use ',' and two
        // decimals, so 0.004 gives 0,00 and 1.005 gives 1,01. 123456789 has nine integer digits
        // and turns into 1,2345679E+08; 12345678.9 gives 12345679,00.
        QTest::newRow("three shown: row 0 holds the profile; quoting; precision 8")
            << graphSource({channel("a", true, {0.004, 123456789.0}), channel("b;\"c\"", true, {-0.005, 1234567.891}),
                            channel(QString::fromUtf8("Wärme"), true, {1.005, 12345678.9})},
                           2)
            << QByteArray("LogStartDate;14-12-2026;Profile;\"C:\\Korvel\\profile\\Pr\xFC"
                          "fstand;1.pls\"\r\n"
                          "Time;a;\"b;\"\"c\"\"\";W\xE4rme\r\n"
                          "13:30:21;0,00;-0,01;1,01\r\n"
                          "13:30:22;1,2345679E+08;1234567,90;12345679,00\r\n");
        QTest::newRow("five shown: row 0 padded to the width")
            << graphSource({channel("a", true, {1}), channel("b", true, {2}), channel("c", true, {3}),
                            channel("d", true, {4}), channel("e", true, {5})},
                           1)
            << QByteArray("LogStartDate;14-12-2026;Profile;\"C:\\Korvel\\profile\\Pr\xFC"
                          "fstand;1.pls\";;\r\n"
                          "Time;a;b;c;d;e\r\n"
                          "13:30:21;1,00;2,00;3,00;4,00;5,00\r\n");
        // Sample k is k * 0.5, so k = 3 gives "1,50" and k = 4 gives "2,00".
        QVector<double> ten;
        QByteArray tenRows = "LogStartDate;14-12-2026\r\nTime;x\r\n";
        for (int k = 0; k < 10; ++k) {
            ten << k * 0.5;
            tenRows += QTime(13, 30, 21).addSecs(k).toString(QStringLiteral("HH:mm:ss")).toLatin1() + ";" +
                       QByteArray::number(k / 2) + "," + (k % 2 ? "50" : "00") + "\r\n";
        }
        QTest::newRow("every sample of the buffer") << graphSource({channel("x", true, ten)}, 10) << tenRows;
        // The longest channel sets the row count. A missing time leaves the first cell empty, and
        // a missing sample leaves its cell empty, as in ";3,00;".
        QTest::newRow("a short channel and a short time list leave cells empty")
            << graphSource({channel("x", true, {1, 2, 3}), channel("y", true, {1})}, 2)
            << QByteArray("LogStartDate;14-12-2026;Profile\r\n"
                          "Time;x;y\r\n"
                          "13:30:21;1,00;1,00\r\n"
                          "13:30:22;2,00;\r\n"
                          ";3,00;\r\n");
    }
    // The dialog's answer has no extension, and the file is written with ".csv" added.
    void graphExportTable()
    {
        QFETCH(TGraphExportSource, source);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + QStringLiteral("log/exported")));
        testsupport::ScopedPrompts script;
        // The answer is a path inside log/exported below root.
        script->answerSaveFile(root + QStringLiteral("log/exported/graph"));
        QStringList events;

        QVERIFY(GraphExport::Export(source, root, QStringLiteral("Save"), [&](const QString &l) { events << l; }));

        QVERIFY(script->failures().isEmpty());
        const QString file = root + QStringLiteral("log/exported/graph.csv");
        QCOMPARE(testsupport::readFile(file), expected);
        // Exactly one event reports success, naming the path as written.
        QCOMPARE(events, QStringList{QStringLiteral("Saved Visualgraphdata ") + file});
        // The file used ',', yet the global decimal mark is '.' again after the export.
        QCOMPARE(platform::DecimalSeparator(), QLatin1Char('.'));
    }

    void graphExportFailures_data()
    {
        QTest::addColumn<TGraphExportSource>("source");
        QTest::addColumn<QString>("answer"); // the file chosen, relative; empty: cancelled; "-": no dialog
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("reasonLogged");
        // "-" rows refuse before any dialog: an empty buffer or no channels only shows "No data in
        // graph buffer". A cancelled dialog shows nothing. A blocked or too deep target shows that
        // same message and logs its reason.
        QTest::newRow("empty graph buffer") << graphSource({channel("x", true, {})}, 0) << "-" << true << false;
        QTest::newRow("no channels") << graphSource({}, 3) << "-" << true << false;
        QTest::newRow("dialog cancelled") << graphSource({channel("x", true, {1.5})}, 1) << "" << false << false;
        QTest::newRow("a folder in place of the file")
            << graphSource({channel("x", true, {1.5})}, 1) << "blocked.csv" << true << true;
        QTest::newRow("folder two levels missing")
            << graphSource({channel("x", true, {1.5})}, 1) << "gone/deeper/g.csv" << true << true;
    }
    void graphExportFailures()
    {
        QFETCH(TGraphExportSource, source);
        QFETCH(QString, answer);
        QFETCH(bool, message);
        QFETCH(bool, reasonLogged);
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        const QString folder = root + QStringLiteral("log/exported/");
        // Also creates log/exported, so "blocked.csv" is a directory in every row and the file
        // listing starts empty.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("blocked.csv")));
        testsupport::ScopedPrompts script;
        // No dialog answer is scripted for "-" rows, so a dialog there would appear as a failure.
        if (answer != QLatin1String("-"))
            script->answerSaveFile(answer.isEmpty() ? QString() : folder + answer);
        if (message)
            script->expectMessage(QStringLiteral("No data in graph buffer"));
        QStringList events;

        QVERIFY(!GraphExport::Export(source, root, QStringLiteral("Save"), [&](const QString &l) { events << l; }));

        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
        QCOMPARE(platform::DecimalSeparator(), QLatin1Char('.'));
        // No file was left in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QCOMPARE(events.size(), reasonLogged ? 1 : 0);
        if (reasonLogged)
            QVERIFY2(events.first().startsWith(QStringLiteral("Cannot write ")), qPrintable(events.first()));
    }

    // "Export data to csv" over an older export on a full disk: the older file stays byte for byte, the user is told
    // and the reason names the file.
    void graphExportOnAFullDiskKeepsTheOlderFile()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        const QString file = root + QStringLiteral("log/exported/graph.csv");
        QVERIFY(testsupport::writeFile(file, "LogStartDate;13-12-2026;older\r\n"));
        testsupport::ScopedPrompts script;
        script->answerSaveFile(file);
        script->expectMessage(QStringLiteral("No data in graph buffer"));
        QStringList events;
        // Every write fails with ENOSPC until the fault is cleared.
        platform::injectWriteFault(platform::WriteFault::Write, ENOSPC);
        const bool exported = GraphExport::Export(graphSource({channel("x", true, {1.5})}, 1), root,
                                                  QStringLiteral("Save"), [&](const QString &l) { events << l; });
        // Cleared before any check, so a failing QVERIFY cannot leave the fault active for later
        // tests.
        platform::clearWriteFault();
        QVERIFY(!exported);
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        // The older export keeps every byte.
        QCOMPARE(testsupport::readFile(file), QByteArray("LogStartDate;13-12-2026;older\r\n"));
        QCOMPARE(events.size(), 1);
        QVERIFY2(events.first().contains(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(file)),
                 qPrintable(events.first()));
        // The reason includes the system's text for ENOSPC.
        QVERIFY2(events.first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(events.first()));
        // No success event was logged.
        QVERIFY(!events.first().contains(QStringLiteral("Saved")));
    }

    void graphPopupStopsLoggingAndFindsNoBufferYet()
    {
        MainWindowRig rig;
        QVERIFY(rig.start());
        // Logging is on, so the test can check that opening the graph export stops it.
        FormMain->Logging = true;
        rig.script->expectMessage(QStringLiteral("No data in graph buffer"));
        // The action's handler stops logging before it checks the buffer; the window has no graph
        // data yet.
        FormMain->Exportdatatocsv1->trigger();
        QVERIFY(rig.script->failures().isEmpty());
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(!FormMain->Logging);
        QCOMPARE(platform::DecimalSeparator(), QLatin1Char('.'));
        // Nothing was written to log/exported.
        QVERIFY(QDir(rig.root + QStringLiteral("log/exported")).entryList(QDir::Files).isEmpty());
    }
};

// Makes the application object and main() for the test class. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDatalogCsv)
#include "test_datalogcsv.moc"
