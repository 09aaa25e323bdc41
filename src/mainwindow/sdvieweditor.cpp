/*
 * Turns the PC-tool window's value editors into live views of controller registers. Each
 * TSDViewEditor is two labels, a name and a value box, placed by ArrangeLabels on every resize; a
 * click on either label goes to OnValueClick. BindViewEditors reads the datapoint lines and
 * setpoint grid rows once into candidates, then gives each editor the scaling, data position and
 * sign of its matching id through apply. UpdateViewEditorValues then fills every bound editor from
 * one datalog line through ViewEditorValueText. An editor that matches nothing is left as it was,
 * so a new binding starts with UnbindViewEditors.
 */
#include "sdvieweditor.h"

#include "link/apptools.h"
#include "platform/stringgrid.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int NameColumn = 1, MinimumColumn = 3, DecimalsColumn = 5, OffsetColumn = 6, PositionColumn = 8,
              IdColumn = 18;
constexpr int PointNameField = 0, PointPositionField = 3, PointOffsetField = 4, PointDecimalsField = 5,
              PointTypeField = 6, PointIdField = 13;
// Datapoint type codes: 100 and every type from 200 up read as unsigned, all others as signed.
constexpr int BitChannelType = 100, FirstUnsignedType = 200;
// The number of significant digits passed to FormatFixed for every shown value.
constexpr int ValuePrecision = 5;

const QColor SetpointBox(0xDA, 0xE3, 0xF3);
const QColor DatapointBox(0xE2, 0xF0, 0xD9);

// Layouts and reparenting reorder a window's children, so the creation order is counted where editors are made.
std::atomic<quint64> g_editorsCreated{0};

void setBackground(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
}

QLabel *makeLabel(QWidget *owner)
{
    auto *label = new QLabel(owner);
    label->setAutoFillBackground(true);
    setBackground(label, owner->palette().color(QPalette::Midlight));
    label->setContentsMargins(2, 0, 2, 0);
    return label;
}

// Holds what one datapoint line or setpoint row gives an editor; RowText stays empty for
// datapoints.
struct TBinding
{
    QString Name;
    int Decimals = 0, Offset = 0, DataIndex = 0;
    bool Signed = false;
    QString RowText;
};

void apply(TSDViewEditor &editor, const TBinding &binding)
{
    // The name is shown after a space that keeps it off the label's edge; the tooltip trims that
    // space off again.
    editor.SetValueName(QLatin1Char(' ') + binding.Name);
    editor.setToolTip(editor.ValueName().trimmed());
    // The old value is cleared, so a rebound editor shows nothing until the next datalog line
    // arrives.
    editor.SetValueText(QString());
    editor.Decimals = binding.Decimals;
    editor.Offset = binding.Offset;
    editor.DataIndex = binding.DataIndex;
    editor.Signed = binding.Signed;
    editor.Bound = true;
}

// Decimals, offset and position of a line or row; false when one of them is no whole number.
bool readScaling(const QString &decimals, const QString &offset, const QString &position, TBinding &binding)
{
    // Stops at the first text that is no whole number, leaving the later fields of binding
    // untouched.
    return AppTools::ReadWhole(decimals.trimmed(), binding.Decimals) &&
           AppTools::ReadWhole(offset.trimmed(), binding.Offset) &&
           AppTools::ReadWhole(position.trimmed(), binding.DataIndex);
}

} // namespace

// Each new editor takes the next counter value, so an editor made later sorts after earlier ones
// whatever its place among the children.
TSDViewEditor::TSDViewEditor(QWidget *Owner) : QWidget(Owner), m_creationIndex(++g_editorsCreated)
{
    setAutoFillBackground(false);
    ValueNameLabel = makeLabel(this);
    ValueNameLabel->setObjectName(QStringLiteral("ValueNameLabel"));
    ValueTextLabel = makeLabel(this);
    ValueTextLabel->setObjectName(QStringLiteral("ValueTextLabel"));
    ValueNameLabel->installEventFilter(this);
    ValueTextLabel->installEventFilter(this);
    m_valueNameFont = ValueNameLabel->font();
    m_valueTextFont = ValueTextLabel->font();
    SetValueNameAlignment(Qt::AlignLeft);
    SetValueTextAlignment(Qt::AlignHCenter);
    setCursor(Qt::PointingHandCursor);
    // m_valueType starts as Datapoint, so this call is not skipped and it sets the cursor and box
    // colour. Likewise the width starts at 0, so the 41 below is applied.
    SetValueType(TValueType::Setpoint);
    SetValueLabelWidth(41);
}

TSDViewEditor::~TSDViewEditor() = default;

