/*
 * Tests the AppTools helpers with Qt Test. It covers semicolon record texts with quoted fields,
 * scaling between raw integers and shown texts, number parsing with numeric error codes, grids and
 * their CSV files, rotated text drawing, and lookups under the program folder. Each data-driven
 * slot has a matching _data slot that fills its rows first. The helpers in the anonymous namespace
 * build descriptor rows and switch KORVEL_ROOT for the file tests. Several tests touch
 * process-wide state (the decimal separator, the environment, a static field cache), and on Unix
 * isFileInUse also takes flock and fcntl locks, the second from a forked child.
 */
#include "link/apptools.h"
#include "platform/localeformat.h"
#include "platform/paths.h"
#include "platform/stringgrid.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace AppTools;

namespace {

// Descriptor row with the given minimum, decimals and offset; the rest as a profile would have it.
QString descriptorRow(const QString &minimum, const QString &decimals, const QString &offset)
{
    // Fields count from zero, so minimum goes into field 3, decimals into field 5 and offset into
    // field 6. Every other field is the same in each call, so a test changes only what it names.
    return QStringLiteral("0;Supply temp;;%1;1000;%2;%3;12;3;1;;;;;;0;;;42;Key1").arg(minimum, decimals, offset);
}

// Restores the program folder variable however a test ends.
class ScopedRoot
{
public:
    // The old value and whether it was set are saved before the overwrite, so the destructor can
    // tell an unset variable from an empty one.
    explicit ScopedRoot(const QString &root)
        : m_old(qgetenv("KORVEL_ROOT")), m_had(qEnvironmentVariableIsSet("KORVEL_ROOT"))
    {
        // Stored in the local 8-bit encoding, the form the environment uses for a path.
        qputenv("KORVEL_ROOT", root.toLocal8Bit());
    }
    ~ScopedRoot()
    {
        // A variable that was absent before is removed again rather than set to an empty value.
        if (m_had)
            qputenv("KORVEL_ROOT", m_old);
        else
            qunsetenv("KORVEL_ROOT");
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

// QTest runs these slots in declaration order, and it calls each name_data slot just before the
// slot of the same name.
class TestAppTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldRule_data();
    void fieldRule();
    void getRecordField_data();
    void getRecordField();
    void setRecordField_data();
    void setRecordField();
    void splitRecord_data();
    void splitRecord();
    void setRecordDateTime();

    void formatFixed_data();
    void formatFixed();
    void formatFixedFollowsDecimalSeparator();
    void rawToDisplayText_data();
    void rawToDisplayText();
    void rawToDisplayTextErrors();
    void shownTextToRaw_data();
    void shownTextToRaw();
    void rawFieldValue_data();
    void rawFieldValue();

    void parseReal_data();
    void parseReal();
    void parseInt_data();
    void parseInt();
    void digitFilters();
    void formatValueByType_data();
    void formatValueByType();
    void formatValueByTypeErrors();
    void binText_data();
    void binText();
    void hexTextToColor_data();
    void hexTextToColor();
    void timeStampAndLengths();

    void stringGrid();
    void clearGrid_data();
    void clearGrid();
    void listToGridSorts();
    void csvRoundTrip();
    void csvFileErrors();
    void textOutRotated();

    void findSystemFile_data();
    void findSystemFile();
    void languageFileAndPorts();
    void versionText();
    void isFileInUse();
};

// --- Record texts ---

void TestAppTools::fieldRule_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("joined"); // the canonical text the fields join back to

    // clang-format off
    QTest::newRow("normal form") << "20;3;100;12;Group1;" << QStringList{"20", "3", "100", "12", "Group1", ""}
                                 << "20;3;100;12;Group1;";
    QTest::newRow("no final ;") << "a;b;c" << QStringList{"a", "b", "c"} << "a;b;c";
    QTest::newRow("empty record") << "" << QStringList{} << "";
    // A record of only two quotes is one empty field. JoinFields writes a lone empty field this
    // way, so it reads back differently from the empty record, which has no fields at all.
    QTest::newRow("one empty field") << "\"\"" << QStringList{""} << "\"\"";
    QTest::newRow("only ;") << ";" << QStringList{"", ""} << ";";
    QTest::newRow("empty fields") << "a;;" << QStringList{"a", "", ""} << "a;;";
    QTest::newRow("blanks kept") << " a ; b ;" << QStringList{" a ", " b ", ""} << " a ; b ;";
    QTest::newRow("; in field") << "\"x;y\";b;" << QStringList{"x;y", "b", ""} << "\"x;y\";b;";
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\";z" << QStringList{"say \"hi\"", "z"}
                                    << "\"say \"\"hi\"\"\";z";
    // On parsing, the quotes around an empty field are dropped. Joining quotes only where a field
    // needs it, so the text comes back as a;;b.
    QTest::newRow("quoted empty field") << "a;\"\";b" << QStringList{"a", "", "b"} << "a;;b";
    // A quote that does not open a field stays as data. On joining, that field is quoted and its
    // quote is doubled.
    QTest::newRow("quote inside plain field") << "ab\"c;d" << QStringList{"ab\"c", "d"} << "\"ab\"\"c\";d";
    // A blank before the quote means the field does not open with a quote, so the quotes are plain
    // characters.
    QTest::newRow("blank before quote") << " \"q\";" << QStringList{" \"q\"", ""} << "\" \"\"q\"\"\";";
    // Text after the closing quote is added to the same field, giving ab.
    QTest::newRow("text after closing quote") << "\"a\"b;c" << QStringList{"ab", "c"} << "ab;c";
    // With no closing quote, the rest of the record, including its ;, is a single field. Joining
    // closes the quote.
    QTest::newRow("unterminated quote") << "\"abc;d" << QStringList{"abc;d"} << "\"abc;d\"";
    // The NUL character makes JoinFields quote the field.
    QTest::newRow("NUL in field") << QString("a") + QChar(0) + "b;c" << QStringList{QString("a") + QChar(0) + "b", "c"}
                                  << QString("\"a") + QChar(0) + "b\";c";
    // clang-format on
}

void TestAppTools::fieldRule()
{
    QFETCH(QString, record);
    QFETCH(QStringList, fields);
    QFETCH(QString, joined);

    // The three checks together prove that parsing and joining are inverses on the field list,
    // even where the canonical text differs from the input.
    QCOMPARE(ParseFields(record), fields);
    QCOMPARE(JoinFields(fields), joined);
    QCOMPARE(ParseFields(JoinFields(fields)), fields);
}

void TestAppTools::getRecordField_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("field");

