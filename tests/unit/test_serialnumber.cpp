// What a serial number says about the unit, by the positions of [InfoSerial], and which texts can be names.
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "support/testsupport.h"
#include "tools/serialnumber.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Positions as in the sample: type 5, floor unit 6, compressor 7, direction 8.
const QString InfoSerial = QStringLiteral("[InfoSerial]\r\n"
                                          "LetterNumberType=5\r\n"
                                          "LetterNumberStandgeraet=6\r\n"
                                          "LetterNumberKompressor=7\r\n"
                                          "LetterNumberDirection=8\r\n"
                                          "AutoLoadTestFile_PwithCool=p_cool.csv\r\n"
                                          "AutoLoadTestFile_QZVwithCool=qzv_cool.csv\r\n"
                                          "AutoLoadTestFile_PwithoutCool=p.csv\r\n"
                                          "AutoLoadTestFile_QZVwithoutCool=qzv.csv\r\n"
                                          "AutoLoadTestFile_Standgeraet=floor.csv\r\n"
                                          "AutoLoadTestFile_Kompressormodel1=c1.csv\r\n"
                                          "AutoLoadTestFile_Kompressormodel2=c2.csv\r\n"
                                          "AutoLoadTestFile_Kompressormodel3=c3.csv\r\n"
                                          "str_typeP=P unit\r\n"
                                          "str_typeQZV=QZV unit\r\n"
                                          "str_typeSTANDGERÄT=Floor unit\r\n"
                                          "str_compressorsize=Size: \r\n"
                                          "str_cool_enabled=Cooling\r\n"
                                          "str_cool_disabled=No cooling\r\n"
                                          "str_Deviceleft=Left\r\n"
                                          "str_Deviceright=Right\r\n"
                                          "str_usedprofile=File: \r\n"
                                          "str_pleasecontrol=Please check:\r\n");

} // namespace

// Each test writes its [InfoSerial] text into a temporary directory that lives as long as the test
// object.
class TestSerialNumber : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Every call writes the given text, encoded by platform::encodeText, to the same spec.ini, so
    // an IniFile opened on the returned path sees only the latest text.
    QString spec(const QString &text)
    {
        const QString path = dir.path() + QStringLiteral("/spec.ini");
        testsupport::writeFile(path, platform::encodeText(text));
        return path;
    }

