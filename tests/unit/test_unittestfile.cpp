// The production test spec file: lists by line position, keyed sections by key, the tester values, and what a load
// tells about a file that is incomplete.
#include "platform/textfile.h"
#include "support/testsupport.h"
#include "tools/unittestfile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds count lines "key0=value" through "key<count-1>=value", each ended with CR LF. For
// example, lines("T", 2, "x") gives "T0=x\r\nT1=x\r\n".
QString lines(const QString &key, int count, const QString &value)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1%2=%3\r\n").arg(key).arg(i).arg(value);
    return text;
}

// A spec file that is complete but for the sections given in place of the defaults.
QString specText(const QHash<QString, QString> &sections)
{
    // Each default has exactly the length a load needs, so the defaults alone give no problems. EC
    // is 11 + 2 + 10 = 23 lines and HV is 12 + 2 + 10 = 24. The numbers at EC positions 11–12 and
    // HV positions 12–13 are whole, so no limit is reported.
    QHash<QString, QString> s{
        {QStringLiteral("TestEnable"), lines(QStringLiteral("T"), 50, QStringLiteral("TRUE"))},
        {QStringLiteral("AutoTestEnable"), lines(QStringLiteral("T"), 50, QStringLiteral("TRUE"))},
        {QStringLiteral("TestNames"), lines(QStringLiteral("T"), 50, QStringLiteral("name"))},
        {QStringLiteral("TestThesholds"), lines(QStringLiteral("T"), 50, QStringLiteral("0"))},
        {QStringLiteral("TestPreValueTxt"), lines(QStringLiteral("T"), 50, QString())},
        {QStringLiteral("TestPostValueTxt"), lines(QStringLiteral("T"), 50, QString())},
        {QStringLiteral("LabelColour"), QStringLiteral("a=00FF00\r\nb=808080\r\nc=FF0000\r\n")},
        {QStringLiteral("ReportLinesText"), lines(QStringLiteral("L"), 7, QStringLiteral("label"))},
        {QStringLiteral("ECReportLinesText"), lines(QStringLiteral("E"), 11, QStringLiteral("x")) +
                                                  QStringLiteral("E11=100\r\nE12=12\r\n") +
                                                  lines(QStringLiteral("F"), 10, QStringLiteral("y"))},
        {QStringLiteral("HVReportLinesText"), lines(QStringLiteral("V"), 12, QStringLiteral("x")) +
                                                  QStringLiteral("V12=1400\r\nV13=1600\r\n") +
                                                  lines(QStringLiteral("W"), 10, QStringLiteral("y"))},
        {QStringLiteral("FailStrings"), lines(QStringLiteral("F"), 54, QStringLiteral("fail"))},
    };
    // insert replaces a default of the same name, and adds sections that are not among the
    // defaults, such as [Report].
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        s.insert(it.key(), it.value());
    QString text;
    // QHash iteration order is unspecified, so sections appear in varying order, and the load must
    // find each one wherever it stands.
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        text += QLatin1Char('[') + it.key() + QStringLiteral("]\r\n") + it.value();
    return text;
}

} // namespace

// One temporary folder serves the whole object. Each write replaces the same spec.ini, so each
// test loads only what it just wrote.
class TestTestSpec : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString write(const QString &text)
    {
        const QString path = dir.path() + QStringLiteral("/spec.ini");
        // The text is encoded with platform::encodeText, so the file holds the same code-page
        // bytes the program's own text files use.
        testsupport::writeFile(path, platform::encodeText(text));
        return path;
    }

