#pragma once
// The program's fixed formats, in one place so datalogs and file names are the same on every machine.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform {

QString ShortDateText(const QDate &date);  // "dd-MM-yyyy"
QString LongTimeText(const QTime &time);   // "HH:mm:ss"
QString ShortTimeText(const QTime &time);  // "HH:mm"
QString DateTimeText(const QDateTime &dt); // short date, blank, long time

// The program's decimal mark: "." from the start; only the graph export switches it to "," while it writes.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar mark);

} // namespace platform
