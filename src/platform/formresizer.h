#pragma once
// Scales a window's controls with the window, as the design-time resizer component does: every control below the
// window keeps its design position and size in proportion to the window's design client size, and its font grows
// and shrinks with it within 8 to 48 points. Controls that a layout places are left to their layout.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

namespace platform {

class FormResizer
{
public:
    explicit FormResizer(QWidget *form) : m_form(form) {}

    // Scale the fonts only, of every control: a window whose layouts place and size its controls. Before Start.
    void SetFontsOnly(bool On) { m_fontsOnly = On; }
    // Takes the design geometry and font of every control now; the window's client size now is the design size.
    void Start();
    // Places and sizes every control for the window's current client size. Nothing before Start.
    void Resize();
    bool Started() const { return !m_design.isEmpty(); }
    // The design geometry of a control, as Start took it; null rectangle for one it does not know.
    QRect DesignRect(const QWidget *control) const;

private:
    struct Item
    {
        QPointer<QWidget> control;
        QRect rect;
        double pointSize = 0;
    };
    bool m_fontsOnly = false;
    QWidget *m_form;
    QSize m_design;
    QVector<Item> m_items;
};

} // namespace platform
