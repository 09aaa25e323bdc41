// The safety tester's protocol without a port: commands per model, read-back and status reading, result blocks.

#include "tools/testerlink.h"

#include <QtTest>

using namespace TesterLink;

namespace {

// Reduces a command list to its texts in order, so a check can cover wording and order while
// ignoring the pauses.
QStringList texts(const QList<Command> &list)
{
    QStringList out;
    for (const Command &c : list)
        out << c.Text;
    return out;
}

// 24 labels whose text says their line, so a block shows which line went where.
QStringList numberedLabels(const QString &prefix)
{
    QStringList labels;
    // Labels run from prefix0 to prefix23, enough for the HV block's pass and fail labels at 14
    // and 15 and the EC block's at 13 and 14.
    for (int i = 0; i < 24; ++i)
        labels << prefix + QString::number(i);
    return labels;
}

BlockHead head()
{
    // Day and month here have one digit, so the block lines ("5.3.2024 08:07:09") show that they
    // print without leading zeros while hours, minutes and seconds keep theirs.
    return {QStringLiteral("Anna"), QStringLiteral("QZV 2 -L"), QStringLiteral("123456789012"),
            QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9))};
}

} // namespace

class TestTesterLink : public QObject
{
    Q_OBJECT
private slots:
    // The PX2400 list holds three *CLS and *CEQ with no pause, then the defaults command with 60
    // ms and each setter with 10 ms, then the four queries with no pause. The queries ask time,
    // voltage, type and current limit in the same order that HvReadBack expects the reply lines.
    void px2400HighVoltageConfigurationPausesAfterDefaultsAndSetters()
    {
        const QList<Command> expected{{"*CLS", 0},
                                      {"*CLS", 0},
                                      {"*CLS", 0},
                                      {"*CEQ", 0},
                                      {"CONF:H5:DEF", 60},
                                      {"CONF:H5:UTYP:DC ", 10},
                                      {"CONF:H5:TIME 3", 10},
                                      {"CONF:H5:UNOM 1500", 10},
                                      {"CONF:H5:IMAX 5", 10},
                                      {"CONF:H5:TIME?", 0},
                                      {"CONF:H5:UNOM?", 0},
                                      {"CONF:H5:UTYP?", 0},
                                      {"CONF:H5:IMAX?", 0}};
        // The expected list carries each pause as well as the text, so a changed pause fails here
        // even when every text matches.
        QCOMPARE(HvConfigCommands(PX2400, "3", "1500", "5"), expected);
    }

    void commandListsPerModel()
    {
        // The VT6610 uses the HA group and VOLT where the PX2400 uses UNOM. It sends no UTYP
        // setter but still queries UTYP, and it passes the zero-padded texts unchanged.
        QCOMPARE(
            texts(HvConfigCommands(VT6610, "0003", "1500", "0005")),
            QStringList({"*CLS", "*CLS", "*CLS", "*CEQ", "CONF:HA:DEF", "CONF:HA:TIME 0003", "CONF:HA:VOLT 1500",
                         "CONF:HA:IMAX 0005", "CONF:HA:TIME?", "CONF:HA:VOLT?", "CONF:HA:UTYP?", "CONF:HA:IMAX?"}));
        // The EC group is PW on both models; the current setter is IMIN on the PX2400 and CURR on
        // the VT6610. The mode becomes part of the key ("MODE:MAN") instead of an argument, and
        // the EC list has no *CEQ.
        QCOMPARE(texts(EcConfigCommands(PX2400, "5", "10", "MAN")),
                 QStringList({"*CLS", "*CLS", "*CLS", "CONF:PW:TIME 5", "CONF:PW:IMIN 10", "CONF:PW:MODE:MAN",
                              "CONF:PW:TIME?", "CONF:PW:IMIN?", "CONF:PW:MODE?"}));
        QCOMPARE(texts(EcConfigCommands(VT6610, "0005", "10", "MAN")),
                 QStringList({"*CLS", "*CLS", "*CLS", "CONF:PW:TIME 0005", "CONF:PW:CURR 10", "CONF:PW:MODE:MAN",
                              "CONF:PW:TIME?", "CONF:PW:CURR?", "CONF:PW:MODE?"}));
        // Unlike the PX2400 HV list, the VT6610 EC commands carry no pauses at all.
        for (const Command &c : EcConfigCommands(VT6610, "0005", "10", "MAN"))
            QCOMPARE(c.PauseMs, 0);
        // Another model gets the common commands only.
        QCOMPARE(texts(HvConfigCommands("px2400", "3", "1500", "5")), QStringList({"*CLS", "*CLS", "*CLS", "*CEQ"}));
        // An unknown model yields only the three *CLS; the model-specific part is left out
        // completely.
        QCOMPARE(texts(EcConfigCommands("HT100", "5", "10", "MAN")), QStringList({"*CLS", "*CLS", "*CLS"}));

        // The HV measure command follows the model's group, while the EC measure command takes no
        // model and is MEAS:PW for both.
        QCOMPARE(HvMeasureCommand(PX2400), QStringLiteral("MEAS:H5"));
        QCOMPARE(HvMeasureCommand(VT6610), QStringLiteral("MEAS:HA"));
        QCOMPARE(EcMeasureCommand(), QStringLiteral("MEAS:PW"));
        // Each read list ends with *CLS and *RST after the queries. The reply therefore has one
        // line per query, two for HV and three for EC, which are the counts ReadingsFault asks
        // for.
        QCOMPARE(HvReadCommands(PX2400), QStringList({"READ:H5:VOLT?", "READ:H5:CURR?", "*CLS", "*RST"}));
        QCOMPARE(HvReadCommands(VT6610), QStringList({"READ:HA:VOLT?", "READ:HA:CURR?", "*CLS", "*RST"}));
        QCOMPARE(EcReadCommands(), QStringList({"READ:PW:RES?", "READ:PW:CURR?", "READ:PW:VOLT?", "*CLS", "*RST"}));
    }

