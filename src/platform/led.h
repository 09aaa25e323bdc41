#pragma once
// A small on/off indicator. What the program observes is its state and colour; the look is a plain square.

#include <QColor>
#include <QWidget>

namespace platform {

class Led : public QWidget
{
    Q_OBJECT
public:
    explicit Led(QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    void toggle() { setActive(!m_active); }

    // The colour shown while on; off is a dark shade of it.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {12, 12}; }

signals:
    void activeChanged(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
    QColor m_color = QColor(0, 255, 0);
};

} // namespace platform
