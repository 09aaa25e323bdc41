/*
 * Reads one SD-card datalog file into datalog lines. ReadLines first checks the signature line and
 * returns an invalid, empty result for any other text. It then takes the newest record's time from
 * the header and steps back 359 minutes to the oldest record. It walks the 360 records, giving
 * each a number, date, time and its 16 values through SdFieldToValue. A field that fails to
 * convert is counted and left empty, while a short record or an unreadable header time throws and
 * ends the whole read.
 */
#include "sddatalog.h"

#include "datalogcsv.h"
#include "link/apptools.h"

namespace SdDatalog {

namespace {

constexpr int HeaderLine = RecordCount;        // line 361, counted from 0
constexpr int SignatureLine = RecordCount + 1; // line 362

// A missing field reads as an empty text and throws like any unreadable one; the message names
// which header field it was.
int headerNumber(const QStringList &fields, int index, const char *what)
{
    int value = 0;
    if (!AppTools::ReadWhole(fields.value(index), value))
        throw AppTools::ConvertError(QStringLiteral("The header's %1 \"%2\" is not a valid integer value")
                                         .arg(QLatin1String(what), fields.value(index)));
    return value;
}

// Fields 0 to 4 of the header are year, month, day, hour and minute; the seconds are always 0.
QDateTime newestRecordTime(const QString &header)
{
    const QStringList fields = header.split(QLatin1Char(';'));
    const int year = headerNumber(fields, 0, "year");
    const int month = headerNumber(fields, 1, "month");
    const int day = headerNumber(fields, 2, "day");
    const int hour = headerNumber(fields, 3, "hour");
    const int minute = headerNumber(fields, 4, "minute");
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid())
        throw AppTools::ConvertError(
            QStringLiteral("The header's date and time %1-%2-%3 %4:%5 is not a valid date and time")
                .arg(day)
                .arg(month)
                .arg(year)
                .arg(hour)
                .arg(minute));
    // Clock time, counted in whole minutes: no daylight-saving change moves a record.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QString SdFieldToValue(const QString &Field)
{
    // Two bytes written as digits: anything else (a sign, a seventh digit, a "byte" above 255) is no register value.
    const QString field = Field.trimmed();
    const auto byteAt = [&field](int from, int length, int &value) {
        const QString digits = field.mid(from, length);
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        // The digit check runs first, so ReadWhole never sees a sign or a space. An empty part, as
        // in a field of three characters or fewer, is refused.
        return !digits.isEmpty() && AppTools::ReadWhole(digits, value) && value <= 255;
    };
    int high = 0, low = 0;
    // The high byte is always the first three characters and the low byte whatever follows. So
    // "001255" gives 1 and 255, which is 511; "00125" gives 1 and 25, which is 281; "0012" gives 1
    // and 2, which is 258.
    if (field.size() < 4 || field.size() > 6 || !byteAt(0, 3, high) || !byteAt(3, 3, low))
        throw AppTools::ConvertError(QStringLiteral("\"%1\" is not a valid SD-card value").arg(Field));
    return QString::number(high * 256 + low);
}

QString LineDate(const QDate &Date)
{
    return QStringLiteral("%1-%2-%3").arg(Date.day()).arg(Date.month()).arg(Date.year());
}

QString LineTime(const QTime &Time)
{
    // The seconds are always "00" because records are a minute apart: 9:05 gives "09:05:00".
    return QStringLiteral("%1:%2:00")
        .arg(Time.hour(), 2, 10, QLatin1Char('0'))
        .arg(Time.minute(), 2, 10, QLatin1Char('0'));
}

TReadResult ReadLines(const QStringList &FileLines)
{
    TReadResult result;
    // A file with too few lines reads as an empty text here and so is not valid.
    if (!Signatures.contains(FileLines.value(SignatureLine)))
        return result;
    result.Valid = true;
    const QString header = FileLines.value(HeaderLine);
    result.NeedsDateTime = header.split(QLatin1Char(';')).value(8) == UntrustedClockCode;

    // The header gives the newest record, the last of 360, so the first record is 359 minutes
    // earlier: a newest record at 12:00 puts record 0 at 06:01 and record 359 at 12:00.
    QDateTime t = newestRecordTime(header).addSecs(-60 * (RecordCount - 1));
    result.Lines.reserve(RecordCount + 1);
    for (int k = 0; k < RecordCount; ++k) {
        const QStringList fields = FileLines.value(k).split(QLatin1Char(';'));
        if (fields.size() < FieldCount)
            throw AppTools::ConvertError(
                QStringLiteral("Record %1 has %2 of its %3 fields").arg(k + 1).arg(fields.size()).arg(FieldCount));
        QString line;
        line.reserve(32 + 7 * FieldCount);
        // Each line starts "k;date;time;" with k counted from 0; the time moves on one minute
        // after it is written.
        line += QString::number(k) + QLatin1Char(';') + LineDate(t.date()) + QLatin1Char(';') + LineTime(t.time()) +
                QLatin1Char(';');
        t = t.addSecs(60);
        for (int f = 0; f < FieldCount; ++f) {
            // A field no two bytes give is no value of the unit: a gap in its channel, not a refused file.
            try {
                line += SdFieldToValue(fields.at(f));
            } catch (const AppTools::ConvertError &e) {
                ++result.BadFieldCount;
                if (result.FirstBadField.isEmpty())
                    result.FirstBadField = QStringLiteral("record %1, value %2: %3")
                                               .arg(k + 1)
                                               .arg(f + 1)
                                               .arg(QString::fromUtf8(e.what()));
            }
            // A separator follows every field, refused ones too, so each line keeps all 16 value
            // positions.
            line += QLatin1Char(';');
        }
        result.Lines << line;
    }
    // The end of one file, marked as a datalog CSV file's end.
    result.Lines << DatalogCsv::TrailerStart;
    return result;
}

} // namespace SdDatalog
