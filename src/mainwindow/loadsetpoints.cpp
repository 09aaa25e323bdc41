/*
 * Loads a setpoint CSV file into a three-column grid (name, shown value, tick box) and writes the
 * raw values of the ticked rows to the unit one at a time through UnitPutBack and the host's
 * confirmed write. Each outcome becomes a coloured line in a result list and a line of a CSV file
 * under log/systemlog. LoadSetpointFile must run first: it fills FileRows and DisplayTexts, which
 * the painting delegate reads. ButWriteSetpointsClick then builds WriteValues and WriteNames from
 * the ticked rows and passes them to WriteSetpoints. ProductionMode comes from the main window's
 * test page; it hides the grid and its buttons, writes on the production timer and closes after
 * the run. m_running blocks Close and Esc while writes are under way, and m_clickBusy stops
 * re-entrant tick clicks.
 */
#include "loadsetpoints.h"

#include "formmain.h"
#include "formmain_toolhost.h"
#include "forms.h"
#include "gridrowpaint.h"
#include "link/apptools.h"
#include "link/busaction.h"
#include "link/confirmedwrite.h"
#include "link/unitputback.h"
#include "platform/localeformat.h"
#include "platform/modbuscontrol.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "splashscreen.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

// Starts null; nothing in this file assigns it.
TLoadSetpoints *LoadSetpoints = nullptr;

namespace {

// Grid column that holds the tick state as cell text: "1" is ticked, and anything else counts as
// unticked.
constexpr int TickColumn = 2;
// Fallback handed to AppTools::WholeOr for a row's register text. A row whose address comes back
// as this value is skipped rather than written.
constexpr int NoRegister = 9999;
constexpr int BoxSize = 12;

// Text colours of the result lines: written, failed and skipped.
const QColor OkColour(0, 128, 0);
const QColor BadColour(255, 0, 0);
const QColor SkippedColour(128, 128, 128);

// The tick box of a cell: 12 x 12, its right edge 4 pixels inside the cell's, vertically centred.
QRect checkBoxIn(const QRect &cell)
{
    // Example: a cell at left 100, width 60 gives right 160 and left max(140, 100) + 4 = 144, so
    // the box spans 144..155. A cell at top 0 and height 20 gives top (20 - 12) / 2 = 4.
    const int right = cell.left() + cell.width();
    const int left = qMax(right - 20, cell.left()) + 4;
    const int top = cell.top() + (cell.height() - BoxSize) / 2;
    return QRect(left, top, BoxSize, BoxSize);
}

// The unit as both writers reach it: every row through the program's confirmed write while the cycle polls, done
// only when the unit then holds the value (read back from the poll where it polls the register, else through the
// read slot of the confirmed write's own write request).
UnitPutBack::TUnit setpointUnit()
{
    // The first callback yields no link when the host window is absent. The third reports whether
    // the host is logging.
    return UnitPutBack::PolledUnit(
        [] { return MainToolHost ? MainToolHost->Link() : nullptr; }, 0,
        [](const UnitPutBack::TWrite &W) {
            TConfirmedWrite *writer = MainToolHost ? MainToolHost->ConfirmedWrite() : nullptr;
            // With no host or no confirmed write, the row is answered as refused instead of being
            // attempted.
            if (!writer)
                return UnitPutBack::TAnswer{platform::ModbusControl::ResultRefused, QStringLiteral("no link")};
            // The program's own policy of the confirmed write decides how the write and its check
            // are carried out.
            return UnitPutBack::ConfirmedAnswer(*writer, W, writer->ProgramPolicy);
        },
        [] { return MainToolHost && MainToolHost->Logging(); });
}

QRect atLeastRowHigh(const platform::StringGrid &grid, QRect cell)
{
    // This is the 20 pixels set in buildControls.
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    // Only the height grows, and the top stays put. A 12-pixel-high rect therefore becomes 20
    // high, and the tick box is centred as for a full row.
    if (cell.height() < rowHeight)
        cell.setHeight(rowHeight);
    return cell;
}

// Sends the painting of every grid cell to the window's setpointgridDrawCell, so the headings,
// values and tick boxes are drawn there and not by the model.
class SetpointGridDelegate : public QStyledItemDelegate
{
public:
    SetpointGridDelegate(TLoadSetpoints &form, QObject *parent) : QStyledItemDelegate(parent), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // save/restore keeps the pen and brush set for one cell's tick mark from leaking into the
        // next cell.
        painter->save();
        m_form.setpointgridDrawCell(*painter, index.column(), index.row(), option.rect, option);
        painter->restore();
    }

private:
    TLoadSetpoints &m_form;
};

