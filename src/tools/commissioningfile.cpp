/*
 * Reads the commissioning INI file into one string list per section and fills the "Misch" texts
 * from single keys. It also offers helpers that pick trimmed values out of "key=value" lines,
 * decode and encode room names packed two 8-bit characters per register, round decimal text to
 * whole numbers in integer arithmetic, and check file names. Load is the only reader of the file;
 * every other function works on lists passed in, usually ones Load filled. Three sections are
 * rewritten on loading so that each of their values starts with an extra "1;" field.
 */
#include "commissioningfile.h"

#include "link/apptools.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QDir>

namespace Commissioning {

namespace {

// The record field RegisterAddress reads as the register address.
constexpr int RegisterField = 7;

// Rebuilds each line as key=1;value; for example "a=5;6" becomes "a=1;5;6".
QStringList withRowPrefix(const QStringList &lines)
{
    QStringList rows;
    rows.reserve(lines.size());
    for (const QString &line : lines)
        rows << AppTools::LineKey(line) + QStringLiteral("=1;") + AppTools::LineValue(line);
    return rows;
}

// Codes below 32 become a space, including the zero padding of short names. Every other code is
// decoded as one Windows-1252 byte.
QString roomChar(int code)
{
    return code < 32 ? QStringLiteral(" ") : platform::decodeWindows1252(QByteArray(1, char(code)));
}

// The first byte of the character's encoding, or 0 when it encodes to nothing. Only one byte is
// ever kept.
int codeOf(QChar c)
{
    const QByteArray bytes = platform::encodeText(QString(c));
    return bytes.isEmpty() ? 0 : int(uchar(bytes.at(0)));
}

} // namespace

// Resets every member by assigning a default-constructed object.
void TCommissioningFile::Clear()
{
    *this = TCommissioningFile();
}

// Success depends only on MAdrNumber having lines; any other section may come back empty.
bool TCommissioningFile::Load(const QString &path)
{
    const platform::IniFile file(path);
    const auto lines = [&file](const char *section) { return file.readSectionValues(QLatin1String(section)); };
    ListPercent = lines("ListPercent");
    MAdrNumber = lines("MAdrNumber");
    einregulerung = withRowPrefix(lines("einregulerung"));
    raumkonfiguration = withRowPrefix(lines("raumkonfiguration"));
    ListNumber = lines("ListNumber");
    ListDegree = lines("ListDegree");
    ListMonth = lines("ListMonth");
    RaumButNames = lines("RaumButNames");
    ListHeizmodul = lines("ListHeizmodul");
    ListHeizmodulLabels = lines("ListHeizmodulLabels");
    RaumName = lines("RaumName");
    RaumStrukturNum = lines("RaumStrukturNum");
    sensorkonfiguration = withRowPrefix(lines("sensorkonfiguration"));
    SensorStrukturNum = lines("SensorStrukturNum");
    ListSensornames = file.readSection(QStringLiteral("ListSensornames"));
    ApplicationFormComponents = lines("ApplicationFormComponents");

    const auto misch = [&file](const char *key) {
        return file.readString(QStringLiteral("Misch"), QLatin1String(key));
    };
    TMischTexts &m = Misch;
    // The whole Misch section as lines, while the fields below take single keys from the same
    // section.
    MischLines = lines("Misch");
    m.Headline = misch("Headline");
    m.M615AusAktiv = misch("M615AusAktiv");
    m.M615Aus = misch("M615Aus");
    m.M615An = misch("M615An");
    m.M615AnAktiv = misch("M615AnAktiv");
    m.ProgressDialogWartenLn1 = misch("ProgressDialogWartenLn1");
    m.ProgressDialogWartenLn2 = misch("ProgressDialogWartenLn2");
    m.ProgressDialogWartenLn3 = misch("ProgressDialogWartenLn3");
    m.ProgressDialogWartenLn4 = misch("ProgressDialogWartenLn4");
    m.ButNextTxt = misch("ButNextTxt");
    m.ButNextTxtLn2 = misch("ButNextTxtLn2");
    m.RoomSensorName = misch("RoomSensorName");
    m.RoomDatapoint = misch("RoomDatapoint");
    m.HEActive = misch("HEActive");
    m.HEPassive = misch("HEPassive");
    m.ButKeylockActive = misch("ButKeylockActive");
    m.ButKeylockInActive = misch("ButKeylockInActive");
    m.RoomSetpoint = misch("RoomSetpoint");
    m.HeatRelaseAktiv = misch("HeatRelaseAktiv");
    m.HeatRelaseInAktiv = misch("HeatRelaseInAktiv");
    m.RoomCommOk = misch("RoomCommOk");
    m.RoomCommNOk = misch("RoomCommNOk");
    m.FileSetpointerrortext = misch("FileSetpointerrortext");

    SetpointFilepath = lines("SetpointFilepath");
    return !MAdrNumber.isEmpty();
}

// The values of the lines without their keys, in the same order.
QStringList RowTexts(const QStringList &lines)
{
    QStringList rows;
    rows.reserve(lines.size());
    for (const QString &line : lines)
        rows << AppTools::LineValue(line);
    return rows;
}

namespace {
// The first line whose key is key (without case); -1 when there is none or key is empty.
qsizetype lineOfKey(const QStringList &lines, const QString &key)
{
    // A key that is empty after trimming never matches, so the loop does not run.
    const QString wanted = key.trimmed();
    for (qsizetype i = 0; !wanted.isEmpty() && i < lines.size(); ++i) {
        if (AppTools::LineKey(lines.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

// A missing key and an empty value both give an empty string.
QString KeyValue(const QStringList &lines, const QString &key)
{
    const qsizetype i = lineOfKey(lines, key);
    return i < 0 ? QString() : AppTools::LineValue(lines.at(i)).trimmed();
}

// NoRegister when no row matches or its register field is not a whole number.
int RegisterAddress(const QStringList &rows, const QString &rowKey)
{
    const qsizetype i = lineOfKey(rows, rowKey);
    int reg = 0;
    if (i < 0 || !AppTools::ReadWhole(AppTools::GetRecordField(AppTools::LineValue(rows.at(i)), RegisterField), reg))
        return NoRegister;
    return reg;
}

// Looks up the row key that madrNumber lists under registerName.
QString RegisterRowKey(const QStringList &madrNumber, const QString &registerName)
{
    return KeyValue(madrNumber, registerName);
}

QStringList ListNames(const QStringList &lines)
{
    QStringList names;
    names.reserve(lines.size());
    for (const QString &line : lines)
        names << AppTools::LineKey(line);
    return names;
}

// An index out of range gives false and leaves text untouched.
bool ListText(const QStringList &lines, int i, QString &text)
{
    if (i < 0 || i >= lines.size())
        return false;
    text = AppTools::LineValue(lines.at(i));
    return true;
}

bool ListValue(const QStringList &lines, int i, int &value)
{
    QString text;
    if (!ListText(lines, i, text))
        return false;
    // Returns true whenever the index exists; text that is not a number gives NoValue.
    value = AppTools::WholeOr(text, NoValue);
    return true;
}

// Reads from the row which field of line holds the datalog value, then checks that field. The
// checks run in this order: a missing or negative position gives NoField, an empty field gives
// PastLine, a nonzero ParseReal result gives NotANumber, and anything else gives None.
TRowFault RowFieldFault(const QString &row, AppTools::RecordFields &fields, const QString &line)
{
    int position = 0;
    if (!AppTools::ReadWhole(AppTools::GetRecordField(row, RowDatalogField).trimmed(), position) || position < 0)
        return TRowFault::NoField;
    const QString field = fields.field(line, position).trimmed();
    // A line's fields are never empty: an empty one is past its end.
    if (field.isEmpty())
        return TRowFault::PastLine;
    double value = 0;
    if (AppTools::ParseReal(field, value) != 0)
        return TRowFault::NotANumber;
    return TRowFault::None;
}

// ---- room names

QString DecodeRoomName(const QVector<int> &values)
{
    QString name;
    for (const int v : values) {
        // Only the low 16 bits count, high byte first; for example 16706 (0x4142) gives "AB".
        const int word = v & 0xFFFF;
        name += roomChar(word >> 8);
        name += roomChar(word & 0xFF);
    }
    return name;
}

QStringList DecodeRoomNames(const QString &line)
{
    const QStringList fields = AppTools::ParseFields(line);
    QStringList names;
    // A line too short for the next name ends the list there, dropping any partial last name.
    for (int n = 0; n < RoomNameCount; ++n) {
        QVector<int> values;
        for (int j = 0; j < RoomNameRegisters; ++j) {
            const int field = RoomNameFirstField + RoomNameRegisters * n + j;
            if (field >= fields.size())
                return names;
            // A field that is not a whole number counts as 0, which decodes to a space.
            values << AppTools::WholeOr(fields.at(field), 0);
        }
        names << DecodeRoomName(values);
    }
    return names;
}

QVector<int> EncodeRoomName(const QString &name)
{
    // Ten registers take the first 20 characters; the rest of a longer name stays unwritten.
    QVector<int> values;
    for (int j = 0; j < RoomNameRegisters; ++j) {
        const int first = 2 * j;
        // Missing characters pad with 0, which DecodeRoomName turns back into spaces; "AB" gives
        // 16706 followed by nine zeros.
        const int high = first < name.size() ? codeOf(name.at(first)) : 0;
        const int low = first + 1 < name.size() ? codeOf(name.at(first + 1)) : 0;
        values << high * 256 + low;
    }
    return values;
}

// A character is storable when it encodes to a single byte of at least 32 that decodes back to the
// same character in Windows-1252. Each unstorable character is listed once, in order of first
// appearance.
QString UnstorableCharacters(const QString &name)
{
    QString foreign;
    // Code points, not UTF-16 units: an emoji is one character to the user.
    for (const char32_t c : name.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        const QByteArray bytes = platform::encodeText(character);
        const bool storable =
            bytes.size() == 1 && uchar(bytes.at(0)) >= 32 && platform::decodeWindows1252(bytes) == character;
        if (!storable && !foreign.contains(character))
            foreign += character;
    }
    return foreign;
}

// ---- control names

bool NameNumber(const QString &name, int &number)
{
    // Collects every ASCII digit wherever it stands, so "Raum_1b2" gives 12. No digits, or more
    // than nine, gives false, since more than nine might not fit an int.
    QString digits;
    for (const QChar c : name) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    number = digits.toInt();
    return true;
}

QString NamePrefix(const QString &name)
{
    // The text up to and including the first underscore ("Raum_12" gives "Raum_"); empty when
    // there is no underscore.
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : name.left(underscore + 1);
}

// ---- shown values

bool RoundHalfEven(const QString &text, int shift, int add, int &result)
{
    // Parses the text exactly into a mantissa and a count of decimals, scales by 10^shift, adds
    // add, and rounds to nearest with ties to even, all in integers. For "2.25" with shift 1 and
    // add 0: mantissa 225, decimals 2, divisor 10, quotient 22, and twiceRest 10 equals the
    // divisor while 22 is even, so the result is 22. "2.35" gives 24.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool mark = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // A point or a comma both count as the decimal mark, but only one is allowed.
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (mark)
                return false;
            mark = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (++digits > 15)
            return false; // more than a shown value ever has
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (mark)
            ++decimals;
    }
    if (digits == 0)
        return false;
    if (negative)
        mantissa = -mantissa;
    // value = mantissa * 10^exponent
    int exponent = shift - decimals;
    for (; exponent > 0; --exponent) {
        // Bounding the mantissa by 2^52 before each multiplication by 10 keeps it inside qint64.
        if (qAbs(mantissa) > (qint64(1) << 52))
            return false;
        mantissa *= 10;
    }
    qint64 divisor = 1;
    for (; exponent < 0; ++exponent)
        divisor *= 10;
    // add is in whole result units, so it is scaled by divisor before rounding.
    const qint64 scaled = mantissa + qint64(add) * divisor;
    qint64 quotient = scaled / divisor;
    // Comparing twice the remainder with the divisor tests against one half without a fraction.
    const qint64 twiceRest = 2 * qAbs(scaled - quotient * divisor);
    if (twiceRest > divisor || (twiceRest == divisor && quotient % 2 != 0))
        quotient += scaled < 0 ? -1 : 1;
    if (quotient < INT_MIN || quotient > INT_MAX)
        return false;
    result = int(quotient);
    return true;
}

// ---- file names

bool IsPlainFileName(const QString &name)
{
    // Rejects blank names, any slash, backslash or drive colon, and "." or "..", leaving only a
    // bare name.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}

bool StaysInsideFolder(const QString &relative)
{
    // Blank, drive-qualified, absolute or backslash-rooted paths fail first.
    if (relative.trimmed().isEmpty() || relative.contains(QLatin1Char(':')) || QDir::isAbsolutePath(relative) ||
        relative.startsWith(QLatin1Char('\\')))
        return false;
    const QStringList parts = QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // Any ".." segment fails, even "a/../b", which would resolve inside the folder.
    return !parts.contains(QStringLiteral(".."));
}

} // namespace Commissioning
