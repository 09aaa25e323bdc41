// The power meters' reading rules: a Metrahit field, a Hameg reply and the meter text of the datalog line.

#include "link/apptools.h"
#include "mainwindow/meterreadings.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestMeterReadings : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the text, the number expected, and whether the part before E could be read as
    // a number.
    void metrahitNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("mantissaRead");
        QTest::newRow("positive exponent") << "2.5E+02" << 250.0 << true;
        QTest::newRow("negative exponent") << "5.0E-01" << 0.5 << true;
        QTest::newRow("zero exponent") << "1.25E+00" << 1.25 << true;
        // Without a + or - after E the exponent counts as 0, so "2.5E02" gives 2.5, not 250.
        QTest::newRow("no exponent sign reads 0") << "2.5E02" << 2.5 << true;
        QTest::newRow("comma as decimal mark") << "1,5E+03" << 1500.0 << true;
        QTest::newRow("negative mantissa") << "-1.25E+00" << -1.25 << true;
        QTest::newRow("negative mantissa, negative exponent") << "-3.5E-01" << -0.35 << true;
        QTest::newRow("one exponent digit") << "4E+0" << 4.0 << true;
        // A trailing CR LF after the exponent does not stop the number being read.
        QTest::newRow("line end after the exponent") << "5.0E-01\r\n" << 0.5 << true;
        QTest::newRow("no E: the mantissa alone") << "0" << 0.0 << true;
        QTest::newRow("no E, negative") << "-7.5" << -7.5 << true;
        // An unreadable part before E gives 0 and a false flag, and no exception is thrown.
        QTest::newRow("mantissa no number") << "abcE+00" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
    }
    void metrahitNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, mantissaRead);
        // The flag starts out opposite to the expected value, so the compare proves the function
        // wrote it.
        bool read = !mantissaRead;
        QCOMPARE(ParseMetrahitNumber(text, &read), value);
        QCOMPARE(read, mantissaRead);
    }

    // Unlike a bad mantissa, an exponent that cannot be read throws AppTools::ConvertError,
    // whatever its sign.
    void metrahitExponentThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << "1.25E+0x";
        QTest::newRow("nothing after the sign") << "1.25E+";
        QTest::newRow("negative, letters") << "-1.25E-ab";
    }
    void metrahitExponentThatIsNoNumber()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(AppTools::ConvertError, ParseMetrahitNumber(text));
    }

    // The three values are written as r1, r2 × 1000 and r3 × 100, each cut to an integer and
    // followed by a semicolon. For example, 250, 0.5 and 1.25 give 250;500;125;.
    void meterText_data()
    {
        QTest::addColumn<double>("r1");
        QTest::addColumn<double>("r2");
        QTest::addColumn<double>("r3");
        QTest::addColumn<QString>("text");
        QTest::newRow("the Metrahit example") << 250.0 << 0.5 << 1.25 << "250;500;125;";
        // Each value is truncated toward zero: -0.0015 × 1000 = -1.5 gives -1, and -0.019 × 100 =
        // -1.9 gives -1.
        QTest::newRow("truncated toward zero") << -1.5 << -0.0015 << -0.019 << "-1;-1;-1;";
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0 << "0;0;0;";
        const double inf = std::numeric_limits<double>::infinity();
        // Values beyond the 32-bit range, infinity included, are clamped to the nearest end of
        // that range.
        QTest::newRow("beyond 32 bits") << 9.9e99 << -1e12 << inf << "2147483647;-2147483648;2147483647;";
        // NaN gives 0, and the other two values are still scaled as usual.
        QTest::newRow("not a number") << std::nan("") << 1.0 << 2.0 << "0;1000;200;";
    }
    void meterText()
    {
        QFETCH(double, r1);
        QFETCH(double, r2);
        QFETCH(double, r3);
        QFETCH(QString, text);
        QCOMPARE(FormatMeterText(r1, r2, r3), text);
        const bool all[3] = {true, true, true};
        // When all three values are marked present, the masked overload gives the same text as the
        // plain one.
        QCOMPARE(FormatMeterText(r1, r2, r3, all), text);
    }

    // A value the meter no longer sends is an empty field, never its last reading.
    void meterTextWithGaps_data()
    {
        QTest::addColumn<bool>("u");
        QTest::addColumn<bool>("i");
        QTest::addColumn<bool>("p");
        QTest::addColumn<QString>("text");
        // Values marked absent leave their fields empty but keep the semicolons. Present values
        // are still scaled: 1.5 gives 1500 and 345 gives 34500.
        QTest::newRow("I and P gone") << true << false << false << "231;;;";
        QTest::newRow("U gone") << false << true << true << ";1500;34500;";
        QTest::newRow("I gone") << true << false << true << "231;;34500;";
        QTest::newRow("none") << false << false << false << ";;;";
    }
    void meterTextWithGaps()
    {
        QFETCH(bool, u);
        QFETCH(bool, i);
        QFETCH(bool, p);
        QFETCH(QString, text);
        const bool has[3] = {u, i, p};
        QCOMPARE(FormatMeterText(231.0, 1.5, 345.0, has), text);
    }

    // Each row starts from the readings 7, 8 and 9.
    void hamegReply_data()
    {
        // A row's reply, whether it holds "U=", and the text of the three readings after it.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("text");
        // After the first value three characters are skipped, and after the second six more,
        // before each next value. The simulated line shows this: " I=" sits after the first value
        // and " A  P=" after the second. 2.5E+3, 0.25 and 4 give 2500;250;400;.
        QTest::newRow("the example") << "U=2.5E+3abc0.25E+0defghi4E+0" << true << "2500;250;400;";
        QTest::newRow("milli") << "U=500E-3abc1E+0defghi2E+0" << true << "0;1000;200;";
        QTest::newRow("as the simulated meter writes it") << "U=230.000E+0 I=1.500E+0 A  P=345.000E+0 W\r\n"
                                                          << true << "230;1500;34500;";
        // A first value with exponent +6 leaves r1 at 7, while the other two are still read.
        QTest::newRow("exponent +6 keeps the first") << "U=2.5E+6abc0.25E+0defghi4E+0" << true << "7;250;400;";
        QTest::newRow("negative value") << "U=-1.5E+0abc0.25E+0defghi4E+0" << true << "-1;250;400;";
        // An unreadable second value leaves r2 at 8, shown as 8000, and the third is still read.
        QTest::newRow("unreadable second") << "U=2.5E+3abcx.25E+0defghi4E+0" << true << "2500;8000;400;";
        QTest::newRow("cut after the first") << "U=2.5E+3ab" << true << "2500;8000;900;";
        QTest::newRow("cut inside an exponent") << "U=2.5E+3abc0.25E+" << true << "2500;8000;900;";
        QTest::newRow("only U=") << "U=" << true << "7;8000;900;";
        // Text in front of "U=" leaves r1 unchanged but still counts as announced.
        QTest::newRow("text before U= stays in front") << "xyU=2.5E+3abc0.25E+0defghi4E+0" << true << "7;250;400;";
        // Without "U=" the function returns false and changes no reading.
        QTest::newRow("no U=") << "2.5E+3abc0.25E+0defghi4E+0" << false << "7;8000;900;";
        QTest::newRow("empty") << "" << false << "7;8000;900;";
    }
    void hamegReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, announced);
        QFETCH(QString, text);
        // These starting values show which readings a reply leaves untouched: 8 is written as 8000
        // and 9 as 900.
        double r1 = 7, r2 = 8, r3 = 9;
        QCOMPARE(ReadHamegReply(reply, r1, r2, r3), announced);
        QCOMPARE(FormatMeterText(r1, r2, r3), text);
    }

    void meterPortSettings_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        // MeterPortNumber takes the digits from the adapter name. MeterDevice looks up COMn under
        // [SerialPorts] in the given file, and falls back to the name unchanged when there is no
        // entry.
        QTest::newRow("COM2") << "COM2" << true << 2 << "/dev/meter-two";
        QTest::newRow("digits only") << "2" << true << 2 << "/dev/meter-two";
        QTest::newRow("unmapped") << "COM7" << true << 7 << "COM7";
        // A path with no digits still counts as numbered, with 0, and is used as the device as it
        // stands.
        QTest::newRow("device path") << "/tmp/meter" << true << 0 << "/tmp/meter";
        // With no digits and no path, MeterPortNumber fails and the device is empty.
        QTest::newRow("no digits") << "COMx" << false << 0 << "";
    }
    void meterPortSettings()
    {
        QFETCH(QString, adapter);
        QFETCH(bool, numbered);
        QFETCH(int, number);
        QFETCH(QString, device);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_x.inn"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[SerialPorts]\r\nCOM2=/dev/meter-two\r\n");
        out.close();
        int got = 0;
        // got is compared only when a number was found.
        QCOMPARE(MeterPortNumber(adapter, got), numbered);
        if (numbered)
            QCOMPARE(got, number);
        QCOMPARE(MeterDevice(adapter, file), device);
    }
};

QTEST_GUILESS_MAIN(TestMeterReadings)
#include "test_meterreadings.moc"
