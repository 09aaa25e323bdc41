/*
 * Turns error-log answer text into page lines. Values splits the text at ";". PageLines pairs each
 * A word from the first half with its B word from the second half. DecodeEntry unpacks the bit
 * fields of each pair into one line of text.
 */
#include "errorlog.h"

#include "link/apptools.h"
#include "platform/localeformat.h"

namespace ErrorLog {

namespace {

QString twoDigits(int value)
{
    // Zero-padded to at least two digits; a larger value keeps all of its digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString DecodeEntry(int A, int B)
{
    // Only the low 16 bits are kept, so a signed word such as -1 becomes 0xFFFF before shifting.
    const quint16 a = quint16(A);
    const quint16 b = quint16(B);
    const int year = 2000 + (a & 0x7F);
    const int day = (a >> 7) & 0x1F;
    const int month = (a >> 12) & 0x0F;
    const bool on = b & 1;
    const int error = (b >> 1) & 0x3F;
    // For example, B = 0x0F03 gives state bit 1 (ON), error (0x0F03 >> 1) & 0x3F = 1, and 0x0F03
    // >> 7 = 30 steps, which is 150 minutes and shows as "02:30". The largest value, 511 steps,
    // shows as "42:35".
    const int minutes = (b >> 7) * 5;
    return QStringLiteral("Time ") + twoDigits(minutes / 60) + QLatin1Char(':') + twoDigits(minutes % 60) +
           QStringLiteral(" Date ") + twoDigits(day) + QLatin1Char('/') + twoDigits(month) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + QStringLiteral(" Errornumber ") +
           twoDigits(error) + QLatin1Char(' ') + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

QStringList Values(const QString &Text)
{
    QStringList values = Text.split(QLatin1Char(';'));
    // For example, "1;2;" splits into "1", "2" and "", and the last entry is dropped. An empty
    // text splits into one "", which leaves an empty list.
    if (Text.endsWith(QLatin1Char(';')) || Text.isEmpty())
        values.removeLast();
    return values;
}

QStringList PageLines(const QString &Text, bool Debug, const QDateTime &Now)
{
    QStringList lines;
    if (Text.isEmpty())
        return lines;
    lines << platform::ShortDateText(Now.date()) + QLatin1Char(' ') + platform::LongTimeText(Now.time());
    const QStringList v = Values(Text);
    const qsizetype m = v.size();
    // (m - 1) div 2, truncating toward zero: no entry for fewer than two values.
    const qsizetype k = (m - 1) / 2;
    for (qsizetype i = 0; i <= k && k + 1 + i < m; ++i) {
        const QString &a = v.at(i);
        const QString &b = v.at(k + 1 + i);
        if (Debug)
            lines << QStringLiteral("DataValues for calculation -> MoDy ") + a + QStringLiteral(" MinErr ") + b;
        lines << QStringLiteral("Number") + QString::number(i + 1) + QLatin1Char(' ') +
                     DecodeEntry(AppTools::WholeOr(a, 0), AppTools::WholeOr(b, 0));
    }
    return lines;
}

} // namespace ErrorLog
