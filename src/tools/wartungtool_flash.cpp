// The maintenance window's transfers of the controller's flash blocks: the ID number, and the operating hours
// with the snapshot of the last maintenance.
#include "wartungtool.h"

#include "link/modbuspanel.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "tools/betriebsstunden.h"
#include "tools/flashblocks.h"
#include "tools/toolhost.h"
#include "tools/wartunglink.h"

#include <QLineEdit>

namespace {

// A controller that never answers must not keep the technician waiting: each hours read is tried this often.
constexpr int HoursReadAttempts = 3;

bool readFailed(const QString &Reply)
{
    return Reply.isEmpty() || WartungLink::Failed(Reply);
}

void clearValues(platform::StringGrid &Grid)
{
    for (int row = 1; row <= FlashBlocks::HoursCount; ++row)
        Grid.setCell(1, row, QString());
}

} // namespace

void TWartungtool::ReadIdNumber()
{
    // Another unit's decoded labels must not stay beside an edit that could not be read.
    IDNrEdit->clear();
    clearIdLabels();
    const WartungLink::TResult read =
        WartungLink::Transfer(Host, WartungLink::TAfter::ClosePort, [](TModbusPanel &link) {
            return link.ProtectedReadBlock(FlashBlocks::IdRegister, FlashBlocks::IdLength, FlashBlocks::IdArea);
        });
    const QString id = FlashBlocks::IdFromReply(read.Text);
    IDNrEdit->setText(id);
    IdNumberRead = id.size() == FlashBlocks::IdLength;
    if (IdNumberRead || read.Told)
        return;
    QString why = read.Reason;
    if (why.isEmpty())
        why = read.Text.isEmpty() ? QStringLiteral("das Gerät hat die Freigabe des Speichers nicht bestätigt")
                                  : QStringLiteral("im Gerät steht keine gültige ID-Nummer");
    platform::prompts().showMessage(QStringLiteral("ID-Nummer konnte nicht gelesen werden: ") + why);
}

void TWartungtool::WriteIdNumber()
{
    const QString id = IDNrEdit->text();
    if (id.size() != FlashBlocks::IdLength)
        return;
    // The read takes digits alone: anything else would be stored where the tool never reads it back.
    if (!FlashBlocks::IsDigitId(id)) {
        platform::prompts().showMessage(QStringLiteral("ID-Nummer muss 23 Ziffern haben"));
        return;
    }
    const QString codes = FlashBlocks::TextToCodes(id);
    const WartungLink::TResult stored =
        WartungLink::Transfer(Host, WartungLink::TAfter::ClosePort, [&codes](TModbusPanel &link) {
            return WartungLink::StoreBlock(link, FlashBlocks::IdRegister, FlashBlocks::IdLength, FlashBlocks::IdArea,
                                           codes);
        });
    // Read back: the unit holds the number in the edit, or the edit shows a number the unit does not hold.
    IdNumberRead = !WartungLink::Failed(stored.Text);
    if (!IdNumberRead && !stored.Told)
        platform::prompts().showMessage(
            QStringLiteral("ID-Nummer %1 nicht im Gerät gespeichert: %2").arg(id, stored.Reason));
}

void TWartungtool::LoadOperatingHours()
{
    if (Host)
        Host->ShowInfo(QStringLiteral("Betriebsstunden"), QStringLiteral("Betriebsstunden werden geladen"),
                       QStringLiteral("Bitte warten"));
    QString live, snapshot;
    const WartungLink::TResult result =
        WartungLink::Transfer(Host, WartungLink::TAfter::ClosePort, [&](TModbusPanel &link) {
            for (int attempt = 0; attempt < HoursReadAttempts; ++attempt) {
                if (attempt > 0)
                    link.OpenComm();
                live = link.ReadHoldingRegisters(FlashBlocks::LiveHoursRegister, FlashBlocks::LiveHoursCount);
                if (!readFailed(live))
                    break;
            }
            for (int attempt = 0; attempt < HoursReadAttempts; ++attempt) {
                snapshot = link.ProtectedReadBlock(FlashBlocks::SnapshotRegister, FlashBlocks::HoursCount,
                                                   FlashBlocks::SnapshotArea);
                if (!readFailed(snapshot))
                    break;
            }
            return live;
        });

    QStringList failures;
    if (BetriebsStundenForm) {
        TBetriebsStundenForm &hours = *BetriebsStundenForm;
        hours.SnapshotText.clear();
        // A failed read leaves no other unit's values behind, and nothing "Speichern" could store.
        if (readFailed(live)) {
            clearValues(*hours.aktuelleStringGrid);
            failures << QStringLiteral("Betriebsstunden konnten nicht gelesen werden: ") +
                            (live.isEmpty() ? result.Text : live);
        } else {
            const QStringList items = FlashBlocks::SplitStrict(live);
            for (int row = 1; row <= FlashBlocks::HoursCount; ++row) {
                const int position = FlashBlocks::HoursRegisters[row - 1] - FlashBlocks::LiveHoursRegister;
                const QString value = FlashBlocks::HoursValue(items.value(position));
                hours.aktuelleStringGrid->setCell(1, row, value);
                hours.SnapshotText += value + QLatin1Char(';');
            }
        }
        if (readFailed(snapshot)) {
            clearValues(*hours.letzteWartungStringGrid);
            failures << QStringLiteral("Betriebsstunden lezter Wartung konnten nicht gelesen werden: ") +
                            (snapshot.isEmpty() ? result.Text : snapshot);
        } else {
            const QStringList items = FlashBlocks::SplitStrict(snapshot);
            for (int row = 1; row <= FlashBlocks::HoursCount; ++row)
                hours.letzteWartungStringGrid->setCell(1, row, FlashBlocks::HoursValue(items.value(row - 1)));
        }
    }
    if (Host)
        Host->CloseInfo();
    if (!failures.isEmpty() && !result.Told)
        platform::prompts().showMessage(failures.join(QLatin1Char('\n')));
}
