/*
 * A modal dialog that writes one value to a device register. Each time it is shown, FormShow
 * splits RecordText into fields: 1 title, 3 and 4 limits, 5 decimals, 6 offset, 7 address, 9 type,
 * 10 bit names. Send passes the typed text through ValueEntry, which turns it into a raw number,
 * checks it against the limits and the 16-bit register, and logs each step through FormMain. An
 * accepted value goes to FormMain's Modbus panel through UnitPutBack, and the outcome decides
 * whether the dialog closes and what ValueText keeps. Type 100 adds a 16-bit grid that sets the
 * value bit by bit; types 102 and 103 show it as two characters.
 */
#include "inputdialog.h"

#include "formmain.h"
#include "forms.h"
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/inifile.h"
#include "platform/localeformat.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "splashscreen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

// Up to 15 significant digits, so the logged limits show what the arithmetic produced.
QString generalNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// The trimmed field at index, or an empty text for an index outside the list, so a short record
// reads as empty fields.
QString field(const QStringList &fields, int index)
{
    return index >= 0 && index < fields.size() ? fields.at(index).trimmed() : QString();
}

// Keeps printable ASCII (32 to 126) and codes 129 to 255; any other character counts as 0, the
// same as a missing one.
int charCode(QChar c)
{
    const int code = c.unicode();
    return (code >= 32 && code <= 126) || (code >= 129 && code <= 255) ? code : 0;
}

} // namespace

// ---- entry rules, free of the window

