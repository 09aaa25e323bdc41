// Wire records of the loader: encoding, sequence numbers, response checking and the status texts.

#include "bootloader/loadercodec.h"

#include <QtTest>

using namespace bootloader;

class TestBootloaderCodec : public QObject
{
    Q_OBJECT
private slots:
    void hexHelpers();
    void commandRecord_data();
    void commandRecord();
    void dataRecord();
    void sequenceSkipsFfff();
    void parse_data();
    void parse();
    void statusTexts_data();
    void statusTexts();
    void codeTexts();
};

void TestBootloaderCodec::hexHelpers()
{
    // ByteToHex always gives two upper-case digits, zero-padded as 0x00 shows, while HexToInt
    // takes either case and up to four digits. The same helpers therefore serve the byte fields
    // and the 16-bit sequence and status fields.
    QCOMPARE(ByteToHex(0x00), QStringLiteral("00"));
    QCOMPARE(ByteToHex(0xAF), QStringLiteral("AF"));
    QCOMPARE(ByteToHex(0x5B), QStringLiteral("5B"));
    QCOMPARE(HexToInt(QStringLiteral("7a")), 0x7A);
    QCOMPARE(HexToInt(QStringLiteral("4000")), 0x4000);
    QCOMPARE(HexToInt(QStringLiteral("FFFE")), 0xFFFE);
}

void TestBootloaderCodec::commandRecord_data()
{
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("record");
    // A command record is ':', four hex digits of sequence, "01", two digits of command, two of
    // checksum and CR LF, 13 characters in all. The checksum makes the bytes sum to 0 modulo 256:
    // for seq 1 and command 3 the bytes 00 01 01 03 sum to 5, and 0x100 - 5 = 0xFB.
    QTest::newRow("capture 1") << 1 << 3 << QByteArray(":00010103FB\r\n");
    QTest::newRow("erase 2") << 2 << 6 << QByteArray(":00020106F7\r\n");
    // Both sequence bytes enter the checksum: 0x12 + 0x34 + 0x01 + 0x09 = 0x50, so the checksum is
    // 0xB0.
    QTest::newRow("reset high seq") << 0x1234 << 9 << QByteArray(":12340109B0\r\n");
    QTest::newRow("seq 0") << 0 << 8 << QByteArray(":00000108F7\r\n");
}

void TestBootloaderCodec::commandRecord()
{
    QFETCH(int, seq);
    QFETCH(int, command);
    QFETCH(QByteArray, record);
    const QByteArray got = encodeCommand(quint16(seq), quint8(command));
    QCOMPARE(got, record);
    QCOMPARE(got.size(), 13);
}

void TestBootloaderCodec::dataRecord()
{
    QByteArray block;
    for (int i = 0; i < 24; ++i)
        block.append(char(i * 11));
    // A data record is '*', four digits of sequence, 24 data bytes as 48 digits, the checksum and
    // CR LF, 57 characters in all. The block here begins 00 0B 16 21 2C because byte i is i * 11.
    const QByteArray rec = encodeData(0x0102, block);
    QCOMPARE(rec.size(), 57);
    QVERIFY(rec.startsWith("*0102000B16212C"));
    QVERIFY(rec.endsWith("\r\n"));
    // All bytes after the mark, checksum included, sum to 0 modulo 256.
    unsigned sum = 0;
    // The odd positions 1 to 53 cover 27 digit pairs: two sequence bytes, 24 data bytes and the
    // checksum.
    for (int i = 1; i < 55; i += 2)
        sum += unsigned(HexToInt(QString::fromLatin1(rec.mid(i, 2))));
    QCOMPARE(sum & 0xFF, 0u);
    // A short last block is padded with zero bytes.
    const QByteArray shortRec = encodeData(5, QByteArray("\x01\x02", 2));
    QCOMPARE(shortRec.size(), 57);
    QCOMPARE(shortRec.mid(5, 48), QByteArray("0102") + QByteArray(44, '0'));
    // The padding adds nothing to the sum: 00 + 05 + 01 + 02 = 8, so the checksum is 0x100 - 8 =
    // 0xF8.
    QCOMPARE(shortRec.mid(53, 2), QByteArray("F8"));
}

void TestBootloaderCodec::sequenceSkipsFfff()
{
    // nextSequence counts up by one but goes from FFFE straight to 0, so FFFF is never used as a
    // sequence number.
    QCOMPARE(nextSequence(0), quint16(1));
    QCOMPARE(nextSequence(0xFFFD), quint16(0xFFFE));
    QCOMPARE(nextSequence(0xFFFE), quint16(0));
    // The wrapped value reaches the wire: the record after FFFE carries "0000".
    QCOMPARE(encodeCommand(nextSequence(0xFFFE), 3).left(5), QByteArray(":0000"));
}

