#pragma once
// Prints text lines as the program's text reports expect of a printer: one line per text line in a fixed-pitch
// font, a new page when the page is full, a line too long for the page continued on the next. A printer name that is a
// path ending in ".pdf" prints into that PDF file instead (the print dialog's "print to file", tests, the demo).

#include <QString>
#include <QStringList>

namespace platform {

bool IsPdfTarget(const QString &printerName);
// False with error set when the printer or file cannot be used.
bool PrintTextLines(const QStringList &lines, const QString &printerName, QString *error = nullptr);

} // namespace platform
