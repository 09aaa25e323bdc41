#pragma once
// A column of fixed-size panels in a scroll area, built and freed at run time by the tool that owns it. A panel can
// be collapsed (its contents hidden) and tells so; the commissioning tool expands its panels again at once.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

class TCategoryPanel : public QFrame
{
    Q_OBJECT
public:
    TCategoryPanel(const QString &Name, int Width, int Height, QWidget *parent);
    bool Collapsed() const { return m_collapsed; }
    void Collapse();
    void Expand();

signals:
    void OnCollapse(TCategoryPanel *Panel);

private:
    int m_height;
    bool m_collapsed = false;
};

class TCategoryPanelGroup : public QScrollArea
{
    Q_OBJECT
public:
    explicit TCategoryPanelGroup(QWidget *parent = nullptr);
    // The panels in column order; freed ones are gone from it at once.
    QList<TCategoryPanel *> Panels() const;
    // A new panel at the end of the column, owned by the group.
    TCategoryPanel *AddPanel(const QString &Name, int Width, int Height);
    // Takes every panel out of the column; each is deleted once the event loop is back at its own level, so a
    // handler of one of its controls still running further up never finds its object gone.
    void FreePanels();
    void CollapseAll();
    void ScrollToTop();
    // Whether Widget lies inside one of the panels.
    bool Holds(const QWidget *Widget) const;

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QList<QPointer<TCategoryPanel>> m_panels;
};
