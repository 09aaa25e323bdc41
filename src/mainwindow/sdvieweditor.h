#pragma once
// A named value of the controller: a name on the left, a value box on the right. The PC-tool window is built from
// about a hundred of them, each carrying only an id and a kind; BindViewEditors gives them their row or datapoint,
// UpdateViewEditorValues their values from a datalog line.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace platform {
class StringGrid;
}

enum class TValueType
{
    Datapoint, // shows a live value
    Setpoint   // can be clicked to change it
};

// (the clicked label, RowText, ValueText)
using TValueClickEvent = std::function<void(QObject *Sender, const QString &RowText, const QString &ValueText)>;

class TSDViewEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TSDViewEditor(QWidget *Owner = nullptr);
    ~TSDViewEditor() override;

    QLabel *ValueNameLabel = nullptr;
    QLabel *ValueTextLabel = nullptr;

    TValueType ValueType() const { return m_valueType; }
    // Nothing happens when the kind is already the given one.
    void SetValueType(TValueType Type);
    int ValueID() const { return m_valueID; }
    void SetValueID(int Id) { m_valueID = Id; }
    QString ValueName() const { return m_valueName; }
    void SetValueName(const QString &Name);
    Qt::Alignment ValueNameAlignment() const { return m_valueNameAlignment; }
    void SetValueNameAlignment(Qt::Alignment Alignment);
    QFont ValueNameFont() const { return m_valueNameFont; }
    void SetValueNameFont(const QFont &Font);
    QString ValueText() const { return m_valueText; }
    void SetValueText(const QString &Text);
    Qt::Alignment ValueTextAlignment() const { return m_valueTextAlignment; }
    void SetValueTextAlignment(Qt::Alignment Alignment);
    QFont ValueTextFont() const { return m_valueTextFont; }
    void SetValueTextFont(const QFont &Font);
    int ValueLabelWidth() const { return m_valueLabelWidth; }
    // Nothing happens when the width is already the given one.
    void SetValueLabelWidth(int Width);

    TValueClickEvent OnValueClick;
    QString RowText;
    int Decimals = 0;
    int Offset = 0;
    int DataIndex = 0;
    // The register holds a signed value: a setpoint row whose minimum is below 0, a datapoint of a signed type.
    bool Signed = false;
    // Set by a binding; an unbound editor shows no value and has no click.
    bool Bound = false;
    // The name the window gave the editor, shown again once a binding is dropped.
    QString DesignName;
    // The editor's place in its window's creation order (the binding walks them in that order; the later match
    // of two wins).
    quint64 CreationIndex() const { return m_creationIndex; }

    void ArrangeLabels();
    // Back to the editor as the window made it: no row, no value, no click.
    void Unbind();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyValueBoxColour();

    TValueType m_valueType = TValueType::Datapoint;
    int m_valueID = 0;
    QString m_valueName;
    QString m_valueText;
    QFont m_valueNameFont;
    QFont m_valueTextFont;
    Qt::Alignment m_valueNameAlignment = Qt::AlignLeft;
    Qt::Alignment m_valueTextAlignment = Qt::AlignHCenter;
    int m_valueLabelWidth = 0;
    quint64 m_creationIndex = 0;
};

// The editors of Form (every TSDViewEditor below it), in creation order.
QList<TSDViewEditor *> ViewEditorsOf(const QWidget &Form);
// Unbinds every editor of Form.
void UnbindViewEditors(const QWidget &Form);
// Binds the editors of Form: datapoint editors to the DatapointLines line whose field 13 is their id, setpoint
// editors to the row of Grids (one device's register grids) whose column 18 is their id; OnClick goes to the
// setpoint editors. An id of 0 binds nothing. A line or row that cannot be read is skipped; the returned texts
// say which (the caller tells them).
QStringList BindViewEditors(const QWidget &Form, const std::vector<std::unique_ptr<platform::StringGrid>> &Grids,
                            const TValueClickEvent &OnClick, const QStringList &DatapointLines);
// Sets the value of every editor of Form from one datalog line: (raw + Offset) / 10^Decimals, 5 significant
// digits, raw the field's 16 bits read signed or unsigned as the editor's binding says. An unbound editor, or one
// whose field the line lacks, shows an empty value.
void UpdateViewEditorValues(const QWidget &Form, const QString &Line);
// The shown value of one editor for a raw field text; empty for an empty field.
QString ViewEditorValueText(const QString &Field, int Decimals, int Offset, bool Signed);
