/*
 * Prints text lines onto A4 pages, either to a named printer or, when IsPdfTarget accepts the
 * name, into that PDF file. PrintTextLines opens a painter and sets the system fixed-pitch font.
 * It cuts each line into pieces of a column count taken from the page width, and starts a new page
 * when a piece's descent would pass the page's bottom. Every failure comes back as false, with the
 * optional error set.
 */
#include "textprinter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace platform {

namespace {
constexpr int PointSize = 10;
}

bool IsPdfTarget(const QString &printerName)
{
    // Both the suffix and a slash are needed: "report.pdf" alone is taken as a printer name,
    // "/out/report.pdf" as a file.
    return printerName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && printerName.contains(QLatin1Char('/'));
}

bool PrintTextLines(const QStringList &lines, const QString &printerName, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (IsPdfTarget(printerName)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerName);
    } else {
        printer.setPrinterName(printerName);
        if (!printer.isValid())
            return fail(QStringLiteral("the printer \"%1\" is not available").arg(printerName));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("\"%1\" cannot be printed to").arg(printerName));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(PointSize);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int lineHeight = metrics.lineSpacing();
    // Every character of a fixed-pitch font is as wide as "M". A 9000-pixel page with 100-pixel
    // characters holds 90 columns, so a 200-character line prints as 90, 90 and 20.
    const int columns = std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('M'))));
    int y = metrics.ascent();
    for (const QString &line : lines) {
        // A line wider than the page goes on below, so nothing of it is lost.
        for (qsizetype from = 0; from == 0 || from < line.size(); from += columns) {
            if (y + metrics.descent() > page.height()) {
                printer.newPage();
                y = metrics.ascent();
            }
            painter.drawText(0, y, line.mid(from, columns));
            y += lineHeight;
        }
    }
    if (!painter.end())
        return fail(QStringLiteral("printing to \"%1\" did not finish").arg(printerName));
    return true;
}

} // namespace platform
