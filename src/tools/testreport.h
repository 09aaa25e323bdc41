#pragma once
// The production test's report text, its file names, the result list of the multi-point tests and the compare of
// the controller's setpoints with the setpoint file: the rules without the window, so tests run them directly.

#include "tools/unittestfile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace platform {
class StringGrid;
}

// The outcome of the last run of an electrical safety test of a unit since it was prepared.
enum class TSafetyOutcome
{
    NotRun,
    Passed,
    Failed,
    Undecided // it ran but ended without a decision: "COM Fehler!", "Time out...", stopped before its end
};

struct TSafetyResult
{
    TSafetyOutcome Outcome = TSafetyOutcome::NotRun;
    QString Why; // what ended an undecided test
};

namespace TestReport {

constexpr int Slots = 116;
using TResults = std::array<int, Slots>;

struct TUnit
{
    QString Person, Device, Serial;
    QDateTime Moment;
};

// The safety tests as the verdict sees them. With a tester named in the test spec file only a decided pass of each
// lets the unit pass; without one only a decided fail counts against it.
struct TSafety
{
    bool Required = false;
    TSafetyResult Ec, Hv;
};
// The lines that say which safety test fails the unit and why (its fail line, its "not done" line, and for a test
// without a decision what ended it); empty when they let it pass.
QStringList SafetyFailureLines(const TSafety &safety, const QStringList &ecSettings, const QStringList &hvSettings);
// The number of safety tests that fail the unit.
int SafetyFailures(const TSafety &safety);

// The controller test's part of the report: the unit's lines, the date, a line per test that has a state, the lines
// of the safety tests that fail the unit, and the verdict (passed: Ok_string, failed: Err_string).
QStringList ControllerReport(const TTestSpecs &specs, const QStringList &ecSettings, const QStringList &hvSettings,
                             const TResults &results, const TSafety &safety, const TUnit &unit, bool failed);

// The setpoint-file writer's result lines for the report: "WriteResult" and what follows it (up to 100
// characters) cut off in place, sorted in place, one line per row numbered from 0; a single blank without any.
QStringList SetpointWriteResults(QStringList &resultLines);

// The report and datalog file names in the result folder.
struct TFileNames
{
    QString Report, Datalog;
};
TFileNames FileNames(const QString &baseName, bool failed, bool quickTest);

// The lines of the result list of a multi-point test.
QStringList ResultList(int currentTest, const TResults &results);

// The compare of the setpoint file's rows (a grid as LoadCsvToGrid fills it) with the descriptor rows of the first
// device (as CopyDeviceRows fills it) and the newest datalog line: the number of differences and one log line per
// compared row.
struct TCompare
{
    int Differences = 0;
    QStringList Log;
};
TCompare CompareSetpoints(const platform::StringGrid &descriptors, const platform::StringGrid &file,
                          const QString &newestLine);

} // namespace TestReport
