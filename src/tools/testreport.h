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

// The outcome of each electrical safety test of a unit since it was prepared.
enum class TSafetyOutcome
{
    NotRun,
    Passed,
    Failed
};

namespace TestReport {

constexpr int Slots = 116;
using TResults = std::array<int, Slots>;

struct TUnit
{
    QString Person, Device, Serial;
    QDateTime Moment;
};

// The controller test's part of the report: the unit's lines, the date, a line per test that has a state, a line for
// each safety test that failed, and the verdict (passed: Ok_string, failed: Err_string).
QStringList ControllerReport(const TTestSpecs &specs, const QStringList &ecSettings, const QStringList &hvSettings,
                             const TResults &results, TSafetyOutcome ec, TSafetyOutcome hv, const TUnit &unit,
                             bool failed);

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
