#pragma once
// Free routines every window uses: record texts (fields each ended by ";"), value scaling between raw register
// values and shown values, number texts, string-grid files and a few platform lookups. No state of their own.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QComboBox;
class QPainter;

namespace platform {
class StringGrid;
}

namespace AppTools {

// A text that should be a number is not one.
class ConvertError : public std::runtime_error
{
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A list or record position that does not exist.
class ListIndexError : public std::runtime_error
{
public:
    explicit ListIndexError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A file that cannot be read or written.
class FileError : public std::runtime_error
{
public:
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// --- Record texts ---

// Splits a record by the field rule: cut at every ";", blanks kept, a field that begins with a double quote runs
// to the next lone double quote (a doubled one stands for one), a final ";" adds one empty field, an empty text
// has no fields. Text between a closing quote and the next ";" stays in the same field.
QStringList ParseFields(const QString &record);
// The opposite: ";" between the fields; a field holding ";", a double quote or NUL is quoted; one empty field
// gives two double quotes.
QString JoinFields(const QStringList &fields);

// Field index by the field rule; empty when there is no such field.
QString GetRecordField(const QString &record, int index);
// GetRecordField for a window that reads many fields of the newest datalog line on every tick: the line is split
// again only when it changes.
class RecordFields
{
public:
    QString field(const QString &record, int index);

private:
    QString m_record;
    QStringList m_fields;
};
// The record with field index replaced by value; "0" when there is no such field.
QString SetRecordField(const QString &value, const QString &record, int index);
// Every piece ended by ";" becomes one item, quotes included; text after the last ";" is dropped.
void SplitRecord(const QString &record, QStringList &list);
// Fields 1 and 2 become the date and the time. Throws ListIndexError (record unchanged) below three fields.
void SetRecordDateTime(QString &record, const QDateTime &dateTime);

// --- Value scaling ---

// The fixed notation of every shown value: rounded to precision significant digits, padded with zeros to decimals
// places, platform::DecimalSeparator() as mark. A value with more digits before the mark than precision is
// written as mantissa (precision significant digits, trailing zeros trimmed) and exponent: "1.2345679E+09",
// "-1E+12". Halves round away from zero, on the shortest decimal text of the value.
QString FormatFixed(double value, int decimals, int precision = 8);
// (raw + offset) / 10^decimals with that many decimals, or (raw + offset) * 10^-decimals without any.
QString ScaleRawToShown(double raw, int decimals, int offset);
// An entered (shown) value to the raw value. Returns 0 with raw set, or ParseReal's code (raw 0); a value
// whose raw form does not fit a whole number gives text.length() + 1.
int ShownTextToRaw(const QString &text, int decimals, int offset, int &raw);
// A raw field of a descriptor row's register: signed when the row's minimum (field 3), truncated, is below 0,
// else unsigned 16 bit. A field that is not a whole number counts as 0.
int RawFieldValue(const QString &row, const QString &field);

// The scaling of rawText by the decimals and offset (fields 5 and 6) of descriptor row. A raw text that is not a
// number shows a message and gives an empty text; decimals or offset not whole numbers throw ConvertError.
QString RawToDisplayText(const QString &row, const QString &rawText);
// Display text of a scaled value by its type code; unitList and enumList hold "name=text" lines.
// Throws ConvertError (types 7 and 10, value not a whole number) and ListIndexError (unit type without entry).
QString FormatValueByType(const QString &value, const QString &typeCode, const QStringList &unitList,
                          const QStringList &enumList);

// --- Number texts ---

// "," or "." as decimal mark. Returns 0 and sets value, or the 1-based position of the first character that does
// not fit (value 0).
int ParseReal(const QString &text, double &value);
// The same with "." as the only decimal mark, as instruments write their numbers.
int ParsePointReal(const QString &text, double &value);
// The "-" and digits of text as a 32-bit whole number. Returns 0 and sets value, or the position as above.
int ParseInt(const QString &text, int &value);
// A switch written as "true"/"false" in any case or as a number (0 off, any other on). False when the text is
// none of these (value unchanged).
bool ParseBooleanWord(const QString &text, bool &value);
// A field read as a whole number: trimmed, decimal, within 32 bits. False when it is none (value unchanged).
bool ReadWhole(const QString &text, int &value);
// The same, with fallback for a text that is none.
int WholeOr(const QString &text, int fallback);
// "key=value" lines as section values come: the key, trimmed, and the text after the first "=" (the whole line
// when it has none).
QString LineKey(const QString &line);
QString LineValue(const QString &line);
// A switch that is on only when its lower-cased text is "true".
bool IsTrueSwitch(const QString &text);
// The "-" and digits of text as a whole number, -1 when they do not form one.
int DigitsToIntDef(const QString &text);
QString DigitsOnly(const QString &text);
// Only the characters below code 256 that are in charSet.
QString FilterChars(const QString &text, const QString &charSet);
// digits characters "0"/"1", most significant first; a negative value is taken plus 65536. Only the lowest
// digits bits of a wider value are shown.
QString IntToBinText(int value, int digits);
// Every "1" adds 2^p, p counted from 0 at the last character; other characters count as 0; bits past 31 dropped.
int BinTextToInt(const QString &text);
// "RRGGBB" to the colour number R + G * 256 + B * 65536. Throws ConvertError.
int HexTextToColor(const QString &text);
// The digits and "-" of date and time, for log and data file names.
QString TimeStampDigits(const QDateTime &dateTime);
int MaxStringLength(const QStringList &list);

// --- Grids, drawing, files, platform ---

// The file's lines, sorted, one grid row each with the row number in front. Throws FileError.
void LoadCsvToGrid(const QString &fileName, platform::StringGrid &grid);
// The same from record texts; sorts list in place first.
void ListToGrid(QStringList &list, platform::StringGrid &grid);
// Every row, fixed rows included, as one record line. Throws FileError when the file cannot be written.
bool SaveGridToCsv(const platform::StringGrid &grid, const QString &fileName);
// With clearRows every row but row 0 is emptied; a grid of more than two rows is then cut to one.
void ClearGrid(platform::StringGrid &grid, bool clearRows);
// Draws text with its top left at (x, y), turned counter-clockwise by angle degrees.
void TextOutRotated(QPainter &canvas, int angle, int x, int y, const QString &text);
void FillComPortCombo(QComboBox &comboBox);
void GetComPortList(QStringList &list);
QString GetVersionText();
// The one cfg/system_*.inn of the program folder; empty when there is none or more than one.
QString FindSystemFile();
QString GetLanguageFilePath(const QString &systemFile);
// As platform::fileInUse.
bool IsFileInUse(const QString &path);

} // namespace AppTools
