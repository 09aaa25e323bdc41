/*
 * Helpers for the link program. They cover semicolon-separated record texts with quoted fields,
 * reading and printing real numbers with either decimal mark, and scaling between raw integers and
 * shown values using a row's decimals and offset columns. Whole, binary, hex, boolean and
 * key=value texts are parsed, and there is glue for grids, painting, port lists, version text and
 * system files. Number readers return 0 or a 1-based error position instead of throwing. The
 * record-field, type and file helpers throw ConvertError, ListIndexError or FileError. Formatting
 * works on a Decimal built from the shortest round-trip digits.
 */
#include "apptools.h"

#include "platform/filewriter.h"
#include "platform/inifile.h"
#include "platform/localeformat.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/serialports.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "platform/version.h"
#include "platform/waitcursor.h"

#include <QCollator>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace AppTools {

namespace {

const QChar Semicolon = QLatin1Char(';');
const QChar Quote = QLatin1Char('"');

// A profile with an absurd decimals column must not make us build megabyte texts.
constexpr int MaxDecimals = 50;

// Only ASCII 0 to 9 count; other Unicode digits are rejected.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Optional sign and decimal digits, nothing else, within 32 bits.
bool readWholeNumber(const QString &text, int &value)
{
    // No spaces are allowed, and a sign alone or an empty text fails. The limit INT_MAX + 1 lets
    // "-2147483648" through, while the check after the loop rejects "+2147483648".
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= n)
        return false;
    qint64 acc = 0;
    for (; i < n; ++i) {
        if (!isAsciiDigit(text[i]))
            return false;
        acc = acc * 10 + (text[i].unicode() - '0');
        if (acc > qint64(INT_MAX) + 1)
            return false;
    }
    if (!negative && acc > INT_MAX)
        return false;
    value = int(negative ? -acc : acc);
    return true;
}

// Same rules as readWholeNumber, but failure throws ConvertError naming the text.
int requireWholeNumber(const QString &text)
{
    int value = 0;
    if (!readWholeNumber(text, value))
        throw ConvertError(QStringLiteral("\"%1\" is not a valid whole number").arg(text));
    return value;
}

