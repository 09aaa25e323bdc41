// The setpoint tree and grid of the main window.
#include "formmain.h"

#include "mainwindow/forms.h"
#include "mainwindow/gridrowpaint.h"
#include "mainwindow/inputdialog.h"

#include "link/apptools.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "platform/localeformat.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cmath>

namespace {

// Fields of a profile row record: name 1, minimum 3, maximum 4, decimals 5, offset 6, data
// position 8, type 9, bit names 10, help id 18.
constexpr int NameField = 1, MinField = 3, MaxField = 4, DecimalsField = 5, OffsetField = 6, PositionField = 8,
              TypeField = 9, BitNamesField = 10, HelpIdField = 18;
// Name, value, unit, minimum and maximum, as SetpointCellText gives them.
constexpr int GridColumns = 5;
// CopyDeviceRows copies cells 0 to 19 of each grid row.
constexpr int DeviceRowCells = 20;

// An unreadable row's range and scaling are unknown, so no value can be checked or scaled for it; a row the
// datalog line has no value for would open on a value the unit never sent.
bool refuseRowEntry(const TFormMain &form, int index)
{
    const QString name = AppTools::GetRecordField(form.ListedRows.at(index), NameField).trimmed();
    if (form.UnreadableListedRows.contains(index)) {
        platform::prompts().showMessage(
            QStringLiteral("The profile row of \"%1\" is unreadable (minimum, maximum, decimals, offset or data "
                           "position is not a whole number): its value cannot be entered.")
                .arg(name));
        return true;
    }
    // An empty ValueTexts means no line has been converted yet; that case is not refused here, and
    // the callers return after PrepareValueEntry instead.
    if (!form.ValueTexts.isEmpty() && form.ValueTexts.value(index).isEmpty()) {
        platform::prompts().showMessage(
            QStringLiteral("The datalog line has no value for \"%1\": its value cannot be entered.").arg(name));
        return true;
    }
    return false;
}

// Throws ConvertError at a field that is not whole, naming its trimmed text and what; a minimum of
// "1.5" gives "'1.5' is not a whole number (minimum)".
int requireWhole(const QString &row, int field, const char *what)
{
    int value = 0;
    if (!AppTools::ReadWhole(AppTools::GetRecordField(row, field), value))
        throw AppTools::ConvertError(QStringLiteral("'%1' is not a whole number (%2)")
                                         .arg(AppTools::GetRecordField(row, field).trimmed(), QLatin1String(what)));
    return value;
}

// The character the program's code page gives a byte.
QString ansiChar(int byte)
{
    // Only the low 8 bits are used, so 0x4142 gives the character of 0x42.
    return platform::decodeWindows1252(QByteArray(1, char(byte & 0xFF)));
}

// Returns the text after the first '=' of the first line whose key matches case-insensitively;
// "12=bar" with key "12" gives "bar", and no match gives an empty string.
QString unitText(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// Paints every cell from the window's lists; the grid's own cells stay empty.
class SetpointGridDelegate : public QStyledItemDelegate
{
public:
    SetpointGridDelegate(TFormMain &form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    // Row 0 is painted from SetpointHeadlines; grid row r shows listed row r−1, and only data rows
    // can be drawn as selected.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column();
        const int row = index.row();
        const QItemSelectionModel *selection = m_form.SetpointGrid->selectionModel();
        const bool selected = row > 0 && selection && selection->isRowSelected(row, QModelIndex());
        const QString text = row == 0 ? m_form.SetpointHeadlines.value(col) : cellText(col, row - 1);
        // save and restore keep the painter's state from carrying over to the next cell.
        painter->save();
        GridRowPaint::DrawCellText(*painter, option.rect, GridRowPaint::CellStyle(option, row, selected), text);
        painter->restore();
    }

private:
    QString cellText(int col, int index) const { return m_form.SetpointCellText(col, index); }

    TFormMain &m_form;
};

// Forwards the tree's and the grid's keys and mouse presses to the window's handlers; nothing is consumed.
class SetpointEventFilter : public QObject
{
public:
    SetpointEventFilter(TFormMain &form, QObject *parent) : QObject(parent), m_form(form) {}

protected:
    // Handler exceptions are logged so none leaves Qt's event dispatch.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        try {
            if (watched == m_form.SetpointGrid && event->type() == QEvent::KeyPress) {
                const QString text = static_cast<QKeyEvent *>(event)->text();
                // Only the first character of the key text is passed; keys without text, such as
                // arrows, are ignored.
                if (!text.isEmpty())
                    m_form.SetpointGridKeyPress(text.at(0));
            } else if (watched == m_form.SetpointGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // rowAt gives -1 below the last row, which SetpointGridDblClick refuses like the
                // headline row 0.
                m_form.SetpointGridDblClick(m_form.SetpointGrid->rowAt(mouse->position().toPoint().y()));
            } else if (watched == m_form.SetpointTreeView && event->type() == QEvent::KeyPress) {
                const QString text = static_cast<QKeyEvent *>(event)->text();
                if (!text.isEmpty())
                    m_form.SetpointTreeViewKeyPress(text.at(0));
            } else if (watched == m_form.SetpointTreeView->viewport() && event->type() == QEvent::MouseButtonPress) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // The global position, since the popup opens in screen coordinates.
                m_form.SetpointTreeViewMouseDown(mouse->button(), mouse->globalPosition().toPoint());
            }
        } catch (const std::exception &e) {
            m_form.LogEvent(QStringLiteral("Setpoint grid: ") + QString::fromUtf8(e.what()));
        }
        // The base filter returns false, so the tree and grid still handle every event themselves.
        return QObject::eventFilter(watched, event);
    }

