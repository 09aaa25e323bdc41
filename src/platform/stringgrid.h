#pragma once
// The program's string grid: a table of plain texts addressed (column, row), whose first rows may be fixed
// (shown greyed, neither selectable nor editable) as headings.

#include <QStringList>
#include <QTableWidget>

namespace platform {

class StringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit StringGrid(QWidget *parent = nullptr);
    StringGrid(int rows, int columns, QWidget *parent = nullptr);

    // Empty for a cell without text or outside the grid.
    QString cell(int col, int row) const;
    // A cell outside the grid is ignored: grow the grid first.
    void setCell(int col, int row, const QString &text);

    // All columnCount() cells of the row; empty list for a row outside the grid.
    QStringList rowTexts(int row) const;
    // Sets the row to exactly these cells (the rest of the row emptied), adding columns when there are more
    // cells than columns. A row outside the grid is ignored.
    void setRowTexts(int row, const QStringList &cells);

    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int n);
    bool isFixedRow(int row) const { return row >= 0 && row < m_fixedRows; }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    int m_fixedRows = 0;
};

} // namespace platform
