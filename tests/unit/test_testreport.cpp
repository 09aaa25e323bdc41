// The production test's report text, its file names, the result list and the compare of the setpoint file with the
// controller's setpoints as the newest datalog line shows them.
#include "link/apptools.h"
#include "platform/stringgrid.h"
#include "tools/testreport.h"

#include <QtTest>

namespace {

TTestSpecs specs()
{
    TTestSpecs s;
    // Seven report labels and fifty test names T1 to T50, so index 50 of the results has no name.
    s.ReportLines = QStringList{QStringLiteral("Person:"), QStringLiteral("Device:"), QStringLiteral("Serial:"),
                                QStringLiteral("Date: "),  QStringLiteral("Tests"),   QStringLiteral("End"),
                                QStringLiteral("Saved in")};
    for (int i = 1; i <= 50; ++i)
        s.TestNames << QStringLiteral("T%1").arg(i);
    s.Ok_string = QStringLiteral("OK");
    s.Err_string = QStringLiteral("ERR");
    s.Disable_string = QStringLiteral("off");
    return s;
}

// The head prints this time as day-month-year with dashes, followed directly by hours, minutes and
// seconds with no separator.
const TestReport::TUnit Unit{QStringLiteral("Ann"), QStringLiteral("QZV 3 -L"), QStringLiteral("KV242Q311234"),
                             QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7))};

QStringList head()
{
    // The head is an empty line, three labelled lines with four spaces after each label, an empty
    // line, the date line, an empty line, "Tests" and an empty line.
    return {QString(),
            QStringLiteral("Person:    Ann"),
            QStringLiteral("Device:    QZV 3 -L"),
            QStringLiteral("Serial:    KV242Q311234"),
            QString(),
            QStringLiteral("Date: 14-03-2025090507"),
            QString(),
            QStringLiteral("Tests"),
            QString()};
}

// A descriptor grid as CopyDeviceRows fills it: column 1 name, 7 register, 8 field position.
void descriptor(platform::StringGrid &grid, int row, const QString &name, const QString &reg, const QString &pos)
{
    // Rows grow only as needed, so descriptor rows can be set in any order.
    if (grid.rowCount() <= row)
        grid.setRowCount(row + 1);
    // At least nine columns are needed so that column 8, the field position, exists.
    if (grid.columnCount() < 9)
        grid.setColumnCount(9);
    // setCell takes the column first, then the row.
    grid.setCell(1, row, name);
    grid.setCell(7, row, reg);
    grid.setCell(8, row, pos);
}

} // namespace

class TestTestReport : public QObject
{
    Q_OBJECT

private slots:
    void controllerReport()
    {
        // Value-initialised, so every slot not set here is 0 and produces no test line.
        TestReport::TResults r{};
        r[0] = 1;
        r[1] = 2;
        // A state other than 1 and 2, here 99, prints the error text.
        r[2] = 99;
        r[3] = 0;  // never set: no line
        r[50] = 1; // slot 50 has no name in a list of 50
        // The last argument chooses the verdict line, ERR here; the safety part has no tester
        // named, so it adds no lines.
        const QStringList lines = TestReport::ControllerReport(
            specs(), {}, {}, r, {false, {TSafetyOutcome::NotRun, {}}, {TSafetyOutcome::Passed, {}}}, Unit, true);
        QStringList expected = head();
        // Slot 50 has no name and prints as four spaces and its state. After the test lines come
        // an empty line, the verdict, two empty lines and the end label.
        expected << QStringLiteral("T1    OK") << QStringLiteral("T2    off") << QStringLiteral("T3    ERR")
                 << QStringLiteral("    OK") << QString() << QStringLiteral("ERR") << QString() << QString()
                 << QStringLiteral("End");
        QCOMPARE(lines, expected);
    }

    // A report with no state but 0 lists no test lines.
    void reportWithoutStates()
    {
        // With all states 0, no safety and a passed run, only the verdict block follows the head.
        const QStringList lines =
            TestReport::ControllerReport(specs(), {}, {}, TestReport::TResults{}, {}, Unit, false);
        QCOMPARE(lines, head() << QString() << QStringLiteral("OK") << QString() << QString() << QStringLiteral("End"));
    }

