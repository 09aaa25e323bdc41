/*
 * Builds the operating-hours window: two read-only grids of current counters and of those saved at
 * the last maintenance, each labelled row by row from the flash block's row names, and a
 * "Speichern" button. A click runs storeSnapshot, queued through the maintenance tool when one
 * exists. storeSnapshot writes SnapshotText to the device's snapshot area over a link whose port
 * is closed afterwards, then reports StoredResult to OnStepResult. Withdraw and showEvent share
 * m_withdrawn: withdrawing blocks saving, and only a show made by the program lifts the block
 * again.
 */
#include "betriebsstunden.h"

#include "link/modbuspanel.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "tools/flashblocks.h"
#include "tools/wartunghost.h"
#include "tools/wartunglink.h"
#include "tools/wartungtool.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TBetriebsStundenForm *BetriebsStundenForm = nullptr;
TStepResultEvent BetriebsStunden::OnStepResult;

namespace {

// Reported after a stored snapshot and also after the "nothing read" message, so the step moves on
// in both cases.
constexpr int StoredResult = 2048;
// One fixed header row plus the 27 counter rows.
constexpr int GridRows = 28;
constexpr int ColumnWidth = 196;

// A two-column grid whose first row is a fixed header, with no editing and no horizontal scroll
// bar, so the 196-pixel columns must fit inside the group box.
platform::StringGrid *hoursGrid(const char *name, QWidget *parent)
{
    auto *grid = new platform::StringGrid(GridRows, 2, parent);
    grid->setObjectName(QLatin1String(name));
    grid->setFixedRows(1);
    grid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return grid;
}

} // namespace

// Lays out the grids side by side above a right-aligned button in a fixed-size window. FormCreate
// runs last because it writes into both grids.
TBetriebsStundenForm::TBetriebsStundenForm(TToolHost *Host, QWidget *parent) : QWidget(parent, Qt::Window), Host(Host)
{
    setObjectName(QStringLiteral("BetriebsStundenForm"));
    setWindowTitle(QStringLiteral("Betriebsstunden"));
    // Closing this window never ends the application, even when it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(884, 690);

    auto *current = new QGroupBox(QStringLiteral("aktuelle Betriebsstunden"), this);
    auto *previous = new QGroupBox(QStringLiteral("Betriebsstunden lezter Wartung"), this);
    aktuelleStringGrid = hoursGrid("aktuelleStringGrid", current);
    letzteWartungStringGrid = hoursGrid("letzteWartungStringGrid", previous);
    // Gives each group box its own vertical layout holding its grid.
    for (auto [group, grid] : {std::pair{current, aktuelleStringGrid}, std::pair{previous, letzteWartungStringGrid}}) {
        auto *box = new QVBoxLayout(group);
        box->addWidget(grid);
    }
    stundenSaveButton = new QPushButton(QStringLiteral("Speichern"), this);
    stundenSaveButton->setObjectName(QStringLiteral("stundenSaveButton"));
    stundenSaveButton->setMinimumSize(120, 32);
    connect(stundenSaveButton, &QPushButton::clicked, this, [this] { stundenSaveButtonClick(); });

    auto *grids = new QHBoxLayout;
    grids->addWidget(current);
    grids->addWidget(previous);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stundenSaveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    FormCreate();
}

// Writes the row names into column 0 of both grids and "Stunde" into the header of column 1.
// QStringList::value gives an empty string past the list's end, so a shorter name list leaves
// those rows blank instead of failing.
void TBetriebsStundenForm::FormCreate()
{
    const QStringList names = FlashBlocks::HoursRowNames();
    for (platform::StringGrid *grid : {aktuelleStringGrid, letzteWartungStringGrid}) {
        grid->setCell(1, 0, QStringLiteral("Stunde"));
        for (int row = 0; row < GridRows; ++row)
            grid->setCell(0, row, names.value(row));
    }
}

// Ignores the click when no receiver is set or the window has been withdrawn.
void TBetriebsStundenForm::stundenSaveButtonClick()
{
    if (!BetriebsStunden::OnStepResult || m_withdrawn)
        return;
    // Through the maintenance tool's queue: never in the middle of a stop's or a step's writes.
    if (Wartungtool)
        Wartungtool->Serialized([this] { storeSnapshot(); });
    else
        storeSnapshot();
}

void TBetriebsStundenForm::Withdraw()
{
    // Cleared only by a show the program requests, in showEvent.
    m_withdrawn = true;
    hide();
}

// Runs immediately or later from the queue, so the state is checked again here. On a failed
// transfer it returns without reporting a result, and tells the user only when the link layer has
// not already done so (Told).
void TBetriebsStundenForm::storeSnapshot()
{
    // A click queued behind a stop comes too late.
    if (!BetriebsStunden::OnStepResult || m_withdrawn)
        return;
    if (SnapshotText.isEmpty()) {
        // Zeros over the stored snapshot would erase the last maintenance's hours.
        platform::prompts().showMessage(QStringLiteral("Keine Betriebsstunden gelesen: nichts gespeichert"));
    } else {
        const QString values = SnapshotText;
        const WartungLink::TResult stored =
            WartungLink::Transfer(Host, WartungLink::TAfter::ClosePort, [&values](TModbusPanel &link) {
                // Writes HoursCount values from the ";"-separated text, starting at
                // SnapshotRegister.
                return WartungLink::StoreBlock(link, FlashBlocks::SnapshotRegister, FlashBlocks::HoursCount,
                                               FlashBlocks::SnapshotArea, values);
            });
        if (WartungLink::Failed(stored.Text)) {
            if (!stored.Told)
                platform::prompts().showMessage(
                    QStringLiteral("Betriebsstunden dieser Wartung nicht im Gerät gespeichert: ") + stored.Reason);
            // Not stored is not done: the window stays for another "Speichern", the visit at this step.
            return;
        }
    }
    // A null receiver here means nobody is told the result.
    if (BetriebsStunden::OnStepResult)
        BetriebsStunden::OnStepResult(StoredResult);
}

// Spontaneous shows come from the window system, such as restoring from minimized, and change
// nothing. A show the program asks for clears the withdrawal and centres the window on the host.
void TBetriebsStundenForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_withdrawn = false;
        WartungHost::Centre(Host, *this);
    }
    QWidget::showEvent(event);
}
