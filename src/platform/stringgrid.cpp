/*
 * A QTableWidget without headers, addressed column first like a string grid, whose fixed rows
 * (those isFixedRow names) are painted as headings by a delegate and cannot be edited or selected.
 * Cells that were never given text hold no item and read as empty.
 */
#include "stringgrid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace platform {

namespace {

// Paints fixed rows like headings, whatever items they hold.
class FixedRowDelegate : public QStyledItemDelegate
{
public:
    explicit FixedRowDelegate(StringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Fixed rows take the button colours and lose the selected look even when the model still
        // marks them selected.
        if (m_grid->isFixedRow(index.row())) {
            option->backgroundBrush = option->palette.button();
            option->palette.setBrush(QPalette::Text, option->palette.buttonText());
            option->state &= ~QStyle::State_Selected;
        }
    }

private:
    const StringGrid *m_grid;
};

} // namespace

StringGrid::StringGrid(QWidget *parent) : StringGrid(0, 0, parent) {}

StringGrid::StringGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new FixedRowDelegate(this));
}

QString StringGrid::cell(int col, int row) const
{
    // Arguments come as column, row; QTableWidget wants row, column.
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString &text)
{
    // Cells outside the grid are ignored.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    if (QTableWidgetItem *it = item(row, col)) {
        it->setText(text);
    } else if (!text.isEmpty()) {
        setItem(row, col, new QTableWidgetItem(text));
    }
}

QStringList StringGrid::rowTexts(int row) const
{
    QStringList cells;
    if (row < 0 || row >= rowCount())
        return cells;
    const int columns = columnCount();
    cells.reserve(columns);
    for (int col = 0; col < columns; ++col)
        cells.append(cell(col, row));
    return cells;
}

void StringGrid::setRowTexts(int row, const QStringList &cells)
{
    if (row < 0 || row >= rowCount())
        return;
    // The grid only grows to fit the list; columns past the list's end are set to empty text.
    if (cells.size() > columnCount())
        setColumnCount(int(cells.size()));
    const int columns = columnCount();
    for (int col = 0; col < columns; ++col)
        setCell(col, row, col < cells.size() ? cells.at(col) : QString());
}

void StringGrid::setFixedRows(int n)
{
    m_fixedRows = qMax(0, n);
    // selectionCommand only stops new selections, so cells already selected in rows that have just
    // become fixed are dropped here.
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (isFixedRow(index.row()))
            selectionModel()->select(index, QItemSelectionModel::Deselect);
    }
    viewport()->update();
}

bool StringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Returning false tells the view that no editor was opened.
    if (isFixedRow(index.row()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

QItemSelectionModel::SelectionFlags StringGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // NoUpdate leaves the selection as it is when a fixed row is clicked.
    if (isFixedRow(index.row()))
        return QItemSelectionModel::NoUpdate;
    return QTableWidget::selectionCommand(index, event);
}

} // namespace platform