// The text after the first "=" of line k; empty for a missing line or a line without "=".
QString entryAt(const QStringList &list, qint64 k)
{
    if (k < 0 || k >= list.size())
        return QString();
    const QString &line = list.at(k);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// --- fixed notation on decimal digits ---

// Significant digits (no trailing zeros) and decimal exponent of the first one; empty digits mean zero.
struct Decimal
{
    // For 123.45 the digits are "12345" and exp10 is 2; for 0.05 they are "5" and -2.
    std::string digits;
    int exp10 = 0;
};

// The shortest text that reads back as the same double, so rounding works on the number the user typed.
Decimal shortestDecimal(double magnitude)
{
    // Without a precision, to_chars scientific gives the shortest digits that read back exactly.
    // For example, 0.1 gives "1e-01", so the digits are "1" and exp10 is -1. Zero returns empty
    // digits.
    Decimal d;
    if (magnitude == 0)
        return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    d.exp10 = std::stoi(text.substr(e + 1));
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, halves away from zero.
void roundDecimal(Decimal &d, int keep)
{
    // keep 0 still looks at the first digit. For 0.6 ("6") the result is "1" with exp10 raised by
    // one. "9995" kept to 3 carries through all the nines into "1" one power higher.
    if (keep >= int(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9')
            d.digits.pop_back();
        if (d.digits.empty()) { // 9.99 -> 10.0, or the first dropped digit carried into a new one
            d.digits = "1";
            ++d.exp10;
        } else {
            ++d.digits.back();
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Index j has weight 10^(exp10 - j). Positions before or after the stored digits read as 0, which
// gives leading zeros for small numbers and trailing zeros for few digits.
QChar digitAt(const Decimal &d, int j)
{
    return (j >= 0 && j < int(d.digits.size())) ? QLatin1Char(d.digits[std::size_t(j)]) : QLatin1Char('0');
}

// 0 with value set when text is a plain decimal number with `mark`; else the 1-based position of the first
// character that does not fit (one past the end when the text stops short or the number is out of range).
int scanReal(const QString &text, QChar mark, double &value)
{
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    std::string intDigits;
    std::string fracDigits;
    while (i < n && isAsciiDigit(text[i]))
        intDigits += char(text[i++].unicode());
    if (i < n && text[i] == mark) {
        ++i;
        while (i < n && isAsciiDigit(text[i]))
            fracDigits += char(text[i++].unicode());
    }
    if (intDigits.empty() && fracDigits.empty())
        return i + 1;
    long long exponent = 0;
    std::string expDigits;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        while (i < n && isAsciiDigit(text[i])) {
            expDigits += char(text[i].unicode());
            exponent = std::min(exponent * 10 + (text[i].unicode() - '0'), 1000000000LL);
            ++i;
        }
        if (expDigits.empty())
            return i + 1;
        if (expNegative)
            exponent = -exponent;
    }
    if (i < n)
        return i + 1;

    // from_chars reads only ".", so the text is rebuilt with a point whatever the mark. An empty
    // integer part becomes "0", so ",5" reads as 0.5.
    std::string plain = (intDigits.empty() ? std::string("0") : intDigits) + "." + fracDigits;
    if (!expDigits.empty())
        plain += "e" + std::to_string(exponent);
    double parsed = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero is zero; too large is no number.
        const std::size_t firstInt = intDigits.find_first_not_of('0');
        // magnitude is the decimal exponent of the first nonzero digit. "1e400" gives 400, which
        // is an error; "0.001e-400" gives -403, which reads as zero.
        long long magnitude = 0;
        if (firstInt != std::string::npos) {
            magnitude = (long long)(intDigits.size() - firstInt) - 1 + exponent;
        } else {
            const std::size_t firstFrac = fracDigits.find_first_not_of('0');
            magnitude = firstFrac == std::string::npos ? -1 : -(long long)firstFrac - 1 + exponent;
        }
        if (magnitude >= 0)
            return n + 1;
        parsed = 0;
    } else if (res.ec != std::errc() || !std::isfinite(parsed)) {
        return n + 1;
    }
    value = negative ? -parsed : parsed;
    return 0;
}

// Compares case-insensitively through the locale collator; the stable sort keeps equal lines in
// input order.
void sortRecords(QStringList &lines)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(lines.begin(), lines.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

void fillGrid(const QStringList &lines, platform::StringGrid &grid)
{
    // Column 0 takes the line's index after sorting, and the parsed fields follow it.
    grid.setRowCount(int(lines.size()));
    for (int i = 0; i < int(lines.size()); ++i) {
        QStringList fields = ParseFields(lines.at(i));
        fields.prepend(QString::number(i));
        grid.setRowTexts(i, fields);
    }
}

} // namespace

// --- Record texts ---

QStringList ParseFields(const QString &record)
{
    // Quoted fields unescape "" to one quote. A trailing ";" adds an empty last field, and an
    // empty record gives no fields. For example, a;"b;c"; gives a, b;c and an empty field, and
    // "x"y;z gives xy and z.
    QStringList fields;
    const qsizetype n = record.size();
    qsizetype i = 0;
    while (i < n) {
        QString field;
        if (record[i] == Quote) {
            ++i;
            while (i < n) {
                if (record[i] == Quote) {
                    if (i + 1 < n && record[i + 1] == Quote) {
                        field += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += record[i++];
            }
            // Keeps field positions equal to the ";" count even for a stray text behind the closing quote.
            while (i < n && record[i] != Semicolon)
                field += record[i++];
        } else {
            qsizetype end = record.indexOf(Semicolon, i);
            if (end < 0)
                end = n;
            field = record.mid(i, end - i);
            i = end;
        }
        fields.append(field);
        if (i < n && record[i] == Semicolon) {
            ++i;
            if (i == n)
                fields.append(QString());
        }
    }
    return fields;
}

QString JoinFields(const QStringList &fields)
{
    // A lone empty field is written as "" because an empty text would parse back as no fields at
    // all.
    if (fields.size() == 1 && fields.first().isEmpty())
        return QStringLiteral("\"\"");
    QString record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += Semicolon;
        const QString &field = fields.at(i);
        // Only fields holding ";", a quote or NUL get quoted, with their quotes doubled.
        if (field.contains(Semicolon) || field.contains(Quote) || field.contains(QChar(0))) {
            QString inner = field;
            inner.replace(Quote, QStringLiteral("\"\""));
            record += Quote + inner + Quote;
        } else {
            record += field;
        }
    }
    return record;
}

QString GetRecordField(const QString &record, int index)
{
    const QStringList fields = ParseFields(record);
    return (index >= 0 && index < fields.size()) ? fields.at(index) : QString();
}

QString RecordFields::field(const QString &record, int index)
{
    // Re-parses only when the record text differs from the one cached last.
    if (record != m_record) {
        m_fields = ParseFields(record);
        m_record = record;
    }
    return (index >= 0 && index < m_fields.size()) ? m_fields.at(index) : QString();
}

QString SetRecordField(const QString &value, const QString &record, int index)
{
    QStringList fields = ParseFields(record);
    // An index outside the fields returns "0", not the record.
    if (index < 0 || index >= fields.size())
        return QStringLiteral("0");
    fields[index] = value;
    return JoinFields(fields);
}

void SplitRecord(const QString &record, QStringList &list)
{
    // Plain split with no quote handling, then the last part is dropped. "a;b;" gives a and b,
    // "a;b" gives only a, and "" gives an empty list.
    list = record.split(Semicolon);
    list.removeLast(); // the text after the last ";" (or the whole text without one)
}

void SetRecordDateTime(QString &record, const QDateTime &dateTime)
{
    QStringList fields = ParseFields(record);
    // Fields 1 and 2 get the locale's short date and long time; fewer than three fields throws
    // ListIndexError.
    if (fields.size() < 3)
        throw ListIndexError(QStringLiteral("List index out of bounds (%1)").arg(fields.size()));
    fields[1] = platform::ShortDateText(dateTime.date());
    fields[2] = platform::LongTimeText(dateTime.time());
    record = JoinFields(fields);
}

// --- Value scaling ---

QString FormatFixed(double value, int decimals, int precision)
{
    // Fixed notation is used while the integer part has at most precision digits; otherwise the
    // result is scientific with precision significant digits. For 123.456 with 2 decimals: keep =
    // 3 + 2 = 5, "12346", so the text is 123, the mark and 46.
    decimals = std::clamp(decimals, 0, MaxDecimals);
    precision = std::clamp(precision, 1, 17);
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const QChar mark = platform::DecimalSeparator();
    Decimal d = shortestDecimal(std::fabs(value));
    // The kept count also caps all significant digits at precision. Rounding may raise exp10
    // (999.96 becomes 1000), so the check on 955 runs again afterwards.
    if (!d.digits.empty() && d.exp10 + 1 <= precision) {
        roundDecimal(d, d.exp10 + 1 + std::min(decimals, precision - 1 - d.exp10));
    }
    if (d.digits.empty() || d.exp10 + 1 <= precision) {
        QString text;
        // A value that rounds to zero loses its sign. For -0.004 with 2 decimals, keep is 0 and
        // "4" rounds down, so the result is 0.00.
        if (value < 0 && !d.digits.empty())
            text += QLatin1Char('-');
        if (d.digits.empty() || d.exp10 < 0) {
            text += QLatin1Char('0');
        } else {
            for (int j = 0; j <= d.exp10; ++j)
                text += digitAt(d, j);
        }
        if (decimals > 0) {
            text += mark;
            for (int j = d.exp10 + 1; j <= d.exp10 + decimals; ++j)
                text += d.digits.empty() ? QLatin1Char('0') : digitAt(d, j);
        }
        return text;
    }

    roundDecimal(d, precision);
    QString text;
    if (value < 0)
        text += QLatin1Char('-');
    text += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1)
        text += mark + QString::fromLatin1(d.digits.c_str() + 1);
    text += QLatin1Char('E');
    text += d.exp10 < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The exponent has at least two digits and always a sign, for example 1E+20.
    text += QStringLiteral("%1").arg(std::abs(d.exp10), 2, 10, QLatin1Char('0'));
    return text;
}

QString ScaleRawToShown(double raw, int decimals, int offset)
{
    // The offset is added before scaling. For raw 1234 and offset 0, decimals 2 shows 12.34 and
    // decimals -2 shows 123400.
    const double v = raw + offset;
    if (decimals >= 1)
        return FormatFixed(v / std::pow(10.0, double(decimals)), decimals);
    return FormatFixed(v * std::pow(10.0, -double(decimals)), 0);
}

int ShownTextToRaw(const QString &text, int decimals, int offset, int &raw)
{
    raw = 0;
    double value = 0;
    const int code = ParseReal(text, value);
    if (code != 0)
        return code;
    const int tooLarge = int(text.size()) + 1;

    qint64 beforeOffset = 0;
    if (decimals >= 1) {
        // The text is rounded to decimals places, and ParseInt's digit filter drops the mark.
        // "12.345" with 2 decimals becomes "12.35" and then 1235.
        const QString fixed = FormatFixed(value, decimals);
        int digits = 0;
        if (fixed.contains(QLatin1Char('E')) || ParseInt(fixed, digits) != 0)
            return tooLarge;
        beforeOffset = digits;
    } else {
        const double whole = std::trunc(value);
        if (!(std::fabs(whole) < 9.0e18))
            return tooLarge;
        // Integer division truncates toward zero, and more than 18 places leaves 0 before the
        // offset is subtracted.
        const qint64 places = -qint64(decimals);
        if (places <= 18) {
            qint64 divisor = 1;
            for (qint64 i = 0; i < places; ++i)
                divisor *= 10;
            beforeOffset = qint64(whole) / divisor;
        }
    }
    const qint64 result = beforeOffset - offset;
    // Every failure after parsing reports one past the end of the text.
    if (result < INT_MIN || result > INT_MAX)
        return tooLarge;
    raw = int(result);
    return 0;
}

int RawFieldValue(const QString &row, const QString &field)
{
    // Column 3 is read as the minimum. When its whole part is negative the value stays signed;
    // otherwise it wraps into 0 to 65535, so -1 becomes 65535 and 70000 becomes 4464. Unreadable
    // texts count as 0.
    double minimum = 0;
    if (ParseReal(GetRecordField(row, 3).trimmed(), minimum) != 0)
        minimum = 0;
    int value = 0;
    if (!readWholeNumber(field.trimmed(), value))
        value = 0;
    if (std::trunc(minimum) < 0)
        return value;
    return ((value % 65536) + 65536) % 65536;
}

QString RawToDisplayText(const QString &row, const QString &rawText)
{
    double value = 0;
    const int code = ParseReal(rawText, value);
    // A bad raw text shows its error position and returns empty. Bad decimals (column 5) or offset
    // (column 6) texts throw ConvertError instead.
    if (code != 0) {
        platform::prompts().showMessage(QStringLiteral("Error Data not valid Code= ") + QString::number(code));
        return QString();
    }
    const int decimals = requireWholeNumber(GetRecordField(row, 5).trimmed());
    const int offset = requireWholeNumber(GetRecordField(row, 6).trimmed());
    return ScaleRawToShown(value, decimals, offset);
}

QString FormatValueByType(const QString &value, const QString &typeCode, const QStringList &unitList,
                          const QStringList &enumList)
{
    const QString shown = value.trimmed();
    int code = 0;
    // An unreadable type code counts as 0, which returns the trimmed value unchanged.
    if (!readWholeNumber(typeCode.trimmed(), code))
        code = 0;
    switch (code) {
    case 0:
        return shown;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
        // The unit is the text after "=" on line number code of unitList; a list that is too short
        // throws.
        if (code >= unitList.size())
            throw ListIndexError(QStringLiteral("List index out of bounds (%1)").arg(code));
        return shown + QLatin1Char(' ') + entryAt(unitList, code);
    case 7:
    case 10: {
        // A non-numeric value throws ConvertError. A negative number passes the check and gives an
        // empty text.
        const int k = requireWholeNumber(shown);
        // The last entry is never shown: the comparison is against count - 1 on purpose.
        if (qint64(k) < qint64(enumList.size()) - 1)
            return entryAt(enumList, k);
        return shown;
    }
    // Unknown type codes give an empty text.
    default:
        return QString();
    }
}

// --- Number texts ---

int ParseReal(const QString &text, double &value)
{
    const QChar mark = platform::DecimalSeparator();
    double parsed = 0;
    QString attempt = text;
    // Either mark is accepted. Commas are first turned into points, then points into commas, and
    // each attempt is scanned against the locale's mark; the second attempt's error position is
    // returned.
    attempt.replace(QLatin1Char(','), QLatin1Char('.'));
    if (scanReal(attempt, mark, parsed) == 0) {
        value = parsed;
        return 0;
    }
    attempt = text;
    attempt.replace(QLatin1Char('.'), QLatin1Char(','));
    const int code = scanReal(attempt, mark, parsed);
    value = code == 0 ? parsed : 0;
    return code;
}

int ParsePointReal(const QString &text, double &value)
{
    double parsed = 0;
    // Always "." whatever the locale.
    const int code = scanReal(text, QLatin1Char('.'), parsed);
    value = code == 0 ? parsed : 0;
    return code;
}

int ParseInt(const QString &text, int &value)
{
    value = 0;
    // All but digits and "-" are dropped first, so "1 234" and "12.34" both read as 1234. Error
    // positions refer to the filtered text, and a "-" after the first character fails.
    const QString digits = DigitsOnly(text);
    const int n = int(digits.size());
    int i = 0;
    const bool negative = n > 0 && digits[0] == QLatin1Char('-');
    if (negative)
        ++i;
    if (i >= n)
        return i + 1;
    const qint64 limit = negative ? qint64(INT_MAX) + 1 : qint64(INT_MAX);
    qint64 acc = 0;
    for (; i < n; ++i) {
        if (!isAsciiDigit(digits[i]))
            return i + 1;
        acc = acc * 10 + (digits[i].unicode() - '0');
        if (acc > limit)
            return i + 1;
    }
    value = int(negative ? -acc : acc);
    return 0;
}

bool ReadWhole(const QString &text, int &value)
{
    bool ok = false;
    // Leading and trailing blanks are allowed; on failure value keeps what it held.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

int WholeOr(const QString &text, int fallback)
{
    int value = fallback;
    ReadWhole(text, value);
    return value;
}

QString LineKey(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

QString LineValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

bool ParseBooleanWord(const QString &text, bool &value)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        // Of the two words, only "true" has four letters.
        value = t.size() == 4;
        return true;
    }
    bool isNumber = false;
    // Any integer text is also taken: nonzero is true.
    const int number = t.toInt(&isNumber);
    if (!isNumber)
        return false;
    value = number != 0;
    return true;
}

bool IsTrueSwitch(const QString &text)
{
    // No trimming: " true" is false.
    return text.toLower() == QLatin1String("true");
}

int DigitsToIntDef(const QString &text)
{
    int value = 0;
    // A failure and the text "-1" give the same result.
    return ParseInt(text, value) == 0 ? value : -1;
}

QString DigitsOnly(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c == QLatin1Char('-') || isAsciiDigit(c))
            result += c;
    }
    return result;
}

QString FilterChars(const QString &text, const QString &charSet)
{
    QString result;
    for (const QChar c : text) {
        // Characters at 256 or above are always dropped, even when charSet holds them.
        if (c.unicode() < 256 && charSet.contains(c))
            result += c;
    }
    return result;
}

QString IntToBinText(int value, int digits)
{
    if (digits <= 0)
        return QString();
    QString text(digits, QLatin1Char('0'));
    // Negative values are taken as 16-bit two's complement: -1 becomes 65535, so 16 digits give
    // sixteen ones. Bits beyond digits are lost from the left.
    quint32 v = quint32(value < 0 ? qint64(value) + 65536 : qint64(value));
    for (int i = digits - 1; i >= 0 && v != 0; --i, v >>= 1) {
        if (v & 1u)
            text[i] = QLatin1Char('1');
    }
    return text;
}

int BinTextToInt(const QString &text)
{
    quint32 acc = 0;
    const qsizetype n = text.size();
    for (qsizetype j = 0; j < n; ++j) {
        // The character j from the left has weight 2^(n-1-j), so "101" is 5. Any character but "1"
        // counts as 0, and weights of 2^32 and up are skipped.
        const qsizetype p = n - 1 - j;
        if (text[j] == QLatin1Char('1') && p < 32)
            acc |= 1u << p;
    }
    return static_cast<int>(acc);
}

int HexTextToColor(const QString &text)
{
    if (text.size() < 6)
        throw ConvertError(QStringLiteral("\"%1\" is not a valid colour").arg(text));
    auto byteAt = [&text](int pos) {
        int byte = 0;
        for (int i = pos; i < pos + 2; ++i) {
            const char16_t c = text[i].unicode();
            int nibble = -1;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            if (nibble < 0)
                throw ConvertError(QStringLiteral("\"%1\" is not a valid hexadecimal byte").arg(text.mid(pos, 2)));
            byte = byte * 16 + nibble;
        }
        return byte;
    };
    // The first pair is the low byte: "FF0000" gives 255 and "0000FF" gives 16711680. Characters
    // after the sixth are ignored.
    return byteAt(0) + byteAt(2) * 256 + byteAt(4) * 65536;
}

QString TimeStampDigits(const QDateTime &dateTime)
{
    // A "-" that the locale puts in the date text survives in the result.
    return DigitsOnly(QLatin1Char(' ') + platform::ShortDateText(dateTime.date()) + QLatin1Char(' ') +
                      platform::LongTimeText(dateTime.time()));
}

int MaxStringLength(const QStringList &list)
{
    qsizetype longest = 0;
    for (const QString &item : list)
        longest = std::max(longest, item.size());
    return int(longest);
}

// --- Grids, drawing, files, platform ---

void LoadCsvToGrid(const QString &fileName, platform::StringGrid &grid)
{
    QStringList lines;
    QString error;
    if (!platform::readTextLines(fileName, lines, &error))
        throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error));
    sortRecords(lines);
    fillGrid(lines, grid);
}

