#pragma once
// The maintenance tool's operating-hours window: the controller's 27 counters beside the values saved at the last
// maintenance, and "Speichern", which stores the counters as last loaded as the new snapshot.

#include "tools/stepresult.h"

#include <QString>
#include <QWidget>

class TToolHost;
class QPushButton;
class QShowEvent;

namespace platform {
class StringGrid;
}

namespace BetriebsStunden {
// The receiver of this window's result (2048 after "Speichern"); the maintenance tool sets it.
extern TStepResultEvent OnStepResult;
} // namespace BetriebsStunden

class TBetriebsStundenForm : public QWidget
{
    Q_OBJECT
public:
    // Host: what the tool may ask of the program; none: no program behind it (see toolhost.h).
    explicit TBetriebsStundenForm(TToolHost *Host = nullptr, QWidget *parent = nullptr);
    TToolHost *const Host;

    platform::StringGrid *aktuelleStringGrid = nullptr;
    platform::StringGrid *letzteWartungStringGrid = nullptr;
    QPushButton *stundenSaveButton = nullptr;
    // The current counters as last loaded, each followed by ";", in the grids' row order; empty when the last load
    // read none.
    QString SnapshotText;

    void FormCreate();
    void stundenSaveButtonClick();
    // The checklist takes the window back (STOP, "Abbrechen"): hidden, and until it is shown again "Speichern"
    // stores nothing.
    void Withdraw();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeSnapshot();

    bool m_withdrawn = false;
};

extern TBetriebsStundenForm *BetriebsStundenForm;