private slots:
    // Positions count from 1: in "KV242Q311234", position 5 is '2', 6 is 'Q', 7 is '3' and 8 is
    // '1'. Going by the rows, type digit 2 gives type 0 with cooling, 1 gives type 1 with cooling,
    // 3 gives type 1 without cooling, and 4 gives type 0 without cooling, or type 2 when position
    // 6 is 's'. A 7 or a letter gives 99.
    void decode_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cooling");
        QTest::addColumn<int>("compressor");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("device");
        QTest::newRow("QZV with cooling, compressor 3, left") << "KV242Q311234" << 0 << 1 << 3 << 1 << "c3.csv"
                                                              << "QZV 3 -L";
        QTest::newRow("type 4 and a lower-case s: floor unit") << "KV244s011234" << 2 << 0 << 1 << 1 << "floor.csv"
                                                               << "QZV 1H-L";
        QTest::newRow("type 7, compressor 5: not decoded") << "KV247Q511234" << 99 << 0 << 5 << 1 << ""
                                                           << "QZV -L";
        // Direction '1' means left; '2' and 'X' both mean not left, and only '2' adds "R" to the
        // device text.
        QTest::newRow("direction a letter") << "KV242Q3X1234" << 0 << 1 << 3 << 0 << "c3.csv"
                                            << "QZV 3 -";
        // A compressor digit from 1 to 3 picks that model's file even when the type is not
        // decoded. A 0, a letter or a 5 falls back to the type's own file, which is empty for type
        // 99.
        QTest::newRow("P with cooling, compressor 0: the type's file")
            << "KV241Q021234" << 1 << 1 << 0 << 0 << "p_cool.csv"
            << "QZV  -R";
        QTest::newRow("P without cooling, compressor 1, right") << "KV243Q121234" << 1 << 0 << 1 << 0 << "c1.csv"
                                                                << "QZV 1H-R";
        QTest::newRow("QZV without cooling, compressor digit a letter")
            << "KV244QX21234" << 0 << 0 << 0 << 0 << "qzv.csv"
            << "QZV H-R";
        QTest::newRow("type a letter") << "KV24AQ211234" << 99 << 0 << 2 << 1 << "c2.csv"
                                       << "QZV 2-L";
    }
    void decode()
    {
        QFETCH(QString, serial);
        QFETCH(int, type);
        QFETCH(int, cooling);
        QFETCH(int, compressor);
        QFETCH(int, left);
        QFETCH(QString, file);
        QFETCH(QString, device);
        // Decode gets the serial and the parsed INI; NoInfo stays false for every row, including
        // those whose type reads as 99.
        const SerialNumber::TDecoded d = SerialNumber::Decode(serial, platform::IniFile(spec(InfoSerial)));
        QVERIFY(!d.NoInfo);
        QCOMPARE(d.Info.DeviceType, type);
        QCOMPARE(int(d.Info.CoolingEnabled), cooling);
        QCOMPARE(d.Info.CompressorModel, compressor);
        QCOMPARE(int(d.Info.LeftHand), left);
        QCOMPARE(d.Info.ProfileFile, file);
        QCOMPARE(d.DeviceText(), device);
    }

    // The texts are read as INI values, so the blank after "Size:" does not last.
    void extractLines()
    {
        const platform::IniFile ini(spec(InfoSerial));
        // Extract lists, in order, the type text, the size label with the compressor digit, the
        // cooling text, the side text and the file label with the profile file.
        QCOMPARE(SerialNumber::Decode(QStringLiteral("KV242Q311234"), ini).Extract,
                 QStringList({QStringLiteral("QZV unit"), QStringLiteral("Size:3"), QStringLiteral("Cooling"),
                              QStringLiteral("Left"), QStringLiteral("File:c3.csv")}));
        // Any type but 0 and 1 names the floor unit's text, also one not decoded.
        QCOMPARE(SerialNumber::Decode(QStringLiteral("KV247Q521234"), ini).Extract,
                 QStringList({QStringLiteral("Floor unit"), QStringLiteral("Size:5"), QStringLiteral("No cooling"),
                              QStringLiteral("Right"), QStringLiteral("File:")}));
        // PleaseControl is the str_pleasecontrol value as written.
        QCOMPARE(SerialNumber::Decode(QStringLiteral("KV242Q311234"), ini).PleaseControl,
                 QStringLiteral("Please check:"));
    }

    void nothingDecoded_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("info");
        // Serials of 3 and 11 characters, and a file without [InfoSerial], all set NoInfo, leave
        // DeviceType at 99 and produce no Extract lines; the decode rows use 12 characters.
        QTest::newRow("3 characters") << "KV2" << InfoSerial;
        QTest::newRow("11 characters") << "KV242Q31123" << InfoSerial;
        QTest::newRow("no [InfoSerial]") << "KV242Q311234"
                                         << "[Other]\r\nx=1\r\n";
    }
    void nothingDecoded()
    {
        QFETCH(QString, serial);
        QFETCH(QString, info);
        const SerialNumber::TDecoded d = SerialNumber::Decode(serial, platform::IniFile(spec(info)));
        QVERIFY(d.NoInfo);
        QCOMPARE(d.Info.DeviceType, 99);
        QVERIFY(d.Extract.isEmpty());
    }

    // A position outside the serial number, or a key that is missing or no number, reads as no character.
    void positionsOutsideReadNothing()
    {
        // Direction 40 lies past the 12 characters, "zero" is not a number, and 0 comes before
        // position 1, so type, compressor and direction all read nothing.
        QString info = InfoSerial;
        info.replace(QStringLiteral("LetterNumberDirection=8"), QStringLiteral("LetterNumberDirection=40"));
        info.replace(QStringLiteral("LetterNumberType=5"), QStringLiteral("LetterNumberType=zero"));
        info.replace(QStringLiteral("LetterNumberKompressor=7"), QStringLiteral("LetterNumberKompressor=0"));
        const SerialNumber::TDecoded d =
            SerialNumber::Decode(QStringLiteral("KV242Q311234"), platform::IniFile(spec(info)));
        QCOMPARE(d.Info.DeviceType, 99);
        QCOMPARE(d.Info.CompressorModel, 0);
        QCOMPARE(d.DirectionText, QString());
        // With nothing read, the device text shrinks to "QZV -".
        QCOMPARE(d.DeviceText(), QStringLiteral("QZV -"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // NameProblem returns an empty text for an acceptable name and a non-empty one otherwise.
        // Blanks, umlauts and the empty text pass. Slash, backslash, ".." anywhere, the characters
        // : * ? " < > |, tab and line feed are all refused.
        QTest::newRow("serial") << "KV242Q311234" << true;
        QTest::newRow("device text with blanks") << "QZV 3 -L" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("umlaut") << "Gerät" << true;
        QTest::newRow("slash") << "KV24/1" << false;
        QTest::newRow("backslash") << "KV24\\1" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("parent inside") << "a..b" << false;
        QTest::newRow("colon") << "C:x" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("question mark") << "a?" << false;
        QTest::newRow("quote") << "a\"b" << false;
        QTest::newRow("less") << "a<b" << false;
        QTest::newRow("greater") << "a>b" << false;
        QTest::newRow("bar") << "a|b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("line feed") << "a\nb" << false;
    }
    void names()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(SerialNumber::NameProblem(text).isEmpty(), accepted);
    }
};

QTEST_MAIN(TestSerialNumber)
#include "test_serialnumber.moc"
