#include "localeformat.h"

#include <QLocale>

namespace platform {

static QChar g_decimalSeparator = QLatin1Char('.');

QString ShortDateText(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("dd-MM-yyyy"));
}

QString LongTimeText(const QTime &time)
{
    // Built by hand: a datalog save asks for one per line, and the locale's pattern reader costs a microsecond.
    if (!time.isValid())
        return QString();
    const int parts[3] = {time.hour(), time.minute(), time.second()};
    QChar text[8];
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = QChar(u'0' + parts[i] / 10);
        text[i * 3 + 1] = QChar(u'0' + parts[i] % 10);
        if (i < 2)
            text[i * 3 + 2] = QLatin1Char(':');
    }
    return QString(text, 8);
}

QString ShortTimeText(const QTime &time)
{
    return QLocale::c().toString(time, QStringLiteral("HH:mm"));
}

QString DateTimeText(const QDateTime &dt)
{
    return ShortDateText(dt.date()) + QLatin1Char(' ') + LongTimeText(dt.time());
}

QChar DecimalSeparator()
{
    return g_decimalSeparator;
}

void SetDecimalSeparator(QChar mark)
{
    g_decimalSeparator = mark;
}

} // namespace platform