namespace ValueEntry {

// Positions within a record: 3 minimum, 4 maximum, 5 decimals, 6 offset, 9 type code; the limits
// stay texts and only CheckRange parses them.
TEntryRow ReadEntryRow(const QStringList &fields)
{
    TEntryRow row;
    row.Decimals = AppTools::WholeOr(field(fields, 5), 0);
    row.Offset = AppTools::WholeOr(field(fields, 6), 0);
    row.Minimum = field(fields, 3);
    row.Maximum = field(fields, 4);
    row.TypeCode = field(fields, 9);
    return row;
}

// Turns the shown limits into raw units and compares p - Offset with them. With Decimals 1, Offset
// 0 and limits "0" and "10.5", MinRaw is 0 and MaxRaw 105, so p 105 passes and p 106 does not. A
// negative Decimals divides instead: -2 turns a limit of 500 into 5.
TRangeResult CheckRange(const TEntryRow &row, int p)
{
    TRangeResult r;
    double minimum = 0;
    double maximum = 0;
    // A limit that ParseReal refuses with a nonzero code counts as 0.
    if (AppTools::ParseReal(row.Minimum, minimum) != 0)
        minimum = 0;
    if (AppTools::ParseReal(row.Maximum, maximum) != 0)
        maximum = 0;
    const int d = row.Decimals;
    const int o = row.Offset;
    const double scale = std::pow(10.0, std::abs(d));
    if (d <= 0) {
        r.MinRaw = minimum / scale - o;
        r.MaxRaw = maximum / scale - o;
    } else {
        r.MinRaw = minimum * scale - o;
        r.MaxRaw = maximum * scale - o;
    }
    r.Compared = qint64(p) - o;
    // The limits come from shown texts; rounding noise must not refuse the limit itself.
    const double slack = 1e-9 * std::max(1.0, std::max(std::fabs(r.MinRaw), std::fabs(r.MaxRaw)));
    // With MaxRaw 105 the slack is 1.05e-7, far below one raw step, so only rounding noise is
    // absorbed.
    r.InRange = r.MinRaw - slack <= double(r.Compared) && double(r.Compared) <= r.MaxRaw + slack;
    // The log lines are returned, not written, so these free functions need no window; the callers
    // pass them to Log.
    r.Log << QStringLiteral("Start TestBlock")
          << QStringLiteral("ComparedValue ") + QString::number(r.Compared) + QStringLiteral(" Decimal: ") +
                 QString::number(d) + QStringLiteral(" Min: ") + generalNumber(r.MinRaw) + QStringLiteral(" Max: ") +
                 generalNumber(r.MaxRaw) + QStringLiteral(" offset ") + QString::number(o) +
                 QStringLiteral(" Result ") + (r.InRange ? QStringLiteral("True") : QStringLiteral("False"))
          << QStringLiteral("End TestBlock");
    return r;
}

// Packs two characters into one 16-bit number: "AB" gives 65*256+66 = 16706 high byte first and
// 65+256*66 = 16961 otherwise. A single character leaves the other byte 0.
int CharsToValue(const QString &text, bool highByteFirst)
{
    if (text.isEmpty())
        return 0;
    const int first = charCode(text.at(0));
    const int second = text.size() > 1 ? charCode(text.at(1)) : 0;
    return highByteFirst ? 256 * first + second : first + 256 * second;
}

// The reverse of CharsToValue over the two low bytes. Zero bytes are left out, so 65 becomes "A"
// in either order and 0 becomes an empty text.
QString ValueToChars(int value, bool highByteFirst)
{
    const int low = value & 0xFF;
    const int high = (value >> 8) & 0xFF;
    QString text;
    for (int code : highByteFirst ? QList<int>{high, low} : QList<int>{low, high})
        if (code != 0)
            text += QChar(code);
    return text;
}

// For type 102 (low byte first) and type 103 (high byte first), the typed characters are first
// replaced by their packed number. A nonzero Code from ParseReal or ShownTextToRaw ends the
// evaluation with Accepted false. WriteValue is set only when the value is in range and fits a
// register.
TSendResult EvaluateEntry(const TEntryRow &row, const QString &text)
{
    TSendResult r;
    QString t = text;
    if (row.TypeCode == QLatin1String("102") || row.TypeCode == QLatin1String("103"))
        t = QString::number(CharsToValue(text, row.TypeCode == QLatin1String("103")));
    r.Code = AppTools::ParseReal(t, r.Value);
    if (r.Code != 0)
        return r;
    int p = 0;
    r.Code = AppTools::ShownTextToRaw(t, row.Decimals, 0, p);
    if (r.Code != 0)
        return r;
    r.Log << QStringLiteral("start Input write value")
          << QStringLiteral("decimal: ") + QString::number(row.Decimals) + QStringLiteral(" Input value: ") + text +
                 QStringLiteral(" FloatValue: ") + generalNumber(r.Value) + QStringLiteral(" sValue: ") +
                 QString::number(p) + QStringLiteral(" offset ") + QString::number(row.Offset)
          << QStringLiteral("End input value");
    const TRangeResult range = CheckRange(row, p);
    r.Log << range.Log;
    // The register gets p less the offset, the same number CheckRange compared.
    const qint64 value = qint64(p) - row.Offset;
    r.Accepted = range.InRange && TModbusPanel::FitsRegister(value);
    if (r.Accepted)
        r.WriteValue = int(value);
    return r;
}

// Writes through the write slot of the panel's selected device and returns the outcome the panel
// reports.
TWriteOutcome QueueWrite(TModbusPanel &panel, int address, int value)
{
    return panel.SlotWrite(panel.WriteIndexOfDevice(panel.SelectedDevice()), address, value);
}

// Runs one register write through UnitPutBack; its callback queues the write on the panel and
// turns each outcome into an answer code. out.Outcome keeps the last callback's outcome, and
// out.Count keeps what Run reports for the unit.
TEntryWrite WriteHeld(TModbusPanel &panel, int address, int value)
{
    TEntryWrite out;
    // The unit getter and the polling check go through a QPointer, which turns null once the panel
    // is destroyed.
    const QPointer<TModbusPanel> link(&panel);
    const auto write = [&out, &panel](const UnitPutBack::TWrite &W) {
        out.Outcome = QueueWrite(panel, W.Register, W.Value);
        switch (out.Outcome) {
        case TWriteOutcome::Written:
            return UnitPutBack::TAnswer{0, QString()};
        case TWriteOutcome::Failed:
            return UnitPutBack::TAnswer{panel.LastWrite().Result, QString()};
        case TWriteOutcome::NotCompleted:
            return UnitPutBack::TAnswer{platform::ModbusControl::ResultNoReply, QString()};
        // Every other outcome, such as Busy, is answered as refused with the text "not sent".
        default:
            return UnitPutBack::TAnswer{platform::ModbusControl::ResultRefused, QStringLiteral("not sent")};
        }
    };
    const UnitPutBack::TUnit unit =
        UnitPutBack::PolledUnit([link] { return link.data(); }, panel.WriteIndexOfDevice(panel.SelectedDevice()), write,
                                [link] { return link && link->Polling(); });
    out.Count = UnitPutBack::Run({{address, value}}, unit);
    return out;
}

} // namespace ValueEntry