    // clang-format off
    QTest::newRow("first") << "a;b;c;" << 0 << "a";
    // A trailing ; closes one more field, which is empty, so index 3 exists. Index 4 and negative
    // indexes fall back to an empty string.
    QTest::newRow("empty after last ;") << "a;b;c;" << 3 << "";
    QTest::newRow("beyond") << "a;b;c;" << 4 << "";
    QTest::newRow("negative") << "a;b;c;" << -1 << "";
    QTest::newRow("empty record") << "" << 0 << "";
    QTest::newRow("quoted") << "1;\"x;y\";z" << 1 << "x;y";
    QTest::newRow("after quoted") << "1;\"x;y\";z" << 2 << "z";
    // clang-format on
}

void TestAppTools::getRecordField()
{
    QFETCH(QString, record);
    QFETCH(int, index);
    QFETCH(QString, field);
    QCOMPARE(GetRecordField(record, index), field);
    // One cache through all the rows: it must split again whenever the record differs from the last one.
    static RecordFields newest;
    // The rows send a;b;c; four times, then the empty record, then the quoted record twice. The
    // cache must reuse the split for equal records and split again at each change.
    QCOMPARE(newest.field(record, index), field);
}

void TestAppTools::setRecordField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");

    // clang-format off
    QTest::newRow("middle") << "X" << "a;b;c;" << 1 << "a;X;c;";
    // The empty field after the last ; can be written to, and the trailing ; then goes away.
    QTest::newRow("trailing empty field") << "X" << "a;b;c;" << 3 << "a;b;c;X";
    // The text 0 is the failure result: for an index outside the fields, for a negative index, and
    // for an empty record, which has no field 0.
    QTest::newRow("outside") << "X" << "a;b;c" << 3 << "0";
    QTest::newRow("negative") << "X" << "a;b;c" << -1 << "0";
    QTest::newRow("empty record") << "X" << "" << 0 << "0";
    QTest::newRow("value with ;") << "x;y" << "a;b;" << 0 << "\"x;y\";b;";
    QTest::newRow("value with quote") << "5\"" << "a;b;" << 1 << "a;\"5\"\"\";";
    QTest::newRow("other quoted fields kept") << "Q" << "\"p;q\";b" << 1 << "\"p;q\";Q";
    // Emptying the only field gives the two-quote form, as JoinFields writes it, so the record
    // still holds one field.
    QTest::newRow("emptied single field") << "" << "a" << 0 << "\"\"";
    // clang-format on
}

void TestAppTools::setRecordField()
{
    QFETCH(QString, value);
    QFETCH(QString, record);
    QFETCH(int, index);
    QFETCH(QString, result);

    const QString changed = SetRecordField(value, record, index);
    QCOMPARE(changed, result);
    // A result of 0 means no record was made, so read-back is checked only for successful writes.
    if (result != "0")
        QCOMPARE(GetRecordField(changed, index), value);
}

void TestAppTools::splitRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("pieces");

    // clang-format off
    QTest::newRow("text after last ; dropped") << "1;2;3" << QStringList{"1", "2"};
    QTest::newRow("empty piece") << "1;;3;" << QStringList{"1", "", "3"};
    // Unlike ParseFields, quotes are ordinary characters here, and a quoted ; still splits.
    QTest::newRow("quotes are data") << "\"a;b\";c;" << QStringList{"\"a", "b\"", "c"};
    QTest::newRow("blanks kept") << " 1 ; 2;" << QStringList{" 1 ", " 2"};
    QTest::newRow("no ;") << "abc" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    // clang-format on
}

void TestAppTools::splitRecord()
{
    QFETCH(QString, record);
    QFETCH(QStringList, pieces);

    // The list starts with an item so the test shows that SplitRecord replaces the list rather
    // than adding to it.
    QStringList list{"old item"};
    SplitRecord(record, list);
    QCOMPARE(list, pieces);
}

void TestAppTools::setRecordDateTime()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));

    QString record = "17;old date;old time;1;\"a;b\";";
    // Fields 1 and 2 become the day-month-year date and the 24-hour time. The quoted field further
    // on keeps its quotes.
    SetRecordDateTime(record, when);
    QCOMPARE(record, QString("17;05-03-2024;14:07:09;1;\"a;b\";"));

    QString tooShort = "17;x";
    // A record with fewer fields than the date and time need throws ListIndexError.
    QVERIFY_THROWS_EXCEPTION(ListIndexError, SetRecordDateTime(tooShort, when));
    // The record is left as it was when the call throws.
    QCOMPARE(tooShort, QString("17;x"));
}

// --- Value scaling ---

