#pragma once
// The look of the setpoint grids' cells, shared by the main window's grid and the setpoint-file writer's: a plain
// heading row, striped data rows, the selected row bold and blue.

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace GridRowPaint {

struct TCellStyle
{
    QFont Font;
    QColor Text;
    QColor Fill;
};

// Row 0 is the heading row.
TCellStyle CellStyle(const QStyleOptionViewItem &option, int row, bool selected);
// Fills the cell and draws the text on one line, vertically centred, left-aligned, elided at its end.
void DrawCellText(QPainter &painter, const QRect &rect, const TCellStyle &style, const QString &text);

} // namespace GridRowPaint