    void hvReadBack_data()
    {
        // Settings are time, voltage and current limit in that order. The type line is checked
        // against the model's fixed type (DC on the PX2400, AC on the VT6610), not against a
        // setting.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("match");
        // PX2400 settings are plain numbers, compared by value. VT6610 settings are zero-padded to
        // four digits as in its config commands, compared as text.
        const QStringList px{"3", "1500", "5"};
        const QStringList vt{"0003", "1500", "0005"};
        QTest::newRow("PX2400 trailing zeros") << PX2400 << "3.00\n1500.00\nDC\n5.00\n" << px << true;
        // "3." against "3.0" and "1500" against "1500." match because the PX2400 compares the
        // parsed values.
        QTest::newRow("PX2400 decimal point") << PX2400 << "3.\n1500\nDC\n5.0\n"
                                              << QStringList{"3.0", "1500.", "5"} << true;
        QTest::newRow("PX2400 CR LF") << PX2400 << "3.00\r\n1500.00\r\nDC\r\n5.00\r\n" << px << true;
        QTest::newRow("PX2400 other time") << PX2400 << "4.00\n1500.00\nDC\n5.00\n" << px << false;
        QTest::newRow("PX2400 AC") << PX2400 << "3.00\n1500.00\nAC\n5.00\n" << px << false;
        // Every line, the last one included, must end with a newline; the values alone do not make
        // a match.
        QTest::newRow("PX2400 last line unended") << PX2400 << "3.00\n1500.00\nDC\n5.00" << px << false;
        // "3.00s" does not parse as a number, so the line fails even though the value would match.
        QTest::newRow("PX2400 unit attached") << PX2400 << "3.00s\n1500.00\nDC\n5.00\n" << px << false;
        // Even identical texts fail when the setting is no number, because the PX2400 comparison
        // needs two parsed values.
        QTest::newRow("PX2400 setting no number") << PX2400 << "x\n1500.00\nDC\n5.00\n"
                                                  << QStringList{"x", "1500", "5"} << false;
        QTest::newRow("VT6610 exact") << VT6610 << "0003\n1500\nAC\n0005\n" << vt << true;
        QTest::newRow("VT6610 CR LF") << VT6610 << "0003\r\n1500\r\nAC\r\n0005\r\n" << vt << true;
        // The reply "0003" against the setting "3" fails because the VT6610 compares the texts,
        // not their values.
        QTest::newRow("VT6610 leading zero") << VT6610 << "0003\n1500\nAC\n0005\n"
                                             << QStringList{"3", "1500", "0005"} << false;
        QTest::newRow("VT6610 DC") << VT6610 << "0003\n1500\nDC\n0005\n" << vt << false;
        QTest::newRow("VT6610 short") << VT6610 << "0003\n1500\nAC\n" << vt << false;
        // An extra reply line fails the read-back just as a missing one does.
        QTest::newRow("PX2400 line not asked for") << PX2400 << "3.00\n1500.00\nDC\n5.00\n20\n" << px << false;
        QTest::newRow("VT6610 line not asked for") << VT6610 << "0003\n1500\nAC\n0005\n20\n" << vt << false;
        // Text after the last newline counts as an extra line, even without its own line end.
        QTest::newRow("VT6610 text after the last line") << VT6610 << "0003\n1500\nAC\n0005\n2" << vt << false;
    }

