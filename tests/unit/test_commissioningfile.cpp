// The commissioning file and the rules of the commissioning tool that need no window: loading, the register lookup,
// the room-name registers, control numbers, the rounding of shown values and the file-name checks.
#include "link/apptools.h"
#include "platform/textfile.h"
#include "support/testsupport.h"
#include "tools/commissioningfile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Commissioning;

namespace {

// A datalog line whose room-name fields (817 ...) hold the given register values, everything before them 0.
QString lineWithNames(const QVector<int> &values)
{
    // The fields before the room names are a number, a date and a time, then zeros until
    // RoomNameFirstField fields exist, so the first value lands at that index.
    QStringList fields{QStringLiteral("7"), QStringLiteral("01-03-2025"), QStringLiteral("10:00:00")};
    while (fields.size() < RoomNameFirstField)
        fields << QStringLiteral("0");
    for (int v : values)
        fields << QString::number(v);
    // The closing ';' ends the last value like every other field.
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

} // namespace

// Each slot is a test; a slot ending in _data supplies the rows for the slot of the same name
// without that suffix.
class TestCommissioningFile : public QObject
{
    Q_OBJECT
private slots:
    void registerAddress_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        // The value behind '=' is split at ';' and the register is field 7. In
        // "A02=1;Stufe;;0;4;0;0;1;4;0;" fields 0 to 7 are "1", "Stufe", "", "0", "4", "0", "0",
        // "1", so A02 gives 1.
        QTest::newRow("found") << "A02" << 1;
        // Keys match in any letter case and with blanks trimmed on both sides, both in the key
        // passed in and in a row such as "T06 = 1".
        QTest::newRow("key case") << "a02" << 1;
        QTest::newRow("blanks around the key") << " A02 " << 1;
        // The register text " 22 " is trimmed before it is parsed.
        QTest::newRow("blanks around the register") << "T06" << 22;
        QTest::newRow("missing row") << "X99" << NoRegister;
        QTest::newRow("empty key (a name missing in [MAdrNumber])") << "" << NoRegister;
        // "x1" is not a number, and SHORT has only five fields, so it has no field 7; both give
        // NoRegister.
        QTest::newRow("register not a number") << "BAD" << NoRegister;
        QTest::newRow("register field missing") << "SHORT" << NoRegister;
        // "TWICE" and "twice" both match the key; the first row wins, giving 5, not 6.
        QTest::newRow("first of two rows") << "TWICE" << 5;
    }
    void registerAddress()
    {
        QFETCH(QString, key);
        QFETCH(int, expected);
        const QStringList rows{
            QStringLiteral("A02=1;Stufe;;0;4;0;0;1;4;0;"),   QStringLiteral("T06 = 1;Position;;0;9;0;0; 22 ;25;0;"),
            QStringLiteral("BAD=1;Kaputt;;0;9;0;0;x1;4;0;"), QStringLiteral("SHORT=1;Kurz;;0;9;"),
            QStringLiteral("TWICE=1;Eins;;0;9;0;0;5;8;0;"),  QStringLiteral("twice=1;Zwei;;0;9;0;0;6;9;0;")};
        QCOMPARE(RegisterAddress(rows, key), expected);
    }

    void registerNamesLeadToRows()
    {
        // RegisterRowKey looks the name up without regard to case and trims the value, so
        // "t06_madr= T06 " gives "T06". An unknown name gives an empty key, which RegisterAddress
        // turns into NoRegister.
        const QStringList madr{QStringLiteral("A02_MADR=A02"), QStringLiteral("t06_madr= T06 ")};
        QCOMPARE(RegisterRowKey(madr, QStringLiteral("A02_MADR")), QStringLiteral("A02"));
        QCOMPARE(RegisterRowKey(madr, QStringLiteral("T06_MADR")), QStringLiteral("T06"));
        QCOMPARE(RegisterRowKey(madr, QStringLiteral("V10_MADR")), QString());
    }