private:
    TFormMain &m_form;
};

} // namespace

void TFormMain::ConnectSetpointControls()
{
    SetpointTreeView->setIndentation(19);
    SetpointTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    SetpointGrid->setColumnCount(GridColumns);
    // The one fixed row holds the headlines; data rows start at row 1.
    SetpointGrid->setRowCount(1);
    SetpointGrid->setFixedRows(1);
    SetpointGrid->horizontalHeader()->hide();
    SetpointGrid->verticalHeader()->hide();
    SetpointGrid->verticalHeader()->setDefaultSectionSize(16);
    SetpointGrid->verticalHeader()->setMinimumSectionSize(8);
    SetpointGrid->horizontalHeader()->setDefaultSectionSize(120);
    SetpointGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetpointGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SetpointGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetpointGrid->setShowGrid(true);
    // Grid cells are never filled; the delegate paints every text from the window's lists.
    SetpointGrid->setItemDelegate(new SetpointGridDelegate(*this, SetpointGrid));

    auto *filter = new SetpointEventFilter(*this, this);
    // The window is the filter's parent, and SetpointFilter keeps a pointer to it.
    SetpointFilter = filter;
    SetpointGrid->installEventFilter(filter);
    // Mouse events reach the viewport, not the view, so both are watched.
    SetpointGrid->viewport()->installEventFilter(filter);
    SetpointTreeView->installEventFilter(filter);
    SetpointTreeView->viewport()->installEventFilter(filter);

    connect(SetpointTreeView, &QTreeWidget::itemClicked, this, [this] {
        try {
            SetpointTreeViewClick();
        } catch (const std::exception &e) {
            LogEvent(QStringLiteral("Setpoint tree: ") + QString::fromUtf8(e.what()));
        }
    });
    connect(SetpointGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { SetpointGridSelectCell(col, row); });
}

// ---- tree

void TFormMain::BuildSetpointTree()
{
    // One top-level node per device, under it one child per distinct group found in cell 15 of the
    // device's grid rows.
    SetpointTreeView->clear();
    if (!ModbusPanel)
        return;
    const TMDeviceList &devices = ModbusPanel->Devices();
    for (int d = 0; d < devices.Count(); ++d) {
        const TMDevice *device = devices.GetItem(d);
        // A device without read requests still shows under its name; it has no groups.
        const QString rootText =
            device->ReadRequests.isEmpty() ? device->Name : AppTools::GetRecordField(device->ReadRequests.first(), 5);
        auto *root = new QTreeWidgetItem(SetpointTreeView, QStringList{rootText});
        for (const auto &grid : device->Grids) {
            if (!grid)
                continue;
            QStringList groups;
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QString group = grid->cell(15, r).trimmed();
                // Group "0" is left out; groups compare case-insensitively, so the first spelling
                // met is kept, and they are gathered per grid, so a group found in two grids gets
                // two nodes.
                if (group == QLatin1String("0") || groups.contains(group, Qt::CaseInsensitive))
                    continue;
                groups.append(group);
            }
            for (const QString &group : std::as_const(groups)) {
                // A blank cell trims to empty and gets no node.
                if (!group.isEmpty())
                    new QTreeWidgetItem(root, QStringList{group});
            }
        }
    }
}

