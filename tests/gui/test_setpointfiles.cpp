// Setpoint files in the main window: the CSV file a device's setpoints are saved to, and the setpoint-file writer
// that loads such a file, ticks its rows and writes them (here without a controller; the write to a simulated one
// is an integration test).
#include "gui/connect_rig.h"
#include "link/apptools.h"
#include "link/confirmedwrite.h"
#include "link/mdevice.h"
#include "mainwindow/formmain_toolhost.h"
#include "mainwindow/loadsetpoints.h"
#include "platform/filewriter.h"
#include "platform/progress.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "support/modbuspanel_testaccess.h"
#include "tools/testform.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace {

// A fixed moment, installed as both the log clock and the setpoint clock, so dates and result-file
// names are predictable.
const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));
// Moment written as day-month-year followed by hours, minutes and seconds: 14-03-2025 then 090507.
const QString Stamp = QStringLiteral("14-03-2025090507");
// The fourth line of every saved setpoint file. The setpoint lines follow it in these columns.
const QString Header = QStringLiteral(
    "SetpointName;Formatted value;RawValue;Min;Max;Decimal;Offset;ModbusAdr;Enhed;User1;User2;User3;User4;User5;");
// The formatted-value column pads its text with these ten spaces on each side.
const QString Blanks(10, QLatin1Char(' '));
// %1 is the number of rows without a value; %2 lists them by name, each with its reason, separated
// by ", ".
const QString NoValue =
    QStringLiteral("The last poll cycle has no value for %1 setpoint(s) of Device Unit 1; the file holds none for "
                   "them: %2");

QString formatted(const QString &text)
{
    return Blanks + text + Blanks;
}

// One device, node 1: holding registers in group G (function 3), one input register (function 4) that a setpoint
// file never holds, and a write request.
QByteArray profileWith(const QStringList &rows, const QByteArray &readFunction = "3")
{
    // Group G is read with readFunction. Passing "4" makes its rows input registers, which
    // inputRegistersOnlyGiveTheHeader relies on.
    QByteArray text = "[Device Unit 1]\r\nEnable=true\r\nR1=1;" + readFunction +
                      ";0;8;G;\r\nR2=1;4;0;1;M;\r\nW1=1;6;0;1;G;\r\n[G]\r\n";
    for (int i = 0; i < rows.size(); ++i) {
        // Descriptor rows carry 18 fields; the profile key follows them.
        QString row = rows.at(i);
        // Counts separators, minus one for each closing quote followed by ";". For example
        // "Count;;0;9;0;0;2;3;0;a;\"x;y\";c;d;e;" has 15 semicolons minus 1, giving 14 fields, so
        // 4 are appended.
        const int fields = int(row.count(QLatin1Char(';'))) - int(row.count(QStringLiteral("\";")));
        row += QString(qMax(0, 18 - fields), QLatin1Char(';'));
        // Keys are numbered from zero, padded to three digits: row 7 becomes H007.
        text += QStringLiteral("H%1=").arg(i, 3, 10, QLatin1Char('0')).toLatin1() + platform::encodeText(row) + "\r\n";
    }
    // Group M holds only the input-register row, which the setpoint save leaves out.
    return text + "[M]\r\nI000=Measured;;0;100;0;0;0;11;0;\r\n";
}

