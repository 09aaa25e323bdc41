// INI files: lookups without case, duplicates by position, and writes that leave every other byte alone.
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {

// These are the UTF-8 byte order mark bytes. The write rows show that a file starting with them is
// written in UTF-8, and any other file is written in Windows-1252.
const QByteArray kBom("\xEF\xBB\xBF");

// One file for the lookup tests; every line is there for a case below.
const QByteArray kLookupFile = "Port=before any section\r\n"
                               "; a comment line\r\n"
                               "[Main]\r\n"
                               "Port=COM1\r\n"
                               "  Baud  =  19200  \r\n"
                               "Text=a;b ; c\r\n"
                               "Formula=x=y+1\r\n"
                               "Empty=\r\n"
                               "; Hidden=comment\r\n"
                               "no equals sign here\r\n"
                               "Port=COM2\r\n"
                               "\r\n"
                               "[ Spaced ]\r\n"
                               "K=spaced\r\n"
                               "[Empty section]\r\n"
                               "[\xC4nderung]\r\n"
                               "Gr\xF6\xDF"
                               "e=gro\xDF\r\n"
                               "[main]\r\n"
                               "Port=COM9\r\n"
                               "Later=from the second [Main]\r\n";

// Sets a file's modification time so a test never depends on the clock's resolution.
bool setModified(const QString &path, const QDateTime &when)
{
    // setFileTime needs an open file, so the file is opened read-write first. The result is false
    // if either step fails.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Each helper adds one row whose values follow the order of the columns added in its _data slot. A
// different order or type would fail the fetch.
void lookupRow(const char *name, const QString &section, const QString &key, const QString &expected)
{
    QTest::newRow(name) << section << key << expected;
}

void numberRow(const char *name, const QString &value, bool isNumber, int number)
{
    QTest::newRow(name) << value << isNumber << number;
}

void writeRow(const char *name, const QByteArray &before, const QString &section, const QString &key,
              const QString &value, const QByteArray &after)
{
    QTest::newRow(name) << before << section << key << value << after;
}

void rejectRow(const char *name, const QString &section, const QString &key, const QString &value)
{
    QTest::newRow(name) << section << key << value;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    // Every row reads kLookupFile with "<def>" as the default, so "<def>" means "not found". The
    // "Port" line before any section is never found. Keys of the later "[main]" are found under
    // "Main".
    void readString_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        lookupRow("plain", "Main", "Port", "COM1");
        lookupRow("section and key without case", "MAIN", "port", "COM1");
        lookupRow("key and value trimmed", "Main", "baud", "19200");
        // Semicolons inside a value are data, not the start of a comment, and the inner blanks
        // stay.
        lookupRow("semicolon is data", "Main", "Text", "a;b ; c");
        lookupRow("value after the first =", "Main", "Formula", "x=y+1");
        lookupRow("empty value is not missing", "Main", "Empty", "");
        // A line starting with ";" is no key, whether it is asked for by its whole text or by the
        // name after the ";".
        lookupRow("comment is not a key", "Main", "; Hidden", "<def>");
        lookupRow("comment key name", "Main", "Hidden", "<def>");
        lookupRow("missing key", "Main", "Nothing", "<def>");
        lookupRow("missing section", "Nowhere", "Port", "<def>");
        // "[ Spaced ]" is matched as "Spaced", and its key "K" is found by asking for "k".
        lookupRow("blank inside brackets trimmed", "Spaced", "k", "spaced");
        // The file holds these names as 1252 bytes. Case is ignored across ä/Ä and ö/Ö, and ß
        // matches itself.
        lookupRow("1252 names without case", QString::fromUtf8("änderung"), QString::fromUtf8("GRÖßE"),
                  QString::fromUtf8("groß"));
        lookupRow("1252 names", QString::fromUtf8("ÄNDERUNG"), QString::fromUtf8("größe"), QString::fromUtf8("groß"));
        // A section named twice is one section: the first key in file order wins, later keys are found too.
        lookupRow("repeated section, first key", "Main", "Port", "COM1");
        lookupRow("repeated section, later key", "Main", "Later", "from the second [Main]");
    }
    void readString()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("lookup.ini");
        QVERIFY(testsupport::writeFile(path, kLookupFile));
        const IniFile ini(path);
        QCOMPARE(ini.readString(section, key, "<def>"), expected);
        // valueExists is true exactly where a row expects a found value. That includes the empty
        // value, which must count as present.
        QCOMPARE(ini.valueExists(section, key), expected != "<def>");
    }

    // Each section is listed once, in file order, spelled as in its first header. The two Main
    // headers therefore give "Main", and the 1252 name is decoded.
    void sectionsAndPositions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lookup.ini");
        QVERIFY(testsupport::writeFile(path, kLookupFile));
        const IniFile ini(path);
        QCOMPARE(ini.readSections(), (QStringList{"Main", "Spaced", "Empty section", QString::fromUtf8("Änderung")}));
        // readSection gives every key of the merged section in file order, trimmed and with
        // duplicates. That is three "Port" entries, for COM1, COM2 and COM9.
        QCOMPARE(ini.readSection("main"),
                 (QStringList{"Port", "Baud", "Text", "Formula", "Empty", "Port", "Port", "Later"}));
        QCOMPARE(ini.readSectionValues("MAIN"),
                 (QStringList{"Port=COM1", "Baud=19200", "Text=a;b ; c", "Formula=x=y+1", "Empty=", "Port=COM2",
                              "Port=COM9", "Later=from the second [Main]"}));
        // A header with no keys still counts as a section, and its key list is empty.
        QVERIFY(ini.sectionExists("empty SECTION"));
        QVERIFY(ini.readSection("Empty section").isEmpty());
        QVERIFY(!ini.sectionExists("Nowhere"));
        QVERIFY(ini.readSectionValues("Nowhere").isEmpty());
    }

    // Integers are decimal with an optional sign, and leading zeros do not make them octal. Hex
    // uses 0x, 0X or $ and is read as a 32-bit pattern, with a sign allowed before it. Anything
    // out of range, partial or blank inside is not a number.
    void numbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("number");
        numberRow("zero", "0", true, 0);
        numberRow("one", "1", true, 1);
        numberRow("negative", "-5", true, -5);
        numberRow("plus sign", "+7", true, 7);
        numberRow("leading zeros are decimal", "010", true, 10);
        numberRow("0x hex", "0x1F", true, 31);
        numberRow("0X hex lower digits", "0X1f", true, 31);
        numberRow("dollar hex", "$FF", true, 255);
        numberRow("hex is a 32-bit pattern", "$FFFFFFFF", true, -1);
        numberRow("negative hex", "-0x10", true, -16);
        numberRow("int max", "2147483647", true, 2147483647);
        numberRow("int min", "-2147483648", true, int(-2147483647 - 1));
        numberRow("too large", "2147483648", false, 0);
        numberRow("hex too large", "0x100000000", false, 0);
        numberRow("trailing text", "12abc", false, 0);
        numberRow("fraction", "1.5", false, 0);
        numberRow("empty", "", false, 0);
        numberRow("word", "true", false, 0);
        numberRow("prefix only", "0x", false, 0);
        numberRow("sign only", "-", false, 0);
        numberRow("inner blank", "1 2", false, 0);
    }
    void numbers()
    {
        QFETCH(QString, value);
        QFETCH(bool, isNumber);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString path = dir.filePath("n.ini");
        // The value is written between blanks, so every row also checks that it is trimmed.
        // toLatin1 is enough because every value here is ASCII.
        QVERIFY(testsupport::writeFile(path, "[N]\r\nv = " + value.toLatin1() + " \r\n"));
        const IniFile ini(path);
        QCOMPARE(ini.readInteger("N", "v", 77), isNumber ? number : 77);
        // readBool is true for any nonzero number. A text that is not a number, "true" included,
        // gives the default, which the two calls check with both false and true.
        QCOMPARE(ini.readBool("N", "v", false), isNumber ? number != 0 : false);
        QCOMPARE(ini.readBool("N", "v", true), isNumber ? number != 0 : true);
        QCOMPARE(ini.readInteger("N", "missing", 77), 77);
        QCOMPARE(ini.readBool("N", "missing", true), true);
    }

    void writeKeepsOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Only the value's bytes are replaced. The key's spelling, the blanks around it and the
        // blanks after the value stay, and the section and key are matched without case.
        writeRow("replace, key spelling and blanks kept",
                 QByteArray("; head\r\n[Main]\r\n  Port = COM1   \r\nBaud=9600\r\n\r\n[Other]\r\nPort=x\r\n"), "MAIN",
                 "port", "COM3",
                 QByteArray("; head\r\n[Main]\r\n  Port = COM3   \r\nBaud=9600\r\n\r\n[Other]\r\nPort=x\r\n"));
        // The file's LF line ends are kept.
        writeRow("replace in LF file", QByteArray("[A]\nx=1\ny=2\n"), "A", "y", "20", QByteArray("[A]\nx=1\ny=20\n"));
        writeRow("replace empty value", QByteArray("[A]\r\nk=\r\nz=1\r\n"), "A", "k", "v",
                 QByteArray("[A]\r\nk=v\r\nz=1\r\n"));
        writeRow("replace with empty value", QByteArray("[A]\r\nk=old\r\n"), "A", "k", "", QByteArray("[A]\r\nk=\r\n"));
        writeRow("replace whole value with semicolon", QByteArray("[A]\r\nk=a;b\r\n"), "A", "k", "c;d",
                 QByteArray("[A]\r\nk=c;d\r\n"));
        // A last line without a line end gets none added when its value is replaced.
        writeRow("replace last line without line end", QByteArray("[A]\r\nk=1"), "A", "k", "2",
                 QByteArray("[A]\r\nk=2"));
        // Only the first duplicate is written, the same one a read returns.
        writeRow("only the first duplicate", QByteArray("[A]\r\nk=1\r\nk=2\r\n"), "A", "K", "9",
                 QByteArray("[A]\r\nk=9\r\nk=2\r\n"));
        // A key before the first section belongs to no section and is never written.
        writeRow("not before the first section", QByteArray("k=0\r\n[A]\r\nk=1\r\n"), "A", "k", "2",
                 QByteArray("k=0\r\n[A]\r\nk=2\r\n"));
        writeRow("not in a comment", QByteArray("[A]\r\n;k=1\r\nk=2\r\n"), "A", "k", "3",
                 QByteArray("[A]\r\n;k=1\r\nk=3\r\n"));
        writeRow("not in another section", QByteArray("[B]\r\nk=1\r\n[A]\r\nk=2\r\n"), "A", "k", "3",
                 QByteArray("[B]\r\nk=1\r\n[A]\r\nk=3\r\n"));
        // Without a BOM the value is written in 1252, where € is 0x80 and ä and ß are 0xE4 and
        // 0xDF. The other lines' high bytes, 0x80 and 0x9F, stay as they were.
        writeRow("1252 high characters",
                 QByteArray("[Kunde]\r\nName=M\xFCller \x80\r\n[\xC4nderung]\r\nText=\x80 5\r\nZ=\x9F\r\n"),
                 QString::fromUtf8("änderung"), "TEXT", QString::fromUtf8("€ 10 äß"),
                 QByteArray("[Kunde]\r\nName=M\xFCller \x80\r\n[\xC4nderung]\r\nText=\x80 10 \xE4\xDF\r\nZ=\x9F\r\n"));
        // A character that 1252 lacks is written as "?". writeKeepsOtherBytes therefore expects
        // "a?b" back.
        writeRow("1252 file, missing character", QByteArray("[A]\r\nk=1\r\n"), "A", "k", QString::fromUtf8("a一b"),
                 QByteArray("[A]\r\nk=a?b\r\n"));
        // This source file is UTF-8, so its literals are the bytes of a UTF-8 file.
        writeRow("UTF-8 BOM file stays UTF-8", kBom + QByteArray("[A]\r\nName=Müller\r\nk=1\r\n"), "a", "k",
                 QString::fromUtf8("Straße €"), kBom + QByteArray("[A]\r\nName=Müller\r\nk=Straße €\r\n"));

        // A new key goes after the section's last non-blank line, before the blank line that ends
        // it.
        writeRow("key missing: after last non-blank line", QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"), "a", "z",
                 "3", QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"));
        writeRow("key missing: LF file", QByteArray("[A]\nx=1\n\n[B]\ny=2\n"), "A", "z", "3",
                 QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n"));
        // The new line uses the file's own line end: LF, lone CR or CRLF.
        writeRow("key missing: lone CR file", QByteArray("[A]\rx=1\r"), "A", "z", "3", QByteArray("[A]\rx=1\rz=3\r"));
        writeRow("key missing: comment counts as a line", QByteArray("[A]\r\nx=1\r\n; end\r\n"), "A", "z", "3",
                 QByteArray("[A]\r\nx=1\r\n; end\r\nz=3\r\n"));
        writeRow("key missing: empty section", QByteArray("[A]\r\n[B]\r\n"), "A", "k", "v",
                 QByteArray("[A]\r\nk=v\r\n[B]\r\n"));
        // Where the last line has no line end, one is added before the new key, and the new key's
        // line is ended too.
        writeRow("key missing: no final line end", QByteArray("[A]\r\nx=1"), "A", "z", "3",
                 QByteArray("[A]\r\nx=1\r\nz=3\r\n"));
        // A file with no line end at all gets CRLF.
        writeRow("key missing: header is the last line", QByteArray("[A]"), "A", "k", "v",
                 QByteArray("[A]\r\nk=v\r\n"));
        // After a BOM, both the key and the value are written in UTF-8.
        writeRow("key missing: UTF-8 key", kBom + QByteArray("[A]\nx=1\n"), "A", QString::fromUtf8("Größe"),
                 QString::fromUtf8("groß"), kBom + QByteArray("[A]\nx=1\nGröße=groß\n"));
        writeRow("key missing: 1252 value", QByteArray("[A]\r\n"), "A", "k", QString::fromUtf8("ä€"),
                 QByteArray("[A]\r\nk=\xE4\x80\r\n"));

        // A missing section is appended at the end of the file, with its header and the key.
        writeRow("section missing", QByteArray("[A]\r\nx=1\r\n"), "B", "k", "v",
                 QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n"));
        writeRow("section missing: LF file", QByteArray("[A]\nx=1\n"), "B", "k", "v",
                 QByteArray("[A]\nx=1\n[B]\nk=v\n"));
        writeRow("section missing: no final line end", QByteArray("[A]\r\nx=1"), "B", "k", "v",
                 QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n"));
        // Blank lines at the end stay, and the new section follows them.
        writeRow("section missing: blank lines at end kept", QByteArray("[A]\r\n\r\n"), "B", "k", "v",
                 QByteArray("[A]\r\n\r\n[B]\r\nk=v\r\n"));
        // An empty file gets CRLF lines. A file holding only a BOM is written in UTF-8 after the
        // BOM.
        writeRow("section missing: empty file", QByteArray(), "B", "k", "v", QByteArray("[B]\r\nk=v\r\n"));
        writeRow("section missing: only a BOM", kBom, "B", "k", QString::fromUtf8("€"),
                 kBom + QByteArray("[B]\r\nk=€\r\n"));
        // The new section's name is written in 1252 as well, here with 0xDC for Ü.
        writeRow("section missing: 1252 name", QByteArray("[A]\r\n"), QString::fromUtf8("Über"), "k", "v",
                 QByteArray("[A]\r\n[\xDC"
                            "ber]\r\nk=v\r\n"));

        // An existing key is replaced in whichever occurrence of a repeated section holds it. A
        // missing key goes into the first occurrence.
        writeRow("repeated section: key in the second", QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n"), "A", "y",
                 "3", QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=3\r\n"));
        writeRow("repeated section: missing key goes to the first", QByteArray("[A]\r\nx=1\r\n[B]\r\n[a]\r\ny=2\r\n"),
                 "A", "z", "3", QByteArray("[A]\r\nx=1\r\nz=3\r\n[B]\r\n[a]\r\ny=2\r\n"));
    }
    void writeKeepsOtherBytes()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("w.ini");
        QVERIFY(testsupport::writeFile(path, before));
        IniFile ini(path);
        // Reading before the write makes the object hold the old content. The read after the write
        // shows whether the write refreshed that content.
        ini.readString(section, key); // fills the cache, which the write must refresh
        QVERIFY(ini.writeString(section, key, value));
        QCOMPARE(testsupport::readFile(path), after);
        // U+4E00 is stored as "?" in a 1252 file, so that row reads back "a?b".
        const QString stored = value.contains(QChar(0x4E00)) ? QString("a?b") : value;
        QCOMPARE(ini.readString(section, key, "<def>"), stored);
        // A new object reads from disk, so the bytes and the refreshed content of the first object
        // must agree.
        QCOMPARE(IniFile(path).readString(section, key, "<def>"), stored);
    }

    // Writing to a file that does not exist creates it. Entries are written in call order with
    // CRLF, integers as decimal and bools as 1 or 0. The reads then match the names without case.
    void writeNumbersAndBools()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nb.ini");
        IniFile ini(path);
        QVERIFY(ini.writeInteger("S", "n", -42));
        QVERIFY(ini.writeBool("S", "on", true));
        QVERIFY(ini.writeBool("S", "off", false));
        QCOMPARE(testsupport::readFile(path), QByteArray("[S]\r\nn=-42\r\non=1\r\noff=0\r\n"));
        QCOMPARE(ini.readInteger("s", "N"), -42);
        QCOMPARE(ini.readBool("S", "on", false), true);
        QCOMPARE(ini.readBool("S", "off", true), false);
    }

    // For a missing file, every read gives its default or an empty list, and reading never creates
    // the file.
    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("none.ini");
        const IniFile ini(path);
        QCOMPARE(ini.readString("A", "k", "def"), QString("def"));
        QCOMPARE(ini.readInteger("A", "k", 5), 5);
        QCOMPARE(ini.readBool("A", "k", true), true);
        QVERIFY(ini.readSections().isEmpty());
        QVERIFY(ini.readSection("A").isEmpty());
        QVERIFY(ini.readSectionValues("A").isEmpty());
        QVERIFY(!ini.sectionExists("A"));
        QVERIFY(!ini.valueExists("A", "k"));
        QVERIFY(!QFile::exists(path));

        IniFile inMissingFolder(dir.filePath("no/folder/x.ini"));
        // ignoreMessage must come before the call that logs the warning. The failed write must not
        // create the missing folders.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        QVERIFY(!inMissingFolder.writeString("A", "k", "v"));
        QVERIFY(!QFile::exists(dir.filePath("no")));
    }

    // Each row would add a line, a key or a section, or hide one: a line break, "=" in a key, a
    // key that trims to empty, a key starting with ";" or "]" in a section.
    void rejectedWrites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        rejectRow("line break in value", "A", "k", "1\r\n[Evil]");
        rejectRow("= in key", "A", "k=x", "1");
        rejectRow("empty key", "A", " ", "1");
        rejectRow("comment key", "A", ";k", "1");
        rejectRow("bracket in section", "A]x", "k", "1");
        rejectRow("line break in section", "A\nB", "k", "1");
    }
    void rejectedWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("r.ini");
        const QByteArray before("[A]\r\nk=0\r\n");
        QVERIFY(testsupport::writeFile(path, before));
        IniFile ini(path);
        // Every refused write logs "nothing written" and leaves the file byte for byte as it was.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nothing written"));
        QVERIFY(!ini.writeString(section, key, value));
        QCOMPARE(testsupport::readFile(path), before);
    }

    // The file's times are set to fixed values, so the checks do not depend on the clock's
    // resolution. A change is noticed when the size or the time differs. "k=1" and "k=2" have the
    // same size, so only the time shows that change.
    void changeOnDiskPickedUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.ini");
        const QDateTime first(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
        QVERIFY(testsupport::writeFile(path, "[A]\r\nk=1\r\n"));
        QVERIFY(setModified(path, first));
        const IniFile ini(path);
        QCOMPARE(ini.readString("A", "k"), QString("1"));

        // Same size, other time.
        QVERIFY(testsupport::writeFile(path, "[A]\r\nk=2\r\n"));
        QVERIFY(setModified(path, first.addSecs(1)));
        QCOMPARE(ini.readString("A", "k"), QString("2"));

        // Same time, other size.
        QVERIFY(testsupport::writeFile(path, "[A]\r\nk=333\r\n"));
        // Here the time is the same as before, so only the longer "333" reveals the change.
        QVERIFY(setModified(path, first.addSecs(1)));
        QCOMPARE(ini.readString("A", "k"), QString("333"));

        // Written through another object.
        QVERIFY(IniFile(path).writeString("A", "k", "4"));
        QCOMPARE(ini.readString("A", "k"), QString("4"));

        // Once the file is gone, reads give defaults, and the section is no longer reported.
        QVERIFY(QFile::remove(path));
        QCOMPARE(ini.readString("A", "k", "gone"), QString("gone"));
        QVERIFY(!ini.sectionExists("A"));

        QVERIFY(testsupport::writeFile(path, "[B]\r\nk=5\r\n"));
        QCOMPARE(ini.readSections(), QStringList{"B"});
    }

    // Only the folder is made read-only, to owner read and execute; the file's own permissions
    // stay. Where the probe can still create a file, the platform does not enforce this, and the
    // test is skipped.
    void unwritableFileUnchanged()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("ro");
        const QString path = folder + "/u.ini";
        const QByteArray before("[A]\r\nk=1\r\n");
        QVERIFY(testsupport::writeFile(path, before));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(folder + "/probe");
        const bool enforced = !probe.open(QIODevice::WriteOnly);
        probe.close();
        probe.remove();
        bool written = true;
        if (enforced) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
            written = IniFile(path).writeString("A", "k", "2");
        }
        // Permissions are restored before QSKIP, which returns at once, so QTemporaryDir can still
        // remove the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!enforced)
            QSKIP("folder permissions are not enforced for this user");
        QVERIFY(!written);
        QCOMPARE(testsupport::readFile(path), before);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, so no GUI is needed to run the slots.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