// Turns clicks on the grid and the result list into the window's handlers. The columns follow the grid's own
// width: the window's size is set before its layout has placed the grid.
class ClickFilter : public QObject
{
public:
    ClickFilter(TLoadSetpoints &form, QObject *parent) : QObject(parent), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize of the grid's viewport recomputes the column widths. In production mode the
        // grid is hidden, so this step is skipped.
        if (event->type() == QEvent::Resize && watched == m_form.setpointgrid->viewport() && m_form.ProductionMode != 1)
            m_form.SetColumnWidths();
        // Only left-button releases reach the handlers; every other event goes on unchanged.
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return QObject::eventFilter(watched, event);
        // An exception from a handler is logged here so it never leaves Qt's event dispatch.
        try {
            if (watched == m_form.setpointgrid->viewport())
                m_form.setpointgridClick(static_cast<QMouseEvent *>(event)->position().toPoint());
            else if (watched == m_form.ResultList->viewport())
                m_form.ResultListClick();
        } catch (const std::exception &e) {
            if (FormMain)
                FormMain->LogEvent(QStringLiteral("LoadSetpoints: ") + QString::fromUtf8(e.what()));
        }
        // The event is not consumed, so the view still handles the click itself, for example by
        // selecting the row.
        return QObject::eventFilter(watched, event);
    }

private:
    TLoadSetpoints &m_form;
};

} // namespace

// The controls must exist before FormCreate, because ReadMode records the 640 x 480 size that
// buildControls sets and the production look hides those controls.
TLoadSetpoints::TLoadSetpoints(QWidget *parent) : QDialog(parent)
{
    buildControls();
    FormCreate();
}

TLoadSetpoints::~TLoadSetpoints() = default;