    void listValues()
    {
        // ListNames keeps the trimmed text before '='; ListValue parses the text that follows it.
        const QStringList list{QStringLiteral(" 3.0 °C =30"), QStringLiteral("kaputt=abc"), QStringLiteral("leer=")};
        QCOMPARE(ListNames(list),
                 (QStringList{QStringLiteral("3.0 °C"), QStringLiteral("kaputt"), QStringLiteral("leer")}));
        int value = -1;
        QVERIFY(ListValue(list, 0, value));
        QCOMPARE(value, 30);
        // A value that is not a number, or is empty, still counts as found but gives NoValue; only
        // an index outside the list makes ListValue return false.
        QVERIFY(ListValue(list, 1, value));
        QCOMPARE(value, NoValue);
        QVERIFY(ListValue(list, 2, value));
        QCOMPARE(value, NoValue);
        QVERIFY(!ListValue(list, 3, value));
        QVERIFY(!ListValue(list, -1, value));
    }

    void roomNameDecoding_data()
    {
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QString>("name");
        const QString blanks18(18, QLatin1Char(' '));
        // Each register holds two characters, high byte first. A name is 20 characters long, with
        // blanks after the last decoded character.
        QTest::newRow("high byte first") << QVector<int>{0x4BFC, 0x6368, 0x6500}
                                         << QStringLiteral("Küche") + QString(15, ' ');
        // A zero byte becomes a blank, whichever half of the register it is in.
        QTest::newRow("letter and 0") << QVector<int>{0x4100} << QStringLiteral("A ") + blanks18;
        QTest::newRow("0 and letter") << QVector<int>{0x0041} << QStringLiteral(" A") + blanks18;
        QTest::newRow("codes below 32 are blanks") << QVector<int>{0x1F09} << QString(20, ' ');
        // Bytes are read through a single-byte code page in which 0x80 is the euro sign.
        QTest::newRow("euro sign of the code page") << QVector<int>{0x8041} << QString(QChar(0x20AC)) + "A" + blanks18;
        // Only the low 16 bits count: -16062 is 0xC142 as a 16-bit value, so its high byte gives
        // "Á" and its low byte gives "B".
        QTest::newRow("negative field, low 16 bits") << QVector<int>{-16062} << QStringLiteral("ÁB") + blanks18;
        // The bit above 16 in 0x14142 is dropped, so the value reads as 0x4142, "AB".
        QTest::newRow("beyond 16 bits") << QVector<int>{0x14142} << QStringLiteral("AB") + blanks18;
    }
    void roomNameDecoding()
    {
        QFETCH(QVector<int>, values);
        QFETCH(QString, name);
        QVector<int> all = values;
        // Unused registers are filled with 0 so the name has all its registers. Decoding the
        // values alone and decoding them from a datalog line must give the same 20 characters.
        while (all.size() < RoomNameRegisters)
            all << 0;
        QCOMPARE(DecodeRoomName(all), name);
        const QStringList names = DecodeRoomNames(lineWithNames(all));
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first(), name);
    }

    void roomNamesOfAShortLineKeepWhatWasRead()
    {
        // With 0x4142 in every register, each full name is "AB" ten times. The third name, cut
        // short, is dropped rather than decoded in part.
        QVector<int> values(RoomNameRegisters * 2 + 5, 0x4142);
        const QStringList names = DecodeRoomNames(lineWithNames(values));
        QCOMPARE(names.size(), 2); // the third name has only five of its fields
        QCOMPARE(names.at(1), QStringLiteral("ABABABABABABABABABAB"));
        // An empty line yields no names.
        QVERIFY(DecodeRoomNames(QString()).isEmpty());
        // All 21 names, and nothing beyond them.
        QCOMPARE(DecodeRoomNames(lineWithNames(QVector<int>(RoomNameRegisters * 22, 0x4142))).size(), RoomNameCount);
    }

    void roomNameEncoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVector<int>>("values");
        // EncodeRoomName returns ten registers of two characters each, high byte first, with zeros
        // after the name.
        QTest::newRow("even length") << "ABCD" << QVector<int>{0x4142, 0x4344, 0, 0, 0, 0, 0, 0, 0, 0};
        // When the name has an odd length, the low byte of the register holding its last character
        // is 0.
        QTest::newRow("odd length") << "ABC" << QVector<int>{0x4142, 0x4300, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("umlaut and euro") << QStringLiteral("ä€") << QVector<int>{0xE480, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // A character the code page cannot hold becomes '?', byte 0x3F.
        QTest::newRow("outside the code page")
            << QStringLiteral("Ω") << QVector<int>{0x3F00, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("empty") << "" << QVector<int>(10, 0);
        QVector<int> cut(10, 0x5858);
        // Only the first 20 characters are encoded, so 25 'X' fill all ten registers with 0x5858.
        QTest::newRow("more than 20 characters are cut") << QString(25, 'X') << cut;
    }
    void roomNameEncoding()
    {
        QFETCH(QString, name);
        QFETCH(QVector<int>, values);
        QCOMPARE(EncodeRoomName(name), values);
    }

    void roomNameRoundTrip()
    {
        const QString name = QStringLiteral("Schlafzimmer Süd");
        // Decoding turns the zero bytes after the name into blanks, so the name comes back padded
        // to 20 characters.
        QCOMPARE(DecodeRoomName(EncodeRoomName(name)), name.leftJustified(20));
    }

    void controlNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("prefix");
        // NameNumber joins every digit in the name into one number. NamePrefix is the text up to
        // and including the first '_', or empty when there is none.
        QTest::newRow("room button") << "RoomRaum193" << true << 193 << "";
        QTest::newRow("room label") << "LabSoll_Room7" << true << 7 << "LabSoll_";
        // The "2" of "CO2" and the final "3" are joined into 23.
        QTest::newRow("CO2 label counts the 2 of CO2") << "LabCO2_Sensor3" << true << 23 << "LabCO2_";
        QTest::newRow("sensor button") << "SensorSensor50" << true << 50 << "";
        // A name with no digits makes NameNumber return false.
        QTest::newRow("no digits") << "LabName_Room" << false << 0 << "LabName_";
    }
    void controlNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasNumber);
        QFETCH(int, number);
        QFETCH(QString, prefix);
        int got = 0;
        QCOMPARE(NameNumber(name, got), hasNumber);
        if (hasNumber)
            QCOMPARE(got, number);
        QCOMPARE(NamePrefix(name), prefix);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("add");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("result");
        // The text is scaled by 10 to the power shift, rounded half to even, and then add is
        // added. For example, 12.5 is a tie and goes to the even 12, while 13.5 goes to 14.
        QTest::newRow("12.5 to 12") << "12.5" << 0 << 0 << true << 12;
        QTest::newRow("13.5 to 14") << "13.5" << 0 << 0 << true << 14;
        QTest::newRow("2.5 to 2") << "2.5" << 0 << 0 << true << 2;
        QTest::newRow("-2.5 to -2") << "-2.5" << 0 << 0 << true << -2;
        QTest::newRow("-3.5 to -4") << "-3.5" << 0 << 0 << true << -4;
        QTest::newRow("12.51 up") << "12.51" << 0 << 0 << true << 13;
        QTest::newRow("4.45 x 10 is 44.5, to 44") << "4.45" << 1 << 0 << true << 44;
        QTest::newRow("3.0 x 10 - 30") << "3.0" << 1 << -30 << true << 0;
        QTest::newRow("4.5 x 10 - 30") << "4.5" << 1 << -30 << true << 15;
        QTest::newRow("0.1 x 10 - 1") << "0.1" << 1 << -1 << true << 0;
        // A comma is accepted as the decimal mark: "0,8" scaled by 10 gives 8, and adding -1 gives
        // 7.
        QTest::newRow("comma as mark") << "0,8" << 1 << -1 << true << 7;
        QTest::newRow("whole number") << "80" << 0 << -50 << true << 30;
        // Empty text, letters, two decimal marks and exponent form all make the call return false.
        QTest::newRow("empty") << "" << 0 << 0 << false << 0;
        QTest::newRow("not a number") << "abc" << 0 << 0 << false << 0;
        QTest::newRow("two marks") << "1.2.3" << 0 << 0 << false << 0;
        QTest::newRow("exponent form") << "1.2345679E+09" << 0 << 0 << false << 0;
    }
    void roundHalfEven()
    {
        QFETCH(QString, text);
        QFETCH(int, shift);
        QFETCH(int, add);
        QFETCH(bool, ok);
        QFETCH(int, result);
        // got starts at -999 so that a result never written would be caught, and it is only
        // compared when the call returned true.
        int got = -999;
        QCOMPARE(RoundHalfEven(text, shift, add, got), ok);
        if (ok)
            QCOMPARE(got, result);
    }

    void fileNames()
    {
        // IsPlainFileName accepts only a bare name. Empty or blank text, a forward slash or
        // backslash, a drive colon and ".." are all rejected.
        QVERIFY(IsPlainFileName(QStringLiteral("commissioning_qzv.ini")));
        for (const char *bad : {"", " ", "../system_demo.inn", "sub/file.ini", "sub\\file.ini", "C:file.ini", ".."})
            QVERIFY2(!IsPlainFileName(QLatin1String(bad)), bad);
        // StaysInsideFolder allows a relative path into a subfolder. It rejects empty text, any
        // "..", a leading slash or backslash, and drive letters.
        QVERIFY(StaysInsideFolder(QStringLiteral("qzv_S1.csv")));
        QVERIFY(StaysInsideFolder(QStringLiteral("units\\qzv_S1.csv")));
        for (const char *bad : {"", "../cfg/system_demo.inn", "a/../../b.csv", "/etc/passwd", "\\share\\x.csv",
                                "C:\\x.csv", "units\\..\\..\\x.csv"})
            QVERIFY2(!StaysInsideFolder(QLatin1String(bad)), bad);
    }

    // The sample file: every section, the rows with "1;" in front, the 23 texts.
    void sampleFileLoads()
    {
        TCommissioningFile file;
        QVERIFY(file.Load(QStringLiteral(KORVEL_SAMPLE_DIR "/cfg/commissioning_qzv.ini")));
        QCOMPARE(file.ListPercent.size(), 101);
        QCOMPARE(file.einregulerung.size(), 37);
        QCOMPARE(file.raumkonfiguration.size(), 131);
        QVERIFY(file.sensorkonfiguration.size() >= 39);
        for (const QStringList *rows : {&file.einregulerung, &file.raumkonfiguration, &file.sensorkonfiguration}) {
            for (const QString &row : *rows)
                QVERIFY2(AppTools::LineValue(row).startsWith(QLatin1String("1;")), qPrintable(row));
        }
        QCOMPARE(AppTools::GetRecordField(RowTexts(file.einregulerung).at(9), 7), QStringLiteral("1"));
        QCOMPARE(file.ListSensornames.first(), QStringLiteral("kein Raum"));
        QVERIFY(file.ListNumber.size() >= 4);
        QCOMPARE(file.SetpointFilepath.size(), 4);
        const TMischTexts &m = file.Misch;
        for (const QString *text : {&m.Headline,
                                    &m.M615AusAktiv,
                                    &m.M615Aus,
                                    &m.M615An,
                                    &m.M615AnAktiv,
                                    &m.ProgressDialogWartenLn1,
                                    &m.ProgressDialogWartenLn2,
                                    &m.ProgressDialogWartenLn3,
                                    &m.ProgressDialogWartenLn4,
                                    &m.ButNextTxt,
                                    &m.ButNextTxtLn2,
                                    &m.RoomSensorName,
                                    &m.RoomDatapoint,
                                    &m.HEActive,
                                    &m.HEPassive,
                                    &m.ButKeylockActive,
                                    &m.ButKeylockInActive,
                                    &m.RoomSetpoint,
                                    &m.HeatRelaseAktiv,
                                    &m.HeatRelaseInAktiv,
                                    &m.RoomCommOk,
                                    &m.RoomCommNOk,
                                    &m.FileSetpointerrortext})
            QVERIFY(!text->isEmpty());
        QVERIFY(m.ButNextTxt != m.ButNextTxtLn2);
        QCOMPARE(m.RoomSensorName, QStringLiteral("Room"));
    }

    void missingFileReadsEmpty()
    {
        QTemporaryDir dir;
        TCommissioningFile file;
        // A stale entry is put in first, so the test shows that a failed Load clears earlier
        // contents and does not only return false.
        file.ListPercent << QStringLiteral("stale=1");
        QVERIFY(!file.Load(dir.path() + QStringLiteral("/none.ini")));
        QVERIFY(file.ListPercent.isEmpty());
        QVERIFY(file.Misch.Headline.isEmpty());
    }
};

// QTEST_MAIN builds the main function that runs every test slot of this class.
QTEST_MAIN(TestCommissioningFile)
#include "test_commissioningfile.moc"