private slots:
    void listsAreReadByPositionWhateverTheKeys()
    {
        const TestSpec::TLoaded loaded = TestSpec::Load(write(specText({
            {QStringLiteral("TestNames"), QStringLiteral("zz=first\r\nzz=second\r\n; a comment\r\nT1=third\r\n"
                                                         "odd key with blanks = fourth\r\n")},
            {QStringLiteral("Report"), QStringLiteral("root=results\r\nprint=true\r\n")},
        })));
        // Duplicate keys, the comment line and the unusual key do not matter; position counts. The
        // blank around " fourth" is trimmed.
        QCOMPARE(loaded.Specs.TestNames, QStringList({QStringLiteral("first"), QStringLiteral("second"),
                                                      QStringLiteral("third"), QStringLiteral("fourth")}));
        // At is zero-based: index 3 is the fourth entry.
        QCOMPARE(TestSpec::At(loaded.Specs.TestNames, 3), QStringLiteral("fourth"));
        QCOMPARE(TestSpec::At(loaded.Specs.TestNames, 4), QString()); // a missing line reads as empty
        // The extra [Report] section is read into ReportSettings, and "root=results" is its
        // position 0.
        QCOMPARE(TestSpec::At(loaded.Specs.ReportSettings, 0), QStringLiteral("results"));
        // Four entries fall short of 50, and the load reports the shortfall while still returning
        // the entries it found.
        QVERIFY(loaded.Problems.contains(QStringLiteral("[TestNames] has 4 lines, 50 are needed")));
    }

    // Only the word true counts, in any letter case. Other affirmative words, digits, the empty
    // string and a trailing dot all read as false.
    void trueIsTrueInAnyCaseOnly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("tRuE") << "tRuE" << true;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("TRUE.") << "TRUE." << false;
    }
    void trueIsTrueInAnyCaseOnly()
    {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        const TestSpec::TLoaded loaded =
            TestSpec::Load(write(specText({{QStringLiteral("TestEnable"), lines(QStringLiteral("T"), 50, value)}})));
        // Position 7 is arbitrary, since all 50 lines carry the same value.
        QCOMPARE(TestSpec::IsTrue(TestSpec::At(loaded.Specs.TestEnable, 7)), enabled);
    }

    void keyedTextsAndTester()
    {
        const TestSpec::TLoaded loaded = TestSpec::Load(write(
            specText({}) + QStringLiteral("[Strings]\r\nCAPTION=Station\r\nok_string=Gut\r\nErr_string=Schlecht\r\n"
                                          "[ExternalTestDevices]\r\nCommAdapter=COM12\r\nTestDevice=\r\n"
                                          "[RetryTestNumber]\r\nRTText1=Again?\r\n")));
        // The file writes CAPTION, yet the lookup under "caption" finds it.
        QCOMPARE(loaded.Captions.value(QStringLiteral("caption")), QStringLiteral("Station"));
        QCOMPARE(loaded.Captions.value(QStringLiteral("lab_Model")), QString()); // a missing key: empty
        // [Strings] keys fill the Specs fields, and Noresult_string, which the file omits, stays
        // empty.
        QCOMPARE(loaded.Specs.Ok_string, QStringLiteral("Gut"));
        QCOMPARE(loaded.Specs.Err_string, QStringLiteral("Schlecht"));
        QCOMPARE(loaded.Specs.Noresult_string, QString());
        // TestDevice is empty, so TesterModel takes its default, while the port is read as
        // written.
        QCOMPARE(loaded.TesterPort, QStringLiteral("COM12"));
        QCOMPARE(loaded.TesterModel, QStringLiteral("VT6610"));
        QCOMPARE(loaded.RetryQuestion, QStringLiteral("Again?"));
        // None of the added sections yields a problem.
        QVERIFY2(loaded.Problems.isEmpty(), qPrintable(loaded.Problems.join('\n')));
    }

    // Each list shorter than the station needs is named, in one load.
    void shortListsAreNamed()
    {
        // Five sections are shortened at once. EC keeps only its first 13 lines.
        const TestSpec::TLoaded loaded = TestSpec::Load(write(specText({
            {QStringLiteral("AutoTestEnable"), lines(QStringLiteral("T"), 49, QStringLiteral("TRUE"))},
            {QStringLiteral("LabelColour"), QStringLiteral("a=00FF00\r\nb=808080\r\n")},
            {QStringLiteral("ReportLinesText"), lines(QStringLiteral("L"), 6, QStringLiteral("x"))},
            {QStringLiteral("FailStrings"), lines(QStringLiteral("F"), 53, QStringLiteral("x"))},
            {QStringLiteral("ECReportLinesText"),
             lines(QStringLiteral("E"), 11, QStringLiteral("x")) + QStringLiteral("E11=100\r\nE12=12\r\n")},
        })));
        // The problems come in this fixed order whatever order the QHash gave the sections in the
        // file. Sections left at full length add nothing.
        QCOMPARE(loaded.Problems, QStringList({QStringLiteral("[AutoTestEnable] has 49 lines, 50 are needed"),
                                               QStringLiteral("[LabelColour] has 2 lines, 3 are needed"),
                                               QStringLiteral("[ReportLinesText] has 6 lines, 7 are needed"),
                                               QStringLiteral("[ECReportLinesText] has 13 lines, 23 are needed"),
                                               QStringLiteral("[FailStrings] has 53 lines, 54 are needed")}));
    }

    void coloursAndTheirDefaults()
    {
        const TestSpec::TLoaded loaded = TestSpec::Load(
            write(specText({{QStringLiteral("LabelColour"), QStringLiteral("a=00C000\r\nb=GG0000\r\nc=FF30\r\n")}})));
        // Entries b ("GG0000", not hex) and c ("FF30", four digits) are reported by their
        // zero-based positions, 1 and 2.
        QCOMPARE(loaded.Problems.size(), 2);
        QVERIFY(loaded.Problems.at(0).startsWith(QStringLiteral("[LabelColour] line 1:")));
        QVERIFY(loaded.Problems.at(1).startsWith(QStringLiteral("[LabelColour] line 2:")));
        const QStringList &c = loaded.Specs.LabelColours;
        QCOMPARE(TestSpec::LabelColour(c, TestSpec::Colour::Passed), 0x00C000u);
        QCOMPARE(TestSpec::LabelColour(c, TestSpec::Colour::Neutral), 0xC0C0C0u); // the plain default
        QCOMPARE(TestSpec::LabelColour(c, TestSpec::Colour::Failed), 0xFF3030u);
        // A one-entry list yields that entry for Passed, so Passed reads position 0.
        QCOMPARE(TestSpec::LabelColour(QStringList{QStringLiteral("123456")}, TestSpec::Colour::Passed), 0x123456u);
    }

    // Limits that are no whole numbers are told, and set so that no reading passes them.
    void testerLimits()
    {
        // The lists mirror the section lengths: 23 for EC and 24 for HV. EC positions 9–12 hold
        // time, current, Rmax and Umax; HV positions 9–13 hold time, voltage, Imax, Umin and Umax.
        QStringList ec(23, QStringLiteral("x"));
        ec[9] = QStringLiteral("0005");
        ec[10] = QStringLiteral("10");
        ec[11] = QStringLiteral("100");
        ec[12] = QStringLiteral("12.5");
        QStringList hv(24, QStringLiteral("x"));
        hv[9] = QStringLiteral("0003");
        hv[10] = QStringLiteral("1500");
        hv[11] = QStringLiteral("0010");
        hv[12] = QString();
        hv[13] = QStringLiteral("1600");
        const TestSpec::TTesterValues v = TestSpec::TesterValues(ec, hv);
        // Time and current are kept as strings, with their leading zeros.
        QCOMPARE(v.EcTime, QStringLiteral("0005"));
        QCOMPARE(v.EcCurrent, QStringLiteral("10"));
        QCOMPARE(v.EcMode, QStringLiteral("MAN"));
        QCOMPARE(v.EcRmax, 100);
        // "12.5" is not whole, so Umax becomes INT_MIN and every reading lies above it. Likewise,
        // the empty Umin becomes INT_MAX, so every reading lies below it.
        QCOMPARE(v.EcUmax, INT_MIN);
        QCOMPARE(v.HvTime, QStringLiteral("0003"));
        QCOMPARE(v.HvVoltage, QStringLiteral("1500"));
        QCOMPARE(v.HvImax, QStringLiteral("0010"));
        QCOMPARE(v.HvUmin, INT_MAX);
        QCOMPARE(v.HvUmax, 1600);
        QCOMPARE(v.Problems,
                 QStringList({QStringLiteral("[ECReportLinesText] Umax (line 12) \"12.5\" is no whole number"),
                              QStringLiteral("[HVReportLinesText] Umin (line 12) \"\" is no whole number")}));
    }

    // Every number an enabled test compares a reading with is checked at load and named by its line: one that is none
    // would leave the test waiting until it is halted. A test that compares nothing, or is not enabled, is not told.
    void thresholdsThatAreNoNumbers_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("told");
        // line is zero-based: position 0, key T0, belongs to test 1. The value contains a letter
        // O.
        QTest::newRow("a letter in test 1's") << 0 << "13O" << true << true;
        QTest::newRow("a sensor test's empty") << 4 << "" << true << true;
        QTest::newRow("a measure test's decimal") << 30 << "1.5" << true << true;
        // -20 is a whole number, so it is not reported.
        QTest::newRow("a delta test's negative") << 14 << "-20" << true << false;
        // Position 2 is test 3, which compares nothing, so any text passes.
        QTest::newRow("test 3 compares nothing") << 2 << "x" << true << false;
        QTest::newRow("test 2 not enabled") << 1 << "x" << false << false;
    }
    void thresholdsThatAreNoNumbers()
    {
        QFETCH(int, line);
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        QFETCH(bool, told);
        QString thresholds, enable;
        for (int i = 0; i < 50; ++i) {
            thresholds += QStringLiteral("T%1=%2\r\n").arg(i).arg(i == line ? value : QStringLiteral("0"));
            // Only the tested position can be set to FALSE; every other test stays enabled.
            enable += QStringLiteral("T%1=%2\r\n").arg(i).arg(QLatin1String(i == line && !enabled ? "FALSE" : "TRUE"));
        }
        const TestSpec::TLoaded loaded = TestSpec::Load(
            write(specText({{QStringLiteral("TestThesholds"), thresholds}, {QStringLiteral("TestEnable"), enable}})));
        // The bad text is kept in the list unchanged; the load only reports it.
        QCOMPARE(TestSpec::At(loaded.Specs.TestThresholds, line), value);
        // %1 is used twice, giving both the line number and the key T<line>.
        const QStringList expected{
            QStringLiteral("[TestThesholds] line %1 (T%1) \"%2\" is no whole number: the test would wait until it is "
                           "halted")
                .arg(line)
                .arg(value)};
        QCOMPARE(loaded.Problems, told ? expected : QStringList());
    }

    // The multi-point tests' sections too, for the tests that are enabled.
    void pointThresholdsThatAreNoNumbers()
    {
        // P1 contains letter O's; P2 is negative but whole, so it is not reported.
        const QString heating = QStringLiteral("P0=500\r\nP1=5OO\r\nP2=-1\r\n");
        const TestSpec::TLoaded loaded =
            TestSpec::Load(write(specText({{QStringLiteral("Kompressor_HK_Heizen_Thresholds"), heating}})));
        // The message names test 40 as the test that uses this section.
        QCOMPARE(loaded.Problems,
                 QStringList{QStringLiteral("[Kompressor_HK_Heizen_Thresholds] line 1 (P1) \"5OO\" is no whole number: "
                                            "test 40 would stop there until it is halted")});
        QString enable = lines(QStringLiteral("T"), 50, QStringLiteral("TRUE"));
        // T39 is test 40's enable line, since positions are zero-based, so disabling it removes
        // the report.
        enable.replace(QStringLiteral("T39=TRUE"), QStringLiteral("T39=FALSE"));
        QVERIFY(TestSpec::Load(write(specText({{QStringLiteral("Kompressor_HK_Heizen_Thresholds"), heating},
                                               {QStringLiteral("TestEnable"), enable}})))
                    .Problems.isEmpty());
    }

    void missingFileReadsAsEmpty()
    {
        // A missing file yields no problem here: the lists are empty and the tester model keeps
        // its default.
        const TestSpec::TLoaded loaded = TestSpec::Load(dir.path() + QStringLiteral("/none.ini"));
        QVERIFY(loaded.Specs.TestEnable.isEmpty());
        QCOMPARE(loaded.TesterModel, QStringLiteral("VT6610"));
    }

    // The sample folder's spec file is complete.
    void sampleSpecIsComplete()
    {
        const TestSpec::TLoaded loaded =
            TestSpec::Load(QStringLiteral(KORVEL_SAMPLE_DIR) + QStringLiteral("/cfg/unittest_unit240.ini"));
        QVERIFY2(loaded.Problems.isEmpty(), qPrintable(loaded.Problems.join('\n')));
        // These counts equal the section lengths that specText's defaults use.
        QCOMPARE(loaded.Specs.TestNames.size(), 50);
        QCOMPARE(loaded.Specs.FailStrings.size(), 54);
        QCOMPARE(loaded.EcSettings.size(), 23);
        QCOMPARE(loaded.HvSettings.size(), 24);
        QCOMPARE(loaded.Specs.ReportLines.size(), 7);
    }
};

// Unlike the text-file test's main, this one creates a full application object before running the
// slots.
QTEST_MAIN(TestTestSpec)
#include "test_unittestfile.moc"