void TSDViewEditor::SetValueType(TValueType Type)
{
    if (Type == m_valueType)
        return;
    m_valueType = Type;
    if (Type == TValueType::Setpoint) {
        setCursor(Qt::PointingHandCursor);
        // A setpoint editor is enabled again here, while a datapoint editor keeps whatever enabled
        // state it had; eventFilter ignores clicks on a disabled editor.
        setEnabled(true);
    } else {
        setCursor(Qt::ArrowCursor);
    }
    applyValueBoxColour();
    ArrangeLabels();
}

void TSDViewEditor::applyValueBoxColour()
{
    setBackground(ValueTextLabel, m_valueType == TValueType::Setpoint ? SetpointBox : DatapointBox);
}

void TSDViewEditor::SetValueName(const QString &Name)
{
    m_valueName = Name;
    ValueNameLabel->setText(Name);
}

void TSDViewEditor::SetValueText(const QString &Text)
{
    m_valueText = Text;
    ValueTextLabel->setText(Text);
}

void TSDViewEditor::SetValueNameAlignment(Qt::Alignment Alignment)
{
    m_valueNameAlignment = Alignment;
    ValueNameLabel->setAlignment(Alignment | Qt::AlignVCenter);
}

void TSDViewEditor::SetValueTextAlignment(Qt::Alignment Alignment)
{
    m_valueTextAlignment = Alignment;
    ValueTextLabel->setAlignment(Alignment | Qt::AlignVCenter);
}

void TSDViewEditor::SetValueNameFont(const QFont &Font)
{
    m_valueNameFont = Font;
    ValueNameLabel->setFont(Font);
}

void TSDViewEditor::SetValueTextFont(const QFont &Font)
{
    m_valueTextFont = Font;
    ValueTextLabel->setFont(Font);
}

void TSDViewEditor::SetValueLabelWidth(int Width)
{
    if (Width == m_valueLabelWidth)
        return;
    m_valueLabelWidth = Width;
    ValueTextLabel->resize(Width, ValueTextLabel->height());
    ArrangeLabels();
}

void TSDViewEditor::ArrangeLabels()
{
    const int w = width();
    const int h = height();
    ValueTextLabel->setGeometry(w - m_valueLabelWidth, 0, m_valueLabelWidth, h);
    // The value box takes the rightmost m_valueLabelWidth pixels and the name the rest minus one
    // pixel. For example, width 200 and label width 41 place the box at x 159 to 199 and the name
    // at 0 to 157. An editor narrower than the box gives the name a width of 0.
    ValueNameLabel->setGeometry(0, 0, std::max(0, w - m_valueLabelWidth - 1), h);
}

void TSDViewEditor::Unbind()
{
    OnValueClick = nullptr;
    RowText.clear();
    Decimals = 0;
    Offset = 0;
    DataIndex = 0;
    Signed = false;
    Bound = false;
    // Brings back the name the window gave the editor.
    SetValueName(DesignName);
    setToolTip(QString());
    SetValueText(QString());
}

void TSDViewEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeLabels();
}