// Acts only on a group node, a child of a top-level node: the rows of the matching device whose
// cell 15 equals the group become ListedRows, and the grid is resized to them.
void TFormMain::SetpointTreeViewClick()
{
    const QTreeWidgetItem *node = SetpointTreeView->currentItem();
    if (!node || !node->parent() || node->parent()->parent())
        return;
    const QString deviceName = node->parent()->text(0);
    const QString group = node->text(0).trimmed();
    if (ModbusPanel) {
        const TMDeviceList &devices = ModbusPanel->Devices();
        for (int d = 0; d < devices.Count(); ++d) {
            const TMDevice *device = devices.GetItem(d);
            if (device->Name != deviceName)
                continue;
            // The link's selected device follows the tree.
            ModbusPanel->SelectDevice(d);
            ListedRows.clear();
            UnreadableListedRows.clear();
            HelpfileDoc.ParaIds.clear();
            for (const auto &grid : device->Grids) {
                if (!grid)
                    continue;
                for (int r = 0; r < grid->rowCount(); ++r) {
                    // An exact, case-sensitive match against the trimmed node text.
                    if (grid->cell(15, r).trimmed() != group)
                        continue;
                    const QString joined = AppTools::JoinFields(grid->rowTexts(r));
                    try {
                        // FormatSetpointRow throws on a minimum, maximum, offset or decimals that
                        // is not whole; a row that formats but has no whole data position is still
                        // listed as unreadable.
                        ListedRows.append(FormatSetpointRow(joined));
                        int position = 0;
                        if (!AppTools::ReadWhole(AppTools::GetRecordField(joined, PositionField), position))
                            UnreadableListedRows.append(int(ListedRows.size()) - 1);
                    } catch (const AppTools::ConvertError &e) {
                        // Listed as it stands: its value stays empty and the row is told once.
                        UnreadableListedRows.append(int(ListedRows.size()));
                        // Its index was recorded from the size before this append, so
                        // UnreadableListedRows names this very row.
                        ListedRows.append(joined);
                        // Each row text is logged only once, as long as ReportedBadRows holds it.
                        if (!ReportedBadRows.contains(joined)) {
                            ReportedBadRows.append(joined);
                            LogEvent(QStringLiteral("Setpoint row not readable: ") + QString::fromUtf8(e.what()) +
                                     QStringLiteral(": ") + joined);
                        }
                    }
                }
            }
        }
    }
    // While GridReady is 0, RefreshSetpointValues leaves ValueTexts alone, so the cleared values
    // stay cleared until the lists and row count are set.
    GridReady = 0;
    ValueTexts.clear();
    // One row more than the listed rows, for the headline row: 12 listed rows give 13 grid rows.
    SetpointGrid->setRowCount(int(ListedRows.size()) + 1);
    SetpointGrid->viewport()->update();
    CurrentModbusID = -1;
    if (ModbusPanel) {
        try {
            // -1 when the device name is not found; key presses and double clicks then prepare an
            // entry but open no dialog.
            CurrentModbusID = ModbusPanel->NodeAddressOfDevice(deviceName);
        } catch (const AppTools::ListIndexError &) {
            CurrentModbusID = -1;
        }
    }
    GridReady = 1;
    // With logging off, the values of the loaded datalog's last line.
    if (!Logging && GraphHoldsFileData && !LastLoadedLine.isEmpty())
        RefreshSetpointValues(LastLoadedLine);
}

// Enter, character 13, acts like a click on the current node.
void TFormMain::SetpointTreeViewKeyPress(QChar Key)
{
    if (Key == QChar(13))
        SetpointTreeViewClick();
}

