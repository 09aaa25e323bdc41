/*
 * Start records the window's size and each control's geometry and point size; Resize scales them
 * by the window's current size over that record. Positions and sizes scale by width and height
 * separately, and fonts by the smaller of the two ratios, clamped to MinPoints..MaxPoints.
 * Controls are held by QPointer, so one deleted after Start is skipped.
 */
#include "formresizer.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double MinPoints = 8;
constexpr double MaxPoints = 48;

bool placedByLayout(const QWidget *control)
{
    const QWidget *parent = control->parentWidget();
    // A control counts as placed by a layout only when its parent's own layout holds it directly.
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(control)) >= 0;
}
} // namespace

void FormResizer::Start()
{
    m_items.clear();
    m_design = m_form->size();
    for (QWidget *control : m_form->findChildren<QWidget *>()) {
        // Windows are skipped; in fonts-only mode every other control is kept, since no geometry
        // is set then.
        if (control->isWindow() || (!m_fontsOnly && placedByLayout(control)))
            continue;
        m_items.append({control, control->geometry(), control->font().pointSizeF()});
    }
}

void FormResizer::Resize()
{
    if (m_design.isEmpty())
        return;
    const double sx = double(m_form->width()) / m_design.width();
    const double sy = double(m_form->height()) / m_design.height();
    // For a design of 400x300 grown to 800x450: sx is 2 and sy is 1.5, so fonts scale by 1.5 and
    // 10 pt becomes 15 pt.
    const double sf = std::min(sx, sy);
    for (const Item &item : std::as_const(m_items)) {
        if (!item.control)
            continue;
        const QRect &r = item.rect;
        if (!m_fontsOnly)
            item.control->setGeometry(int(std::lround(r.x() * sx)), int(std::lround(r.y() * sy)),
                                      int(std::lround(r.width() * sx)), int(std::lround(r.height() * sy)));
        // pointSizeF is -1 for a font set in pixels, so such fonts are left alone.
        if (item.pointSize > 0) {
            QFont font = item.control->font();
            font.setPointSizeF(std::clamp(item.pointSize * sf, MinPoints, MaxPoints));
            item.control->setFont(font);
        }
    }
}

QRect FormResizer::DesignRect(const QWidget *control) const
{
    for (const Item &item : m_items) {
        if (item.control == control)
            return item.rect;
    }
    return QRect();
}

} // namespace platform
