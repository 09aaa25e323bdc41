#include "unittestfile.h"

#include "link/apptools.h"
#include "platform/inifile.h"
#include "tools/testerlink.h"

namespace TestSpec {

namespace {

// Minimum line counts that checkLength asks of the lists; a longer list is not told.
constexpr int TestCount = 50;
constexpr int EcLines = 23;
constexpr int HvLines = 24;
constexpr int FailStringLines = 54; // up to fail code 53
constexpr int ReportLineCount = 7;
constexpr int ColourCount = 3;
constexpr int TestModeLine = 70; // the run's test-mode entry has this number

// Fallbacks of LabelColour, indexed by Colour, for an empty or unconvertible entry.
const unsigned DefaultColours[ColourCount] = {0x32CD32, 0xC0C0C0, 0xFF3030};

// The tests whose step compares a reading with their [TestThesholds] line: equality, sensor, delta and measure
// steps with a field.
const int ComparingTests[] = {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31, 32, 34, 35, 36, 37};
// The multi-point tests and the section of their thresholds, of which at most 21 lines are read.
const std::pair<int, const char *> PointThresholds[] = {
    {40, "Kompressor_HK_Heizen_Thresholds"}, {41, "VH_Register_Thresholds"}, {45, "Kompressor_HK_Kühlen_Thresholds"}};
// With its test enabled, positions 0 to 20 of each multi-point section are checked.
constexpr int PointThresholdLines = 21;

void checkLength(QStringList &problems, const QString &section, const QStringList &list, int count)
{
    // Only a short list is told: [TestEnable] with 49 values gives "[TestEnable] has 49 lines, 50
    // are needed".
    if (list.size() < count)
        problems << QStringLiteral("[%1] has %2 lines, %3 are needed").arg(section).arg(list.size()).arg(count);
}

// Each line of a list section whose value is no whole number, by its position and key; a step comparing with it would
// wait until halted.
void checkWhole(QStringList &problems, const platform::IniFile &spec, const QString &section, const QList<int> &lines,
                const QString &why)
{
    // Raw key=value lines are kept so that LineKey can name the key in the message; positions are
    // those of these lines.
    const QStringList entries = spec.readSectionValues(section);
    for (const int line : lines) {
        const QString entry = entries.value(line);
        int value = 0;
        // A position past the list's end is skipped here, not told; a value at an existing
        // position that ReadWhole rejects is told.
        if (line < entries.size() && !AppTools::ReadWhole(AppTools::LineValue(entry), value))
            problems << QStringLiteral("[%1] line %2 (%3) \"%4\" is no whole number: %5")
                            .arg(section)
                            .arg(line)
                            .arg(AppTools::LineKey(entry), AppTools::LineValue(entry), why);
    }
}

// A limit as a whole number; a text that is none is told and gives the value that lets no reading pass.
int limit(const QStringList &list, int line, const QString &what, int failing, QStringList &problems)
{
    int value = 0;
    // A missing line reads as an empty text and goes through ReadWhole like any other text.
    if (AppTools::ReadWhole(At(list, line), value))
        return value;
    problems << QStringLiteral("%1 (line %2) \"%3\" is no whole number").arg(what).arg(line).arg(At(list, line));
    return failing;
}

} // namespace

QString At(const QStringList &list, int position)
{
    // Negative positions count as missing too, so test number 0, asked as position -1, reads
    // empty.
    return position >= 0 && position < list.size() ? list.at(position) : QString();
}

bool IsTrue(const QString &value)
{
    return value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

QStringList ListValues(const platform::IniFile &spec, const QString &section)
{
    QStringList values;
    // Only the value after the key is kept, so renaming keys changes nothing, while reordering
    // lines does.
    for (const QString &line : spec.readSectionValues(section))
        values << AppTools::LineValue(line);
    return values;
}

const QStringList &CaptionKeys()
{
    // A function-local static built on the first call; the returned reference stays valid for the
    // rest of the run.
    static const QStringList keys{QStringLiteral("caption"),
                                  QStringLiteral("lab_Serienum"),
                                  QStringLiteral("lab_Model"),
                                  QStringLiteral("lab_TestPerson"),
                                  QStringLiteral("lab_TestResult"),
                                  QStringLiteral("TestPanel_LabResult"),
                                  QStringLiteral("TestPanel_LabExspect"),
                                  QStringLiteral("but_ECTest"),
                                  QStringLiteral("but_HVTest"),
                                  QStringLiteral("but_Controller"),
                                  QStringLiteral("but_TestHalt"),
                                  QStringLiteral("butStartTest"),
                                  QStringLiteral("but_wrg"),
                                  QStringLiteral("but_bypass"),
                                  QStringLiteral("but_vhr"),
                                  QStringLiteral("but_PrintReport")};
    return keys;
}

TLoaded Load(const QString &specFile)
{
    TLoaded loaded;
    const platform::IniFile spec(specFile);
    const QString strings = QStringLiteral("Strings");
    // Each caption key gets an entry, whatever the file holds for it.
    for (const QString &key : CaptionKeys())
        loaded.Captions.insert(key, spec.readString(strings, key));
    TTestSpecs &s = loaded.Specs;
    // All [Strings] texts are read by key, so their order in the file does not matter.
    const auto text = [&](const char *key) { return spec.readString(strings, QLatin1String(key)); };
    s.Ok_string = text("Ok_string");
    s.Err_string = text("Err_string");
    s.Disable_string = text("Disable_string");
    s.Test_Not_Done_string = text("Test_Not_Done_string");
    s.Test_Done_string = text("Test_Done_string");
    s.TestPanel_Continue_string = text("TestPanel_Continue_string");
    s.TestPanel_Start_string = text("TestPanel_Start_string");
    s.Starttest_string = text("Starttest_string");
    s.Stoptest_string = text("Stoptest_string");
    s.Noresult_string = text("Noresult_string");
    s.ClockSetOk_string = text("ClockSetOk_string");
    s.Missing_text_string = text("Missing_text_string");
    s.Seriennummerexist = text("Seriennummerexist");
    s.Seriennummerfail = text("Seriennummerfail");
    s.missing_test_error_string = text("missing_test_error_string");
    s.warning_hitemp = text("warning_hitemp");
    s.warning_lotemp = text("warning_lotemp");

    const QString devices = QStringLiteral("ExternalTestDevices");
    loaded.TesterPort = spec.readString(devices, QStringLiteral("CommAdapter"));
    loaded.TesterModel = spec.readString(devices, QStringLiteral("TestDevice"));
    // Judged before the default model is filled in, so a file naming neither stays unnamed even
    // though TesterModel then reads VT6610.
    loaded.TesterNamed = !loaded.TesterPort.isEmpty() || !loaded.TesterModel.isEmpty();
    if (loaded.TesterModel.isEmpty())
        loaded.TesterModel = QStringLiteral("VT6610");

    const auto list = [&spec](const char *section) { return ListValues(spec, QLatin1String(section)); };
    s.TestEnable = list("TestEnable");
    s.AutoTests = list("AutoTestEnable");
    s.TestNames = list("TestNames");
    s.TestThresholds = list("TestThesholds");
    s.LabelColours = list("LabelColour");
    s.ReportHead = list("ReportHead");
    s.PreValueTexts = list("TestPreValueTxt");
    s.PostValueTexts = list("TestPostValueTxt");
    s.FlapStates = list("KlappeStates");
    s.FailStrings = list("FailStrings");
    s.ReportSettings = list("Report");
    s.ReportLines = list("ReportLinesText");
    loaded.EcSettings = list("ECReportLinesText");
    loaded.HvSettings = list("HVReportLinesText");
    // A keyed read, unlike the list sections above.
    loaded.RetryQuestion = spec.readString(QStringLiteral("RetryTestNumber"), QStringLiteral("RTText1"));

    QStringList &problems = loaded.Problems;
    // [ReportHead], [KlappeStates] and [Report] have no length rule and are not checked.
    checkLength(problems, QStringLiteral("TestEnable"), s.TestEnable, TestCount);
    checkLength(problems, QStringLiteral("AutoTestEnable"), s.AutoTests, TestCount);
    checkLength(problems, QStringLiteral("TestNames"), s.TestNames, TestCount);
    checkLength(problems, QStringLiteral("TestThesholds"), s.TestThresholds, TestCount);
    checkLength(problems, QStringLiteral("TestPreValueTxt"), s.PreValueTexts, TestCount);
    checkLength(problems, QStringLiteral("TestPostValueTxt"), s.PostValueTexts, TestCount);
    checkLength(problems, QStringLiteral("LabelColour"), s.LabelColours, ColourCount);
    checkLength(problems, QStringLiteral("ReportLinesText"), s.ReportLines, ReportLineCount);
    checkLength(problems, QStringLiteral("ECReportLinesText"), loaded.EcSettings, EcLines);
    checkLength(problems, QStringLiteral("HVReportLinesText"), loaded.HvSettings, HvLines);
    checkLength(problems, QStringLiteral("FailStrings"), s.FailStrings, FailStringLines);
    // Test 70 is the run's test-mode entry: a line 70 that enables it would start the run over and over.
    if (s.TestEnable.size() >= TestModeLine && IsTrue(s.TestEnable.at(TestModeLine - 1))) {
        // Position 69 holds test 70; the size check keeps this write inside the list, and every
        // later reader of TestEnable sees the test off.
        s.TestEnable[TestModeLine - 1] = QStringLiteral("FALSE");
        problems << QStringLiteral("[TestEnable] line %1 is TRUE: test %1 is the test-mode entry, which the run "
                                   "would repeat for ever; the line is not used")
                        .arg(TestModeLine);
    }
    // Called only for its problems: each present entry is converted and a bad one is told, and the
    // colours themselves are dropped; a missing entry is not told.
    for (int i = 0; i < ColourCount && i < s.LabelColours.size(); ++i)
        LabelColour(s.LabelColours, Colour(i), &problems);
    // The numbers the enabled tests compare with, told now rather than as a test that never passes.
    const auto enabled = [&s](int test) { return IsTrue(At(s.TestEnable, test - 1)); };
    // Tests count from 1 and positions from 0: an enabled test 5 has position 4 of [TestThesholds]
    // checked.
    QList<int> thresholdLines;
    for (const int test : ComparingTests) {
        if (enabled(test))
            thresholdLines << test - 1;
    }
    checkWhole(problems, spec, QStringLiteral("TestThesholds"), thresholdLines,
               QStringLiteral("the test would wait until it is halted"));
    // Each enabled multi-point test has its own section checked, so test 41 checks positions 0 to
    // 20 of [VH_Register_Thresholds].
    for (const auto &[test, section] : PointThresholds) {
        if (!enabled(test))
            continue;
        QList<int> lines;
        for (int i = 0; i < PointThresholdLines; ++i)
            lines << i;
        checkWhole(problems, spec, QString::fromUtf8(section), lines,
                   QStringLiteral("test %1 would stop there until it is halted").arg(test));
    }
    // The tester values are worked out here only for their problems.
    problems += TesterValues(loaded.EcSettings, loaded.HvSettings).Problems;
    // The check runs on the model after its default, so an empty TestDevice is judged as VT6610.
    if (!TesterLink::IsKnownModel(loaded.TesterModel))
        problems << QStringLiteral(
                        "[ExternalTestDevices] TestDevice \"%1\" is neither PX2400 nor VT6610: the EC and HV "
                        "tests fail")
                        .arg(loaded.TesterModel);
    return loaded;
}

TTesterValues TesterValues(const QStringList &ec, const QStringList &hv)
{
    TTesterValues v;
    // Positions 9 and 10 are taken as unchecked texts; a short list gives empty texts.
    v.EcTime = At(ec, 9);
    v.EcCurrent = At(ec, 10);
    v.EcMode = QStringLiteral("MAN");
    // Upper limits that are unreadable fail every reading (nothing is below INT_MIN); so does a lower one.
    v.EcRmax = limit(ec, 11, QStringLiteral("[ECReportLinesText] Rmax"), INT_MIN, v.Problems);
    v.EcUmax = limit(ec, 12, QStringLiteral("[ECReportLinesText] Umax"), INT_MIN, v.Problems);
    v.HvTime = At(hv, 9);
    v.HvVoltage = At(hv, 10);
    // The HV list has one text more than the EC list, so its limits sit at 12 and 13 where the EC
    // limits sit at 11 and 12.
    v.HvImax = At(hv, 11);
    v.HvUmin = limit(hv, 12, QStringLiteral("[HVReportLinesText] Umin"), INT_MAX, v.Problems);
    v.HvUmax = limit(hv, 13, QStringLiteral("[HVReportLinesText] Umax"), INT_MIN, v.Problems);
    return v;
}

unsigned LabelColour(const QStringList &labelColours, Colour which, QStringList *problems)
{
    // Colour's values 0 to 2 index both the list and DefaultColours.
    const int index = int(which);
    const QString text = At(labelColours, index);
    // An empty or missing entry takes the default without a problem being told.
    if (text.isEmpty())
        return DefaultColours[index];
    try {
        const int number = AppTools::HexTextToColor(text); // R + G * 256 + B * 65536
        // Swaps the low and high bytes into 0xRRGGBB: the number 0x0000FF, red 255 in the layout
        // above, becomes 0xFF0000.
        return unsigned((number & 0xFF) << 16 | (number & 0xFF00) | ((number >> 16) & 0xFF));
    } catch (const AppTools::ConvertError &e) {
        // A bad entry is told only when the caller passes problems; the default is returned either
        // way.
        if (problems)
            *problems << QStringLiteral("[LabelColour] line %1: %2").arg(index).arg(QString::fromUtf8(e.what()));
        return DefaultColours[index];
    }
}

} // namespace TestSpec