    void hvReadBack()
    {
        QFETCH(QString, model);
        QFETCH(QString, reply);
        QFETCH(QStringList, settings);
        QFETCH(bool, match);
        // The three settings go in as separate texts in the same order as the queries.
        const ReadBack r = HvReadBack(model, reply, settings[0], settings[1], settings[2]);
        QCOMPARE(r.Match, match);
    }

    void readBackFields()
    {
        // Field keeps the raw reply lines. Time, Level and Imax are the parsed values, so
        // "1500.50" compares equal to the setting "1500.5".
        const ReadBack px = HvReadBack(PX2400, "3.00\n1500.50\nDC\n5.00\n", "3", "1500.5", "5");
        QCOMPARE(px.Field[0], QStringLiteral("3.00"));
        QCOMPARE(px.Field[2], QStringLiteral("DC"));
        QCOMPARE(px.Time, 3.0);
        QCOMPARE(px.Level, 1500.5);
        QCOMPARE(px.Imax, 5.0);
        QVERIFY(px.Match);
        // In the EC read-back, Level holds the parsed current line.
        const ReadBack pxEc = EcReadBack(PX2400, "5.00\n10.00\nMAN\n", "5", "10", "MAN");
        QVERIFY(pxEc.Match);
        QCOMPARE(pxEc.Level, 10.0);
        QVERIFY(!EcReadBack(PX2400, "5.00\n10.00\nAUTO\n", "5", "10", "MAN").Match);
        // 10.01 against 10 fails: values must be exactly equal, with no tolerance.
        QVERIFY(!EcReadBack(PX2400, "5.00\n10.01\nMAN\n", "5", "10", "MAN").Match);
        const ReadBack vt = EcReadBack(VT6610, "0005\n10\nMAN\n", "0005", "10", "MAN");
        QCOMPARE(vt.Field[0], QStringLiteral("0005"));
        QCOMPARE(vt.Field[1], QStringLiteral("10"));
        QCOMPARE(vt.Field[2], QStringLiteral("MAN"));
        QVERIFY(vt.Match);
        // For the VT6610 EC read-back, Time stays 0 although Field[0] holds "0005".
        QCOMPARE(vt.Time, 0.0);
        QVERIFY(!EcReadBack(VT6610, "0005\n10\nMAN\n", "5", "10", "MAN").Match);
        QVERIFY(EcReadBack(VT6610, "0005\r\n10\r\nMAN\r\n", "0005", "10", "MAN").Match);
        // A surplus line fails the match, even when it repeats an expected value.
        QVERIFY(!EcReadBack(VT6610, "0005\n10\nMAN\n000\n", "0005", "10", "MAN").Match);
        QVERIFY(!EcReadBack(PX2400, "5.00\n10.00\nMAN\nMAN\n", "5", "10", "MAN").Match);
    }