// ---- bit grid

class TBitGrid : public QWidget
{
public:
    // Two rows of 16 cells: row 0 holds the bit names, row 1 holds "1" or "0" for each bit. Every
    // cell starts empty.
    explicit TBitGrid(QWidget *parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(GridWidth, RowHeight0 + RowHeight1);
        for (auto &row : m_cells)
            row.fill(QString(), 16);
    }

    // Sixteen cells of 25 px plus 20 px, which leaves room for the last column's 35 px width.
    static constexpr int GridWidth = 16 * 25 + 20;
    static constexpr int RowHeight0 = 49;
    static constexpr int RowHeight1 = 40;

    // QList::value gives an empty text for a column outside 0 to 15.
    QString cell(int col, int row) const { return row >= 0 && row < 2 ? m_cells[row].value(col) : QString(); }
    void setCell(int col, int row, const QString &text)
    {
        if (col >= 0 && col < 16 && row >= 0 && row < 2)
            m_cells[row][col] = text;
        // Repaints even when the cell lies outside the grid and nothing changed.
        update();
    }

    QRect cellRect(int col, int row) const
    {
        const int left = col * 25;
        const int width = col == 15 ? 35 : 25;
        return row == 0 ? QRect(left, 0, width, RowHeight0) : QRect(left, RowHeight0, width, RowHeight1);
    }

    // An 18 px box centred in the cell, shifted 4 px right and never left of the cell. For row 1
    // of column 0, cell (0,49,25,40): left is max(-1,0)+4 = 4 and top is 49+(40-18)/2 = 60.
    QRect CellCheckBoxRect(int col, int row) const
    {
        QRect cell = cellRect(col, row);
        // A cell lower than 40 px is treated as 40 high before the box is centred.
        if (cell.height() < 40)
            cell.setHeight(40);
        const int left = std::max(cell.left() + cell.width() / 2 - 13, cell.left()) + 4;
        const int top = cell.top() + (cell.height() - 18) / 2;
        return QRect(left, top, 18, 18);
    }

    std::function<void(int col, bool onBox)> OnCellClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Text));
        for (int col = 0; col < 16; ++col) {
            const QRect name = cellRect(col, 0);
            // Each name is drawn rotated (angle 65) from the cell's bottom left, so a longer name
            // fits the narrow column.
            AppTools::TextOutRotated(painter, 65, name.left() + 2, name.bottom(), m_cells[0][col]);
            const QRect box = CellCheckBoxRect(col, 1);
            painter.fillRect(box, m_cells[1][col] == QLatin1String("1") ? QColor(0x32, 0xCD, 0x32)
                                                                        : palette().color(QPalette::Base));
            painter.setPen(palette().color(QPalette::Text));
            // Shrunk by one pixel so the outline stays inside the filled 18 px box.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
    }

    // Finds the column under the click in either row; col stays -1 outside every cell, and
    // OnCellClick is still called. onBox needs row 1 and a point within 2 px of the box.
    void mousePressEvent(QMouseEvent *event) override
    {
        const QPoint pos = event->position().toPoint();
        int col = -1;
        for (int c = 0; c < 16; ++c)
            if (cellRect(c, 1).contains(pos) || cellRect(c, 0).contains(pos))
                col = c;
        const bool onBox =
            col >= 0 && cellRect(col, 1).contains(pos) && CellCheckBoxRect(col, 1).adjusted(-2, -2, 2, 2).contains(pos);
        if (OnCellClick)
            OnCellClick(col, onBox);
    }