    // The safety tests in the verdict: with a tester named only a decided pass of each lets the unit pass; without
    // one only a decided fail counts. The lines say which test and why: its fail line, its "not done" line, and what
    // ended a test without a decision.
    void safetyTestsInTheVerdict_data()
    {
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("ec"); // a TSafetyOutcome
        QTest::addColumn<int>("hv");
        QTest::addColumn<QString>("why"); // of an undecided test
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("failures");
        // Outcomes travel through the data columns as ints and are cast back when the row is
        // built.
        const int notRun = int(TSafetyOutcome::NotRun), passed = int(TSafetyOutcome::Passed),
                  failed = int(TSafetyOutcome::Failed), undecided = int(TSafetyOutcome::Undecided);
        QTest::newRow("tester: both passed") << true << passed << passed << "" << QStringList() << 0;
        QTest::newRow("tester: EC failed") << true << failed << passed << "" << QStringList{"EC failed"} << 1;
        QTest::newRow("tester: none ran")
            << true << notRun << notRun << "" << QStringList{"EC not done", "HV not done"} << 2;
        // An undecided test counts as failed and adds a second line with its reason, but counts
        // once in the failure total.
        QTest::newRow("tester: HV COM error")
            << true << passed << undecided << "COM Fehler!"
            << QStringList{"HV failed", "HV test ended without a decision: COM Fehler!"} << 1;
        QTest::newRow("tester: EC time out")
            << true << undecided << failed << "Time out..."
            << QStringList{"EC failed", "EC test ended without a decision: Time out...", "HV failed"} << 2;
        // Without a tester, neither "not run" nor "undecided" counts; only a decided fail does.
        QTest::newRow("no tester: none ran") << false << notRun << notRun << "" << QStringList() << 0;
        QTest::newRow("no tester: undecided") << false << undecided << passed << "COM Fehler!" << QStringList() << 0;
        QTest::newRow("no tester: HV failed") << false << notRun << failed << "" << QStringList{"HV failed"} << 1;
    }
    void safetyTestsInTheVerdict()
    {
        QFETCH(bool, required);
        QFETCH(int, ec);
        QFETCH(int, hv);
        QFETCH(QString, why);
        QFETCH(QStringList, lines);
        QFETCH(int, failures);
        // The sizes cover the indices used: the EC fail and not-done texts sit at 14 and 15, the
        // HV ones at 15 and 16.
        QStringList ecSettings(23), hvSettings(24);
        ecSettings[14] = QStringLiteral("EC failed");
        ecSettings[15] = QStringLiteral("EC not done");
        hvSettings[15] = QStringLiteral("HV failed");
        hvSettings[16] = QStringLiteral("HV not done");
        const TestReport::TSafety safety{required, {TSafetyOutcome(ec), why}, {TSafetyOutcome(hv), why}};
        QCOMPARE(TestReport::SafetyFailureLines(safety, ecSettings, hvSettings), lines);
        QCOMPARE(TestReport::SafetyFailures(safety), failures);
        // In the report before the verdict line.
        const QStringList report = TestReport::ControllerReport(specs(), ecSettings, hvSettings, TestReport::TResults{},
                                                                safety, Unit, !lines.isEmpty());
        // The safety lines follow the head directly, then one empty line, then the verdict.
        QCOMPARE(report.mid(head().size(), lines.size()), lines);
        QCOMPARE(report.at(head().size() + int(lines.size()) + 1), lines.isEmpty() ? QStringLiteral("OK") : "ERR");
        // A spec file without the texts still names the test.
        if (!lines.isEmpty())
            QVERIFY(!TestReport::SafetyFailureLines(safety, {}, {}).first().isEmpty());
    }

    void setpointWriteResults()
    {
        // Each line is cut at "WriteResult:", and the kept part keeps its trailing spaces.
        QStringList results{QStringLiteral("Name: BValue:  2  WriteResult: -> Bad"),
                            QStringLiteral("Name: AValue:  1  WriteResult: -> OK")};
        // The result puts A before B although the writer gave B first, and numbers the lines from
        // 0.
        QCOMPARE(TestReport::SetpointWriteResults(results),
                 QStringList({QStringLiteral("0 Name: AValue:  1  "), QStringLiteral("1 Name: BValue:  2  ")}));
        // The writer's lines are changed in place.
        QCOMPARE(results, QStringList({QStringLiteral("Name: AValue:  1  "), QStringLiteral("Name: BValue:  2  ")}));
        QStringList none;
        // No input still gives one line holding a single space.
        QCOMPARE(TestReport::SetpointWriteResults(none), QStringList{QStringLiteral(" ")});
    }