void TestAppTools::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("one decimal") << 21.5 << 1 << "21.5";
    QTest::newRow("padded") << 25.0 << 2 << "25.00";
    QTest::newRow("leading zero") << 0.07 << 2 << "0.07";
    QTest::newRow("negative whole") << -40.0 << 0 << "-40";
    QTest::newRow("zero") << 0.0 << 3 << "0.000";
    // 123456.789 cut to 8 significant digits is 123456.79, then padded to three decimals:
    // 123456.790.
    QTest::newRow("8 significant digits, then padding") << 123456.789 << 3 << "123456.790";
    // One third keeps 8 significant digits, 0.33333333, and a zero pads it to 9 decimals.
    QTest::newRow("8 significant digits in the fraction") << 1.0 / 3.0 << 9 << "0.333333330";
    QTest::newRow("small values keep 8 significant digits") << 0.000123456789 << 12 << "0.000123456790";
    QTest::newRow("rounds to the decimals") << 21.5432 << 1 << "21.5";
    // A value exactly half way rounds away from zero, on either sign.
    QTest::newRow("half away from zero") << 2.25 << 1 << "2.3";
    QTest::newRow("negative half away from zero") << -2.25 << 1 << "-2.3";
    QTest::newRow("typed halves count") << 0.125 << 2 << "0.13";
    QTest::newRow("carry into a new digit") << 9.9999999 << 2 << "10.00";
    QTest::newRow("first dropped digit carries") << 0.005 << 2 << "0.01";
    QTest::newRow("rounds to nothing") << 0.0049 << 2 << "0.00";
    // A negative value that rounds to zero is written without a minus sign.
    QTest::newRow("no negative zero") << -0.004 << 2 << "0.00";
    QTest::newRow("8 digits before the mark") << 12345678.9 << 0 << "12345679";
    QTest::newRow("8 digits leave no decimals") << 12345678.4 << 2 << "12345678.00";
    // 99999999.5 rounds to 100000000, which has 9 digits. That passes the 8-digit limit, so the
    // exponent form is used.
    QTest::newRow("rounding reaches 9 digits") << 99999999.5 << 0 << "1E+08";
    // 1234567890 cut to 8 significant digits is written as 1.2345679E+09.
    QTest::newRow("exponent form") << 1234567890.0 << 0 << "1.2345679E+09";
    QTest::newRow("negative exponent form") << -1e12 << 2 << "-1E+12";
    QTest::newRow("big exponent") << 1e300 << 0 << "1E+300";
    // A negative number of decimals is treated as 0, so 7.6 rounds to 8.
    QTest::newRow("negative decimals treated as none") << 7.6 << -1 << "8";
    // clang-format on
}

void TestAppTools::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(FormatFixed(value, decimals), text);
}

void TestAppTools::formatFixedFollowsDecimalSeparator()
{
    // The comma setting is process-wide, so it is set back before any check. A failing QCOMPARE
    // returns at once and would otherwise leave the comma in place for later tests.
    platform::SetDecimalSeparator(',');
    const QString text = FormatFixed(21.5, 2);
    double parsed = 0;
    // Even with the comma setting, ParseReal still accepts a point as the decimal mark.
    const int code = ParseReal("2.5", parsed);
    platform::SetDecimalSeparator('.');
    QCOMPARE(text, QString("21,50"));
    QCOMPARE(code, 0);
    QCOMPARE(parsed, 2.5);
}

void TestAppTools::rawToDisplayText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("one decimal") << "215" << "1" << "0" << "21.5";
    QTest::newRow("no decimals") << "-40" << "0" << "0" << "-40";
    // The offset is added before scaling: (12 + 1) × 100 = 1300. Negative decimals multiply.
    QTest::newRow("negative decimals and offset") << "12" << "-2" << "1" << "1300";
    QTest::newRow("two decimals") << "7" << "2" << "0" << "0.07";
    QTest::newRow("fields trimmed") << "215" << " 1 " << " 0" << "21.5";
    // (350 − 100) / 10 = 25, padded to the one decimal as 25.0.
    QTest::newRow("offset before scaling") << "350" << "1" << "-100" << "25.0";
    QTest::newRow("unsigned maximum") << "65535" << "1" << "0" << "6553.5";
    // The comma is read as a decimal mark, and with no decimals 2.5 rounds away from zero to 3.
    QTest::newRow("comma raw") << "2,5" << "0" << "0" << "3";
    // 30000 × 10^5 = 3 000 000 000. It has more than 8 digits, so the exponent form is used.
    QTest::newRow("large value") << "30000" << "-5" << "0" << "3E+09";
    QTest::newRow("many decimals") << "1" << "9" << "0" << "0.000000001";
    // clang-format on
}

void TestAppTools::rawToDisplayText()
{
    QFETCH(QString, raw);
    QFETCH(QString, decimals);
    QFETCH(QString, offset);
    QFETCH(QString, shown);

    testsupport::ScopedPrompts prompts; // any message would fail the test
    QCOMPARE(RawToDisplayText(descriptorRow("-100", decimals, offset), raw), shown);
    // A successful conversion shows no prompt.
    QVERIFY(prompts->shown().isEmpty());
}

void TestAppTools::rawToDisplayTextErrors()
{
    {
        testsupport::ScopedPrompts prompts;
        // Each expected message is registered before the call that shows it. The code in the
        // message is the parse error of the raw text: 2 for 1x and 1 for an empty text.
        prompts->expectMessage("Error Data not valid Code= 2");
        QCOMPARE(RawToDisplayText(descriptorRow("0", "1", "0"), "1x"), QString());
        prompts->expectMessage("Error Data not valid Code= 1");
        QCOMPARE(RawToDisplayText(descriptorRow("0", "1", "0"), ""), QString());
        // No expected message is still waiting, so each one was shown.
        QCOMPARE(prompts->pending(), 0);
        QVERIFY2(prompts->failures().isEmpty(), qPrintable(prompts->failures().join('\n')));
        QCOMPARE(prompts->shownTexts(), (QStringList{"Error Data not valid Code= 2", "Error Data not valid Code= 1"}));
    }
    // Bad descriptor fields throw ConvertError instead of prompting: decimals x, an empty offset,
    // and decimals 1.5, which is not a whole number.
    QVERIFY_THROWS_EXCEPTION(ConvertError, RawToDisplayText(descriptorRow("0", "x", "0"), "5"));
    QVERIFY_THROWS_EXCEPTION(ConvertError, RawToDisplayText(descriptorRow("0", "1", ""), "5"));
    QVERIFY_THROWS_EXCEPTION(ConvertError, RawToDisplayText(descriptorRow("0", "1.5", "0"), "5"));
}