private:
    QList<QString> m_cells[2];
};

// ---- dialog

TInputDialog::TInputDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // Modal, with a title bar that has only the title, since CustomizeWindowHint drops the default
    // buttons.
    setObjectName(QStringLiteral("InputDialog"));
    setModal(true);
    FormCreate();
}

TInputDialog::~TInputDialog() = default;

void TInputDialog::FormCreate()
{
    // Numbers in this dialog are read with a point as separator; SendValue sets it again before
    // each parse.
    platform::SetDecimalSeparator(QLatin1Char('.'));

    const auto makeLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    // A read-only edit is also disabled, so only EValue takes input and focus.
    const auto makeEdit = [this](const char *name, bool readOnly) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(readOnly);
        edit->setEnabled(!readOnly);
        return edit;
    };
    // No button turns default on its own; Return is handled by FormKeyDown, which clicks ButSend.
    const auto makeButton = [this](const char *name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        return button;
    };
    LabValue = makeLabel("LabValue");
    EValue = makeEdit("EValue", false);
    LabMin = makeLabel("LabMin");
    EMin = makeEdit("EMin", true);
    LabMax = makeLabel("LabMax");
    EMax = makeEdit("EMax", true);
    LabId = makeLabel("LabId");
    EId = makeEdit("EId", true);
    LabAdress = makeLabel("LabAdress");
    EAdress = makeEdit("EAdress", true);
    ButSend = makeButton("ButSend");
    ButCancel = makeButton("ButCancel");
    // The raw entry stays hidden until F12 toggles it, and its text is not taken from the language
    // file.
    ButRawvalue = makeButton("ButRawvalue");
    ButRawvalue->setText(QStringLiteral("ButRawvalue"));
    ButRawvalue->hide();
    // The id and address are hidden but still filled by FormShow, because the write reads its
    // address from EAdress.
    LabId->hide();
    EId->hide();
    LabAdress->hide();
    EAdress->hide();
    binaryvaluegrid = new TBitGrid(this);
    binaryvaluegrid->setObjectName(QStringLiteral("binaryvaluegrid"));
    binaryvaluegrid->hide();
    binaryvaluegrid->OnCellClick = [this](int col, bool onBox) { binaryvaluegridClick(col, onBox); };

    auto *fields = new QGridLayout;
    fields->addWidget(LabValue, 0, 0);
    fields->addWidget(EValue, 0, 1);
    fields->addWidget(LabMin, 1, 0);
    fields->addWidget(EMin, 1, 1);
    fields->addWidget(LabMax, 2, 0);
    fields->addWidget(EMax, 2, 1);
    fields->addWidget(LabId, 3, 0);
    fields->addWidget(EId, 3, 1);
    fields->addWidget(LabAdress, 4, 0);
    fields->addWidget(EAdress, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButSend);
    buttons->addWidget(ButCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    main->addWidget(ButRawvalue);
    main->addWidget(binaryvaluegrid, 0, Qt::AlignLeft);
    main->addStretch();
    // The layout sets no size constraint, so the fixed width from FormShow stands.
    main->setSizeConstraint(QLayout::SetNoConstraint);

    connect(ButSend, &QPushButton::clicked, this, &TInputDialog::ButSendClick);
    connect(ButCancel, &QPushButton::clicked, this, &TInputDialog::ButCancelClick);
    connect(ButRawvalue, &QPushButton::clicked, this, &TInputDialog::ButRawvalueClick);
    EValue->installEventFilter(this);

    // The texts come from the InputDialog section of the current language file.
    const QString languageFile = Splashscreen ? Splashscreen->CurrentInifilesPath.LanguageFile : QString();
    const platform::IniFile language(languageFile);
    const auto text = [&](const char *key) {
        return language.readString(QStringLiteral("InputDialog"), QLatin1String(key));
    };
    setWindowTitle(text("Header"));
    ButSend->setText(text("ButOk"));
    ButCancel->setText(text("ButCancel"));
    LabId->setText(text("DeviceLab"));
    LabAdress->setText(text("AdressLab"));
    LabValue->setText(text("ValueLab"));
    LabMin->setText(text("ValueMinLab"));
    LabMax->setText(text("ValueMaxLab"));
    // Shown for every refused value, with the error number added when parsing failed.
    MessageWrongValue = text("MessageWrongValue");
}