void TFormMain::SetpointTreeViewMouseDown(Qt::MouseButton Button, const QPoint &GlobalPos)
{
    // Only a right press on a top-level node stores its text as PopupDevice and opens
    // Setpointpopup at the pointer.
    if (Button != Qt::RightButton)
        return;
    const QTreeWidgetItem *node = SetpointTreeView->currentItem();
    if (!node || node->parent())
        return;
    PopupDevice = node->text(0);
    Setpointpopup->popup(GlobalPos);
}

// ---- rows and values

QString TFormMain::SetpointCellText(int Col, int Index) const
{
    // Index is 0-based in ListedRows; value() gives an empty row for an index out of range.
    if (ListedRows.isEmpty())
        return QString();
    const QString row = ListedRows.value(Index);
    switch (Col) {
    case 0:
        return AppTools::GetRecordField(row, NameField).trimmed();
    case 1: {
        // Empty before any line has been converted, "--" for a row without a value, else the
        // special type text or the plain scaled value.
        if (ValueTexts.isEmpty())
            return QString();
        if (ValueTexts.value(Index).isEmpty())
            return QStringLiteral("--"); // no value: the row is unreadable or the line lacks its field
        const QString special = FormatValueText(Index);
        return special.isEmpty() ? ValueTexts.value(Index) : special;
    }
    case 2: {
        const QString type = AppTools::GetRecordField(row, TypeField).trimmed();
        // With unit lines loaded, the type is looked up as a key in DataUnits, and a type not
        // found there shows empty.
        return DataUnits.isEmpty() ? type : unitText(DataUnits, type);
    }
    case 3:
        return AppTools::GetRecordField(row, MinField).trimmed();
    case 4:
        return AppTools::GetRecordField(row, MaxField).trimmed();
    default:
        return QString();
    }
}

// Returns the row with minimum and maximum replaced by their shown values; ConvertError is thrown
// at the first of minimum, maximum, offset and decimals that is not whole.
QString TFormMain::FormatSetpointRow(const QString &Row)
{
    QStringList fields;
    AppTools::SplitRecord(Row, fields);
    // Before the numbers are read: a row listed unreadable keeps the help ids in step with the listed rows.
    if (fields.size() > HelpIdField)
        HelpfileDoc.ParaIds.append(fields.at(HelpIdField));
    const int minimum = requireWhole(Row, MinField, "minimum");
    const int maximum = requireWhole(Row, MaxField, "maximum");
    const int offset = requireWhole(Row, OffsetField, "offset");
    const int decimals = requireWhole(Row, DecimalsField, "decimals");
    // Pads a short field list so that index MaxField exists for the two writes below.
    while (fields.size() <= MaxField)
        fields.append(QString());
    fields[MinField] = AppTools::ScaleRawToShown(minimum, decimals, offset);
    fields[MaxField] = AppTools::ScaleRawToShown(maximum, decimals, offset);
    // SplitRecord keeps a field's quotes, so a plain join gives the row back as it was written.
    return fields.join(QLatin1Char(';'));
}

void TFormMain::ConvertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows)
{
    // Values for every row; with GridValues false a missing line field is not checked and goes to
    // RawFieldValue as it is found.
    convertRowValues(Line, Values, Rows, false);
}

