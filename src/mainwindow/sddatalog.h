#pragma once
// SD-card datalog files (*.DAL), as a controller writes them to its memory card: 360 records of the last 360
// minutes, oldest first, each of 16 register values written as two three-digit byte values ("001255" is 511), then
// a header line with the time of the newest record and a device code, then a signature line. Only the first 362
// lines count. The reader turns one file into 360 datalog lines (number, date, time, the 16 values) and a trailer
// mark, so the graph takes them like the lines of any other datalog.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace SdDatalog {

constexpr int RecordCount = 360;
constexpr int FieldCount = 16;
// The header's device code that says the card's clock is not to be trusted.
inline const QString UntrustedClockCode = QStringLiteral("112");
// The two signatures a valid file ends with; the first is the newer controllers'.
inline const QStringList Signatures = {QStringLiteral("TQ770_SD_datalog_by_Brennholt_A/S"),
                                       QStringLiteral("SD_datalog_by_Brennholt_A/S")};

// H x 256 + L of a field "hhhlll" as a decimal text. Throws AppTools::ConvertError for a field that is not two
// bytes: four to six digits, each of the two parts 0 to 255.
QString SdFieldToValue(const QString &Field);

// The date and time of a datalog line: day-month-year without leading zeros, hours and minutes with two digits.
QString LineDate(const QDate &Date);
QString LineTime(const QTime &Time);

struct TReadResult
{
    bool Valid = false;         // the signature line is one of the two
    bool NeedsDateTime = false; // the header's device code is 112
    QStringList Lines;          // 360 datalog lines, then a datalog CSV trailer start; empty when not valid
    int BadFieldCount = 0;      // fields SdFieldToValue refused, each an empty field of its line
    QString FirstBadField;      // the first of them: record, value and why
};

// Lines of a file (without line ends) to datalog lines. Throws AppTools::ConvertError for a header whose date and
// time cannot be read or a record with fewer than 16 fields. A field SdFieldToValue refuses is left empty.
TReadResult ReadLines(const QStringList &FileLines);

} // namespace SdDatalog
