/*
 * Builds the production test's report text and related outputs from results already gathered.
 * ControllerReport lists the unit, one line per test slot with a state, the safety lines and the
 * verdict. addFailureLines and SafetyFailures both decide through failsUnit, so the count and the
 * lines always agree. SetpointWriteResults trims the writer's lines and rejoins them through a
 * grid, FileNames picks names by outcome, and ResultList prints the multi-point slots.
 * CompareSetpoints matches each setpoint-file row to a descriptor row by address text and compares
 * its raw value with a field of the newest datalog line.
 */
#include "testreport.h"

#include "link/apptools.h"
#include "platform/stringgrid.h"

namespace TestReport {

namespace {

const QString Gap = QStringLiteral("    ");
// Also the "no number" marker, so a text that really parses to 99999 is treated like one that
// parses to nothing.
constexpr int NotANumber = 99999;

// Grid columns: the row number comes first, so field k of a record is column k + 1.
constexpr int FileRawColumn = 3;     // RawValue, file field 2
constexpr int FileAddressColumn = 8; // ModbusAdr, file field 7
constexpr int RegisterColumn = 7;    // descriptor row: register offset
constexpr int PositionColumn = 8;    // descriptor row: field position in the datalog line
constexpr int NameColumn = 1;

// The digits and "-" of a text as a number; 99999 when they form none.
int digits(const QString &text)
{
    int value = 0;
    return AppTools::ParseInt(text, value) == 0 ? value : NotANumber;
}

// The EC and HV lists' lines for a test's fail line and its "not done" label.
struct SafetyTexts
{
    const char *Name;
    int FailLine, NotDoneLine;
};
constexpr SafetyTexts EcTexts{"EC", 14, 15};
constexpr SafetyTexts HvTexts{"HV", 15, 16};

bool failsUnit(bool required, const TSafetyResult &result)
{
    // Without Required, only Failed counts and NotRun or Undecided let the unit pass; with
    // Required, anything but Passed fails it.
    return result.Outcome == TSafetyOutcome::Failed || (required && result.Outcome != TSafetyOutcome::Passed);
}

QString textOr(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

void addFailureLines(QStringList &lines, bool required, const TSafetyResult &result, const QStringList &settings,
                     const SafetyTexts &at)
{
    if (!failsUnit(required, result))
        return;
    const QString name = QLatin1String(at.Name);
    // An empty or missing settings line falls back to the built-in text, e.g. "EC test failed".
    const QString failLine = textOr(TestSpec::At(settings, at.FailLine), name + QStringLiteral(" test failed"));
    switch (result.Outcome) {
    // NotRun and Undecided get here only when Required is set; the default case covers Failed.
    case TSafetyOutcome::NotRun:
        lines << textOr(TestSpec::At(settings, at.NotDoneLine), name + QStringLiteral(" test not run"));
        break;
    case TSafetyOutcome::Undecided:
        lines << failLine << name + QStringLiteral(" test ended without a decision: ") + result.Why;
        break;
    default:
        lines << failLine;
        break;
    }
}

} // namespace

QStringList SafetyFailureLines(const TSafety &safety, const QStringList &ec, const QStringList &hv)
{
    QStringList lines;
    addFailureLines(lines, safety.Required, safety.Ec, ec, EcTexts);
    addFailureLines(lines, safety.Required, safety.Hv, hv, HvTexts);
    return lines;
}

int SafetyFailures(const TSafety &safety)
{
    return int(failsUnit(safety.Required, safety.Ec)) + int(failsUnit(safety.Required, safety.Hv));
}

QStringList ControllerReport(const TTestSpecs &s, const QStringList &ec, const QStringList &hv, const TResults &results,
                             const TSafety &safety, const TUnit &unit, bool failed)
{
    const QStringList &labels = s.ReportLines;
    QStringList lines;
    lines << QString() << TestSpec::At(labels, 0) + Gap + unit.Person << TestSpec::At(labels, 1) + Gap + unit.Device
          << TestSpec::At(labels, 2) + Gap + unit.Serial << QString();
    lines << TestSpec::At(labels, 3) + AppTools::TimeStampDigits(unit.Moment) << QString() << TestSpec::At(labels, 4)
          << QString();
    // Slots 0 to 50 inclusive, 51 tests; a state other than 2, 1 or 99 leaves the test out of the
    // report.
    for (int slot = 0; slot <= 50; ++slot) {
        const QString name = TestSpec::At(s.TestNames, slot);
        switch (results[size_t(slot)]) {
        case 2:
            lines << name + Gap + s.Disable_string;
            break;
        case 1:
            lines << name + Gap + s.Ok_string;
            break;
        case 99:
            lines << name + Gap + s.Err_string;
            break;
        default:
            break;
        }
    }
    // Named here: a test without a decision has no block, and a failed run's memo no longer holds the blocks.
    lines << SafetyFailureLines(safety, ec, hv);
    // The verdict follows the caller's failed flag, not the safety result; the caller has to fold
    // SafetyFailures into it.
    lines << QString() << (failed ? s.Err_string : s.Ok_string) << QString() << QString() << TestSpec::At(labels, 5);
    return lines;
}

QStringList SetpointWriteResults(QStringList &resultLines)
{
    for (QString &line : resultLines) {
        // Changes the caller's list in place; remove stops at the string's end when fewer than 100
        // characters follow.
        const qsizetype at = line.indexOf(QLatin1String("WriteResult"));
        if (at >= 0)
            line.remove(at, 100);
    }
    platform::StringGrid grid;
    AppTools::ListToGrid(resultLines, grid);
    QStringList lines;
    // Each row becomes its first two cells joined by one space.
    for (int r = 0; r < grid.rowCount(); ++r)
        lines << grid.cell(0, r) + QLatin1Char(' ') + grid.cell(1, r);
    // A single blank keeps the report's block from being empty.
    if (lines.isEmpty())
        lines << QStringLiteral(" ");
    return lines;
}

TFileNames FileNames(const QString &base, bool failed, bool quickTest)
{
    // With base "U1": passed gives U1.Txt and U1_datalog.csv, a failed quick test gives
    // U1_quicktest.Err and U1_quicktest_Err_datalog.csv.
    if (!failed)
        return {base + QStringLiteral(".Txt"), base + QStringLiteral("_datalog.csv")};
    if (quickTest)
        return {base + QStringLiteral("_quicktest.Err"), base + QStringLiteral("_quicktest_Err_datalog.csv")};
    return {base + QStringLiteral(".Err"), base + QStringLiteral("_Err_datalog.csv")};
}

QStringList ResultList(int currentTest, const TResults &results)
{
    QStringList lines;
    lines << QStringLiteral("Test nummer T") + QString::number(currentTest)
          << QStringLiteral("Number of test with succes ") + QString::number(results[114]);
    // Points 0 to 20 read three blocks of 21 slots: pre 51 to 71, post 72 to 92, threshold 93 to
    // 113.
    for (int i = 0; i <= 20; ++i) {
        lines << QStringLiteral("Testpunkt ") + QString::number(i) + QStringLiteral(" -> ") +
                     QStringLiteral(" pre measument ") + QString::number(results[size_t(51 + i)]) +
                     QStringLiteral(" post measument  ") + QString::number(results[size_t(72 + i)]) +
                     QStringLiteral(" Threshold ") + QString::number(results[size_t(93 + i)]);
    }
    return lines;
}

TCompare CompareSetpoints(const platform::StringGrid &descriptors, const platform::StringGrid &file,
                          const QString &newestLine)
{
    TCompare result;
    for (int r = 0; r < file.rowCount(); ++r) {
        const QString address = file.cell(FileAddressColumn, r);
        const int a = digits(address);
        // An unparsable address, or one above the descriptor row count, is skipped without
        // counting as a difference.
        if (a == NotANumber || a > descriptors.rowCount())
            continue;
        int b = -1;
        // The first descriptor row whose register text equals the address exactly wins; no match
        // counts as one difference.
        for (int d = 0; d < descriptors.rowCount() && b < 0; ++d) {
            if (descriptors.cell(RegisterColumn, d) == address)
                b = d;
        }
        if (b < 0) {
            ++result.Differences;
            continue;
        }
        const QString raw = file.cell(FileRawColumn, r);
        const int c = digits(raw);
        const int e = digits(descriptors.cell(PositionColumn, b));
        // A non-numeric position leaves the value empty, so f becomes 99999 and the row counts as
        // different.
        const QString value = e == NotANumber ? QString() : AppTools::GetRecordField(newestLine, e);
        const int f = digits(value);
        // An unparsable raw value is skipped after the lookup, with no log line and no difference.
        if (c == NotANumber)
            continue;
        const bool same = c == f;
        result.Log << QStringLiteral("setpktfileMadr: ") + address + QLatin1Char(';') +
                          QStringLiteral("setpktfileRawvalue: ") + raw + QLatin1Char(';') +
                          QStringLiteral(" Structnumber: ") + QString::number(e) + QLatin1Char(';') +
                          QStringLiteral(" Name ") + descriptors.cell(NameColumn, b) + QLatin1Char(';') +
                          QStringLiteral(" Datalogvalue: ") + value + QLatin1Char(';') + QStringLiteral(" Result: ") +
                          (same ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(';');
        if (!same)
            ++result.Differences;
    }
    return result;
}

} // namespace TestReport
