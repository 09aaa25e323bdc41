// System text files: Windows-1252 both ways, UTF-8 behind a BOM, CR LF written, any line end read.
#include "platform/textfile.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {

// The three-byte UTF-8 byte order mark. The rows below expect a file that starts with all three
// bytes to decode as UTF-8 with the mark dropped, while only two of them decode as code-page text.
const QByteArray kBom("\xEF\xBB\xBF");

// Builds the 256 bytes from 0x00 to 0xFF in ascending order, so index i holds byte i. The
// round-trip test compares its output against a second call.
QByteArray allBytes()
{
    // Uninitialized skips zero-filling, because the loop writes all 256 positions.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// Makes the folder read-only; false when the permissions are not enforced (running as root).
bool makeReadOnly(const QString &dir)
{
    // Keeps the owner's read and traverse rights but removes write, so an ordinary user can no
    // longer create entries in the folder.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(dir + "/probe");
    // The restriction is checked by actually creating a file. If the open succeeds, permissions
    // are not enforced, the probe is removed so the folder is left as it was, and the caller is
    // told to skip.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

} // namespace

// Qt Test runs each private slot as a test. A slot named X_data adds rows, and X reads each row
// with QFETCH, running once per row.
class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void decodeCodePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Byte 0x80 is expected to become U+20AC, not the Latin-1 control character U+0080.
        QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
        QTest::newRow("umlauts and sharp s")
            << QByteArray("\xE4\xF6\xFC\xC4\xD6\xDC\xDF") << QString::fromUtf8("äöüÄÖÜß");
        QTest::newRow("curly quotes, dashes") << QByteArray("\x93x\x94 \x96 \x97") << QString::fromUtf8("“x” – —");
        QTest::newRow("S caron, Y diaeresis") << QByteArray("\x8A\x9F") << QString::fromUtf8("ŠŸ");
        // These five bytes are expected to map to the code points of the same value, so encoding
        // them gives the same bytes back, as highBlockAndRoundTrip requires.
        QTest::newRow("unassigned byte kept")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("degree, micro") << QByteArray("1\xB0 2\xB5s") << QString::fromUtf8("1° 2µs");
        // Only the full three-byte mark switches to UTF-8. Two of its bytes decode one by one as
        // code-page characters.
        QTest::newRow("partial BOM is not a BOM") << QByteArray("\xEF\xBB") << QString::fromUtf8("ï»");
        // Without the mark, valid UTF-8 is not detected: 0xC3 0xA4 yields two characters, not one.
        QTest::newRow("UTF-8 without BOM is 1252") << QByteArray("\xC3\xA4") << QString::fromUtf8("Ã¤");
        // The mark is removed and the rest is read as UTF-8, with CR LF kept, since decodeText
        // does no line splitting.
        QTest::newRow("BOM: UTF-8, BOM dropped")
            << kBom + QByteArray("\xE2\x82\xAC\xC3\xA4\r\n") << QString::fromUtf8("€ä\r\n");
        // The mark with nothing after it yields an empty string.
        QTest::newRow("only a BOM") << kBom << QString();
    }
    void decodeCodePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }

    // The whole 0x80-0x9F block, where the code page differs from Latin-1, and every byte back to itself.
    void highBlockAndRoundTrip()
    {
        // The expected code point for byte 0x80 + index. Every byte outside this block is expected
        // to decode to the code point of its own value.
        const char16_t expected[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
        };
        const QString text = decodeWindows1252(allBytes());
        QCOMPARE(text.size(), 256);
        for (int i = 0; i < 256; ++i) {
            // For example, i = 0x85 picks expected[5], while i = 0xE4 falls outside the block and
            // expects U+00E4.
            const char16_t want = i >= 0x80 && i < 0xA0 ? expected[i - 0x80] : char16_t(i);
            // A mismatch reports the failing byte in hex.
            QVERIFY2(text.at(i).unicode() == want, qPrintable(QString::number(i, 16)));
        }
        // Encoding the decoded text must give all 256 bytes back, so the two directions are
        // inverse over every byte, including the unassigned ones.
        QCOMPARE(encodeText(text), allBytes());
    }

    void encodeCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro and umlauts") << QString::fromUtf8("€äöüß") << QByteArray("\x80\xE4\xF6\xFC\xDF");
        QTest::newRow("ascii") << QString("Port=COM1;x") << QByteArray("Port=COM1;x");
        QTest::newRow("missing character") << QString::fromUtf8("a一b") << QByteArray("a?b");
        // The emoji is two UTF-16 units but yields a single '?', so unmappable text is replaced
        // per code point.
        QTest::newRow("surrogate pair is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
        // An unpaired high surrogate becomes one '?' and does not swallow the 'x' after it.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("?x");
        // Bytes below 0x20 are passed through, not filtered.
        QTest::newRow("control character kept") << QString(QChar(0x1A)) << QByteArray("\x1A");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void encodeCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeText(text), bytes);
    }

    // CR LF, LF and a lone CR each end a line. The line ends are never part of a line, and a final
    // end adds no empty line.
    void readLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // Trace: "a" then an end, CR LF gives "", LF gives "", and "b" then an end, giving four
        // lines.
        QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{"a", "", "", "b"};
        // LF followed by CR is not a pair, unlike CR followed by LF, so it gives two empty lines.
        QTest::newRow("LF then CR is two ends") << QByteArray("\n\r") << QStringList{"", ""};
        // One line end gives one empty line, while an empty file gives none.
        QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("1252 text") << QByteArray("\x80 5;\xE4\r\n") << QStringList{QString::fromUtf8("€ 5;ä")};
        QTest::newRow("BOM file") << kBom + QByteArray("\xC3\x9F\r\nx\n") << QStringList{QString::fromUtf8("ß"), "x"};
    }
    void readLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.txt");
        QVERIFY(testsupport::writeFile(path, bytes));
        // The list is prefilled so the comparison also shows that readTextLines replaces its
        // contents rather than appending to them.
        QStringList read{"left over"};
        QVERIFY(readTextLines(path, read));
        QCOMPARE(read, lines);
    }

    void writeLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF after each line") << QStringList{"a", "", "b"} << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("1252") << QStringList{QString::fromUtf8("€äöüß;x")} << QByteArray("\x80\xE4\xF6\xFC\xDF;x\r\n");
        // Zero lines produce a zero-byte file, not a lone line end.
        QTest::newRow("no lines, empty file") << QStringList{} << QByteArray();
    }
    void writeLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        // Replaces a longer file completely.
        QVERIFY(testsupport::writeFile(path, QByteArray(100, 'x')));
        QVERIFY(writeTextLines(path, lines));
        QCOMPARE(testsupport::readFile(path), bytes);
        QStringList back;
        // Reading back must return the same lines, so what writeTextLines writes, readTextLines
        // parses.
        QVERIFY(readTextLines(path, back));
        QCOMPARE(back, lines);
    }

    void writeTextAsItStands()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        // The string is written as it stands: the LF stays a single LF, and only characters are
        // encoded, so € becomes 0x80.
        QVERIFY(writeTextFile(path, QString::fromUtf8("a\nb€")));
        QCOMPARE(testsupport::readFile(path), QByteArray("a\nb\x80"));
        QString text;
        QVERIFY(readTextFile(path, text));
        QCOMPARE(text, QString::fromUtf8("a\nb€"));
    }

    void appendLines_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("missing file created")
            << false << QByteArray() << QStringList{QString::fromUtf8("ä")} << QByteArray("\xE4\r\n");
        QTest::newRow("after a line end")
            << true << QByteArray("a\r\n") << QStringList{"b", "c"} << QByteArray("a\r\nb\r\nc\r\n");
        // An appended line never joins an unfinished last line: "a" is ended with CR LF before "b"
        // follows.
        QTest::newRow("unfinished last line is ended first")
            << true << QByteArray("a") << QStringList{"b"} << QByteArray("a\r\nb\r\n");
        // The appended text follows the file's encoding: with the mark present, € is expected in
        // its UTF-8 form, not as 0x80.
        QTest::newRow("UTF-8 file stays UTF-8")
            << true << kBom + QByteArray("a\r\n") << QStringList{"€"} << kBom + QByteArray("a\r\n€\r\n");
        QTest::newRow("nothing to append") << true << QByteArray("a") << QStringList{} << QByteArray("a");
        // With no lines the content is unchanged, yet the check below still expects the missing
        // file to exist afterwards, empty.
        QTest::newRow("nothing to append, missing file") << false << QByteArray() << QStringList{} << QByteArray();
    }
    void appendLines()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        if (exists)
            QVERIFY(testsupport::writeFile(path, before));
        QVERIFY(appendTextLines(path, lines));
        QVERIFY(QFile::exists(path));
        QCOMPARE(testsupport::readFile(path), after);
    }

    void failuresReported()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("no/such/folder/file.txt");
        QString error;
        QString text;
        QStringList lines;
        QVERIFY(!readTextFile(missing, text, &error));
        // Only the read error is required to name the file; the other messages need only be
        // non-empty.
        QVERIFY(error.contains("file.txt"));
        error.clear();
        QVERIFY(!readTextLines(missing, lines, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!writeTextLines(missing, {"a"}, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!appendTextLines(missing, {"a"}, &error));
        QVERIFY(!error.isEmpty());
        // Called without the error argument, so that argument may be left out.
        QVERIFY(!writeTextFile(missing, "a"));
        // Every call failed because the folders do not exist, and none of them left a file behind.
        QVERIFY(!QFile::exists(missing));
    }

    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("ro");
        const QString path = folder + "/data.txt";
        QVERIFY(testsupport::writeFile(path, "old\r\n"));
        const bool enforced = makeReadOnly(folder);
        if (enforced) {
            QString error;
            QVERIFY(!writeTextLines(path, {"new"}, &error));
            QVERIFY(!error.isEmpty());
        }
        // Write permission is restored before the skip, so that QTemporaryDir can delete the
        // folder when it is destroyed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!enforced)
            QSKIP("folder permissions are not enforced for this user");
        // The failed write must leave the earlier content byte for byte.
        QCOMPARE(testsupport::readFile(path), QByteArray("old\r\n"));
    }
};

// Creates a QCoreApplication and runs every test slot, without a GUI.
QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