void TestAppTools::shownTextToRaw_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("raw");

    // clang-format off
    QTest::newRow("extra digit dropped") << "21.54" << 1 << 0 << 0 << 215;
    QTest::newRow("extra digit rounds") << "21.55" << 1 << 0 << 0 << 216;
    QTest::newRow("negative") << "-3.5" << 1 << 0 << 0 << -35;
    QTest::newRow("comma") << "2,5" << 1 << 0 << 0 << 25;
    // 25.0 × 10 = 250, then the offset −100 is subtracted, giving 350.
    QTest::newRow("offset subtracted") << "25.0" << 1 << -100 << 0 << 350;
    // With no decimals the text is cut, not rounded, so 5.7 gives 5.
    QTest::newRow("no decimals truncates") << "5.7" << 0 << 0 << 0 << 5;
    // Decimals −2 divide by 100 and cut toward zero: 1399 gives 13 and −1399 gives −13.
    QTest::newRow("negative decimals divide") << "1399" << -2 << 0 << 0 << 13;
    QTest::newRow("negative decimals toward zero") << "-1399" << -2 << 0 << 0 << -13;
    // 1300 / 100 = 13, minus the offset 1, gives 12.
    QTest::newRow("negative decimals and offset") << "1300" << -2 << 1 << 0 << 12;
    // A divisor of 10^40 takes 1300 down to 0 without an error.
    QTest::newRow("huge divisor") << "1300" << -40 << 0 << 0 << 0;
    QTest::newRow("not a number") << "abc" << 1 << 0 << 1 << 0;
    QTest::newRow("empty") << "" << 1 << 0 << 1 << 0;
    // Codes 10 and 11 mark results outside the int range. 2147483647 − (−1) passes the top of that
    // range, so the offset row also fails.
    QTest::newRow("too large for decimals") << "123456789" << 1 << 0 << 10 << 0;
    QTest::newRow("too large for a whole number") << "3000000000" << 0 << 0 << 11 << 0;
    QTest::newRow("offset pushes out of range") << "2147483647" << 0 << -1 << 11 << 0;
    // clang-format on
}

void TestAppTools::shownTextToRaw()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(int, offset);
    QFETCH(int, code);
    QFETCH(int, raw);

    // The result starts at −999, so the failure rows show that the call writes 0.
    int result = -999;
    QCOMPARE(ShownTextToRaw(text, decimals, offset, result), code);
    QCOMPARE(result, raw);
}

void TestAppTools::rawFieldValue_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    // clang-format off
    QTest::newRow("signed row") << "-100" << "-1" << -1;
    // A minimum of 0 marks an unsigned row, where the field is read as 16 bits: −1 gives 65535,
    // and 70000 − 65536 = 4464.
    QTest::newRow("unsigned row") << "0" << "-1" << 65535;
    QTest::newRow("unsigned wraps") << "0" << "70000" << 4464;
    // A minimum that is not a number counts as 0, so the row is unsigned and −5 gives 65531.
    QTest::newRow("minimum not a number") << "x" << "-5" << 65531;
    // −0.5 is cut to 0, which makes the row unsigned. −1.5 is cut to −1, which keeps it signed.
    QTest::newRow("minimum truncates to 0") << "-0.5" << "-5" << 65531;
    QTest::newRow("decimal minimum") << "-1.5" << "-5" << -5;
    // A field that is not a number gives 0.
    QTest::newRow("field not a number") << "-100" << "abc" << 0;
    QTest::newRow("field trimmed") << "0" << " 12 " << 12;
    // clang-format on
}

void TestAppTools::rawFieldValue()
{
    QFETCH(QString, minimum);
    QFETCH(QString, field);
    QFETCH(int, value);
    QCOMPARE(RawFieldValue(descriptorRow(minimum, "1", "0"), field), value);
}

// --- Number texts ---

void TestAppTools::parseReal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("value");

    // clang-format off
    QTest::newRow("point") << "21.5" << 0 << 21.5;
    QTest::newRow("comma") << "2,5" << 0 << 2.5;
    // A thousands mark fails with code 2. Only one decimal mark is accepted.
    QTest::newRow("thousands mark") << "1.000,5" << 2 << 0.0;
    QTest::newRow("empty") << "" << 1 << 0.0;
    QTest::newRow("plus and exponent") << "+1e3" << 0 << 1000.0;
    QTest::newRow("negative exponent") << "3.25E-2" << 0 << 0.0325;
    // A leading blank is accepted, but a trailing blank fails with code 2.
    QTest::newRow("leading blank") << " 5" << 0 << 5.0;
    QTest::newRow("trailing blank") << "5 " << 2 << 0.0;
    QTest::newRow("fraction only") << "-.5" << 0 << -0.5;
    QTest::newRow("mark at the end") << "5." << 0 << 5.0;
    // An exponent letter with no digits after it fails with code 3.
    QTest::newRow("exponent without digits") << "1e" << 3 << 0.0;
    QTest::newRow("letters") << "abc" << 1 << 0.0;
    QTest::newRow("sign only") << "-" << 2 << 0.0;
    QTest::newRow("two signs") << "--1" << 2 << 0.0;
    QTest::newRow("trailing letter") << " 5x" << 3 << 0.0;
    // Overflow fails with code 6, while underflow quietly gives 0 with code 0.
    QTest::newRow("overflow") << "1e400" << 6 << 0.0;
    QTest::newRow("underflow is zero") << "1e-400" << 0 << 0.0;
    // clang-format on
}