void TestBootloaderCodec::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    const int ok = int(Response::Verdict::Ok);
    // A response is '!', target ID 0042, sequence 0001, code 03, status 4000 and the checksum, 17
    // characters. The bytes 00 42 00 01 03 40 00 sum to 0x86, so the checksum is 0x100 - 0x86 =
    // 0x7A.
    QTest::newRow("example") << "!004200010340007A" << ok << 1 << 3 << 0x4000;
    // A trailing CR LF, lower-case digits and extra text after the 17th character are all
    // accepted, as the next rows show.
    QTest::newRow("with CR LF") << "!004200010340007A\r\n" << ok << 1 << 3 << 0x4000;
    QTest::newRow("lower case hex") << "!004200010340007a" << ok << 1 << 3 << 0x4000;
    QTest::newRow("longer text") << "!004200010340007AXYZ" << ok << 1 << 3 << 0x4000;
    QTest::newRow("16 chars") << "!004200010340007" << int(Response::Verdict::TooShort) << 0 << 0 << 0;
    // The CR LF does not count toward the length: 16 characters plus CR LF is still too short.
    QTest::newRow("16 chars + CRLF") << "!004200010340007\r\n" << int(Response::Verdict::TooShort) << 0 << 0 << 0;
    // A checksum off by one (7B for 7A) is already enough for BadChecksum.
    QTest::newRow("wrong checksum") << "!004200010340007B" << int(Response::Verdict::BadChecksum) << 0 << 0 << 0;
    // Non-hex characters would decode to some value by the plain digit rule; they are refused instead.
    QTest::newRow("not hex") << "!00420001034000G9" << int(Response::Verdict::NotHex) << 0 << 0 << 0;
    // A blank is refused like any other character that is not a hex digit.
    QTest::newRow("blank inside") << "!0042 0010340007A" << int(Response::Verdict::NotHex) << 0 << 0 << 0;
    // Without '!' as the first character the line is not taken as a response, whatever follows.
    QTest::newRow("no mark") << "?004200010340007A" << int(Response::Verdict::NotResponse) << 0 << 0 << 0;
    // encodeResponse and parseResponse agree with each other; FFFE, the highest sequence in use,
    // comes back intact.
    QTest::newRow("encoded") << QString::fromLatin1(encodeResponse(0x0042, 0xFFFE, 4, 0x4010)) << ok << 0xFFFE << 4
                             << 0x4010;
}

void TestBootloaderCodec::parse()
{
    QFETCH(QString, line);
    QFETCH(int, verdict);
    const Response r = parseResponse(line);
    QCOMPARE(int(r.verdict), verdict);
    // The fields are compared only on Ok, so the rejected rows carry zeros there.
    if (r.verdict != Response::Verdict::Ok)
        return;
    QFETCH(int, seq);
    QFETCH(int, code);
    QFETCH(int, status);
    QCOMPARE(int(r.sequence), seq);
    QCOMPARE(r.code, code);
    QCOMPARE(int(r.status), status);
    // The ID is also kept as its four hex characters, besides the numeric fields.
    QCOMPARE(r.idText.size(), 4);
}

void TestBootloaderCodec::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("none") << 0 << QStringList();
    // Bit 0 maps to no text, so 0xFFFF gives 15 texts for its 16 bits.
    QTest::newRow("bit 0 has no text") << 1 << QStringList();
    QTest::newRow("loader") << 0x4000 << QStringList{QStringLiteral("  in loader mode")};
    // The order is not by bit value alone: for 0x8400 the Transparent Mode text comes before the
    // pending Reset vector text. Each text starts with two spaces.
    QTest::newRow("transparent listed first")
        << 0x8400 << QStringList{QStringLiteral("  Transparent Mode set"), QStringLiteral("  pending Reset vector")};
    QTest::newRow("all") << 0xFFFF
                         << QStringList{QStringLiteral("  Transparent Mode set"),
                                        QStringLiteral("  pending Reset vector"),
                                        QStringLiteral("  in loader mode"),
                                        QStringLiteral("  user code space invalid"),
                                        QStringLiteral("  LDR command while not in LDR_Mode"),
                                        QStringLiteral("  record frame length error"),
                                        QStringLiteral("  record framing error"),
                                        QStringLiteral("  unsupported record type"),
                                        QStringLiteral("  ID and configuration record skipped"),
                                        QStringLiteral("  record checksum error"),
                                        QStringLiteral("  error - attempt to overwrite loader"),
                                        QStringLiteral("  finished programing current record"),
                                        QStringLiteral("  finished programing file"),
                                        QStringLiteral("  EEPROM updated"),
                                        QStringLiteral("  Error - missing Type 4 record")};
}

void TestBootloaderCodec::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QStringList, texts);
    QCOMPARE(statusBitTexts(quint16(status)), texts);
}

void TestBootloaderCodec::codeTexts()
{
    QCOMPARE(responseCodeText(1), QStringLiteral("Device in Transparent Mode"));
    QCOMPARE(responseCodeText(2), QStringLiteral("Device program space invalidated"));
    QCOMPARE(responseCodeText(3), QStringLiteral("Device in Loader Mode"));
    QCOMPARE(responseCodeText(6), QStringLiteral("Device Erased"));
    QCOMPARE(responseCodeText(7), QStringLiteral("PGM Memory Only Erased"));
    QCOMPARE(responseCodeText(8), QStringLiteral("EEPROM Erased"));
    QCOMPARE(responseCodeText(9), QStringLiteral("Device Reset"));
    // Codes 4 and 5 have no text; 4 is the code the acknowledges carry in the protocol tests.
    QVERIFY(responseCodeText(4).isEmpty());
    QVERIFY(responseCodeText(5).isEmpty());
    // programmingErrorTexts leaves out bits that are not programming errors and words the Type 4
    // text without the "Error - " prefix that statusBitTexts uses. 0x0842 yields these three lines
    // in this order.
    QCOMPARE(programmingErrorTexts(0x0842),
             (QStringList{QStringLiteral("  record frame length error"), QStringLiteral("  record checksum error"),
                          QStringLiteral("  missing Type 4 record")}));
}

QTEST_GUILESS_MAIN(TestBootloaderCodec)
#include "test_bootloader_codec.moc"
