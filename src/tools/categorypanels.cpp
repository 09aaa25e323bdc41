/*
 * Stacks fixed-size panels in a scroll area. Each new panel goes above a trailing stretch, so
 * panels pack at the top. The group tracks its panels with QPointer, so panels deleted elsewhere
 * drop out of Panels(). Collapse sets the height to zero and signals once per change; Expand
 * restores the height given at creation.
 */
#include "categorypanels.h"

#include <QScrollBar>
#include <QVBoxLayout>

TCategoryPanel::TCategoryPanel(const QString &Name, int Width, int Height, QWidget *parent)
    : QFrame(parent), m_height(Height)
{
    setObjectName(Name);
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(Width, Height);
}

void TCategoryPanel::Collapse()
{
    // Already collapsed: returning here keeps OnCollapse from firing twice.
    if (m_collapsed)
        return;
    m_collapsed = true;
    setFixedHeight(0);
    emit OnCollapse(this);
}

void TCategoryPanel::Expand()
{
    // Sets the height again even when the panel was not collapsed, and emits nothing.
    m_collapsed = false;
    setFixedHeight(m_height);
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget *parent) : QScrollArea(parent)
{
    m_content = new QWidget(this);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(4, 4, 4, 4);
    m_column->setSpacing(6);
    // The stretch stays the last item in the column.
    m_column->addStretch(1);
    setWidget(m_content);
    setWidgetResizable(true);
}

QList<TCategoryPanel *> TCategoryPanelGroup::Panels() const
{
    QList<TCategoryPanel *> panels;
    for (const QPointer<TCategoryPanel> &panel : m_panels) {
        if (panel)
            panels << panel.data();
    }
    return panels;
}

TCategoryPanel *TCategoryPanelGroup::AddPanel(const QString &Name, int Width, int Height)
{
    auto *panel = new TCategoryPanel(Name, Width, Height, m_content);
    // count() - 1 is the stretch's index, so each new panel lands after the earlier ones and above
    // the stretch.
    m_column->insertWidget(m_column->count() - 1, panel, 0, Qt::AlignLeft);
    m_panels << panel;
    return panel;
}

void TCategoryPanelGroup::FreePanels()
{
    for (const QPointer<TCategoryPanel> &panel : std::as_const(m_panels)) {
        // Panels already deleted have null QPointers and are skipped.
        if (!panel)
            continue;
        m_column->removeWidget(panel);
        panel->hide();
        panel->deleteLater();
    }
    m_panels.clear();
}

void TCategoryPanelGroup::CollapseAll()
{
    for (TCategoryPanel *panel : Panels())
        panel->Collapse();
}

void TCategoryPanelGroup::ScrollToTop()
{
    verticalScrollBar()->setValue(0);
}

bool TCategoryPanelGroup::Holds(const QWidget *Widget) const
{
    // Panels already freed but not yet deleted count too.
    return m_content->isAncestorOf(Widget);
}