void TestAppTools::parseReal()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(double, value);

    // Starts at −999, so each failing row also proves that 0 is written on failure.
    double parsed = -999;
    QCOMPARE(ParseReal(text, parsed), code);
    QCOMPARE(parsed, value);
}

void TestAppTools::parseInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");

    // clang-format off
    QTest::newRow("plain") << "123" << 0 << 123;
    QTest::newRow("negative") << "-45" << 0 << -45;
    // Every character except digits and the minus sign is dropped first, so a1b2 gives 12.
    QTest::newRow("other characters dropped") << "a1b2 " << 0 << 12;
    QTest::newRow("empty") << "" << 1 << 0;
    QTest::newRow("sign only") << "-" << 2 << 0;
    // A minus sign anywhere but first fails with code 2.
    QTest::newRow("minus inside") << "1-2" << 2 << 0;
    QTest::newRow("largest") << "2147483647" << 0 << 2147483647;
    // As in ShownTextToRaw, code 10 marks a value above the int range and code 11 a value below
    // it.
    QTest::newRow("too large") << "2147483648" << 10 << 0;
    QTest::newRow("smallest") << "-2147483648" << 0 << int(-2147483647 - 1);
    QTest::newRow("too small") << "-2147483649" << 11 << 0;
    // clang-format on
}

void TestAppTools::parseInt()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(int, value);

    int parsed = -999;
    QCOMPARE(ParseInt(text, parsed), code);
    QCOMPARE(parsed, value);
}

void TestAppTools::digitFilters()
{
    // Only digits and minus signs are kept: COM12 gives 12, Node −7 gives −7, and 12−3 or an empty
    // text gives the default −1.
    QCOMPARE(DigitsToIntDef("COM12"), 12);
    QCOMPARE(DigitsToIntDef("12-3"), -1);
    QCOMPARE(DigitsToIntDef(""), -1);
    QCOMPARE(DigitsToIntDef("Node -7"), -7);
    QCOMPARE(DigitsOnly(QString::fromUtf8("a-1 b2\u0663.5")), QString("-125")); // Arabic-Indic digit is no digit
    // Only characters found in the second text are kept. The result holds a, é, b and 1 in their
    // input order.
    QCOMPARE(FilterChars(QString::fromUtf8("a\u00e9\u20acb1x"), QString::fromUtf8("ab1\u00e9\u20ac")),
             QString::fromUtf8("a\u00e9b1"));
}

void TestAppTools::formatValueByType_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("value alone") << "21.5" << "0" << "21.5";
    QTest::newRow("unit") << " 21.5 " << " 1 " << "21.5 \u00b0C";
    QTest::newRow("last unit code") << "3" << "13" << "3 kWh";
    // Only the first = splits the line, so a unit may itself contain =.
    QTest::newRow("unit after first =") << "5" << "2" << "5 m=3/h";
    // A units line without = gives an empty unit, but the separating blank is still written.
    QTest::newRow("unit line without =") << "5" << "3" << "5 ";
    // Types 7 and 10 look the value up in the enums list by position.
    QTest::newRow("enum first") << "0" << "7" << "Off";
    QTest::newRow("enum second") << "1" << "10" << "On";
    // The last enum entry is never used, so the value 2 is shown as the number itself.
    QTest::newRow("last enum entry never shown") << "2" << "7" << "2";
    QTest::newRow("beyond enum") << "9" << "7" << "9";
    // A negative enum position gives an empty text, while a position past the end gives the
    // number.
    QTest::newRow("negative enum position") << "-1" << "7" << "";
    // A type that is not a number shows the value alone, as type 0 does. Type 14 and negative
    // types give an empty text.
    QTest::newRow("type not a number") << "21.5" << "abc" << "21.5";
    QTest::newRow("type 14") << "21.5" << "14" << "";
    QTest::newRow("negative type") << "21.5" << "-1" << "";
    // clang-format on
}

void TestAppTools::formatValueByType()
{
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, text);

    // The list is built so that each line's position equals its unit code, from 0 to 13.
    QStringList units{"0=", "1=\u00b0C", "2=m=3/h", "3 no unit"};
    for (int i = 4; i <= 12; ++i)
        units << QString("%1=u%1").arg(i);
    units << "13=kWh";
    const QStringList enums{"0=Off", "1=On", "2=Auto"};
    QCOMPARE(FormatValueByType(value, type, units, enums), text);
}

void TestAppTools::formatValueByTypeErrors()
{
    const QStringList enums{"0=Off", "1=On", "2=Auto"};
    // Enum types need a whole-number value, so 1.5 or an empty text throws ConvertError.
    QVERIFY_THROWS_EXCEPTION(ConvertError, FormatValueByType("1.5", "7", {}, enums));
    QVERIFY_THROWS_EXCEPTION(ConvertError, FormatValueByType("", "10", {}, enums));
    // A unit code past the end of a short units list throws ListIndexError.
    QVERIFY_THROWS_EXCEPTION(ListIndexError, FormatValueByType("5", "13", {"0=", "1=a"}, enums));
    QVERIFY_THROWS_EXCEPTION(ListIndexError, FormatValueByType("5", "1", {"0="}, enums));
}