// Values gets one entry per row in row order, so its indexes match Rows; an unreadable row, or for
// the grid a missing line value, gives an empty entry.
void TFormMain::convertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows, bool GridValues)
{
    // '.' is set as the decimal separator before any number is converted and stays set afterwards.
    platform::SetDecimalSeparator(QLatin1Char('.'));
    Values.clear();
    // Every datalog line comes here: the line is split once, not once per row.
    const QStringList lineFields = AppTools::ParseFields(Line);
    for (const QString &row : Rows) {
        const QStringList rowFields = AppTools::ParseFields(row);
        int position = 0, offset = 0, decimals = 0;
        const bool readable = AppTools::ReadWhole(rowFields.value(PositionField), position) &&
                              AppTools::ReadWhole(rowFields.value(OffsetField), offset) &&
                              AppTools::ReadWhole(rowFields.value(DecimalsField), decimals);
        if (!readable) {
            // One bad row must not cost the rows after it, nor the datalog line's later receivers.
            Values.append(QString());
            if (!ReportedBadRows.contains(row)) {
                ReportedBadRows.append(row);
                LogEvent(QStringLiteral("Setpoint row not readable (data position, offset or decimals): ") + row);
            }
            continue;
        }
        int sent = 0;
        // For the grid only: a negative position, or a line field that is not a whole number,
        // gives no value, as does position 20 on a 15-field line.
        if (GridValues && (position < 0 || !AppTools::ReadWhole(lineFields.value(position), sent))) {
            Values.append(QString());
            // The prefix keeps this report apart in ReportedBadRows from the unreadable-row report
            // of the same row.
            const QString key = QStringLiteral("no value: ") + row;
            if (!ReportedBadRows.contains(key)) {
                ReportedBadRows.append(key);
                LogEvent(
                    QStringLiteral("Setpoint row \"%1\": the datalog line has no value in field %2; shown as \"--\"")
                        .arg(AppTools::GetRecordField(row, NameField).trimmed())
                        .arg(position));
            }
            continue;
        }
        // RawFieldValue reads this row's field of the line, and ScaleRawToShown applies the
        // decimals and offset.
        const int raw = AppTools::RawFieldValue(row, lineFields.value(position));
        Values.append(AppTools::ScaleRawToShown(raw, decimals, offset));
    }
}

// Types 100 to 103 get their own text and any other type returns empty, so SetpointCellText shows
// the plain value; type 100 counts only when field 10 holds bit names.
QString TFormMain::FormatValueText(int Index) const
{
    const QString row = ListedRows.value(Index);
    const QString type = AppTools::GetRecordField(row, TypeField).trimmed();
    // A value that is not a whole number reads as 0.
    const int value = AppTools::WholeOr(ValueTexts.value(Index), 0);
    if (type == QLatin1String("100") && !AppTools::GetRecordField(row, BitNamesField).isEmpty()) {
        if (ValueTexts.isEmpty())
            return QString();
        const QString bits = AppTools::IntToBinText(value, 16);
        // The 16-digit text is shown as its first and last 8 digits with two spaces between.
        return bits.left(8) + QStringLiteral("  ") + bits.mid(8);
    }
    if (type == QLatin1String("101"))
        return QString::number(qint64(value & 0xFFFF) * 2);
    if (type == QLatin1String("102"))
        return ansiChar(value) + ansiChar(value >> 8);
    if (type == QLatin1String("103"))
        return ansiChar(value >> 8) + ansiChar(value);
    return QString();
}

void TFormMain::RefreshSetpointValues(const QString &Line)
{
    // Ignored while GridReady is not 1, that is, while a tree click rebuilds the rows.
    if (GridReady != 1)
        return;
    convertRowValues(Line, ValueTexts, ListedRows, true);
    if (SetpointGrid)
        SetpointGrid->viewport()->update();
}

// ---- grid events

void TFormMain::SetpointGridSelectCell(int, int ARow)
{
    // Grid row 1 is listed row 0, so its help id sits at ARow−1; the headline row or an id that is
    // not whole gives ParaId 0.
    HelpfileDoc.ParaId = AppTools::WholeOr(HelpfileDoc.ParaIds.value(ARow - 1), 0);
}

void TFormMain::SetpointGridKeyPress(QChar Key)
{
    // Values are entered only while logging.
    if (ListedRows.isEmpty() || !Logging)
        return;
    const int r = SetpointGrid->currentRow();
    // r is a grid row, and 1 to ListedRows.size() maps to listed index r−1.
    if (r < 1 || r > ListedRows.size() || refuseRowEntry(*this, r - 1))
        return;
    PrepareValueEntry(ListedRows.at(r - 1));
    // No values yet: the request is prepared but no dialog opens.
    if (ValueTexts.isEmpty())
        return;
    // Digits, signs and separators start a fresh entry with the key, except on bit rows, which
    // start from the current value; any other key opens on the current value, fully selected.
    if (Key == QLatin1Char(',') || Key == QLatin1Char('-') || Key == QLatin1Char('.') ||
        (Key >= QLatin1Char('0') && Key <= QLatin1Char('9'))) {
        const bool bitRow = AppTools::GetRecordField(ListedRows.at(r - 1), TypeField).trimmed() == QLatin1String("100");
        ValueEntryRequest.ValueText = bitRow ? ValueTexts.value(r - 1) : QString(Key);
        ValueEntryRequest.SelectAll = 0;
    } else {
        ValueEntryRequest.ValueText = ValueTexts.value(r - 1);
        ValueEntryRequest.SelectAll = 1;
    }
    // Without the device's node address no dialog opens.
    if (CurrentModbusID != -1)
        OpenValueEntry();
}

