/*
 * Builds SD-card datalog cards and turns them into the bytes of a .DAL file. A card is filled
 * either by countingSdCard, whose values encode their own position, or by unit600DemoSdCard, which
 * derives each of the 16 fields from the record index using whole-number arithmetic and the
 * triangle helper. Both take their header from sdCardHeader. sdCardLines then renders the records
 * oldest first, followed by the header and the signature, as text lines, and sdCardBytes joins
 * those lines with CR LF.
 */
#include "sdcardwriter.h"

namespace sim {

namespace {

// A triangle wave from -amplitude to +amplitude over period records, in whole numbers only so the demo card is
// the same on every machine.
int triangle(int k, int period, int amplitude)
{
    const int phase = k % period;
    const int half = period / 2;
    const int rising = phase < half ? phase : period - phase; // 0 .. half
    // Worked through with period 90 and amplitude 8: k 0 gives rising 0 and 8 * -90 / 90 = -8; k
    // 45 gives rising 45 and +8; k 89 gives rising 1 and 8 * -86 / 90, truncated to -7. Period
    // must be above zero and k not negative.
    return amplitude * (4 * rising - period) / period;
}

} // namespace

QStringList sdCardHeader(const QDateTime &newest, const QString &deviceCode)
{
    const QDate d = newest.date();
    const QTime t = newest.time();
    // Only minute precision is kept; the seconds of newest do not appear anywhere in the header.
    return {QString::number(d.year()), QString::number(d.month()),  QString::number(d.day()),
            QString::number(t.hour()), QString::number(t.minute()), QStringLiteral("0"),
            QStringLiteral("0"),       QStringLiteral("0"),         deviceCode,
            QStringLiteral("0"),       QStringLiteral("0")};
}

QString sdCardRecordLine(const QVector<quint16> &values)
{
    QByteArray line;
    // Seven characters per value: six digits and the semicolon.
    line.reserve(7 * values.size());
    for (quint16 v : values) {
        for (int byte : {v >> 8, v & 0xFF}) {
            // Each byte 0..255 becomes exactly three digits, so 300 (high byte 1, low byte 44) is
            // written "001044;". A negative temperature of -40, stored as 65496, is written
            // "255216;".
            line += char('0' + byte / 100);
            line += char('0' + byte / 10 % 10);
            line += char('0' + byte % 10);
        }
        line += ';';
    }
    return QString::fromLatin1(line);
}

QStringList sdCardLines(const SdCardDatalog &card)
{
    QStringList lines;
    for (const QVector<quint16> &record : card.RecordValues)
        lines << sdCardRecordLine(record);
    // The header fields are joined with ';' and given a trailing ';' like the record lines, so the
    // eleven header fields end in eleven semicolons.
    lines << card.Header.join(QLatin1Char(';')) + QLatin1Char(';') << card.Signature;
    return lines;
}

QByteArray sdCardBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

SdCardDatalog countingSdCard(const QDateTime &newest, const QString &deviceCode)
{
    SdCardDatalog card;
    card.Header = sdCardHeader(newest, deviceCode);
    for (int k = 0; k < SdCardDatalog::Records; ++k) {
        QVector<quint16> record;
        for (int f = 0; f < SdCardDatalog::Fields; ++f)
            record << quint16(1000 * f + k);
        card.RecordValues << record;
    }
    return card;
}

SdCardDatalog unit600DemoSdCard()
{
    SdCardDatalog card;
    // A fixed time and device code make the demo card independent of the clock.
    card.Header = sdCardHeader(QDateTime(QDate(2025, 1, 15), QTime(14, 5)), QStringLiteral("600"));
    for (int k = 0; k < SdCardDatalog::Records; ++k) {
        // Temperatures in 0.1 C. The morning warms from -4.0 C to +3.5 C over the six hours, with a slow swing.
        const int outdoor = -40 + 75 * k / (SdCardDatalog::Records - 1) + triangle(k, 90, 8);
        const bool defrost = k % 60 >= 52 && outdoor < 0; // eight minutes of every hour while it freezes
        const int extract = 221 + triangle(k, 47, 3);
        // At k 0: outdoor is -48 and extract is 218; 85 * 266 / 100 = 226, so supply is -48 + 226
        // + 20 = 198 and exhaust is 218 - 226 - 30 = -38. Defrost swaps the offsets to -15 and
        // +10.
        const int supply = outdoor + 85 * (extract - outdoor) / 100 + (defrost ? -15 : 20);
        const int exhaust = extract - 85 * (extract - outdoor) / 100 + (defrost ? 10 : -30);
        const int fanOut = k >= 120 && k < 150 ? 90 : 55; // half an hour of boost
        // fanOut 55 gives 1650 with a 20-step ripple; the boost value 90 gives 2700.
        const int supplyRpm = 30 * fanOut + triangle(k, 13, 20);
        const int extractRpm = 29 * fanOut + triangle(k, 11, 20);
        const int heatPump = defrost ? 3 : 1;
        // While defrosting, the condenser reading follows the extract temperature instead of its
        // own wave.
        const int condenser = defrost ? extract : 350 + triangle(k, 30, 10);
        const int humidity = 42 + triangle(k, 120, 5);
        const int co2 = 650 + triangle(k, 180, 150);
        // Bits 0x07 are always set, 0x08 only during the boost, and 0x80 during defrost with 0x20
        // otherwise.
        const int status = 0x07 | (fanOut == 90 ? 0x08 : 0) | (defrost ? 0x80 : 0x20);
        // Negative temperatures become their 16-bit two's complement here. Fields 10 and 11 stay
        // zero, and fanOut fills both 13 and 14.
        card.RecordValues << QVector<quint16>{quint16(outdoor),
                                              quint16(supply),
                                              quint16(extract),
                                              quint16(exhaust),
                                              quint16(supplyRpm),
                                              quint16(extractRpm),
                                              quint16(heatPump),
                                              quint16(condenser),
                                              quint16(humidity),
                                              quint16(co2),
                                              0,
                                              0,
                                              quint16(status),
                                              quint16(fanOut),
                                              quint16(fanOut),
                                              130};
    }
    return card;
}

} // namespace sim