bool TSDViewEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on either label counts, and only on an enabled editor that has a
    // handler; that event is then consumed.
    if ((watched == ValueNameLabel || watched == ValueTextLabel) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && isEnabled() && OnValueClick) {
        // The handler may open a modal dialog; a copy keeps it alive should a rebinding replace it meanwhile.
        const TValueClickEvent handler = OnValueClick;
        handler(watched, RowText, m_valueText);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- binding and values

QList<TSDViewEditor *> ViewEditorsOf(const QWidget &Form)
{
    QList<TSDViewEditor *> editors;
    for (TSDViewEditor *editor : Form.findChildren<TSDViewEditor *>()) {
        // Comparing the exact class name leaves out subclasses of TSDViewEditor, which
        // findChildren would also return.
        if (qstrcmp(editor->metaObject()->className(), "TSDViewEditor") == 0)
            editors << editor;
    }
    // Sorting uses the creation counter, not the child order, which layouts and reparenting
    // change.
    std::sort(editors.begin(), editors.end(),
              [](const TSDViewEditor *a, const TSDViewEditor *b) { return a->CreationIndex() < b->CreationIndex(); });
    return editors;
}

void UnbindViewEditors(const QWidget &Form)
{
    for (TSDViewEditor *editor : ViewEditorsOf(Form))
        editor->Unbind();
}

QStringList BindViewEditors(const QWidget &Form, const std::vector<std::unique_ptr<platform::StringGrid>> &Grids,
                            const TValueClickEvent &OnClick, const QStringList &DatapointLines)
{
    QStringList problems;
    // Each problem text is kept once, so a line that appears twice in the input is reported once.
    const auto tell = [&problems](const QString &what, const QString &text) {
        const QString problem = what + QStringLiteral(" not readable, skipped: ") + text;
        if (!problems.contains(problem))
            problems << problem;
    };

    // Each line and row is read once, not once per editor.
    struct TCandidate
    {
        int Id = 0;
        TBinding Binding;
    };
    QVector<TCandidate> points;
    for (const QString &line : DatapointLines) {
        // Tabs are removed before the fields are split. A line whose id or scaling is no whole
        // number is reported and dropped.
        const QStringList fields = AppTools::ParseFields(QString(line).remove(QLatin1Char('\t')));
        TCandidate point;
        if (!AppTools::ReadWhole(fields.value(PointIdField).trimmed(), point.Id) ||
            !readScaling(fields.value(PointDecimalsField), fields.value(PointOffsetField),
                         fields.value(PointPositionField), point.Binding)) {
            tell(QStringLiteral("Datapoint line"), line);
            continue;
        }
        point.Binding.Name = fields.value(PointNameField).trimmed();
        // As the graph reads the channel: below 200 signed, a bit channel and 200 on unsigned 16 bit.
        const int type = AppTools::WholeOr(fields.value(PointTypeField).trimmed(), 0);
        // A type of 50 gives signed, 100 gives unsigned and 250 gives unsigned. A missing or
        // unreadable type reads as 0 and so counts as signed.
        point.Binding.Signed = type < FirstUnsignedType && type != BitChannelType;
        points << point;
    }
    QVector<TCandidate> rows;
    for (const auto &grid : Grids) {
        if (!grid)
            continue;
        for (int r = 0; r < grid->rowCount(); ++r) {
            TCandidate row;
            // A row whose id cell is empty or unreadable reads as 0 and is skipped without a
            // report.
            row.Id = AppTools::WholeOr(grid->cell(IdColumn, r).trimmed(), 0);
            if (row.Id == 0)
                continue;
            row.Binding.RowText = AppTools::JoinFields(grid->rowTexts(r));
            if (!readScaling(grid->cell(DecimalsColumn, r), grid->cell(OffsetColumn, r), grid->cell(PositionColumn, r),
                             row.Binding)) {
                tell(QStringLiteral("Setpoint row"), row.Binding.RowText);
                continue;
            }
            row.Binding.Name = QString(grid->cell(NameColumn, r)).remove(QLatin1Char('\t'));
            // As the setpoint grid reads the register: signed when the row's minimum is below 0.
            double minimum = 0;
            // A nonzero result from ParseReal resets the minimum to 0, so such a row reads as
            // unsigned.
            if (AppTools::ParseReal(grid->cell(MinimumColumn, r).trimmed(), minimum) != 0)
                minimum = 0;
            // Truncating first means a minimum of -0.5 counts as unsigned and -1.2 as signed.
            row.Binding.Signed = std::trunc(minimum) < 0;
            rows << row;
        }
    }

    for (TSDViewEditor *editor : ViewEditorsOf(Form)) {
        const int id = editor->ValueID();
        if (id == 0)
            continue; // an editor without an id shows nothing rather than whatever row has no id either
        if (editor->ValueType() == TValueType::Datapoint) {
            // Every candidate is tried and apply overwrites, so of two lines with the editor's id
            // the later one wins.
            for (const TCandidate &point : std::as_const(points)) {
                if (point.Id == id)
                    apply(*editor, point.Binding);
            }
        } else {
            for (const TCandidate &row : std::as_const(rows)) {
                if (row.Id != id)
                    continue;
                apply(*editor, row.Binding);
                // Only setpoint editors get the click handler and row text; datapoint editors keep
                // whatever they had before.
                editor->OnValueClick = OnClick;
                editor->RowText = row.Binding.RowText;
            }
        }
    }
    return problems;
}

QString ViewEditorValueText(const QString &Field, int Decimals, int Offset, bool Signed)
{
    if (Field.trimmed().isEmpty())
        return QString();
    // A register travels as a signed 16-bit text; two's complement keeps a signed value as the controller meant it.
    const int word = AppTools::WholeOr(Field, 0) & 0xFFFF;
    // Read as signed, 65531 turns back into -5; read as unsigned it stays 65531. With Decimals 1
    // these come to -0.5 and 6553.1.
    const int raw = Signed && word >= 0x8000 ? word - 0x10000 : word;
    // Offset is added to the raw value in 64 bits before scaling: raw 200, Offset -50 and Decimals
    // 1 give 15.
    const double value = double(raw + qint64(Offset)) / std::pow(10.0, double(Decimals));
    return AppTools::FormatFixed(value, Decimals, ValuePrecision);
}

void UpdateViewEditorValues(const QWidget &Form, const QString &Line)
{
    const QStringList fields = AppTools::ParseFields(Line);
    for (TSDViewEditor *editor : ViewEditorsOf(Form)) {
        // A DataIndex outside the line's fields, negative ones included, empties the value rather
        // than leaving an old one shown.
        if (!editor->Bound || editor->DataIndex < 0 || editor->DataIndex >= fields.size()) {
            editor->SetValueText(QString());
            continue;
        }
        editor->SetValueText(
            ViewEditorValueText(fields.at(editor->DataIndex), editor->Decimals, editor->Offset, editor->Signed));
    }
}