void TFormMain::SetpointGridDblClick(int ARow)
{
    if (ListedRows.isEmpty() || !Logging)
        return;
    if (ARow < 1 || ARow > ListedRows.size() || refuseRowEntry(*this, ARow - 1))
        return;
    // A double click always opens on the current value, fully selected.
    PrepareValueEntry(ListedRows.at(ARow - 1));
    if (ValueTexts.isEmpty())
        return;
    ValueEntryRequest.ValueText = ValueTexts.value(ARow - 1);
    ValueEntryRequest.SelectAll = 1;
    if (CurrentModbusID != -1)
        OpenValueEntry();
}

// The request is reset and the dialog's id, address and value fields are emptied, so nothing from
// an earlier entry carries over.
void TFormMain::PrepareValueEntry(const QString &Row)
{
    ValueEntryRequest = TValueEntryRequest();
    ValueEntryRequest.RecordText = Row;
    if (!InputDialog)
        return;
    for (QLineEdit *edit : {InputDialog->EId, InputDialog->EAdress, InputDialog->EValue}) {
        if (edit)
            edit->clear();
    }
    InputDialog->RecordText = Row;
}

void TFormMain::OpenValueEntry()
{
    // The dialog gets the value and selection first, whichever of the two ways opens the entry.
    if (InputDialog) {
        InputDialog->ValueText = ValueEntryRequest.ValueText;
        InputDialog->SelectAll = quint8(ValueEntryRequest.SelectAll);
    }
    // ShowValueEntry, when set, is used instead of the modal dialog.
    if (ShowValueEntry)
        ShowValueEntry();
    else if (InputDialog)
        InputDialog->exec(); // its result is not needed: the next datalog line shows the written value
}

// ---- layout and copies

void TFormMain::SizeSetpointColumns()
{
    // The width is split into 7 units, 3 for the name and 1 each for the others: a 705-pixel
    // viewport gives u = 100 and widths 300, 100, 100, 100, 100.
    const int u = (SetpointGrid->viewport()->width() - 5) / 7;
    SetpointGrid->setColumnWidth(0, 3 * u);
    for (int c = 1; c < GridColumns; ++c)
        SetpointGrid->setColumnWidth(c, u);
}

void TFormMain::LayoutSetpointGrid()
{
    SizeSetpointColumns();
    SetpointTreeView->expandAll();
    if (auto *split = qobject_cast<QSplitter *>(CategoryPanelSetpoints->parentWidget())) {
        const int h = PanelGroupSetpoints->contentsRect().height();
        // Two thirds of the panel height go to the first pane and one third to the second: 300
        // gives 200 and 100.
        split->setSizes({(h / 3) * 2, h / 3});
    }
    CategoryPanelDebug->setVisible(true);
}

// Copies the rows of the first device's grids only, in grid order, into Grid with 20 columns,
// writing from row 0 on while the row count grows by each grid's rows.
void TFormMain::CopyDeviceRows(platform::StringGrid &Grid)
{
    Grid.setColumnCount(DeviceRowCells);
    if (!ModbusPanel || ModbusPanel->Devices().Count() == 0)
        return;
    const TMDevice *device = ModbusPanel->Devices().GetItem(0);
    int next = 0;
    for (const auto &grid : device->Grids) {
        if (!grid)
            continue;
        Grid.setRowCount(Grid.rowCount() + grid->rowCount());
        for (int r = 0; r < grid->rowCount(); ++r, ++next) {
            for (int c = 0; c < DeviceRowCells; ++c)
                Grid.setCell(c, next, grid->cell(c, r));
        }
    }
}