void TestAppTools::binText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("-1 is sixteen ones") << -1 << 16 << "1111111111111111";
    QTest::newRow("-2") << -2 << 16 << "1111111111111110";
    QTest::newRow("five") << 5 << 8 << "00000101";
    QTest::newRow("zero") << 0 << 4 << "0000";
    // Only the lowest 8 bits of 0x1F5 are written: 0xF5 is 11110101.
    QTest::newRow("wider value keeps lowest bits") << 0x1F5 << 8 << "11110101";
    QTest::newRow("high bit") << 0x8000 << 16 << "1000000000000000";
    // clang-format on
}

void TestAppTools::binText()
{
    QFETCH(int, value);
    QFETCH(int, digits);
    QFETCH(QString, text);

    QCOMPARE(IntToBinText(value, digits), text);
    // Reading back gives the 16-bit unsigned value for negatives (−2 gives 65534). Other values
    // are masked to the digits, so 0x1F5 gives 0xF5 = 245.
    QCOMPARE(BinTextToInt(text), value < 0 ? value + 65536 : value & ((1 << digits) - 1));
}

void TestAppTools::hexTextToColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("fails");

    // clang-format off
    QTest::newRow("red") << "FF0000" << 255 << false;
    QTest::newRow("blue") << "0000FF" << 16711680 << false;
    QTest::newRow("mixed, lower case") << "12ab56" << (0x12 + 0xab * 256 + 0x56 * 65536) << false;
    // Only the first six characters are read. Fewer than six, a pair that is not hexadecimal, or a
    // blank inside a pair throws ConvertError.
    QTest::newRow("extra characters ignored") << "00FF00zz" << 0xFF00 << false;
    QTest::newRow("too short") << "FF00" << 0 << true;
    QTest::newRow("not hexadecimal") << "GG0000" << 0 << true;
    QTest::newRow("blank in pair") << "FF 000" << 0 << true;
    // clang-format on
}

void TestAppTools::hexTextToColor()
{
    QFETCH(QString, text);
    QFETCH(int, colour);
    QFETCH(bool, fails);

    if (fails)
        QVERIFY_THROWS_EXCEPTION(ConvertError, HexTextToColor(text));
    else
        QCOMPARE(HexTextToColor(text), colour);
}

void TestAppTools::timeStampAndLengths()
{
    // The date keeps its dashes, but the time follows with no separators.
    QCOMPARE(TimeStampDigits(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QString("05-03-2024140709"));
    QCOMPARE(BinTextToInt("000101"), 5);
    // The a fills a bit place as a zero: 1, 0, a, 1 reads as 1001, which is 9.
    QCOMPARE(BinTextToInt("10a1"), 9);
    QCOMPARE(BinTextToInt(""), 0);
    // An empty list has a greatest length of 0.
    QCOMPARE(MaxStringLength({}), 0);
    QCOMPARE(MaxStringLength({"ab", "", "abcd", "abc"}), 4);
}

// --- Grids ---

void TestAppTools::stringGrid()
{
    platform::StringGrid grid(3, 2);
    QVERIFY(grid.horizontalHeader()->isHidden());
    QVERIFY(grid.verticalHeader()->isHidden());

    // cell and setCell take the column first, then the row. The grid has 3 rows and 2 columns, so
    // column 5 is outside it, the write is dropped and reading it gives an empty text.
    grid.setCell(1, 2, "x");
    grid.setCell(5, 0, "ignored");
    QCOMPARE(grid.cell(1, 2), QString("x"));
    QCOMPARE(grid.cell(0, 2), QString());
    QCOMPARE(grid.cell(5, 0), QString());
    QCOMPARE(grid.cell(-1, 0), QString());
    QCOMPARE(grid.columnCount(), 2);

    // Writing more texts than there are columns widens the grid to fit them.
    grid.setRowTexts(1, {"a", "b", "c", "d"});
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.rowTexts(1), (QStringList{"a", "b", "c", "d"}));
    grid.setRowTexts(1, {"z"}); // the rest of the row is emptied
    QCOMPARE(grid.rowTexts(1), (QStringList{"z", "", "", ""}));
    // A row outside the grid gives an empty list.
    QCOMPARE(grid.rowTexts(7), QStringList());

    grid.setFixedRows(1);
    grid.setCell(0, 0, "Head");
    QCOMPARE(grid.fixedRows(), 1);
    // Fixed rows cannot be selected, so selecting row 0 leaves the selection empty.
    grid.selectRow(0);
    QVERIFY(grid.selectionModel()->selectedIndexes().isEmpty());
    grid.selectRow(1);
    QVERIFY(!grid.selectionModel()->selectedIndexes().isEmpty());

    grid.show();
    // Editing a fixed cell is refused with this warning, which QTest must see or the test fails.
    // No editor widget is opened for it.
    QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
    grid.editItem(grid.item(0, 0));
    QVERIFY(grid.indexWidget(grid.model()->index(0, 0)) == nullptr);
    grid.editItem(grid.item(1, 0));
    QVERIFY(grid.indexWidget(grid.model()->index(1, 0)) != nullptr);
}

void TestAppTools::clearGrid_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("clearRows");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("row1After");

    // clang-format off
    QTest::newRow("two rows kept, emptied") << 2 << true << 2 << "";
    QTest::newRow("two rows kept as they are") << 2 << false << 2 << "r1";
    QTest::newRow("three rows cut to one") << 3 << true << 1 << "";
    QTest::newRow("cut without clearing") << 5 << false << 1 << "";
    QTest::newRow("one row") << 1 << true << 1 << "";
    // clang-format on
}