void TInputDialog::Log(const QString &line)
{
    // Logs only while FormMain exists.
    if (FormMain)
        FormMain->LogEvent(line);
}

// FormShow runs after every show, so a dialog reused for another record rereads RecordText each
// time.
void TInputDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TInputDialog::FormShow()
{
    // The grid and raw button are hidden again so nothing of the previous record's type remains.
    binaryvaluegrid->hide();
    AppTools::SplitRecord(RecordText, RecordFields);
    setWindowTitle(field(RecordFields, 1));
    EAdress->setText(field(RecordFields, 7));
    EMin->setText(field(RecordFields, 3));
    EMax->setText(field(RecordFields, 4));
    // The Modbus id shown is FormMain's current one, or 0 without FormMain.
    EId->setText(QString::number(FormMain ? FormMain->CurrentModbusID : 0));
    ButRawvalue->hide();

    EValue->setFocus();
    // Reset on every show, because types 102 and 103 cut the length to two characters.
    EValue->setMaxLength(32767);
    EValue->setText(ValueText);
    placeCaret();

    Log(QStringLiteral("currentlist values"));
    Log(QStringLiteral("MAdr: ") + EAdress->text() + QStringLiteral(" MinVal: ") + EMin->text() +
        QStringLiteral(" MaxVal: ") + EMax->text() + QStringLiteral(" ModbusID ") + EId->text());
    Log(QStringLiteral("End input value"));

    // 220 px unless the bit grid is shown, which needs 462 px. Type 100 without bit names stays a
    // plain number entry.
    int width = 220;
    const QString type = field(RecordFields, 9);
    if (type == QLatin1String("100")) {
        const QString names = field(RecordFields, 10);
        if (!names.isEmpty()) {
            binaryvaluegrid->show();
            SetBitNames(names);
            ShowBits(AppTools::WholeOr(ValueText, 0));
            width = 462;
        }
    } else if (type == QLatin1String("102") || type == QLatin1String("103")) {
        // The value is shown as its two characters, for example 16706 as "AB" for type 103.
        EValue->setText(ValueEntry::ValueToChars(AppTools::WholeOr(ValueText, 0), type == QLatin1String("103")));
        EValue->setMaxLength(2);
        placeCaret();
    }
    setFixedWidth(width);
    adjustSize();
}

// A SelectAll of 1 selects the whole text for overwriting; any other value puts the caret at the
// end.
void TInputDialog::placeCaret()
{
    if (SelectAll == 1)
        EValue->selectAll();
    else
        EValue->setCursorPosition(int(EValue->text().size()));
}

void TInputDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Showing a dialog focuses its edit as if by Tab, which would select the whole text.
    if (visible)
        placeCaret();
}

// Catches the four keys on EValue and consumes them before the line edit handles them; every other
// key goes on as usual.
bool TInputDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F12) {
            FormKeyDown(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The same keys when another widget of the dialog has focus.
void TInputDialog::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F12)
        FormKeyDown(key);
    else
        QDialog::keyPressEvent(event);
}

// Return and Enter click ButSend so a send takes the same path as the button; F12 shows or hides
// the raw entry.
void TInputDialog::FormKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ButSend->click();
    else if (key == Qt::Key_Escape)
        reject();
    else if (key == Qt::Key_F12)
        ButRawvalue->setVisible(!ButRawvalue->isVisible());
}