    void fileNames_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("datalog");
        // A passed run gets ".Txt" and a plain datalog name whether or not it was a quick test.
        QTest::newRow("passed") << false << false << "S_D_Result.Txt"
                                << "S_D_Result_datalog.csv";
        QTest::newRow("passed quick test") << false << true << "S_D_Result.Txt"
                                           << "S_D_Result_datalog.csv";
        QTest::newRow("failed") << true << false << "S_D_Result.Err"
                                << "S_D_Result_Err_datalog.csv";
        // "_quicktest" is added only for a failed quick test, before ".Err" and before
        // "_Err_datalog.csv".
        QTest::newRow("failed quick test") << true << true << "S_D_Result_quicktest.Err"
                                           << "S_D_Result_quicktest_Err_datalog.csv";
    }
    void fileNames()
    {
        QFETCH(bool, failed);
        QFETCH(bool, quick);
        QFETCH(QString, report);
        QFETCH(QString, datalog);
        const TestReport::TFileNames names = TestReport::FileNames(QStringLiteral("S_D_Result"), failed, quick);
        QCOMPARE(names.Report, report);
        QCOMPARE(names.Datalog, datalog);
    }

    void resultList()
    {
        TestReport::TResults r{};
        // Slot 114 holds the success count; slots 51, 72 and 93 start the pre-measurement,
        // post-measurement and threshold series.
        r[114] = 3;
        r[51] = 2350;
        r[72] = 1750;
        r[93] = 500;
        r[113] = -1;
        const QStringList lines = TestReport::ResultList(40, r);
        // Two header lines and 21 test points 0 to 20: point i reads slots 51+i, 72+i and 93+i, so
        // point 20's threshold comes from slot 113.
        QCOMPARE(lines.size(), 23);
        QCOMPARE(lines.at(0), QStringLiteral("Test nummer T40"));
        QCOMPARE(lines.at(1), QStringLiteral("Number of test with succes 3"));
        QCOMPARE(lines.at(2), QStringLiteral("Testpunkt 0 ->  pre measument 2350 post measument  1750 Threshold 500"));
        QCOMPARE(lines.at(22), QStringLiteral("Testpunkt 20 ->  pre measument 0 post measument  0 Threshold -1"));
    }

    // The file's rows in LoadCsvToGrid's order, against three descriptor rows and a datalog line.
    void compare()
    {
        platform::StringGrid d;
        // Registers 0 to 2 map to datalog fields 3 to 5.
        descriptor(d, 0, QStringLiteral("Mode"), QStringLiteral("0"), QStringLiteral("3"));
        descriptor(d, 1, QStringLiteral("Setpoint"), QStringLiteral("1"), QStringLiteral("4"));
        descriptor(d, 2, QStringLiteral("Fan"), QStringLiteral("2"), QStringLiteral("5"));
        // Two header rows precede the data. The raw value is column 2 and the register column 7;
        // the register text is matched against descriptor column 7.
        QStringList file{
            QStringLiteral("Created at : 14032025;"),
            QStringLiteral("SetpointName;Formatted value;RawValue;Min;Max;Decimal;Offset;ModbusAdr;Enhed;"),
            QStringLiteral("Mode;2;2;0;4;0;0;0;7;"),           // equal
            QStringLiteral("Setpoint;21.5;-215;0;0;1;0;1;1;"), // differs
            QStringLiteral("Fan;;;0;0;0;0;2;1;"),              // no raw value: skipped, no log line
            QStringLiteral("Other;1;1;0;0;0;0;01;1;"),         // "01" is not the text "1": unknown, one difference
            QStringLiteral("Far;1;1;0;0;0;0;40;1;"),           // above the descriptor count: skipped
        };
        platform::StringGrid grid;
        AppTools::ListToGrid(file, grid);
        // Split at ";", field 3 is "2", field 4 is "-210" and field 5 is "60". Mode's raw 2
        // matches field 3; Setpoint's -215 differs from -210.
        const QString line = QStringLiteral("0;14-03-2025;09:05:07;2;-210;60;");
        const TestReport::TCompare c = TestReport::CompareSetpoints(d, grid, line);
        // Two differences: Setpoint's value, and "Other", whose register has no descriptor. Only
        // rows with a descriptor get a log line.
        QCOMPARE(c.Differences, 2);
        QCOMPARE(c.Log,
                 QStringList({QStringLiteral("setpktfileMadr: 0;setpktfileRawvalue: 2; Structnumber: 3; Name Mode; "
                                             "Datalogvalue: 2; Result: True;"),
                              QStringLiteral("setpktfileMadr: 1;setpktfileRawvalue: -215; Structnumber: 4; Name "
                                             "Setpoint; Datalogvalue: -210; Result: False;")}));
    }
};

// Unlike the tester test, this one runs under the full application main.
QTEST_MAIN(TestTestReport)
#include "test_testreport.moc"