void ListToGrid(QStringList &list, platform::StringGrid &grid)
{
    sortRecords(list);
    fillGrid(list, grid);
}

bool SaveGridToCsv(const platform::StringGrid &grid, const QString &fileName)
{
    bool written = false;
    QString error;
    {
        // The wait cursor ends with this block, before any FileError is thrown.
        platform::WaitCursor wait;
        QStringList lines;
        lines.reserve(grid.rowCount());
        for (int row = 0; row < grid.rowCount(); ++row)
            lines.append(JoinFields(grid.rowTexts(row)));
        written = platform::writeTextLines(fileName, lines, &error);
    }
    if (!written)
        throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
    return true;
}

void ClearGrid(platform::StringGrid &grid, bool clearRows)
{
    if (clearRows) {
        // Row 0 is never cleared. The row count drops to 1 only when there are more than two rows.
        for (int row = 1; row < grid.rowCount(); ++row) {
            for (int col = 0; col < grid.columnCount(); ++col)
                grid.setCell(col, row, QString());
        }
    }
    if (grid.rowCount() > 2)
        grid.setRowCount(1);
}

void TextOutRotated(QPainter &canvas, int angle, int x, int y, const QString &text)
{
    canvas.save();
    // angle is in degrees counter-clockwise. Moving the baseline down by the ascent puts the
    // text's top-left corner at (x, y).
    canvas.translate(x, y);
    canvas.rotate(-angle); // Qt turns clockwise
    canvas.drawText(0, canvas.fontMetrics().ascent(), text);
    canvas.restore();
}

void FillComPortCombo(QComboBox &comboBox)
{
    QStringList names;
    GetComPortList(names);
    comboBox.clear();
    comboBox.addItems(names);
}

void GetComPortList(QStringList &list)
{
    list = platform::SerialPortNames(FindSystemFile());
}

QString GetVersionText()
{
    const platform::FileVersion v = platform::ReadFixedFileInfo();
    return QStringLiteral("Version : %1.%2.%3 Build: %4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

QString FindSystemFile()
{
    return platform::FindSystemFileIn(platform::ProgramFolder());
}

QString GetLanguageFilePath(const QString &systemFile)
{
    const platform::IniFile ini(systemFile);
    // The name comes from LanguageFile_Current in the System section, under the cfg folder of the
    // program folder.
    return platform::ProgramFolder() + QStringLiteral("cfg/") +
           ini.readString(QStringLiteral("System"), QStringLiteral("LanguageFile_Current"));
}

bool IsFileInUse(const QString &path)
{
    return platform::fileInUse(path);
}

} // namespace AppTools