void TInputDialog::ButSendClick()
{
    SendValue();
}

void TInputDialog::ButCancelClick()
{
    reject();
}

// The dialog stays open with the text selected, so the value can be typed again.
void TInputDialog::refuse(const QString &text)
{
    platform::prompts().showMessage(text);
    EValue->setFocus();
    EValue->selectAll();
}

// Refuses a nonzero parse code, shown with its number, and a value out of range or beyond 16 bits.
// An accepted value is kept in m_writeValue for QueueWrite.
void TInputDialog::SendValue()
{
    platform::SetDecimalSeparator(QLatin1Char('.'));
    const ValueEntry::TEntryRow row = ValueEntry::ReadEntryRow(RecordFields);
    const ValueEntry::TSendResult result = ValueEntry::EvaluateEntry(row, EValue->text());
    for (const QString &line : result.Log)
        Log(line);
    if (result.Code != 0) {
        refuse(MessageWrongValue + QStringLiteral(" ErrorNumber: ") + QString::number(result.Code));
        return;
    }
    if (!result.Accepted) {
        refuse(MessageWrongValue);
        return;
    }
    m_writeValue = result.WriteValue;
    QueueWrite();
}

// The same check and log as in SendValue, for a raw value P from the current record.
bool TInputDialog::CheckRange(int P)
{
    const ValueEntry::TRangeResult result = ValueEntry::CheckRange(ValueEntry::ReadEntryRow(RecordFields), P);
    for (const QString &line : result.Log)
        Log(line);
    return result.InRange;
}

// Writes a typed raw number less the offset without checking the limits; EMin and EMax are read
// only for the prompt. With offset 10, a typed 25 writes 15.
void TInputDialog::ButRawvalueClick()
{
    const int offset = AppTools::WholeOr(field(RecordFields, 6), 0);
    const int minText = AppTools::DigitsToIntDef(EMin->text());
    const int maxText = AppTools::DigitsToIntDef(EMax->text());
    QString typed;
    const QString prompt = QStringLiteral("\"Warning->No range check is performed\" Adress: ") + EAdress->text() +
                           QStringLiteral(" MinValue: ") + QString::number(minText) + QStringLiteral(" MaxValue: ") +
                           QString::number(maxText) + QStringLiteral(" Offset: ") + QString::number(offset);
    // A cancelled prompt writes nothing, and text that is no whole number only brings the message.
    if (!platform::prompts().inputQuery(QStringLiteral("Input Raw value"), prompt, typed))
        return;
    bool ok = false;
    const qint64 number = typed.trimmed().toLongLong(&ok);
    // Beyond 16 bits the register would get a truncated value nobody typed.
    if (!ok || !TModbusPanel::FitsRegister(number - offset)) {
        platform::prompts().showMessage(MessageWrongValue);
        return;
    }
    m_writeValue = int(number - offset);
    QueueWrite();
}

