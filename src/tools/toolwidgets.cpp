/*
 * Supplies the tools' two button colours by platform colour name. SetColour paints a widget with a
 * stylesheet that has a faded variant for its disabled state, and stores the colour in a dynamic
 * property so that Colour can read it back. TCaptionPanel stacks a bold label above a Body widget,
 * and the label is hidden while the caption is empty.
 */
#include "toolwidgets.h"

#include "platform/scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ToolWidgets {

namespace {
// The dynamic property that SetColour writes and Colour reads; both must use this same name.
constexpr char ColourProperty[] = "toolColour";

QColor vclColour(const char *name)
{
    QColor colour;
    // The colour is whatever platform::VclColor::fromText leaves in it; the returned flag is not
    // looked at.
    platform::VclColor::fromText(QLatin1String(name), colour);
    return colour;
}
} // namespace

QColor Green()
{
    return vclColour("clGreen");
}

QColor Gray()
{
    return vclColour("clGray");
}

void SetColour(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    widget->setProperty(ColourProperty, colour);
    // Held back (while the tool runs an action) it must not look clickable: its colour faded half-way to grey.
    const int grey = 0xd4;
    // Each channel is the mean of the colour's channel and the grey 0xd4 (212): (40, 100, 200)
    // fades to (126, 156, 206).
    const QColor faded((colour.red() + grey) / 2, (colour.green() + grey) / 2, (colour.blue() + grey) / 2);
    widget->setStyleSheet(QStringLiteral("QWidget { background-color: %1; color: white; } "
                                         "QWidget:disabled { background-color: %2; color: #eeeeee; }")
                              .arg(colour.name(), faded.name()));
}

QColor Colour(const QWidget *widget)
{
    // A null widget, or one never passed to SetColour, gives a default-constructed, invalid
    // QColor.
    return widget ? widget->property(ColourProperty).value<QColor>() : QColor();
}

} // namespace ToolWidgets

TCaptionPanel::TCaptionPanel(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    m_caption = new QLabel(this);
    m_caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Body = new QWidget(this);
    layout->addWidget(m_caption);
    // Stretch 1 gives Body all the height left under the caption.
    layout->addWidget(Body, 1);
    SetCaption(caption);
}

QString TCaptionPanel::Caption() const
{
    return m_caption->text();
}

void TCaptionPanel::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
    // A hidden label drops out of the layout, so an empty caption takes no room.
    m_caption->setVisible(!caption.isEmpty());
}
