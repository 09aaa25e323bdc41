#pragma once
// Small widgets and helpers of the tool windows where the Qt widget set has no twin: a panel with a caption, and
// the button colours the tools set and read back.

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

namespace ToolWidgets {

// The two colours the tools give their buttons (the platform's standard green and grey).
QColor Green();
QColor Gray();
// Paints a button in colour and remembers it; Colour reads it back (invalid when none was set).
void SetColour(QWidget *widget, const QColor &colour);
QColor Colour(const QWidget *widget);

} // namespace ToolWidgets

// A panel whose caption stands above its controls; an empty caption takes no room.
class TCaptionPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TCaptionPanel(const QString &caption, QWidget *parent = nullptr);
    QString Caption() const;
    void SetCaption(const QString &caption);
    // The panel's controls go here.
    QWidget *Body = nullptr;

private:
    QLabel *m_caption = nullptr;
};