void TestAppTools::clearGrid()
{
    QFETCH(int, rows);
    QFETCH(bool, clearRows);
    QFETCH(int, rowsAfter);
    QFETCH(QString, row1After);

    platform::StringGrid grid(rows, 2);
    for (int r = 0; r < rows; ++r)
        grid.setRowTexts(r, {QString("r%1").arg(r), "x"});
    // Row 0 is always kept as it is. Grids taller than two rows shrink to one row whether or not
    // clearRows is set, and a two-row grid keeps both rows, its second row emptied only when
    // clearRows is set.
    ClearGrid(grid, clearRows);
    QCOMPARE(grid.rowCount(), rowsAfter);
    QCOMPARE(grid.rowTexts(0), (QStringList{"r0", "x"}));
    QCOMPARE(grid.cell(0, 1), row1After);
}

void TestAppTools::listToGridSorts()
{
    platform::StringGrid grid(7, 9);
    grid.setCell(8, 0, "stale");
    QStringList list{"b;1;", "a;3;\"q;r\"", "A;2;", "B;1;", "A;3;\"q;r\""};
    // The list is sorted in place, ignoring case and keeping the input order of lines equal but
    // for case. Each row then gets its row number in column 0 and the parsed fields after it.
    ListToGrid(list, grid);

    // Case-insensitive, and lines equal but for case keep their order.
    QCOMPARE(list, (QStringList{"A;2;", "a;3;\"q;r\"", "A;3;\"q;r\"", "b;1;", "B;1;"}));
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(grid.columnCount(), 9); // never shrinks
    QCOMPARE(grid.rowTexts(0).mid(0, 4), (QStringList{"0", "A", "2", ""}));
    // Cells beyond the new fields are emptied, which removes the stale text.
    QCOMPARE(grid.cell(8, 0), QString());
    // Quoted fields are written unquoted, so q;r fills one cell.
    QCOMPARE(grid.rowTexts(1).mid(0, 4), (QStringList{"1", "a", "3", "q;r"}));
    QCOMPARE(grid.rowTexts(4).mid(0, 4), (QStringList{"4", "B", "1", ""}));

    QStringList wide{"1;2;3;4;5;6;7;8;9;10"};
    ListToGrid(wide, grid);
    // Ten fields plus the number column need 11 columns, so the grid widens.
    QCOMPARE(grid.columnCount(), 11);
    QCOMPARE(grid.cell(10, 0), QString("10"));
}

void TestAppTools::csvRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("grid.csv");

    platform::StringGrid grid(3, 3);
    grid.setFixedRows(1);
    grid.setRowTexts(0, {"Nr", "Name", "Wert"});
    grid.setRowTexts(1, {"zeta", QString::fromUtf8("K\u00e4lte;Stufe"), "say \"x\""});
    grid.setRowTexts(2, {"Alpha", "", ""});
    QVERIFY(SaveGridToCsv(grid, file));
    // Saving must restore the override cursor it set.
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    const QByteArray bytes = testsupport::readFile(file);
    // Cells are written in Latin-1 with CRLF line ends, using the same quoting as JoinFields. The
    // fixed header row is saved like any other row.
    QCOMPARE(bytes, QByteArray("Nr;Name;Wert\r\n"
                               "zeta;\"K\xe4lte;Stufe\";\"say \"\"x\"\"\"\r\n"
                               "Alpha;;\r\n"));

    platform::StringGrid loaded;
    LoadCsvToGrid(file, loaded);
    QCOMPARE(loaded.rowCount(), 3);
    QCOMPARE(loaded.columnCount(), 4);
    // On loading, lines are sorted and numbered as ListToGrid does, so the header is not kept
    // first and a number column makes 4 columns.
    QCOMPARE(loaded.rowTexts(0), (QStringList{"0", "Alpha", "", ""}));
    QCOMPARE(loaded.rowTexts(1), (QStringList{"1", "Nr", "Name", "Wert"}));
    QCOMPARE(loaded.rowTexts(2), (QStringList{"2", "zeta", QString::fromUtf8("K\u00e4lte;Stufe"), "say \"x\""}));
}

void TestAppTools::csvFileErrors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    platform::StringGrid grid(1, 1);
    grid.setCell(0, 0, "keep");

    // A missing file throws FileError and leaves the grid untouched.
    QVERIFY_THROWS_EXCEPTION(FileError, LoadCsvToGrid(dir.filePath("missing.csv"), grid));
    QCOMPARE(grid.cell(0, 0), QString("keep"));

    // A failed save throws, and it still restores the override cursor.
    QVERIFY_THROWS_EXCEPTION(FileError, SaveGridToCsv(grid, dir.filePath("no/such/folder/grid.csv")));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestAppTools::textOutRotated()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    painter.setPen(Qt::black);
    TextOutRotated(painter, 90, 100, 150, "WWWW");
    // The painter's font and transform must be the same as before the call.
    QCOMPARE(painter.font(), font);
    QCOMPARE(painter.transform(), QTransform());
    painter.end();

    // Turned a quarter counter-clockwise the text runs upward from (100, 150), its top to the left.
    int minX = 200, maxX = -1, minY = 200, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels darker than mid-grey count as ink.
            if (qGray(image.pixel(x, y)) < 128) {
                minX = qMin(minX, x);
                maxX = qMax(maxX, x);
                minY = qMin(minY, y);
                maxY = qMax(maxY, y);
            }
        }
    }
    // With no ink at all, no font could draw, so the bounds cannot be checked.
    if (maxX < 0)
        QSKIP("no font to draw with");
    // The glyph height (a 20-pixel font) lies to the right of x = 100, and the text ends at y =
    // 150 and rises from there.
    QVERIFY2(minX >= 100 && maxX <= 125, qPrintable(QString("x %1..%2").arg(minX).arg(maxX)));
    QVERIFY2(maxY <= 151 && minY < 110, qPrintable(QString("y %1..%2").arg(minY).arg(maxY)));
    // Turned text is taller than it is wide.
    QVERIFY(maxY - minY > maxX - minX);
}