// A setpoint file as the save writes it, with these setpoint lines.
QByteArray setpointFile(const QStringList &lines)
{
    // Three header lines plus the column header, so the setpoint lines start on the fifth line.
    // Every line, the last included, ends in CR LF.
    QStringList all{QStringLiteral("Created at : 14-03-2025;"), QStringLiteral("Device name : Device Unit 1;"),
                    QStringLiteral("Profile : p.pls;"), Header};
    all += lines;
    return platform::encodeText(all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString setpointLine(const QString &name, const QString &shown, const QString &raw, const QString &reg,
                     const QString &decimals = QStringLiteral("0"))
{
    // Fields follow Header: minimum 0, maximum 999, offset 0 and unit 0 are fixed, and the five
    // user fields are single blanks. The decimals and the register are set by the caller.
    return QStringLiteral("%1;%2;%3;0;999;%4;0;%5;0; ; ; ; ; ;").arg(name, formatted(shown), raw, decimals, reg);
}

// A ConnectRig that also empties the setpoint folder. The tests count the files a save or load
// leaves there.
class SetpointFileRig : public ConnectRig
{
public:
    SetpointFileRig()
    {
        set("Port", "PortScan", QStringLiteral("false"));
        // The tests count the files a save leaves: they start from an empty setpoint folder.
        const QDir setpoints(root + QStringLiteral("setpoint"));
        for (const QString &file : setpoints.entryList(QDir::Files))
            QFile::remove(setpoints.filePath(file));
    }

    // Writes the profile, starts the main window, applies the profile and pins both clocks to
    // Moment. It returns null unless exactly one device was read, so a profile that fails to parse
    // fails the caller's QVERIFY.
    TFormMain *open(const QByteArray &profile)
    {
        const QString path = root + QStringLiteral("profile/sptest.pls");
        if (!testsupport::writeFile(path, profile))
            return nullptr;
        TFormMain *form = start();
        if (!form)
            return nullptr;
        Splashscreen->CurrentInifilesPath.ProfileFile = path;
        form->ApplyProfile();
        // The saved file's "Profile :" line shows this path, as savedLines checks.
        form->ProfilePath = path;
        form->LogClock = [] { return Moment; };
        LoadSetpoints->Clock = [] { return Moment; };
        // Replaces the modal show with a counter that loadCommand compares. Tests that need the
        // window on screen set this hook to null.
        LoadSetpoints->ShowModalHook = [this] { ++modalShows; };
        return form->ModbusPanel->Devices().Count() == 1 ? form : nullptr;
    }

    QStringList lines(const QString &path) const
    {
        QStringList list;
        platform::readTextLines(path, list);
        return list;
    }

    QString systemlog() const { return root + QStringLiteral("log/systemlog/"); }
    // Sorted by name. The "Multible" spelling must match the names the writer gives its files.
    QStringList resultFiles() const
    {
        return QDir(systemlog()).entryList({QStringLiteral("WriteMultibleSetpointsResult*")}, QDir::Files, QDir::Name);
    }

    // Keeps only message prompts, so dialog answers such as the save-file choice are not counted.
    QStringList messages()
    {
        QStringList list;
        for (const auto &shown : script->shown()) {
            if (shown.kind == platform::PromptKind::Message)
                list << shown.text;
        }
        return list;
    }

    // Always the same file name. An empty path comes back when the write fails, which makes the
    // load that follows fail.
    QString writeSetpointFile(const QStringList &lines)
    {
        const QString path = root + QStringLiteral("setpoint/written.csv");
        return testsupport::writeFile(path, setpointFile(lines)) ? path : QString();
    }

    int modalShows = 0;
};

// Every scripted prompt must have matched what was expected, and none may be left waiting. The
// failure texts are printed one per line.
#define VERIFY_SCRIPT(rig)                                                                                             \
    QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')));                     \
    QCOMPARE((rig).script->pending(), 0)

} // namespace

// Each test builds a new SetpointFileRig. LoadSetpoints, TestForm and MainToolHost are reached by
// name and are shared from test to test, so tests that change their modes reset them.
class TestSetpointFiles : public QObject
{
    Q_OBJECT

private slots:
    // ---- saving

    void savedLines_data()
    {
        QTest::addColumn<QStringList>("rows");     // descriptor rows of group G, in name order
        QTest::addColumn<QString>("snapshot");     // the last complete cycle's values
        QTest::addColumn<QStringList>("expected"); // setpoint lines after the header
        QTest::addColumn<QStringList>("messages");

        // Data position 3 takes the first value of the cycle, 4 the second. Raw 215 with one
        // decimal shows as 21.5, and unit 1 adds °C.
        QTest::newRow("unit type, one decimal")
            << QStringList{"Supply;;100;300;1;0;0;3;1;"} << "215;"
            << QStringList{"Supply;" + formatted("21.5 °C") + ";215;100;300;1;0;0;1; ; ; ; ; ;"} << QStringList();
        // Data position 4 picks 2 from "9;2;". Unit 7 shows the value as a name rather than a
        // number.
        QTest::newRow("enumeration from [UserUnits]")
            << QStringList{"Mode;;0;4;0;0;5;4;7;"} << "9;2;"
            << QStringList{"Mode;" + formatted("Normal") + ";2;0;4;0;0;5;7; ; ; ; ; ;"} << QStringList();
        // The offset enters only the shown value: (−30 + −5) / 10 = −3.5, while the raw column
        // keeps −30.
        QTest::newRow("signed with offset")
            << QStringList{"Frost;;-200;50;1;-5;7;3;1;"} << "-30;"
            << QStringList{"Frost;" + formatted("-3.5 °C") + ";-30;-200;50;1;-5;7;1; ; ; ; ; ;"} << QStringList();
        // The quoted user field "x;y" is written back as one field, quotes included.
        QTest::newRow("user fields kept, one quoted")
            << QStringList{"Count;;0;9;0;0;2;3;0;a;\"x;y\";c;d;e;"} << "42;"
            << QStringList{"Count;" + formatted("42") + ";42;0;9;0;0;2;0;a;\"x;y\";c;d;e;"} << QStringList();
        // A row the last cycle has no value for is saved without one (blank), never as 0 or another row's value,
        // and named.
        QTest::newRow("no data position: no value")
            << QStringList{"Nopos;;0;9;0;0;2;;0;"} << "7;8;"
            << QStringList{"Nopos;" + formatted("") + "; ;0;9;0;0;2;0; ; ; ; ; ;"}
            << QStringList{NoValue.arg(1).arg("Nopos (data position \"\" is no whole number)")};
        // A fraction as data position gives no value for that row, while the row after it still
        // reads position 4, the second value.
        QTest::newRow("data position a fraction: no value")
            << QStringList{"Frac;;0;9;0;0;2;3.5;0;", "Good;;0;9;0;0;3;4;0;"} << "7;8;"
            << QStringList{"Frac;" + formatted("") + "; ;0;9;0;0;2;0; ; ; ; ; ;",
                           "Good;" + formatted("8") + ";8;0;9;0;0;3;0; ; ; ; ; ;"}
            << QStringList{NoValue.arg(1).arg("Frac (data position \"3.5\" is no whole number)")};
        // The rows named "0" and "A" are left out of the file entirely, without a message.
        QTest::newRow("one-character and \"0\" names left out")
            << QStringList{"0;;0;9;0;0;1;3;0;", "A;;0;9;0;0;2;3;0;", "Bb;;0;9;0;0;3;3;0;"} << "5;"
            << QStringList{"Bb;" + formatted("5") + ";5;0;9;0;0;3;0; ; ; ; ; ;"} << QStringList();
        // Positions 20 and 5 lie beyond the two values of "1;2;". Both rows are named in one
        // message with the count 2.
        QTest::newRow("value missing from the cycle")
            << QStringList{"A;;0;9;0;0;2;3;0;", "Far;;0;9;0;0;2;20;0;", "Past;;0;9;0;0;3;5;0;"} << "1;2;"
            << QStringList{"Far;" + formatted("") + "; ;0;9;0;0;2;0; ; ; ; ; ;",
                           "Past;" + formatted("") + "; ;0;9;0;0;3;0; ; ; ; ; ;"}
            << QStringList{NoValue.arg(2).arg("Far (the datalog line has no value at data position 20), Past (the "
                                              "datalog line has no value at data position 5)")};
    }
    void savedLines()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, snapshot);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith(rows));
        QVERIFY(form);
        form->UpdateTimerCallBackEvents.ModbusData = snapshot;
        // Answers the device holds beyond the last cycle are not what the file takes.
        TModbusPanelTestAccess::Devices(*form->ModbusPanel).GetItem(0)->Results = QStringList{"999;998;997;", "996;"};
        // An existing file is replaced without a question.
        const QString target = rig.root + QStringLiteral("setpoint/unit.csv");
        QVERIFY(testsupport::writeFile(target, "old contents\r\n"));
        for (const QString &m : messages)
            rig.script->expectMessage(m);
        rig.script->answerSaveFile(target);

        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.messages(), messages);
        // The save dialog is asked not to warn before replacing the existing file.
        QVERIFY(!rig.script->shown().last().askBeforeReplace);
        QStringList lines = rig.lines(target);
        QCOMPARE(lines.mid(0, 4), QStringList({QStringLiteral("Created at : 14-03-2025;"),
                                               QStringLiteral("Device name : Device Unit 1;"),
                                               QStringLiteral("Profile : ") + form->ProfilePath + ';', Header}));
        QCOMPARE(lines.mid(4), expected);
        // The file ends with CR LF, like setpointFile writes it.
        QVERIFY(testsupport::readFile(target).endsWith("\r\n"));
        QVERIFY(rig.eventLog().contains(QStringLiteral("Saved Setpointfile ") + target));
        QCOMPARE(rig.eventLog().contains(QStringLiteral("Setpointfile %1 holds no value for: ").arg(target)),
                 !messages.isEmpty());
        // The form starts without logging, and a successful save does not turn logging on.
        QVERIFY(!form->Logging);
    }

    // A file saved with rows the unit sent no value for, loaded and written: those rows are shown without a value
    // and skipped, nothing is written for them; the row with a value goes to the confirmed write.
    void savedWithoutAValueIsNeverWritten()
    {
        SetpointFileRig rig;
        TFormMain *form =
            rig.open(profileWith({"Far;;0;9;0;0;2;20;0;", "Frac;;0;9;0;0;3;3.5;0;", "Good;;0;9;0;0;4;3;0;"}));
        QVERIFY(form);
        QVERIFY(TestForm);
        form->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("7;");
        const QString target = rig.root + QStringLiteral("setpoint/partly.csv");
        // The count 2 covers Far and Frac; the list of names is left empty in the expected text.
        rig.script->expectMessage(NoValue.arg(2).arg(QString()));
        rig.script->answerSaveFile(target);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        VERIFY_SCRIPT(rig);

        // Without logging a confirmed write gives up at once: the row that is written is a bad one.
        MainToolHost->ConfirmedWrite()->LoggingSource = [] { return false; };
        QVERIFY(LoadSetpoints->LoadSetpointFile(target));
        // Display texts follow the file's rows: Far and Frac are empty, Good shows 7.
        QCOMPARE(LoadSetpoints->DisplayTexts, QStringList({QString(), QString(), QStringLiteral("7")}));
        QVERIFY(rig.eventLog().contains(QStringLiteral("Setpoint without a value: Far")));
        // Only Good reaches the write, so it is the single error. The two rows without a value are
        // skipped and do not count.
        rig.script->expectMessage(QStringLiteral("Setpointwrite is done. Number of Errors 1 "));
        LoadSetpoints->ButWriteSetpointsClick();
        VERIFY_SCRIPT(rig);
        const QStringList results = LoadSetpoints->ResultLines;
        QCOMPARE(results.size(), 3);
        QVERIFY2(results.at(0).startsWith(QLatin1String("Name: FarValue: ")) &&
                     results.at(0).endsWith(QLatin1String(" WriteResult: -> Skipped")),
                 qPrintable(results.at(0)));
        QVERIFY2(results.at(1).endsWith(QLatin1String(" WriteResult: -> Skipped")), qPrintable(results.at(1)));
        QVERIFY2(results.at(2).endsWith(QLatin1String(" WriteResult: -> Bad")), qPrintable(results.at(2)));
        // The write log records exactly one failed write, which is Good's.
        QCOMPARE(TestForm->Memo1->toPlainText().count(QStringLiteral("Error setpoint not written")), 1);
    }

    void inputRegistersOnlyGiveTheHeader()
    {
        SetpointFileRig rig;
        // With "4" the G rows are input registers. The file then holds only its four header lines,
        // even though the snapshot has values.
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}, "4"));
        QVERIFY(form);
        form->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("215;1;");
        const QString target = rig.root + QStringLiteral("setpoint/empty.csv");
        rig.script->answerSaveFile(target);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.lines(target).size(), 4);
    }

    void savedFileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // ".csv" is appended unless the name contains ".csv" in lower case. So "values.CSV" gets
        // the suffix and "values.csv.bak" keeps its name.
        QTest::newRow("upper-case extension") << "values.CSV"
                                              << "values.CSV.csv";
        QTest::newRow("no extension") << "values"
                                      << "values.csv";
        QTest::newRow(".csv inside the name") << "values.csv.bak"
                                              << "values.csv.bak";
        QTest::newRow(".csv") << "values.csv"
                              << "values.csv";
    }
    void savedFileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        form->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("215;");
        const QString folder = rig.root + QStringLiteral("setpoint/");
        rig.script->answerSaveFile(folder + chosen);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        VERIFY_SCRIPT(rig);
        // The rig emptied the folder, so the saved file is the only one there.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{saved});
        QVERIFY(rig.eventLog().contains(QStringLiteral("Saved Setpointfile ") + folder + saved));
    }

    // What stops a save, and whether logging was stopped on the way.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("saveTo"); // empty: no dialog may come
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stopped");
        const QString good = QStringLiteral("Supply;;100;300;1;0;0;3;1;");
        // With no complete cycle yet the user gets the port message, and logging is left running.
        // Every other row stops logging.
        QTest::newRow("no complete cycle yet") << ""
                                               << "Device Unit 1" << good << ""
                                               << "comport:1" << false;
        // An unknown device stops logging but shows neither a dialog nor a message.
        QTest::newRow("unknown device, no dialog") << "215;"
                                                   << "Device Unit 2" << good << ""
                                                   << "" << true;
        QTest::newRow("decimals not a number")
            << "215;"
            << "Device Unit 1"
            << "Bad;;0;9;x;0;2;3;0;"
            << ""
            << "The setpoints of Device Unit 1 were not saved: setpoint \"Bad\"" << true;
        // Unit 7 shows a value as a name, and a value with one decimal cannot be named, so the
        // save is refused.
        QTest::newRow("enumeration of a fraction")
            << "5;"
            << "Device Unit 1"
            << "Mode;;0;9;1;0;2;3;7;"
            << ""
            << "The setpoints of Device Unit 1 were not saved: setpoint \"Mode\"" << true;
        // The dialog is answered with a path in a folder that does not exist.
        QTest::newRow("file cannot be written") << "215;"
                                                << "Device Unit 1" << good << "no-such-folder/x.csv"
                                                << "could not be written" << true;
    }
    void saveRefused()
    {
        QFETCH(QString, snapshot);
        QFETCH(QString, device);
        QFETCH(QString, row);
        QFETCH(QString, saveTo);
        QFETCH(QString, message);
        QFETCH(bool, stopped);
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({row}));
        QVERIFY(form);
        form->UpdateTimerCallBackEvents.ModbusData = snapshot;
        form->Logging = true;
        // "comport:1" stands for the rig's port message, whose text depends on the rig.
        if (message == QLatin1String("comport:1"))
            message = rig.comportMessage(1);
        if (!saveTo.isEmpty())
            rig.script->answerSaveFile(rig.root + saveTo);
        // An empty message means no message may be shown at all, and the count check below
        // confirms it.
        if (!message.isEmpty())
            rig.script->expectMessage(message);

        form->SaveSetpoints(device);
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.messages().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(form->Logging, !stopped);
        QCOMPARE(rig.eventLog().contains(QStringLiteral("Logging stopped")), stopped);
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Saved Setpointfile")));
        // A refused save leaves no file, not even a partial one.
        QCOMPARE(QDir(rig.root + QStringLiteral("setpoint")).entryList(QDir::Files), QStringList());
    }

    // ---- loading

    // A disk that takes no more, or a folder that takes no new file: the older setpoint file stays byte for byte, the
    // user is told which file and why, and the event log does not say it was saved.
    void failedSaveKeepsTheOlderFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("errnum");
        // Each row names the step at which the write fails, and the errno to report.
        QTest::newRow("full disk") << int(platform::WriteFault::Write) << ENOSPC;
        QTest::newRow("full disk at the flush") << int(platform::WriteFault::Sync) << ENOSPC;
        QTest::newRow("read-only folder") << int(platform::WriteFault::Create) << EACCES;
    }
    void failedSaveKeepsTheOlderFile()
    {
        QFETCH(int, fault);
        QFETCH(int, errnum);
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        form->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("215;");
        const QString target = rig.root + QStringLiteral("setpoint/unit.csv");
        const QByteArray older = "Created at : 13-03-2025;\r\nSupply;100;\r\n";
        QVERIFY(testsupport::writeFile(target, older));
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up in the comparison below.
        const QStringList before = QDir(rig.root + QStringLiteral("setpoint")).entryList(QDir::Files | QDir::Hidden);
        rig.script->answerSaveFile(target);
        rig.script->expectMessage(QStringLiteral("The setpoint file \"%1\" could not be written").arg(target));
        platform::injectWriteFault(platform::WriteFault(fault), errnum);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        // Cleared straight after the save, so the injected fault touches only this save.
        platform::clearWriteFault();
        VERIFY_SCRIPT(rig);
        // The message includes the system's text for the injected errno.
        QVERIFY2(rig.messages().value(0).contains(QString::fromLocal8Bit(std::strerror(errnum))),
                 qPrintable(rig.messages().value(0)));
        QCOMPARE(testsupport::readFile(target), older);
        QCOMPARE(QDir(rig.root + QStringLiteral("setpoint")).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Saved Setpointfile")));
    }

    void loadSetpointFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("messages");
        QTest::newRow("saved file") << setpointFile({setpointLine("Supply", "21.5 °C", "215", "1", "1"),
                                                     setpointLine("Mode", "Normal", "2", "0")})
                                    << true << 0;
        // The header check is case-sensitive: "setpointname" is refused.
        QTest::newRow("header in lower case")
            << QByteArray("a;\r\nb;\r\nc;\r\nsetpointname;Formatted value;RawValue;\r\nX;1;1;0;9;0;0;1;0;\r\n") << false
            << 0;
        // Three lines are too few, because the header must be the fourth line.
        QTest::newRow("three lines") << QByteArray("a;\r\nb;\r\nSetpointName;\r\n") << false << 0;
        // An empty file is refused without a message. Only a file that cannot be read produces
        // one.
        QTest::newRow("empty file") << QByteArray("") << false << 0;
        QTest::newRow("cannot be read") << QByteArray() << false << 1;
    }
    void loadSetpointFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        QFETCH(int, messages);
        SetpointFileRig rig;
        QVERIFY(rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"})));
        QString path = rig.root + QStringLiteral("setpoint/missing.csv");
        if (!content.isNull()) {
            path = rig.root + QStringLiteral("setpoint/file.csv");
            QVERIFY(testsupport::writeFile(path, content));
        }
        // A good file loaded before is not what a refused one leaves behind.
        QVERIFY(LoadSetpoints->LoadSetpointFile(rig.writeSetpointFile({setpointLine("Old", "1", "1", "0")})));
        if (messages > 0)
            rig.script->expectMessage(QStringLiteral("could not be read"));

        // Refused files return false whether a message was shown or not.
        QCOMPARE(LoadSetpoints->LoadSetpointFile(path), accepted);
        VERIFY_SCRIPT(rig);
        // A refusal clears LoadedFile even though the file "Old" was loaded just before.
        QCOMPARE(LoadSetpoints->LoadedFile, accepted ? path : QString());
        if (!accepted)
            return;
        QCOMPARE(LoadSetpoints->FileRows.size(), 2);
        // One heading row plus the file's two setpoint rows.
        QCOMPARE(LoadSetpoints->setpointgrid->rowCount(), 3);
        // The title joins the file's first two lines with a space.
        QCOMPARE(LoadSetpoints->windowTitle(), QStringLiteral("Created at : 14-03-2025; Device name : Device Unit 1;"));
        QCOMPARE(LoadSetpoints->Headings,
                 QStringList({QStringLiteral("SetpointName"), QStringLiteral("RawValue"), QStringLiteral("Enabled")}));
        // Display texts come from the raw value and its decimals: 215 with one decimal gives 21.5,
        // and Mode shows 2 rather than "Normal".
        QCOMPARE(LoadSetpoints->DisplayTexts, QStringList({QStringLiteral("21.5"), QStringLiteral("2")}));
        // cell takes the column first. Column 2 holds the ticks, and every row starts ticked.
        QCOMPARE(LoadSetpoints->setpointgrid->cell(2, 1), QStringLiteral("1"));
        QCOMPARE(LoadSetpoints->setpointgrid->cell(2, 2), QStringLiteral("1"));
        // Six is the file's line count: four header lines and two setpoint lines.
        QVERIFY(rig.eventLog().contains(QStringLiteral("Number of setpoints 6")));
        QVERIFY(rig.eventLog().contains(QStringLiteral("productionmode = false")));
    }

    // A load whose progress is cancelled accepts nothing and leaves no row of the file on view.
    void cancelledLoad()
    {
        SetpointFileRig rig;
        QVERIFY(rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"})));
        const QString path = rig.writeSetpointFile(
            {setpointLine("Supply", "21.5 °C", "215", "1", "1"), setpointLine("Mode", "Normal", "2", "0")});
        QStringList shown;
        // The previous factory is returned here and put back straight after the load, so later
        // loads get normal progress.
        const platform::ProgressFactory before =
            platform::installProgressFactory([&shown](const QString &text, qint64 maximum) {
                shown << text;
                auto progress = std::make_unique<platform::Progress>(maximum);
                // Cancelled before the load begins, so the load sees the cancel at its first
                // check.
                progress->cancel();
                return progress;
            });
        const bool accepted = LoadSetpoints->LoadSetpointFile(path);
        platform::installProgressFactory(before);
        QVERIFY(!accepted);
        QCOMPARE(shown, QStringList{QStringLiteral("Loading setpoint file")});
        QVERIFY(LoadSetpoints->LoadedFile.isEmpty());
        QVERIFY(LoadSetpoints->FileRows.isEmpty());
        QVERIFY(LoadSetpoints->DisplayTexts.isEmpty());
        // Row 1's name cell is empty, so no row of the file is left in the grid.
        QCOMPARE(LoadSetpoints->setpointgrid->cell(0, 1), QString());
        QVERIFY(rig.eventLog().contains(QStringLiteral("Loading the setpoint file was cancelled.")));
        VERIFY_SCRIPT(rig);
        // Not cancelled, the same file loads.
        QVERIFY(LoadSetpoints->LoadSetpointFile(path));
        QCOMPARE(LoadSetpoints->DisplayTexts, QStringList({QStringLiteral("21.5"), QStringLiteral("2")}));
    }

    // A click toggles a row's tick only inside its box grown by 2 pixels.
    void tickByClick_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("dx"); // from the box's top left
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("toggles");
        // The box is 12 pixels wide, covering offsets 0 to 11. Grown by 2 it covers −2 to 13, so
        // 13 and −2 toggle while 14 and −3 do not.
        QTest::newRow("box centre") << 2 << 6 << 6 << true;
        QTest::newRow("2 px left of the box") << 2 << -2 << 6 << true;
        QTest::newRow("3 px left of the box") << 2 << -3 << 6 << false;
        QTest::newRow("2 px right of the box") << 2 << 13 << 6 << true;
        QTest::newRow("3 px right of the box") << 2 << 14 << 6 << false;
        QTest::newRow("2 px above the box") << 2 << 6 << -2 << true;
        QTest::newRow("3 px below the box") << 2 << 6 << 14 << false;
        QTest::newRow("name column") << 0 << 6 << 6 << false;
    }
    void tickByClick()
    {
        QFETCH(int, col);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, toggles);
        SetpointFileRig rig;
        QVERIFY(rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"})));
        QVERIFY(LoadSetpoints->LoadSetpointFile(
            rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0"), setpointLine("Bb", "2", "2", "1"),
                                   setpointLine("Cc", "3", "3", "2")})));
        LoadSetpoints->show();
        QVERIFY(QTest::qWaitForWindowExposed(LoadSetpoints, testsupport::WindowWaitMs));
        platform::StringGrid *grid = LoadSetpoints->setpointgrid;
        // The viewport must be wide enough for the tick column to get its real cell width.
        QVERIFY(grid->viewport()->width() > 100);

        // Clear All sets every tick to 0 and Check All sets them back to 1, so the click below
        // starts from a ticked row.
        QTest::mouseClick(LoadSetpoints->ButClearAll, Qt::LeftButton);
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(grid->cell(2, r), QStringLiteral("0"));
        QTest::mouseClick(LoadSetpoints->ButcheckAll, Qt::LeftButton);
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(grid->cell(2, r), QStringLiteral("1"));

        const QRect box = LoadSetpoints->CellCheckBoxRect(2, 2);
        QCOMPARE(box.size(), QSize(12, 12));
        const QRect cell = grid->visualRect(grid->model()->index(2, 2));
        // The box's right edge sits 4 pixels inside the cell's right edge.
        QCOMPARE(box.right() + 1, cell.left() + cell.width() - 4);
        // For the name column the click lands at the same offset from that column's left edge.
        const int x = col == 2 ? box.left() + dx : grid->visualRect(grid->model()->index(2, col)).left() + dx;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(x, box.top() + dy));
        QCOMPARE(grid->cell(2, 2), toggles ? QStringLiteral("0") : QStringLiteral("1"));
        // A click changes only the row it lands on.
        QCOMPARE(grid->cell(2, 1), QStringLiteral("1"));
        QCOMPARE(grid->cell(2, 3), QStringLiteral("1"));
        // The heading row has no tick.
        const QRect heading = grid->visualRect(grid->model()->index(0, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, heading.center());
        // The heading row gets no tick value from a click.
        QCOMPARE(grid->cell(2, 0), QString());
        LoadSetpoints->hide();
    }

    void writeWithoutSelection()
    {
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        QVERIFY(LoadSetpoints->LoadSetpointFile(rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0")})));
        rig.script->expectMessage(QStringLiteral("Please select a setpoint..."));
        LoadSetpoints->ButClearAllClick();
        // With no row ticked the write stops at the message: no result file, no result list, and
        // the button panel stays visible.
        LoadSetpoints->ButWriteSetpointsClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(rig.resultFiles().isEmpty());
        QVERIFY(LoadSetpoints->ResultLines.isEmpty());
        QCOMPARE(LoadSetpoints->ErrorCount, 0);
        QVERIFY(LoadSetpoints->ResultList->isHidden());
        QVERIFY(!LoadSetpoints->ButPanel->isHidden());
        QVERIFY(!form->Logging);
    }

    // A row without a register is never written and says so, whatever the write before it gave; the errors count
    // only real writes, and a second run within the same second keeps the first one's result file.
    void skippedRowsAndResultFiles()
    {
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        QVERIFY(TestForm);
        // Without logging a confirmed write gives up at once: no controller is needed for a failed write.
        MainToolHost->ConfirmedWrite()->LoggingSource = [] { return false; };
        // The raw text that is no number is told when the file is shown.
        rig.script->expectMessage(QStringLiteral("Error Data not valid Code= 1"));
        QVERIFY(LoadSetpoints->LoadSetpointFile(rig.writeSetpointFile(
            {setpointLine("NoReg", "1", "1", "9999"), setpointLine("Written", "2", "2", "3"),
             setpointLine("Text", "3", "3", "abc"), setpointLine("Unticked", "4", "4", "4"),
             setpointLine("Word", "5", "abc", "5"), setpointLine("Fraction", "6", "12.7", "6")})));
        // Unticks row 4, "Unticked", so it is missing from the result lines.
        LoadSetpoints->setpointgrid->setCell(2, 4, QStringLiteral("0"));
        // Only "Written" is a real write, so it gives the single error.
        const QString done = QStringLiteral("Setpointwrite is done. Number of Errors 1 Resultfile saved in systemlog "
                                            "folder");
        const QStringList expected{
            "Name: NoRegValue: " + formatted("1") + " WriteResult: -> Skipped",
            "Name: WrittenValue: " + formatted("2") + " WriteResult: -> Bad",
            "Name: TextValue: " + formatted("3") + " WriteResult: -> Skipped",
            // A raw value that is no whole number is not written as 0.
            "Name: WordValue: " + formatted("5") + " WriteResult: -> Skipped",
            "Name: FractionValue: " + formatted("6") + " WriteResult: -> Skipped",
        };
        // The clock is fixed at Moment, so the second run in the same second gets the "_2" name
        // rather than replacing the first file.
        const QString first = rig.systemlog() + "WriteMultibleSetpointsResult " + Stamp + ".csv";
        const QString second = rig.systemlog() + "WriteMultibleSetpointsResult " + Stamp + "_2.csv";
        for (const QString &file : {first, second}) {
            // Claims the previous write succeeded before each run, so a skipped row cannot be
            // taken as written just because an earlier write went well.
            TestForm->LastWriteOk = 1;
            rig.script->expectMessage(done);
            LoadSetpoints->ButWriteSetpointsClick();
            VERIFY_SCRIPT(rig);
            QCOMPARE(LoadSetpoints->ResultLines, expected);
            QCOMPARE(LoadSetpoints->ErrorCount, 1);
            QCOMPARE(LoadSetpoints->ResultFile, file);
            QCOMPARE(rig.lines(file), expected);
            QVERIFY(rig.eventLog().contains(QStringLiteral("Saved file ") + file));
        }
        QCOMPARE(rig.resultFiles().size(), 2);
        QListWidget *list = LoadSetpoints->ResultList;
        // One item per result line. Skipped rows are grey and the failed write is red.
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->item(0)->foreground().color(), QColor(128, 128, 128));
        QCOMPARE(list->item(1)->foreground().color(), QColor(255, 0, 0));
        for (int i = 2; i < 5; ++i)
            QCOMPARE(list->item(i)->foreground().color(), QColor(128, 128, 128));
        QVERIFY(!list->isHidden());
        QVERIFY(rig.eventLog().contains(QStringLiteral("Writing setpoint to device Status Productionmode False")));
        QVERIFY(!form->Logging);
        // Nothing but the one real write reached the confirmed write.
        QCOMPARE(TestForm->Memo1->toPlainText().count(QStringLiteral("Error setpoint not written")), 2);
        // The register 9999 of "NoReg" never reaches the write log.
        QVERIFY(!TestForm->Memo1->toPlainText().contains(QStringLiteral("9999")));

        // A click on the results goes back to the grid.
        LoadSetpoints->ResultListClick();
        QVERIFY(list->isHidden());
        QVERIFY(!LoadSetpoints->setpointgrid->isHidden());
    }

    // The command line's production write: the window shows itself, writes every row two seconds later with no
    // final message, closes, and leaves production mode off again.
    void productionWrite()
    {
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        MainToolHost->ConfirmedWrite()->LoggingSource = [] { return false; };
        // With the hook gone the window really shows, which the probe needs in order to see the
        // grid.
        LoadSetpoints->ShowModalHook = nullptr;
        form->SystemParameters.SetpointFile =
            rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0"), setpointLine("Bb", "2", "2", "9999"),
                                   setpointLine("Cc", "3", "3", "2")});
        // Should the window not close itself the test must still end.
        QTimer::singleShot(20000, LoadSetpoints, [] { LoadSetpoints->done(QDialog::Rejected); });
        bool gridShown = false;
        // Polls every millisecond while ProductionWrite runs, and records whether the grid was
        // ever on screen.
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            gridShown = gridShown || (LoadSetpoints->isVisible() && LoadSetpoints->setpointgrid->isVisible());
        });
        probe.start(1);

        // Returns only after the window has closed, which is why the checks follow straight after.
        form->ProductionWrite();
        VERIFY_SCRIPT(rig);
        QVERIFY(!LoadSetpoints->isVisible());
        QVERIFY(gridShown);
        // Aa and Cc fail because logging is off, while Bb, with register 9999, is skipped and not
        // counted.
        QCOMPARE(LoadSetpoints->ErrorCount, 2);
        QCOMPARE(LoadSetpoints->ResultLines.size(), 3);
        QVERIFY(LoadSetpoints->ResultLines.at(1).endsWith(QLatin1String(" WriteResult: -> Skipped")));
        QCOMPARE(rig.resultFiles().size(), 1);
        QVERIFY(rig.eventLog().contains(QStringLiteral("productionmode = true")));
        QVERIFY(rig.eventLog().contains(QStringLiteral("Writing setpoint to device Status Productionmode True")));
        // Back to normal: production mode off, the grid buttons and the sizable border back, logging stopped.
        QCOMPARE(LoadSetpoints->ProductionMode, quint8(0));
        QVERIFY(!LoadSetpoints->ButWriteSetpoints->isHidden());
        QVERIFY(!LoadSetpoints->ButcheckAll->isHidden());
        QVERIFY(!LoadSetpoints->ButClearAll->isHidden());
        QVERIFY(LoadSetpoints->minimumSize() != LoadSetpoints->maximumSize());
        QVERIFY(!form->Logging);
    }

    // Closed before its automatic write, the window writes nothing later.
    void closedBeforeTheProductionTimer()
    {
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        // Production mode is set before the load and reset at the end, because LoadSetpoints is
        // shared with later tests.
        LoadSetpoints->SetProductionMode(1);
        QVERIFY(LoadSetpoints->LoadSetpointFile(rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0")})));
        // Closed at once: waiting for the window to be drawn first would let a busy machine's events decide.
        LoadSetpoints->show();
        QVERIFY(LoadSetpoints->isVisible());
        // Clicks Cancel straight after show, before the production timer can fire.
        LoadSetpoints->ButCancel->click();
        QTest::qWait(200); // well past the production timer's scaled 2000 ms
        QVERIFY(!LoadSetpoints->isVisible());
        QVERIFY(LoadSetpoints->ResultLines.isEmpty());
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Writing setpoint to device")));
        LoadSetpoints->SetProductionMode(0);
    }

    // The commissioning tool's automatic write: shown for real, the production timer clicks Write, the run ends
    // with the final message and the window closes itself once.
    void autoCloseWrite()
    {
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        // Without logging every confirmed write fails at once: each row is a bad one.
        MainToolHost->ConfirmedWrite()->LoggingSource = [] { return false; };
        QVERIFY(LoadSetpoints->LoadSetpointFile(
            rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0"), setpointLine("Bb", "2", "2", "2")})));
        LoadSetpoints->ShowModalHook = nullptr;
        rig.script->expectMessage(
            QStringLiteral("Setpointwrite is done. Number of Errors 2 Resultfile saved in systemlog folder"));
        // If the window never closes itself, this timer ends the modal run so that the test can
        // finish and report it.
        bool timedOut = false;
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&] {
            timedOut = true;
            LoadSetpoints->done(QDialog::Rejected);
        });
        safety.start(30000);

        // The order matters: auto-close and the timer must be set before RunModal, which blocks
        // until the window closes.
        LoadSetpoints->SetAutoClose(1);
        LoadSetpoints->StartProductionTimer();
        LoadSetpoints->RunModal();
        safety.stop();
        QVERIFY2(!timedOut, "the window did not close itself");
        VERIFY_SCRIPT(rig);
        QVERIFY(!LoadSetpoints->isVisible());
        // After closing itself once, the window resets auto-close to 0.
        QCOMPARE(LoadSetpoints->AutoClose, quint8(0));
        QCOMPARE(LoadSetpoints->ErrorCount, 2);
        const QStringList expected{"Name: AaValue: " + formatted("1") + " WriteResult: -> Bad",
                                   "Name: BbValue: " + formatted("2") + " WriteResult: -> Bad"};
        QCOMPARE(LoadSetpoints->ResultLines, expected);
        const QString file = rig.systemlog() + "WriteMultibleSetpointsResult " + Stamp + ".csv";
        QCOMPARE(LoadSetpoints->ResultFile, file);
        QCOMPARE(rig.resultFiles().size(), 1);
        QCOMPARE(rig.lines(file), expected);
        QVERIFY(rig.eventLog().contains(QStringLiteral("Writing setpoint to device Status Productionmode False")));
        QCOMPARE(TestForm->Memo1->toPlainText().count(QStringLiteral("Error setpoint not written")), 2);
        QVERIFY(!form->Logging);
    }

    void loadCommand_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("errorCount");
        QTest::addColumn<int>("shows");
        // The cancelled row expects ErrorCount at 9999 after the command, while the other rows
        // keep the 0 set below.
        QTest::newRow("cancelled") << "" << false << 9999 << 0;
        QTest::newRow("not a setpoint file") << "setpoint/bad.csv" << false << 0 << 0;
        QTest::newRow("setpoint file") << "setpoint/written.csv" << true << 0 << 1;
    }
    void loadCommand()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, valid);
        QFETCH(int, errorCount);
        QFETCH(int, shows);
        SetpointFileRig rig;
        TFormMain *form = rig.open(profileWith({"Supply;;100;300;1;0;0;3;1;"}));
        QVERIFY(form);
        // Writes written.csv for the valid row. bad.csv has only one line, so it is refused as a
        // setpoint file.
        rig.writeSetpointFile({setpointLine("Aa", "1", "1", "0")});
        QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("setpoint/bad.csv"), "a;\r\n"));
        LoadSetpoints->ErrorCount = 0;
        // A result left from before. Only a valid load clears the list.
        new QListWidgetItem(QStringLiteral("an old result"), LoadSetpoints->ResultList);
        rig.script->answerOpenFile(chosen.isEmpty() ? QString() : rig.root + chosen);
        if (!chosen.isEmpty() && !valid)
            rig.script->expectMessage(rig.comportMessage(0));

        form->Loadsetpointfromfile1Click();
        VERIFY_SCRIPT(rig);
        QCOMPARE(LoadSetpoints->ErrorCount, errorCount);
        // The window is shown, through the counting hook, only for a valid file.
        QCOMPARE(rig.modalShows, shows);
        QCOMPARE(rig.eventLog().contains(QStringLiteral("Load Setpointfile ") + rig.root + chosen), valid);
        QCOMPARE(LoadSetpoints->ResultList->count(), valid ? 0 : 1);
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because TestSetpointFiles is declared in
// this .cpp file.
QTEST_MAIN(TestSetpointFiles)
#include "test_setpointfiles.moc"