void TLoadSetpoints::buildControls()
{
    setObjectName(QStringLiteral("LoadSetpoints"));
    setWindowTitle(QStringLiteral("LoadSetpoints"));
    // No border icons: the window is closed by its Close button, or by itself after a production run.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Plain layouts scale the controls with the window; the fonts keep their size.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    outer->addWidget(MainPanel);
    auto *panel = new QVBoxLayout(MainPanel);

    // The result list shares the grid's cell, so it always lies exactly over the grid.
    auto *gridArea = new QGridLayout();
    // One row and three columns to start with. Row 0 is the fixed heading row that the delegate
    // paints, which is why both Qt headers are hidden.
    setpointgrid = new platform::StringGrid(1, 3, MainPanel);
    setpointgrid->setObjectName(QStringLiteral("setpointgrid"));
    setpointgrid->setFixedRows(1);
    setpointgrid->horizontalHeader()->hide();
    setpointgrid->verticalHeader()->hide();
    setpointgrid->verticalHeader()->setDefaultSectionSize(20);
    setpointgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    setpointgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    setpointgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setpointgrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setpointgrid->setShowGrid(true);
    // The grid owns the delegate.
    setpointgrid->setItemDelegate(new SetpointGridDelegate(*this, setpointgrid));
    gridArea->addWidget(setpointgrid, 0, 0);

    ResultList = new QListWidget(MainPanel);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    ResultList->setFlow(QListView::TopToBottom);
    // White items, with light grey for the selected one, keep the green, red and grey text colours
    // readable.
    ResultList->setStyleSheet(QStringLiteral("QListWidget::item { background: white; }"
                                             "QListWidget::item:selected { background: rgb(230, 230, 230); }"));
    ResultList->hide();
    gridArea->addWidget(ResultList, 0, 0);
    panel->addLayout(gridArea, 1);

    ButPanel = new QWidget(MainPanel);
    ButPanel->setObjectName(QStringLiteral("ButPanel"));
    auto *buttons = new QHBoxLayout(ButPanel);
    // With autoDefault off, no button becomes the dialog's default, so Enter does not press Write.
    const auto button = [this, buttons](const char *name, const char *caption) {
        auto *b = new QPushButton(QLatin1String(caption), ButPanel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    ButcheckAll = button("ButcheckAll", "CheckAll");
    ButClearAll = button("ButClearAll", "UncheckAll");
    ButWriteSetpoints = button("ButWriteSetpoints", "Write");
    ButCancel = button("ButCancel", "Close");
    panel->addWidget(ButPanel);

    showpanel = new QWidget(MainPanel);
    showpanel->setObjectName(QStringLiteral("showpanel"));
    auto *show = new QHBoxLayout(showpanel);
    ProgressBar = new QProgressBar(showpanel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    progresslabel = new QLabel(showpanel);
    progresslabel->setObjectName(QStringLiteral("progresslabel"));
    show->addWidget(ProgressBar, 1);
    show->addWidget(progresslabel, 1);
    panel->addWidget(showpanel);

    // The production timer. LoadSetpointFile in production mode and StartProductionTimer enable
    // it, and hideEvent and the timer's own handler disable it.
    Timerproduction = new platform::Timer(this, 2000, false);
    Timerproduction->setObjectName(QStringLiteral("Timerproduction"));

    // Handlers run from window events and timers: nothing may escape them.
    const auto guarded = [this](const char *what, std::function<void()> handler) {
        return [this, what, handler] {
            try {
                handler();
            } catch (const std::exception &e) {
                logEvent(QStringLiteral("LoadSetpoints %1: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
                // An unattended run must still end, or the caller would wait for ever.
                if (ProductionMode == 1 && !m_running)
                    close();
            }
        };
    };
    connect(ButcheckAll, &QPushButton::clicked, this, guarded("CheckAll", [this] { ButcheckAllClick(); }));
    connect(ButClearAll, &QPushButton::clicked, this, guarded("UncheckAll", [this] { ButClearAllClick(); }));
    connect(ButWriteSetpoints, &QPushButton::clicked, this, guarded("Write", [this] { ButWriteSetpointsClick(); }));
    connect(ButCancel, &QPushButton::clicked, this, guarded("Close", [this] { ButCancelClick(); }));
    connect(Timerproduction, &platform::Timer::OnTimer, this,
            guarded("production timer", [this] { TimerproductionTimer(); }));

    // Clicks arrive at the viewports, not at the views, so the filter is installed on both
    // viewports.
    auto *filter = new ClickFilter(*this, this);
    setpointgrid->viewport()->installEventFilter(filter);
    ResultList->viewport()->installEventFilter(filter);

    // This size becomes DesignWidth and DesignHeight in ReadMode.
    resize(640, 480);
}

// ---- creation, modes, views

void TLoadSetpoints::FormCreate()
{
    FileRows.clear();
    DisplayTexts.clear();
    ResultLines.clear();
    // ReadMode decides ProductionMode, so the production look below depends on it.
    ReadMode();
    if (ProductionMode == 1)
        applyProductionLook(true);
}

void TLoadSetpoints::ReadMode()
{
    // Values are formatted with a point as the decimal separator.
    platform::SetDecimalSeparator(QLatin1Char('.'));
    // ProductionMode is 1 exactly when the main window exists and its test page is enabled.
    ProductionMode = FormMain && FormMain->TestPageEnabled ? 1 : 0;
    // Captured once here. LoadSetpointFile restores this size on every load, and the production
    // look fixes the window at it.
    DesignHeight = height();
    DesignWidth = width();
}

void TLoadSetpoints::applyProductionLook(bool On)
{
    // Close stays visible in both looks.
    ButcheckAll->setVisible(!On);
    ButClearAll->setVisible(!On);
    ButWriteSetpoints->setVisible(!On);
    if (On) {
        setpointgrid->hide();
        ShowResultList(true);
        // In production mode the window cannot be resized.
        setFixedSize(DesignWidth, DesignHeight);
        progresslabel->setText(QStringLiteral("ProductionsMode"));
    } else {
        // Lifts the fixed size again, so the window can be resized.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TLoadSetpoints::SetProductionMode(quint8 Mode)
{
    ProductionMode = Mode;
    // Switching off shows the grid buttons and the sizable border again, so the next manual use has them.
    applyProductionLook(Mode == 1);
}

void TLoadSetpoints::SetAutoClose(quint8 Value)
{
    // The grid, not the result list, is in front for the next load.
    ShowResultList(false);
    AutoClose = Value;
}

void TLoadSetpoints::StartProductionTimer()
{
    Timerproduction->setEnabled(true);
}

void TLoadSetpoints::RunModal(const QWidget *Opener)
{
    // The opener is held only while the modal run lasts, so that ButWriteSetpointsClick can pass
    // it into the bus action. It is cleared afterwards so that a later write carries none.
    m_opener = Opener;
    if (ShowModalHook)
        ShowModalHook();
    else
        exec();
    m_opener = nullptr;
}

void TLoadSetpoints::FormShow()
{
    // Every showing starts with the grid in front.
    ShowResultList(false);
}

void TLoadSetpoints::FormResize()
{
    // In production mode the window has a fixed size and a hidden grid, so there is nothing to lay
    // out.
    if (ProductionMode == 1)
        return;
    SetColumnWidths();
    PlaceResultList();
}

void TLoadSetpoints::ShowResultList(bool Show)
{
    PlaceResultList();
    // Exactly one of the two views is visible at any time.
    ResultList->setVisible(Show);
    setpointgrid->setVisible(!Show);
}

void TLoadSetpoints::PlaceResultList()
{
    // The list shares the grid's layout cell; a pending layout change is applied now.
    if (MainPanel->layout())
        MainPanel->layout()->activate();
}

void TLoadSetpoints::SetColumnWidths()
{
    setpointgrid->setColumnCount(3);
    // Four, two and one sevenths of the viewport width less 5 pixels. Example: a width of 600
    // gives u = 595 / 7 = 85, so the columns are 340, 170 and 85. A viewport narrower than 5
    // pixels gives 0.
    const int u = qMax(0, (setpointgrid->viewport()->width() - 5) / 7);
    setpointgrid->setColumnWidth(0, 4 * u);
    setpointgrid->setColumnWidth(1, 2 * u);
    setpointgrid->setColumnWidth(2, u);
}

void TLoadSetpoints::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLoadSetpoints::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TLoadSetpoints::closeEvent(QCloseEvent *event)
{
    // The run's own close() calls come after its scope guard has cleared m_running, so only closes
    // from outside the run are refused.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TLoadSetpoints::hideEvent(QHideEvent *event)
{
    // Closed before its automatic write: nothing may be written once nobody sees the window.
    Timerproduction->setEnabled(false);
    QDialog::hideEvent(event);
}

void TLoadSetpoints::reject()
{
    // Esc must not end the window in the middle of a run.
    if (!m_running)
        QDialog::reject();
}

void TLoadSetpoints::centreOnScreen()
{
    // A window not yet placed on a screen falls back to the primary screen.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void TLoadSetpoints::logEvent(const QString &Line) const
{
    if (FormMain)
        FormMain->LogEvent(Line);
}

// ---- loading

bool TLoadSetpoints::LoadSetpointFile(const QString &Path)
{
    // Every load starts at the design size, whatever size the user left the window at.
    resize(DesignWidth, DesignHeight);
    centreOnScreen();
    // Stops a production write that is still pending from an earlier load.
    Timerproduction->setEnabled(false);
    AppTools::ClearGrid(*setpointgrid, false);

    QStringList lines;
    QString error;
    // A file that cannot be read leaves LoadedFile empty and is both logged and shown.
    if (!platform::readTextLines(Path, lines, &error)) {
        LoadedFile.clear();
        const QString message = QStringLiteral("The setpoint file \"%1\" could not be read: %2").arg(Path, error);
        logEvent(message);
        platform::prompts().showMessage(message);
        return false;
    }
    FileRows = lines;
    logEvent(QStringLiteral("Number of setpoints ") + QString::number(lines.size()));

    bool accepted = false;
    if (lines.size() >= 4) {
        const QStringList header = AppTools::ParseFields(lines.at(3));
        logEvent(header.value(0));
        if (header.value(0) == QLatin1String("SetpointName")) {
            Headings = QStringList{header.value(0), header.value(2), QStringLiteral("Enabled")};
            setWindowTitle(lines.at(0) + QLatin1Char(' ') + lines.at(1));
            // The four header lines are dropped. A 10-line file therefore leaves 6 setpoint rows
            // in a grid of 7 rows, with row 0 holding the headings.
            FileRows.erase(FileRows.begin(), FileRows.begin() + 4);
            setpointgrid->setRowCount(int(FileRows.size()) + 1);
            // Values are formatted only outside production mode, where the grid is shown.
            if (ProductionMode != 1) {
                logEvent(QStringLiteral("productionmode = false"));
                // A cancelled formatting run clears everything it filled.
                if (!FormatRows()) {
                    // Nothing of the file stays half shown.
                    AppTools::ClearGrid(*setpointgrid, false);
                    FileRows.clear();
                    DisplayTexts.clear();
                    LoadedFile.clear();
                    logEvent(QStringLiteral("Loading the setpoint file was cancelled."));
                    return false;
                }
                SetColumnWidths();
                CheckAllRows(1);
                progresslabel->clear();
            } else {
                logEvent(QStringLiteral("productionmode = true"));
                progresslabel->setText(QStringLiteral("ProductionsMode"));
                CheckAllRows(1);
                // The timer's handler then starts the unattended write.
                Timerproduction->setEnabled(true);
            }
            accepted = true;
        }
    }
    // Only an accepted file is remembered. A file with a wrong header gives false.
    LoadedFile = accepted ? Path : QString();
    setpointgrid->viewport()->update();
    return accepted;
}

bool TLoadSetpoints::FormatRows()
{
    DisplayTexts.clear();
    logEvent(QStringLiteral("Formatsetpoint numbers ") + QString::number(FileRows.size()));
    int unreadable = 0;
    auto progress = platform::startProgress(QStringLiteral("Loading setpoint file"), FileRows.size());
    for (const QString &row : std::as_const(FileRows)) {
        // Each row appends exactly one entry, even an empty one, so DisplayTexts.size() is both
        // the progress step and the index that matches FileRows. A cancel returns with
        // DisplayTexts only partly filled, and the caller clears it.
        if (!progress->step(DisplayTexts.size()))
            return false;
        QString text;
        // Field 2 of a row is its raw value.
        const QString raw = AppTools::GetRecordField(row, 2);
        if (raw.trimmed().isEmpty()) {
            // Saved without a value (the unit sent none): nothing to show, and the write skips it.
            DisplayTexts.append(text);
            logEvent(QStringLiteral("Setpoint without a value: ") + AppTools::GetRecordField(row, 0).trimmed());
            continue;
        }
        try {
            // The whole row is passed, because the conversion reads the decimal and offset fields
            // as well as the raw text.
            text = AppTools::RawToDisplayText(row, raw);
        } catch (const std::exception &e) {
            // One bad row costs only its own shown value; it can still be written.
            ++unreadable;
            logEvent(QStringLiteral("Setpoint row not readable: ") + QString::fromUtf8(e.what()) +
                     QStringLiteral(": ") + row);
        }
        DisplayTexts.append(text);
        logEvent(text);
    }
    // The progress display ends before the message box that may follow.
    progress.reset();
    if (unreadable > 0)
        platform::prompts().showMessage(
            QStringLiteral("%1 setpoint row(s) of the file have a decimal or offset that is not a whole number; "
                           "their values are not shown.")
                .arg(unreadable));
    return true;
}

void TLoadSetpoints::CheckAllRows(int Tick)
{
    const QString text = Tick == 1 ? QStringLiteral("1") : QStringLiteral("0");
    // Row 0 holds the headings and gets no tick.
    for (int r = 1; r < setpointgrid->rowCount(); ++r)
        setpointgrid->setCell(TickColumn, r, text);
    setpointgrid->viewport()->update();
}

void TLoadSetpoints::ButcheckAllClick()
{
    CheckAllRows(1);
}

void TLoadSetpoints::ButClearAllClick()
{
    CheckAllRows(0);
}

void TLoadSetpoints::ButCancelClick()
{
    close();
}

void TLoadSetpoints::ResultListClick()
{
    if (ProductionMode != 1)
        ShowResultList(false);
}

// ---- grid

QRect TLoadSetpoints::CellCheckBoxRect(int ACol, int ARow) const
{
    // The rect comes from the model index, so it is in viewport coordinates and matches the click
    // positions that the filter passes in.
    const QRect cell =
        atLeastRowHigh(*setpointgrid, setpointgrid->visualRect(setpointgrid->model()->index(ARow, ACol)));
    return ACol == TickColumn ? checkBoxIn(cell) : cell;
}

void TLoadSetpoints::setpointgridDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                                          const QStyleOptionViewItem &Option)
{
    const QItemSelectionModel *selection = setpointgrid->selectionModel();
    // The heading row is never painted as selected.
    const bool selected = ARow > 0 && selection && selection->isRowSelected(ARow, QModelIndex());
    const GridRowPaint::TCellStyle style = GridRowPaint::CellStyle(Option, ARow, selected);
    if (ARow == 0) {
        GridRowPaint::DrawCellText(Canvas, Rect, style, Headings.value(ACol));
        return;
    }
    QString text;
    // Column 0 shows field 0 of the file row, trimmed. Column 1 shows the formatted value, which
    // is empty for unreadable rows and in production mode, where nothing was formatted.
    if (!FileRows.isEmpty() && ACol == 0)
        text = AppTools::GetRecordField(FileRows.value(ARow - 1), 0).trimmed();
    else if (!FileRows.isEmpty() && ACol == 1)
        text = DisplayTexts.value(ARow - 1);
    GridRowPaint::DrawCellText(Canvas, Rect, style, text);
    // Before a file is loaded, no tick boxes are drawn.
    if (FileRows.isEmpty() || ACol != TickColumn)
        return;

    const QRect box = checkBoxIn(atLeastRowHigh(*setpointgrid, Rect));
    const QPalette &pal = Option.palette;
    Canvas.fillRect(box, pal.color(QPalette::Window));
    Canvas.setPen(pal.color(QPalette::WindowText));
    Canvas.setBrush(Qt::NoBrush);
    // The outline is drawn 1 pixel inside so that the 12 x 12 frame stays within the filled box.
    Canvas.drawRect(box.adjusted(0, 0, -1, -1));
    if (setpointgrid->cell(TickColumn, ARow) == QLatin1String("1")) {
        QPen pen(pal.color(QPalette::WindowText), 2);
        Canvas.setPen(pen);
        // Check mark for a box at (144, 4): a = (146, 10), b = (149, 13), c = (153, 6), drawn as
        // two 2-pixel strokes.
        const QPoint a(box.left() + 2, box.top() + box.height() / 2);
        const QPoint b(box.left() + box.width() / 2 - 1, box.bottom() - 2);
        const QPoint c(box.right() - 2, box.top() + 2);
        Canvas.drawLine(a, b);
        Canvas.drawLine(b, c);
    }
}

void TLoadSetpoints::setpointgridClick(const QPoint &Pos)
{
    // A click that arrives while one is still being handled is dropped.
    if (m_clickBusy)
        return;
    m_clickBusy = true;
    const auto done = qScopeGuard([this] { m_clickBusy = false; });
    const int row = setpointgrid->rowAt(Pos.y());
    const int col = setpointgrid->columnAt(Pos.x());
    // rowAt gives -1 below the last row, and row 0 holds the headings, so both are ignored, as are
    // the other columns.
    if (row < 1 || col != TickColumn)
        return;
    // The hit area is the 12 x 12 box widened by 2 pixels on each side, which makes it 16 x 16.
    if (!CellCheckBoxRect(col, row).adjusted(-2, -2, 2, 2).contains(Pos))
        return;
    const bool ticked = setpointgrid->cell(TickColumn, row) == QLatin1String("1");
    setpointgrid->setCell(TickColumn, row, ticked ? QStringLiteral("0") : QStringLiteral("1"));
    setpointgrid->viewport()->update();
}

// ---- writing

void TLoadSetpoints::TimerproductionTimer()
{
    // Disabled first, so each enabling leads to exactly one write.
    Timerproduction->setEnabled(false);
    if (ProductionMode == 1 || AutoClose == 1)
        ButWriteSetpointsClick();
}

void TLoadSetpoints::ButWriteSetpointsClick()
{
    logEvent(QStringLiteral("Writing setpoint to device Status Productionmode ") +
             (ProductionMode == 1 ? QStringLiteral("True") : QStringLiteral("False")));
    // Logging is started only outside production mode. WriteSetpoints stops it again on both of
    // its paths.
    if (ProductionMode != 1 && FormMain)
        FormMain->StartLog(TBusAction{QStringLiteral("Write setpoints"), false, m_opener}, false, true);
    BuildWriteLists();
    if (ProductionMode == 1) {
        WriteSetpoints(false);
    } else {
        // The result list is brought to the front before the writes, so their lines appear in it
        // as they are added.
        ShowResultList(true);
        // Only a manual run ends with a message that must be answered.
        WriteSetpoints(true);
    }
}

void TLoadSetpoints::BuildWriteLists()
{
    ResultList->clear();
    WriteValues.clear();
    WriteNames.clear();
    for (int i = 0; i < FileRows.size(); ++i) {
        // Grid row i + 1 shows FileRows entry i.
        if (setpointgrid->cell(TickColumn, i + 1) != QLatin1String("1"))
            continue;
        const QStringList fields = AppTools::ParseFields(FileRows.at(i));
        // Each record holds the register text from field 7 and the raw value text from field 2.
        // WriteSetpoints parses them back in that order.
        WriteValues.append(AppTools::JoinFields({fields.value(7), fields.value(2)}));
        // The row's fields 0 and 1, which are used only for the result line.
        WriteNames.append(AppTools::JoinFields({fields.value(0), fields.value(1)}));
    }
    WriteRow = 0;
}

void TLoadSetpoints::addResultLine(const QString &Text, const QColor &Colour)
{
    auto *item = new QListWidgetItem(Text, ResultList);
    item->setForeground(Colour);
}

void TLoadSetpoints::WriteSetpoints(bool ShowDone)
{
    // The loop reads these local copies, and endRun clears the member lists afterwards.
    const QStringList values = WriteValues;
    const QStringList names = WriteNames;
    ResultList->clear();
    ResultLines.clear();
    ResultFile.clear();
    ButPanel->hide();
    ProgressBar->setRange(0, int(values.size()));
    ProgressBar->setValue(0);
    ProgressBar->show();
    progresslabel->show();
    ErrorCount = 0;

    const auto endRun = [this] {
        ProgressBar->hide();
        progresslabel->hide();
        WriteValues.clear();
        WriteNames.clear();
        ButPanel->show();
    };

    // Nothing is ticked. The log that ButWriteSetpointsClick started is stopped here, and the grid
    // comes back so that rows can be ticked.
    if (values.isEmpty()) {
        endRun();
        if (FormMain)
            FormMain->StopLog(FormMain->TrafficButton);
        ShowResultList(false);
        platform::prompts().showMessage(QStringLiteral("Please select a setpoint..."));
    } else {
        m_running = true;
        {
            // m_running is cleared even if a write throws, so the window can be closed again.
            const auto release = qScopeGuard([this] { m_running = false; });
            const UnitPutBack::TUnit unit = setpointUnit();
            for (int k = 0; k < values.size(); ++k) {
                WriteRow = k;
                const QStringList target = AppTools::ParseFields(values.at(k));
                const QString registerText = target.value(0);
                const QString rawText = target.value(1);
                ProgressBar->setValue(k);
                progresslabel->setText(QStringLiteral("Modbus num : ") + registerText + QStringLiteral(" Value : ") +
                                       rawText);
                int value = 0;
                // ReadWhole fails for text that is not a whole number, and such a row is then
                // skipped.
                const bool whole = AppTools::ReadWhole(rawText, value);
                const int address = AppTools::WholeOr(registerText, NoRegister);

                const QStringList shown = AppTools::ParseFields(names.value(k));
                QString line = QStringLiteral("Name: ") + shown.value(0) + QStringLiteral("Value: ") + shown.value(1) +
                               QStringLiteral(" WriteResult: -> ");
                if (address == NoRegister || !whole) {
                    // Nothing was written, so the last write's outcome says nothing about this row. A raw value
                    // that is no whole number ("abc", "12.7") is not the 0 it would otherwise become.
                    line += QStringLiteral("Skipped");
                    addResultLine(line, SkippedColour);
                } else {
                    // A failed row is counted and named; it never ends a production run, and the rows after it
                    // still go out: each row is a value of its own.
                    const UnitPutBack::TResult result = UnitPutBack::Run({{address, value}}, unit);
                    const bool written = result.Done();
                    line += written ? QStringLiteral("OK") : QStringLiteral("Bad");
                    addResultLine(line, written ? OkColour : BadColour);
                    if (!written) {
                        ++ErrorCount;
                        logEvent(QStringLiteral("Setpoint not written: ") + shown.value(0).trimmed() +
                                 QStringLiteral(", ") + result.Text(MainToolHost ? MainToolHost->Link() : nullptr));
                    }
                }
                // The result file gets the same text as the list, one line per ticked row, skipped
                // rows included.
                ResultLines.append(line);
            }
        }
        endRun();
        if (ProductionMode != 1 && FormMain)
            FormMain->StopLog(FormMain->TrafficButton);
        // An empty name means the save failed. saveResultFile has already reported that failure.
        ResultFile = saveResultFile();
        // The file's own message has told a failed save; this one must not claim it was saved.
        if (ShowDone)
            platform::prompts().showMessage(
                QStringLiteral("Setpointwrite is done. Number of Errors ") + QString::number(ErrorCount) +
                (ResultFile.isEmpty() ? QString() : QStringLiteral(" Resultfile saved in systemlog folder")));
        if (!ResultFile.isEmpty())
            logEvent(QStringLiteral("Saved file ") + ResultFile);
    }

    // A production run closes even when nothing was ticked.
    if (ProductionMode == 1)
        close();
    if (AutoClose == 1) {
        // AutoClose is reset first, so it acts only once.
        AutoClose = 0;
        close();
    }
}

QString TLoadSetpoints::saveResultFile()
{
    // The result file goes to log/systemlog under the current data root, and the folder is created
    // when it is missing.
    const QString folder = CurrentDataRoot() + QStringLiteral("log/systemlog/");
    QDir().mkpath(folder);
    // A Clock that has been set replaces the system time in the file name.
    const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
    const QString base = QStringLiteral("WriteMultibleSetpointsResult ") + AppTools::TimeStampDigits(now);
    // Two runs within one second, or two programs, keep both results.
    const QString path = platform::claimNewFileName(folder + base, QStringLiteral(".csv"));
    QString error;
    if (!platform::writeTextLines(path, ResultLines, &error)) {
        // The claimed name is given up, because no file was written under it.
        platform::releaseFileName(path);
        const QString message = QStringLiteral("The write result file \"%1\" could not be saved: %2").arg(path, error);
        logEvent(message);
        // An unattended run is not stopped by a message nobody answers.
        if (ProductionMode != 1)
            platform::prompts().showMessage(message);
        // An empty path tells the caller that nothing was saved, so its done message leaves out
        // the saved-file note.
        return QString();
    }
    return path;
}
