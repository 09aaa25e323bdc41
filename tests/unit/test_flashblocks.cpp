// The codings of the maintenance tool's flash blocks: ID number, service report, operating hours.
#include "tools/flashblocks.h"

#include <QTest>

using namespace FlashBlocks;

// Each slot named X_data feeds rows to the slot X. QtTest runs X once per row and fetches the
// columns by name and type, in the order they were added.
class TestFlashBlocks : public QObject
{
    Q_OBJECT

private slots:
    // In every row, characters 0 to 3 must give the series "6000" and characters 4 to 7, "2412",
    // must give "KW12/2024". Characters 8 to 10 choose the type label. The last seven digits give
    // the three version labels, split two, three and two: "1234567" becomes 1.2, 3.45 and 6.7, and
    // all zeros give 0.0, 0.00 and 0.0.
    void idDecoding_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("type 4 size 3 left") << QStringLiteral("60002412431000421234567") << QStringLiteral("QZV 3H-L")
                                            << QStringList{"Version 1.2", "Version 3.45", "Version 6.7"};
        QTest::newRow("type 7 right") << QStringLiteral("60002412732000421234567") << QStringLiteral("-R")
                                      << QStringList{"Version 1.2", "Version 3.45", "Version 6.7"};
        QTest::newRow("type 1") << QStringLiteral("60002412152000420000000") << QStringLiteral("P 5-R")
                                << QStringList{"Version 0.0", "Version 0.00", "Version 0.0"};
        QTest::newRow("type 6, side letter") << QStringLiteral("600024126AX000421234567") << QStringLiteral("QZV AV-L")
                                             << QStringList{"Version 1.2", "Version 3.45", "Version 6.7"};
        // A letter in the type place, 'x' here, gives the same leading "P" as the digit 1 in the
        // "type 1" row.
        QTest::newRow("type letter counts as 1") << QStringLiteral("60002412xB2000421234567") << QStringLiteral("P B-R")
                                                 << QStringList{"Version 1.2", "Version 3.45", "Version 6.7"};
        QTest::newRow("type 0") << QStringLiteral("60002412031000421234567") << QStringLiteral("-L")
                                << QStringList{"Version 1.2", "Version 3.45", "Version 6.7"};
    }
    void idDecoding()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(QStringList, versions);
        TIdLabels labels;
        // DecodeId must accept each of these 23-character IDs. It reports success through its
        // return value and fills the labels through the reference.
        QVERIFY(DecodeId(id, labels));
        QCOMPARE(labels.Serie, QStringLiteral("6000"));
        QCOMPARE(labels.Produktionswoche, QStringLiteral("KW12/2024"));
        QCOMPARE(labels.Type, type);
        // The running number is the five characters from index 11, "00042" in most rows.
        QCOMPARE(labels.FortlaufendeNr, id.mid(11, 5));
        QCOMPARE((QStringList{labels.Leistungsteil, labels.Software, labels.FuSoftware}), versions);
    }

    // A length of 22 or 24 is refused. The preset "kept" checks that a refused ID leaves every
    // label as it was.
    void idOfAnotherLengthChangesNothing()
    {
        TIdLabels labels;
        labels.Type = QStringLiteral("kept");
        QVERIFY(!DecodeId(QStringLiteral("6000241243100042123456"), labels));
        QVERIFY(!DecodeId(QStringLiteral("600024124310004212345678"), labels));
        QCOMPARE(labels.Type, QStringLiteral("kept"));
    }

    // A reply is the register values, each followed by ";". 54 is the code of '6', so 23 values of
    // 54 give 23 sixes.
    void idFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("id");
        QString digits;
        for (int i = 0; i < 23; ++i)
            digits += QStringLiteral("54;");
        QTest::newRow("23 digits") << digits << QString(23, QLatin1Char('6'));
        QString withLetter = digits;
        // Each "54;" takes three characters, so index 9 starts the fourth value. A single 65 ('A')
        // among the values means the reply yields no ID.
        withLetter.replace(9, 3, QStringLiteral("65;"));
        QTest::newRow("one 65") << withLetter << QString();
        // An erased block (-1), an error text, an empty reply and a value that is not an integer
        // all yield an empty ID.
        QTest::newRow("erased") << QStringLiteral("-1;-1;-1;") << QString();
        QTest::newRow("error reply") << QStringLiteral("_Error 256") << QString();
        QTest::newRow("failed unlock") << QString() << QString();
        QTest::newRow("no integer") << QStringLiteral("54;x;54;") << QString();
    }
    void idFromReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, id);
        QCOMPARE(IdFromReply(reply), id);
    }

    // IsDigitId needs exactly 23 characters, all of them digits. A letter at the end fails, and so
    // does a length of 22.
    void digitIdsOnly()
    {
        QVERIFY(IsDigitId(QString(23, QLatin1Char('1'))));
        QVERIFY(!IsDigitId(QStringLiteral("6000241243100042123456A")));
        QVERIFY(!IsDigitId(QString(22, QLatin1Char('1'))));
    }

    void codesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("umlauts") << QStringLiteral("Größe Äpfel ß");
        QTest::newRow("line breaks") << QStringLiteral("first\r\nsecond");
        // Characters above U+7FFF go through the negative register values, so U+FFFD and 0x8123
        // must come back unchanged.
        QTest::newRow("above U+7FFF") << QString(QChar(0x8123)) + QStringLiteral("x") + QString(QChar(0xFFFD));
        QTest::newRow("empty") << QString();
    }
    void codesRoundTrip()
    {
        QFETCH(QString, text);
        QCOMPARE(CodesToText(TextToCodes(text)), text);
    }

    void codesAsTheRegistersHoldThem()
    {
        // The codes are joined by ";" with no separator after the last one. On reading, -32477 +
        // 65536 = 33059, which is 0x8123.
        QCOMPARE(TextToCodes(QStringLiteral("Aä")), QStringLiteral("65;228"));
        // A register read back negative is a character above U+7FFF; a trailing ";" is dropped.
        QCOMPARE(CodesToText(QStringLiteral("-32477;66;")), QString(QChar(0x8123)) + QStringLiteral("B"));
        // Code 0 turns into a NUL character, and UpToNul cuts it away, leaving an empty text.
        QCOMPARE(UpToNul(CodesToText(QStringLiteral("0"))), QString());
        QCOMPARE(UpToNul(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")), QStringLiteral("ab"));
    }

    // Each field is written as its character codes followed by a 1. An empty field gives an empty
    // item, as in "1;;1". Characters 1 and 0 are left out of field 10, so "a", 1, 0, "b" is
    // written as 97;98. The 25 values count those empty items too.
    void reportEncoding()
    {
        QStringList fields;
        for (int i = 0; i < 11; ++i)
            fields << QString();
        fields[0] = QStringLiteral("Jö");
        fields[9] = QStringLiteral("25");
        // The separator and the empty mark never get into a field: they would split it or end it.
        fields[10] = QStringLiteral("a") + QChar(1) + QChar(0) + QStringLiteral("b");
        const QString text = EncodeReport(fields);
        QCOMPARE(text, QStringLiteral("74;246;1;;1;;1;;1;;1;;1;;1;;1;;1;50;53;1;97;98;1"));
        QCOMPARE(ValueCount(text), 25);

        // Read back as 2000 registers: the written values, then erased flash.
        QStringList values = text.split(QLatin1Char(';'));
        // An empty item is read back as register value 0.
        for (QString &v : values) {
            if (v.isEmpty())
                v = QStringLiteral("0");
        }
        // -1 stands for erased flash after the written values.
        while (values.size() < 2000)
            values << QStringLiteral("-1");
        // ReportFieldCodes splits at the 1 values and must give eleven fields, ignoring the erased
        // tail.
        const QStringList codes = ReportFieldCodes(values.join(QLatin1Char(';')) + QLatin1Char(';'));
        QCOMPARE(codes.size(), 11);
        QCOMPARE(CodesToText(codes.at(0)), QStringLiteral("Jö"));
        // Field 1 was empty, so it comes back as code 0, which UpToNul turns into an empty text.
        QCOMPARE(UpToNul(CodesToText(codes.at(1))), QString());
        QCOMPARE(CodesToText(codes.at(9)), QStringLiteral("25"));
        QCOMPARE(CodesToText(codes.at(10)), QStringLiteral("ab"));
    }

    // An erased block, an error reply and an empty reply each give eleven empty fields, not an
    // empty list.
    void reportFieldsOfAnUnreadableBlock()
    {
        for (const QString &reply : {QStringLiteral("-1;-1;-1;"), QStringLiteral("_Error 256"), QString()})
            QCOMPARE(ReportFieldCodes(reply), QStringList(11, QString()));
        // More than eleven parts: the first eleven are the fields.
        QCOMPARE(
            ReportFieldCodes(QStringLiteral("65;1;66;1;67;1;68;1;69;1;70;1;71;1;72;1;73;1;74;1;75;1;76;1;")).last(),
            QStringLiteral("75"));
    }

    // HoursValue reads a 16-bit register. A negative item means a value above 32767, so -25536 +
    // 65536 = 40000. -1 stands for erased flash and shows as 0, and so do an empty item and an
    // item that is not an integer.
    void hoursValues_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("312") << QStringLiteral("312");
        QTest::newRow("above 32767") << QStringLiteral("-25536") << QStringLiteral("40000");
        QTest::newRow("erased") << QStringLiteral("-1") << QStringLiteral("0");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
        QTest::newRow("no integer") << QStringLiteral("12a") << QStringLiteral("0");
    }
    void hoursValues()
    {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        QCOMPARE(HoursValue(item), shown);
    }

    void hoursTables()
    {
        const QStringList names = HoursRowNames();
        // The 28 names start with the heading "Beschreibung". The register table is checked up to
        // index 26, and its values are not ascending: index 0 holds 476 and index 6 holds 470.
        QCOMPARE(names.size(), 28);
        QCOMPARE(names.at(0), QStringLiteral("Beschreibung"));
        QCOMPARE(names.at(7), QStringLiteral("Vorwärme"));
        QCOMPARE(names.at(27), QStringLiteral("PTC Element 20"));
        QCOMPARE(HoursRegisters[0], 476);
        QCOMPARE(HoursRegisters[6], 470);
        QCOMPARE(HoursRegisters[26], 506);
        // SplitStrict keeps the empty item after a trailing ";", so "1;2;" gives three parts.
        QCOMPARE(SplitStrict(QStringLiteral("1;2;")), (QStringList{"1", "2", ""}));
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestFlashBlocks)
#include "test_flashblocks.moc"