// --- Files and platform ---

void TestAppTools::findSystemFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("found");

    // clang-format off
    QTest::newRow("none") << QStringList{"cfg/other.inn"} << QStringList{} << "";
    // One system_*.inn file inside cfg is found. With two, the result is empty because no single
    // file can be chosen.
    QTest::newRow("one") << QStringList{"cfg/system_demo.inn", "cfg/english.lng"} << QStringList{}
                         << "cfg/system_demo.inn";
    QTest::newRow("two") << QStringList{"cfg/system_a.inn", "cfg/system_b.inn"} << QStringList{} << "";
    // A folder whose name matches the pattern is not counted as a file.
    QTest::newRow("matching folder does not count")
        << QStringList{"cfg/system_a.inn"} << QStringList{"cfg/system_old.inn"} << "cfg/system_a.inn";
    QTest::newRow("not in cfg") << QStringList{"system_a.inn"} << QStringList{} << "";
    // clang-format on
}

void TestAppTools::findSystemFile()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, found);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The root ends in a slash so the relative file names can be added straight on.
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "cfg");
    for (const QString &f : files)
        QVERIFY(testsupport::writeFile(root + f, "[System]\r\n"));
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(root + f));

    // KORVEL_ROOT points at the temporary folder and is put back when the test ends.
    ScopedRoot scope(dir.path());
    // An expected name is turned into the absolute path that FindSystemFile returns.
    QCOMPARE(FindSystemFile(), found.isEmpty() ? QString() : QDir(root).absoluteFilePath(found));
}

void TestAppTools::languageFileAndPorts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + "/";
    const QString system = root + "cfg/system_demo.inn";
    QVERIFY(testsupport::writeFile(system, "[System]\r\nLanguageFile_Current = english.lng\r\n"
                                           "[SerialPorts]\r\nCOM3=/dev/null\r\nCOM7=/dev/null\r\n"));
    ScopedRoot scope(root);

    // The language file named in the system file is looked up in the cfg folder under the program
    // folder.
    QCOMPARE(GetLanguageFilePath(system), platform::ProgramFolder() + "cfg/english.lng");

    QStringList ports{"stale"};
    GetComPortList(ports);
    // Other ports may follow, but the first two come from the system file in their listed order.
    QVERIFY2(ports.size() >= 2, qPrintable(ports.join(',')));
    QCOMPARE(ports.mid(0, 2), (QStringList{"COM3", "COM7"}));

    QComboBox combo;
    combo.addItem("stale");
    // The combo's old item is replaced, and it ends with as many items as GetComPortList gives.
    FillComPortCombo(combo);
    QCOMPARE(combo.count(), int(ports.size()));
    QCOMPARE(combo.itemText(0), QString("COM3"));

    QFile::remove(system); // no system file: fewer names, no failure
    GetComPortList(ports);
    QVERIFY(!ports.contains("COM3"));
}

void TestAppTools::versionText()
{
    // The four version numbers, joined in this fixed text form.
    QCOMPARE(GetVersionText(), QString("Version : %1.%2.%3 Build: %4")
                                   .arg(KORVEL_VERSION_MAJOR)
                                   .arg(KORVEL_VERSION_MINOR)
                                   .arg(KORVEL_VERSION_PATCH)
                                   .arg(KORVEL_VERSION_TWEAK));
}

void TestAppTools::isFileInUse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("data.csv");

    // A file that does not exist, or a folder, is not in use.
    QVERIFY(!IsFileInUse(path));
    QVERIFY(!IsFileInUse(dir.path())); // a folder is no file
    QVERIFY(testsupport::writeFile(path, "1;2;\r\n"));
    QVERIFY(!IsFileInUse(path));
    QVERIFY(!IsFileInUse(path)); // the probe left nothing behind
    // The probe leaves the file contents unchanged.
    QCOMPARE(testsupport::readFile(path), QByteArray("1;2;\r\n"));

#ifdef Q_OS_UNIX
    // Root ignores file permissions, so the read-only case runs only for other users.
    if (::geteuid() != 0) {
        QFile::setPermissions(path, QFile::ReadOwner);
        // A file that cannot be opened for writing counts as in use.
        QVERIFY(IsFileInUse(path));
        // Write access is given back so the open with O_RDWR below can work.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        // An exclusive flock held through another open file description is seen by the probe, even
        // within this process.
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        QVERIFY(IsFileInUse(path));
        ::close(fd);
        // Closing the descriptor releases the lock, so the file is free again.
        QVERIFY(!IsFileInUse(path));
    }

    {
        // A record lock only shows from another process.
        int ready[2];
        // The pipe lets the child report that it holds the lock before the parent probes.
        QCOMPARE(::pipe(ready), 0);
        const QByteArray name = QFile::encodeName(path);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child locks the whole file for writing (zero length reaches the end), reports 1 or
        // 0, then waits to be killed. _exit skips the exit handlers it shares with the parent.
        if (child == 0) {
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char ok = 0;
        // The read blocks until the child has written, so the probe below runs while the lock is
        // held.
        const bool gotAnswer = ::read(ready[0], &ok, 1) == 1;
        const bool inUse = IsFileInUse(path);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // The checks come after the child is killed and reaped, so a failing check cannot leave it
        // running.
        QVERIFY(gotAnswer);
        QCOMPARE(ok, '1');
        QVERIFY(inUse);
        // The lock ends with the child, so the file is free again.
        QVERIFY(!IsFileInUse(path));
    }
#endif
}

// Builds main, which creates the application object the widget tests need and runs every slot.
QTEST_MAIN(TestAppTools)
#include "test_apptools.moc"
