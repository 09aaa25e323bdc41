/*
 * Paints the indicator as a bordered square in its colour, or a much darker shade when off;
 * setters repaint only on a real change, and setActive then emits activeChanged.
 */
#include "led.h"

#include <QPainter>

namespace platform {

Led::Led(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Led::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
    emit activeChanged(active);
}

void Led::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Led::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Shrunk by one pixel so the outline's right and bottom edges stay inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(box, m_active ? m_color : m_color.darker(400));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box);
}

} // namespace platform
