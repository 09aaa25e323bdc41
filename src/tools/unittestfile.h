#pragma once
// The production test spec file (an INI file in cfg, named by the profile) and what the station reads from it.
// Keyed sections are read by key; list sections by position: the value of the n-th "key=value" line, whatever
// its key, so only the order of the lines counts. A line a list lacks reads as an empty text.

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {
class IniFile;
}

// The lists and texts of the test spec file, as the station keeps them.
struct TTestSpecs
{
    // List sections, values in file order.
    QStringList TestEnable;     // [TestEnable]
    QStringList AutoTests;      // [AutoTestEnable]
    QStringList TestNames;      // [TestNames]
    QStringList TestThresholds; // [TestThesholds]
    QStringList LabelColours;   // [LabelColour]
    QStringList ReportHead;     // [ReportHead]
    QStringList PreValueTexts;  // [TestPreValueTxt]
    QStringList PostValueTexts; // [TestPostValueTxt]
    QStringList FlapStates;     // [KlappeStates]
    QStringList ReportSettings; // [Report]
    QStringList FailStrings;    // [FailStrings]
    QStringList ReportLines;    // [ReportLinesText]
    // [Strings] texts.
    QString Ok_string, Err_string, Disable_string, Test_Not_Done_string, Test_Done_string, TestPanel_Continue_string,
        TestPanel_Start_string, Starttest_string, Stoptest_string, Noresult_string, ClockSetOk_string,
        Missing_text_string, Seriennummerexist, Seriennummerfail, missing_test_error_string, warning_hitemp,
        warning_lotemp;
};

namespace TestSpec {

// Entry position of a list, empty when the list is shorter.
QString At(const QStringList &list, int position);
// "TRUE" in any letter case; "yes" or "1" are not.
bool IsTrue(const QString &value);

// The values of a list section in file order.
QStringList ListValues(const platform::IniFile &spec, const QString &section);

// Everything the station takes from the file at a load.
struct TLoaded
{
    TTestSpecs Specs;
    QHash<QString, QString> Captions; // [Strings] caption keys (caption, lab_Serienum, but_ECTest, ...) to texts
    QString TesterPort;               // [ExternalTestDevices] CommAdapter
    QString TesterModel;              // [ExternalTestDevices] TestDevice, "VT6610" when empty
    bool TesterNamed = false;         // either of the two is given: the unit must pass its EC and HV tests
    QStringList EcSettings;           // [ECReportLinesText]
    QStringList HvSettings;           // [HVReportLinesText]
    QString RetryQuestion;            // [RetryTestNumber] RTText1
    // What is wrong with the file (short lists, a bad colour, tester limits that are no whole numbers), one line
    // each; empty for a sound file.
    QStringList Problems;
};

// The [Strings] keys that set a control's caption, in the order the window applies them.
const QStringList &CaptionKeys();

TLoaded Load(const QString &specFile);

// The tester limits and set values of the EC and HV lists.
struct TTesterValues
{
    QString EcTime, EcCurrent, EcMode;
    int EcRmax = 0, EcUmax = 0;
    QString HvTime, HvVoltage, HvImax;
    int HvUmin = 0, HvUmax = 0;
    // Each limit that is no whole number; such a limit is set so that no reading passes it.
    QStringList Problems;
};
TTesterValues TesterValues(const QStringList &ecSettings, const QStringList &hvSettings);

// The colours of [LabelColour] (0 passed, 1 neutral, 2 failed) as RGB; a missing or bad entry takes a plain
// default (green, grey, red) and, with problems given, is told there.
enum class Colour
{
    Passed = 0,
    Neutral = 1,
    Failed = 2
};
unsigned LabelColour(const QStringList &labelColours, Colour which, QStringList *problems = nullptr);

} // namespace TestSpec