    // An answer is one whole line per query; what else came is named for the trace.
    void answerLines_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("queries");
        QTest::addColumn<QString>("fault");
        // An empty fault text means the reply has exactly one ended line per query.
        QTest::newRow("one per query") << "50\n5.0\n0.5\n" << 3 << "";
        QTest::newRow("CR LF") << "50\r\n5.0\r\n0.5\r\n" << 3 << "";
        QTest::newRow("one line more") << "50\n20\n5.0\n0.5\n"
                                       << 3 << "Readings with lines not asked for: 4 lines, 3 asked";
        // Trailing text counts as a line for the surplus message (4 lines) but not as a complete
        // line; compare "last line unended", which reports 2 of 3.
        QTest::newRow("text after the last line")
            << "50\n5.0\n0.5\n2" << 3 << "Readings with lines not asked for: 4 lines, 3 asked";
        QTest::newRow("one line less") << "50\n5.0\n" << 3 << "Readings incomplete: 2 of 3 lines";
        QTest::newRow("last line unended") << "50\n5.0\n0.5" << 3 << "Readings incomplete: 2 of 3 lines";
        // An empty reply reports 0 complete lines, not a surplus.
        QTest::newRow("nothing") << "" << 3 << "Readings incomplete: 0 of 3 lines";
    }
    void answerLines()
    {
        QFETCH(QString, reply);
        QFETCH(int, queries);
        QFETCH(QString, fault);
        // The first argument names the answer and becomes the opening word of each message.
        QCOMPARE(LinesFault(QStringLiteral("Readings"), reply, queries), fault);
    }

    // Values no tester measures; other texts that are no plain number are left to the decision, which fails them.
    void impossibleReadings()
    {
        // Negative values, NaN and infinity in any letter case or sign, surrounding spaces, and
        // overflow such as 1e999 all count as impossible.
        for (const char *text :
             {"-5", "-0.01", " -1e3 ", "nan", "NaN", "-nan", "inf", "+Inf", "-inf", "INFINITY", "1e999", "-1e999"})
            QVERIFY2(IsImpossibleReading(QString::fromLatin1(text)), text);
        // Zero, including "-0", counts as possible, as do spaces and exponents. "nano", "12mA",
        // "abc" and "" are not taken as impossible readings, so the decision judges them instead.
        for (const char *text : {"0", "-0", "45.00", " 12 ", "1e3", "12mA", "", "abc", "nano"})
            QVERIFY2(!IsImpossibleReading(QString::fromLatin1(text)), text);
    }

    void readingsFault()
    {
        // The flag picks HV (two reading lines) when true and EC (three) when false.
        QCOMPARE(ReadingsFault("50\n5.0\n0.5\n", false), QString());
        QCOMPARE(ReadingsFault("1502\n15\n", true), QString());
        // The line count is checked before any value, so a surplus line is reported even if every
        // value is plausible.
        QCOMPARE(ReadingsFault("50\n20\n5.0\n0.5\n", false), "Readings with lines not asked for: 4 lines, 3 asked");
        QCOMPARE(ReadingsFault("1502\n5\n15\n", true), "Readings with lines not asked for: 3 lines, 2 asked");
        QCOMPARE(ReadingsFault("1502\n", true), "Readings incomplete: 1 of 2 lines");
        // The message quotes the offending reading text exactly as it came.
        QCOMPARE(ReadingsFault("-5\n10.1\n0.45\n", false), "Reading is no measurement: \"-5\"");
        QCOMPARE(ReadingsFault("1502\nnan\n", true), "Reading is no measurement: \"nan\"");
        QCOMPARE(ReadingsFault("45\n12mA\n0.45\n", false), QString()); // judged, and failed there
    }

    void statusAnswers()
    {
        // StatusOf reads only the first line. It skips leading spaces and reads digits until the
        // first non-digit, so "12x" gives 12 and "032" gives 32. No leading digit, a minus sign or
        // an empty reply gives 0; a missing newline is accepted; too many digits clamp to INT_MAX.
        const QList<QPair<QString, int>> statuses{
            {"64\n", 64}, {" 128\r\n", 128}, {"032\n", 32}, {"12x\n", 12}, {"abc\n", 0},
            {"", 0},      {"7\n128\n", 7},   {"-5\n", 0},   {"200", 200},  {"99999999999\n", INT_MAX}};
        for (const auto &[reply, status] : statuses)
            QVERIFY2(StatusOf(reply) == status, qPrintable(reply));

        // The flag swaps the roles of 16 and 32: with false, 16 asks for a key press and 32 waits;
        // with true it is the other way round.
        QCOMPARE(ClassifyStatus(16, false), StatusKind::PressKey);
        QCOMPARE(ClassifyStatus(16, true), StatusKind::Wait);
        QCOMPARE(ClassifyStatus(32, true), StatusKind::PressKey);
        QCOMPARE(ClassifyStatus(32, false), StatusKind::Wait);
        // 128 is a finished good test, 129 is an error, and 0 keeps waiting.
        QCOMPARE(ClassifyStatus(128, true), StatusKind::TestOk);
        QCOMPARE(ClassifyStatus(129, false), StatusKind::Error);
        QCOMPARE(ClassifyStatus(0, false), StatusKind::Wait);

        // For the PX2400 the ready check collects the digits of the whole answer: "3x2" gives 32,
        // while an empty answer or 64 is not ready.
        QVERIFY(HvReadyOk(PX2400, "32\n"));
        QVERIFY(HvReadyOk(PX2400, "3x2\r\n")); // the digits of the whole answer
        QVERIFY(!HvReadyOk(PX2400, "64\n"));
        QVERIFY(!HvReadyOk(PX2400, ""));
        // For the VT6610, "000" is ready but " 0" is not, so a leading space counts against
        // readiness here, unlike in StatusOf.
        QVERIFY(HvReadyOk(VT6610, "000\n"));
        QVERIFY(!HvReadyOk(VT6610, " 0\n"));
        // The EC ready checks accept "320" on the PX2400 and "0" on the VT6610, and reject " 32"
        // and "100".
        QVERIFY(EcReadyOk(PX2400, "320\n"));
        QVERIFY(!EcReadyOk(PX2400, " 32\n"));
        QVERIFY(EcReadyOk(VT6610, "0\n"));
        QVERIFY(!EcReadyOk(VT6610, "100\n"));

        // The identity is the text before the first comma, or the whole answer when it has no
        // comma.
        QCOMPARE(IdentOf("PX2400,SIM"), QStringLiteral("PX2400"));
        QCOMPARE(IdentOf("PX24"), QStringLiteral("PX24"));
    }

    void measuredValues()
    {
        // Return codes: 0 for a number (spaces, sign and exponent allowed), 3 for a number
        // followed by other text, 2 for a decimal comma, 1 for empty or non-numeric text.
        const QList<QPair<QString, int>> codes{{"12", 0},   {" 1.5 ", 0}, {"-0.25", 0}, {"1e3", 0},
                                               {"12mA", 3}, {"1,5", 2},   {"", 1},      {"abc", 1}};
        for (const auto &[text, code] : codes) {
            // Starting from -1 shows that every failing parse resets the value to 0 instead of
            // leaving it untouched.
            double value = -1;
            QVERIFY2(ReadValue(text, value) == code, qPrintable(text));
            if (code != 0)
                QCOMPARE(value, 0.0);
        }
        double value = 0;
        ReadValue(" 1.5 ", value);
        QCOMPARE(value, 1.5);
        // ReplyLine strips CR. It returns an empty string for an unended last line or an index
        // past the end.
        QCOMPARE(ReplyLine("a\r\nb\n", 0), QStringLiteral("a"));
        QCOMPARE(ReplyLine("a\r\nb\n", 1), QStringLiteral("b"));
        QCOMPARE(ReplyLine("a\r\nb", 1), QString());
        QCOMPARE(ReplyLine("a\n", 2), QString());
    }

    void hvBlock()
    {
        // The HV set holds time, voltage and current limit as texts, then the numeric voltage
        // window Umin 1400 and Umax 1600.
        const HvSet set{"3", "1500", "5", 1400, 1600};
        const Result r = HvResult(numberedLabels("H"), head(), set, "1502.00", "0.80", true);
        const QStringList expected{"",
                                   "",
                                   "H0    Anna",
                                   "H1    QZV 2 -L",
                                   "H2    123456789012",
                                   "H3    5.3.2024 08:07:09",
                                   "",
                                   "H4",
                                   "H5 3 s",
                                   "H6 1500 V",
                                   "H7 1400 V    Uist  =  1502.00 V    Umax  =  1600 V",
                                   "H8        Uist  =  0.80 mA   Imax  =  5 mA",
                                   "H14"};
        QCOMPARE(r.Lines, expected);
        QVERIFY(r.Passed);
        // Measured[2] holds the current limit 5 from the set, not a reading; ValError is 0 because
        // both readings parse.
        QCOMPARE(r.Measured[0], 1502.0);
        QCOMPARE(r.Measured[1], 0.8);
        QCOMPARE(r.Measured[2], 5.0);
        QCOMPARE(r.ValError, 0);
    }

    void ecBlock()
    {
        // The EC set holds time and current texts, then the numeric Rmax 100 mOhm and Umax 6 V.
        const EcSet set{"5", "10", 100, 6};
        const Result r = EcResult(numberedLabels("E"), head(), set, "45.00", "10.10", "0.45", true);
        // Unlike the HV block, the EC labels 5, 6 and 7 are joined to their values without a space
        // ("E55 s"). The pass label is E13.
        const QStringList expected{"",
                                   "",
                                   "E0    Anna",
                                   "E1    QZV 2 -L",
                                   "E2    123456789012",
                                   "E3    5.3.2024 08:07:09",
                                   "",
                                   "E4",
                                   "E55 s",
                                   "E610 A      Iist  =  10.10 A",
                                   "E76 V      Uist  =  0.45 V",
                                   "E8    Rist  =  45.00 mOhm    Rmax  =  100 mOhm",
                                   "E13"};
        QCOMPARE(r.Lines, expected);
        QVERIFY(r.Passed);
        QCOMPARE(r.Measured[0], 45.0);
        // Measured[3] holds the set current 10 parsed from its text.
        QCOMPARE(r.Measured[3], 10.0);
    }

    // Every comparison is strict, a reading that is no number fails, and so does a poll that did not end in OK.
    void decisions_data()
    {
        QTest::addColumn<bool>("hv");
        // Readings go in as texts so that unparseable ones such as "12mA" or "" reach the
        // decision.
        QTest::addColumn<QStringList>("values"); // HV: U, I; EC: R, I, U
        QTest::addColumn<bool>("testOk");
        QTest::addColumn<bool>("passed");
        QTest::newRow("HV inside") << true << QStringList{"1500", "4.99"} << true << true;
        // Both voltage bounds are exclusive: 1600 or 1400 fails with the window 1400 to 1600.
        QTest::newRow("HV U = Umax") << true << QStringList{"1600", "1"} << true << false;
        QTest::newRow("HV U = Umin") << true << QStringList{"1400", "1"} << true << false;
        QTest::newRow("HV I = Imax") << true << QStringList{"1500", "5"} << true << false;
        QTest::newRow("HV reading 12mA") << true << QStringList{"1500", "12mA"} << true << false;
        QTest::newRow("HV empty reading") << true << QStringList{"", "1"} << true << false;
        QTest::newRow("HV tester error") << true << QStringList{"1500", "1"} << false << false;
        QTest::newRow("EC inside") << false << QStringList{"99", "10.01", "5.9"} << true << true;
        // The EC current must exceed the set current: 10 against 10 fails, while 10.01 passes.
        QTest::newRow("EC I = Iset") << false << QStringList{"45", "10", "0.45"} << true << false;
        QTest::newRow("EC R = Rmax") << false << QStringList{"100", "10.1", "0.45"} << true << false;
        QTest::newRow("EC U = Umax") << false << QStringList{"45", "10.1", "6"} << true << false;
        QTest::newRow("EC reading 12mA") << false << QStringList{"45", "12mA", "0.45"} << true << false;
        QTest::newRow("EC tester error") << false << QStringList{"45", "10.1", "0.45"} << false << false;
    }

    void decisions()
    {
        QFETCH(bool, hv);
        QFETCH(QStringList, values);
        QFETCH(bool, testOk);
        QFETCH(bool, passed);
        // The sets match those of hvBlock and ecBlock, so each row changes only readings and the
        // tester's OK.
        const Result r =
            hv ? HvResult(numberedLabels("H"), head(), {"3", "1500", "5", 1400, 1600}, values[0], values[1], testOk)
               : EcResult(numberedLabels("E"), head(), {"5", "10", 100, 6}, values[0], values[1], values[2], testOk);
        QCOMPARE(r.Passed, passed);
        // The last line is the pass label (H14, E13) or the fail label (H15, E14).
        QCOMPARE(r.Lines.last(), hv ? (passed ? "H14" : "H15") : (passed ? "E13" : "E14"));
        // ValError is set exactly when some reading does not parse; a tester error alone leaves it
        // at 0.
        QCOMPARE(r.ValError != 0, values.contains("12mA") || values.contains(""));
    }

    void missingLabelsAreEmpty()
    {
        // With a single label, every missing label prints as empty text, but the separating spaces
        // stay, and the pass line is empty.
        const Result r = HvResult({"Person"}, head(), {"3", "1500", "5", 1400, 1600}, "1500", "1", true);
        QCOMPARE(r.Lines.at(2), QStringLiteral("Person    Anna"));
        QCOMPARE(r.Lines.at(3), QStringLiteral("    QZV 2 -L"));
        QCOMPARE(r.Lines.last(), QString());
    }
};

// No GUI object is needed, so the test runs under a core application.
QTEST_GUILESS_MAIN(TestTesterLink)
#include "test_testerlink.moc"
