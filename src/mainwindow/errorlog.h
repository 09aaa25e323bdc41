#pragma once
// The controller's error log as the main window reads it: the answers of the error-log requests give a list of
// signed 16-bit values, the first half the A words (date) and the second half the B words (time of day, error
// number, state), entry i pairing A word i with B word k + 1 + i. Each entry becomes one line of text.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ErrorLog {

// "Time hh:mm Date dd/mm yyyy Errornumber nn ON" of one entry, each word taken as its 16-bit pattern: A bits 0-6
// the year after 2000, 7-11 the day, 12-15 the month; B bit 0 the state, 1-6 the error number, 7-15 the time of
// day in 5-minute steps (hours are not cut at 23).
QString DecodeEntry(int A, int B);

// The values of an error-log text; the empty text after its final ";" is no value.
QStringList Values(const QString &Text);

// The page's lines: the date and time of now, then for every entry whose two words exist the debug line (with
// Debug) and "Number" + (i + 1) + " " + the entry. A value that is no integer counts as 0. Nothing for an empty
// text.
QStringList PageLines(const QString &Text, bool Debug, const QDateTime &Now);

} // namespace ErrorLog
