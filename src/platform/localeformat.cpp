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
    return QLocale::c().toString(time, QStringLiteral("HH:mm:ss"));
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