// Needs FormMain's Modbus panel; without it only a message is shown and the dialog stays open.
void TInputDialog::QueueWrite()
{
    TModbusPanel *panel = FormMain ? FormMain->ModbusPanel : nullptr;
    if (!panel) {
        platform::prompts().showMessage(QStringLiteral("No link to the device: nothing written."));
        return;
    }
    const int address = AppTools::WholeOr(EAdress->text(), 0);
    const int value = m_writeValue;
    using ValueEntry::TWriteOutcome;
    const ValueEntry::TEntryWrite written = ValueEntry::WriteHeld(*panel, address, value);
    const QString target =
        QStringLiteral(" Value= ") + QString::number(value) + QStringLiteral(" Adr= ") + QString::number(address);
    QString failure;
    // Written, Failed and NotCompleted reached the unit, so Done() judges success; each other
    // outcome gets its own message.
    switch (written.Outcome) {
    case TWriteOutcome::Written:
    case TWriteOutcome::Failed:
    case TWriteOutcome::NotCompleted:
        // It went out: only what the unit then holds counts.
        if (!written.Done())
            failure =
                QStringLiteral("The unit did not take the value: ") + written.Count.Text(panel) + QStringLiteral(".");
        break;
    case TWriteOutcome::NoWriteRequest:
        failure = QStringLiteral("The device has no write request: nothing written.");
        break;
    case TWriteOutcome::NotTaken:
        failure = QStringLiteral("The link did not take the write in time (logging stopped?): nothing written.");
        break;
    case TWriteOutcome::OutOfRange:
        failure = QStringLiteral("The register or value does not fit a 16-bit register: nothing written.");
        break;
    case TWriteOutcome::Busy:
        failure = QStringLiteral("Another write is still under way: nothing written. Send the value again.");
        break;
    }
    // On success ValueText becomes the written value, which FormShow shows next time.
    if (failure.isEmpty()) {
        Log(QStringLiteral("Data written") + target);
        ValueText = QString::number(value);
    } else {
        Log(failure + target);
        platform::prompts().showMessage(failure);
        // Nothing went out: the value stays in the dialog.
        if (written.Outcome == TWriteOutcome::NoWriteRequest || written.Outcome == TWriteOutcome::Busy)
            return;
        // The value shown is the unit's: what it holds where that is known, else the one it had.
        const QList<UnitPutBack::TMissed> &missed = written.Count.Missed;
        // Where the first missed entry's held value is known, it replaces ValueText; otherwise the
        // value from before the send stays.
        if (!missed.isEmpty() && missed.first().Held)
            ValueText = QString::number(*missed.first().Held);
    }
    // The dialog closes on every outcome except no panel, NoWriteRequest and Busy, failed writes
    // included.
    accept();
}

// Splits the comma list, pads it to 16 with "Nu" and cuts each name to 9 characters. Names beyond
// the 16th stay in BitNames but are not shown.
void TInputDialog::SetBitNames(const QString &Names)
{
    BitNames = Names.split(QLatin1Char(','));
    while (BitNames.size() < 16)
        BitNames << QStringLiteral("Nu");
    for (QString &name : BitNames)
        name = name.left(9);
    for (int col = 0; col < 16; ++col)
        binaryvaluegrid->setCell(col, 0, BitNames.at(col));
}

// IntToBinText's 16 characters go to row 1 in order, the first to column 0.
void TInputDialog::ShowBits(int V)
{
    const QString bits = AppTools::IntToBinText(V, 16);
    for (int col = 0; col < 16; ++col)
        binaryvaluegrid->setCell(col, 1, bits.mid(col, 1));
}

// Reads row 1 back in the same order for BinTextToInt.
int TInputDialog::BitsToValue() const
{
    QString bits;
    for (int col = 0; col < 16; ++col)
        bits += binaryvaluegrid->cell(col, 1);
    return AppTools::BinTextToInt(bits);
}

// A column whose name is empty, such as the middle one of "A,,C", cannot be toggled; padded "Nu"
// columns can.
bool TInputDialog::ToggleBit(int col)
{
    if (col < 0 || col > 15 || BitNames.value(col).isEmpty())
        return false;
    binaryvaluegrid->setCell(
        col, 1, binaryvaluegrid->cell(col, 1) == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    return true;
}

// The flag keeps a nested call from running while one is handled. Every click, even one beside a
// box or outside the grid, rewrites EValue with the grid's value.
void TInputDialog::binaryvaluegridClick(int col, bool onBox)
{
    if (m_bitClickBusy)
        return;
    m_bitClickBusy = true;
    if (onBox)
        ToggleBit(col);
    EValue->setText(QString::number(BitsToValue()));
    m_bitClickBusy = false;
}

// Gives code outside the grid class access to its cells and box rectangles.
QString TInputDialog::BitCell(int ACol, int ARow) const
{
    return binaryvaluegrid->cell(ACol, ARow);
}

QRect TInputDialog::CellCheckBoxRect(int ACol, int ARow) const
{
    return binaryvaluegrid->CellCheckBoxRect(ACol, ARow);
}
