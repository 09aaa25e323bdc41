/*
 * Styles and paints one grid cell. CellStyle picks the font and colours from the view's option and
 * the row, and DrawCellText then fills the rect and writes the elided text.
 */
#include "gridrowpaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionViewItem>

namespace GridRowPaint {

// Row 0 returns before the selection check, so the heading is never bold or blue. Even rows (2, 4,
// …) get the light stripe; odd rows keep the window colour.
TCellStyle CellStyle(const QStyleOptionViewItem &option, int row, bool selected)
{
    const QPalette &pal = option.palette;
    TCellStyle style{option.font, pal.color(QPalette::WindowText), pal.color(QPalette::Window)};
    if (row == 0) {
        style.Font.setBold(false);
        return style;
    }
    if (selected) {
        style.Font.setBold(true);
        style.Text = Qt::blue;
    }
    if (row % 2 == 0)
        style.Fill = pal.color(QPalette::Inactive, QPalette::Highlight).lighter(180);
    return style;
}

void DrawCellText(QPainter &painter, const QRect &rect, const TCellStyle &style, const QString &text)
{
    painter.fillRect(rect, style.Fill);
    painter.setFont(style.Font);
    painter.setPen(style.Text);
    // The text is inset by 2 pixels on each side, and elision uses that narrower width.
    const QRect area = rect.adjusted(2, 0, -2, 0);
    const QString shown = QFontMetrics(style.Font).elidedText(text, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace GridRowPaint
