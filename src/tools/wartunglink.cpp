/*
 * Runs the maintenance tool's work on the link outside the poll cycle and turns result texts and
 * codes into reasons the technician can read. Transfer wraps a caller's Work between OpenComm and
 * the chosen ending, but only after the host has stopped logging and closed the link. StoreBlock
 * writes a protected block and then checks it by reading it back. SlotAnswer instead hands a
 * single register write to the link's write slot while polling runs. Two counters, raised for as
 * long as a transfer or a slot write lasts, let other code ask whether the link is in use.
 */
#include "wartunglink.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "tools/toolhost.h"

namespace WartungLink {

bool Failed(const QString &Text)
{
    // Any text with "error" in any letter case counts as failed, so a success text containing that
    // word would count as a failure too.
    return Text.contains(QLatin1String("Error"), Qt::CaseInsensitive);
}

QString FailureReason(const QString &Text, int Code)
{
    QString detail = Text;
    // Only the exact spellings "_Error" and "Error" are removed. For example, "_Error Link busy"
    // leaves "Link busy", which is returned as the reason. "_Error 3" leaves "3", a bare number,
    // so the reason comes from the result code instead.
    detail.remove(QStringLiteral("_Error")).remove(QStringLiteral("Error"));
    detail = detail.trimmed();
    bool number = false;
    detail.toInt(&number);
    if (!detail.isEmpty() && !number)
        return detail;
    using platform::ModbusControl;
    // Codes strictly between ResultException and ResultInvalidReply carry the device's exception
    // number as their distance from ResultException; ResultException + 2 reads "Ausnahme 2".
    QString why;
    if (Code == ModbusControl::ResultNoReply)
        why = QStringLiteral("das Gerät antwortet nicht");
    else if (Code > ModbusControl::ResultException && Code < ModbusControl::ResultInvalidReply)
        why = QStringLiteral("das Gerät hat abgelehnt (Ausnahme %1)").arg(Code - ModbusControl::ResultException);
    else if (Code == ModbusControl::ResultInvalidReply)
        why = QStringLiteral("ungültige Antwort des Geräts");
    else if (Code == ModbusControl::ResultRefused)
        why = QStringLiteral("die Anfrage wurde nicht gesendet");
    else if (Code == ModbusControl::ResultPortError)
        why = QStringLiteral("die Schnittstelle ist nicht offen");
    else
        return QStringLiteral("die Übertragung wurde nicht ausgeführt");
    // Every named code gets its number appended; an unlisted code has already returned the generic
    // text without it.
    return why + QStringLiteral(" (Ergebnis %1)").arg(Code);
}

QString StoreBlock(TModbusPanel &Link, int Register, int Quantity, int Area, const QString &Values)
{
    // On success the write's own text is what comes back, so the caller sees the same result a
    // plain write would give.
    const QString stored = Link.ProtectedWriteBlock(quint16(Register), Quantity, quint16(Area), Values);
    if (Failed(stored))
        return stored;
    // An acknowledged frame may still not be stored: only what the unit holds afterwards counts.
    const QString read = Link.ProtectedReadBlock(quint16(Register), Quantity, quint16(Area));
    if (Failed(read))
        return QStringLiteral("_Error nicht zurückgelesen: ") +
               FailureReason(read, Link.ModbusControl() ? Link.ModbusControl()->Result() : 0);
    // Written items are matched to the fields read back by index, and only the first Quantity of
    // them are compared.
    const QStringList written = Values.split(QLatin1Char(';'));
    const QStringList held = AppTools::ParseFields(read);
    for (int i = 0; i < Quantity; ++i) {
        // As the block write takes them: an item that is no number goes out as 0.
        int want = 0, have = 0;
        if (!AppTools::ReadWhole(written.value(i), want))
            want = 0;
        // Both sides are cut to 16 bits before comparing, and the message shows the cut wanted
        // value. The register named is Register + i, so Register 40 with i 2 names 42.
        if (!AppTools::ReadWhole(held.value(i), have) || quint16(want) != quint16(have))
            return QStringLiteral("_Error das Gerät hält in Register %1 %2 statt %3")
                .arg(Register + i)
                .arg(held.value(i))
                .arg(quint16(want));
    }
    return stored;
}

namespace {
// Counted rather than flagged, so overlapping calls each hold their own mark and the count only
// reaches 0 when all have returned.
int g_transfers = 0;
// Slot writes currently waiting inside SlotWrite.
int g_slotWrites = 0;

// Raises a counter for its lifetime and lowers it in the destructor, so the count falls back on
// every return and when an exception leaves the scope. Copying is deleted because a copy would
// lower the counter a second time.
struct TUseMark
{
    explicit TUseMark(int &Count) : m_count(Count) { ++m_count; }
    ~TUseMark() { --m_count; }
    TUseMark(const TUseMark &) = delete;
    TUseMark &operator=(const TUseMark &) = delete;

private:
    int &m_count;
};
} // namespace

bool TransferUnderWay()
{
    return g_transfers > 0;
}

bool LinkInUse()
{
    return g_transfers > 0 || g_slotWrites > 0;
}

TResult Transfer(TToolHost *Host, TAfter After, const std::function<QString(TModbusPanel &)> &Work, bool Quiet)
{
    // The mark is set before any check, so even a call refused for lack of a link counts as under
    // way until it returns.
    const TUseMark mark(g_transfers);
    TResult result;
    if (!Host || !Host->Link()) {
        result.Text = QStringLiteral("_Error No link");
        result.Reason = QStringLiteral("keine Verbindung zum Gerät");
        return result;
    }
    // Logging is stopped and the link closed before OpenComm, so the synchronous work is not mixed
    // with the poll cycle's traffic.
    if (!Host->StopLogAndWaitLinkClosed()) {
        result.Text = QStringLiteral("_Error Link busy");
        result.Reason = QStringLiteral("die Verbindung zum Gerät ist noch belegt");
        result.Told = true;
        if (!Quiet)
            platform::prompts().showMessage(
                QStringLiteral("Die Verbindung zum Regler ist noch belegt: nichts übertragen"));
        return result;
    }
    TModbusPanel &link = *Host->Link();
    try {
        // OpenComm may throw ConvertError for a setting it cannot convert; Work runs only after it
        // returns.
        link.OpenComm();
        result.Text = Work(link);
        if (Failed(result.Text))
            result.Reason = FailureReason(result.Text, link.ModbusControl() ? link.ModbusControl()->Result() : 0);
        // OpenAgain calls OpenComm once more after the work, leaving the port open for the caller.
        if (After == TAfter::ClosePort)
            link.CloseComm();
        else
            link.OpenComm();
    } catch (const AppTools::ConvertError &e) {
        result.Text = QStringLiteral("_Error ") + QString::fromUtf8(e.what());
        result.Reason = QString::fromUtf8(e.what());
        result.Told = true;
        // On a conversion error only ClosePort closes the port; with OpenAgain the port is not
        // reopened. Other exceptions pass on to the caller, and the mark still lowers g_transfers.
        if (After == TAfter::ClosePort)
            link.CloseComm();
        if (!Quiet)
            platform::prompts().showMessage(QString::fromUtf8(e.what()));
    }
    return result;
}

UnitPutBack::TAnswer SlotAnswer(TToolHost *Host, int Register, int Value, bool Log)
{
    using platform::ModbusControl;
    // Without a host or a link nothing is logged: the answer is refused with only a reason.
    if (!Host || !Host->Link())
        return {ModbusControl::ResultRefused, QStringLiteral("keine Verbindung zum Gerät")};
    TModbusPanel &link = *Host->Link();
    const QString what =
        QStringLiteral("Wartung: %1 := %2 ").arg(Register).arg(TModbusPanel::LoggedValue(&link, Register, Value));
    // Every answer other than an acknowledgement goes through here, so it is logged when Log is
    // true. The result code and reason it is given pass through unchanged.
    const auto logged = [&](const QString &text, int Result, const QString &why) {
        if (Log)
            Host->LogEvent(what + text);
        return UnitPutBack::TAnswer{Result, why};
    };
    // Only the poll cycle takes a slot write: waiting for one with polling off would only lose time.
    if (Host->PollingStopped())
        return logged(QStringLiteral("not written: logging is off"), ModbusControl::ResultRefused,
                      QStringLiteral("die Aufzeichnung ist aus"));
    // The write goes to the write request of the currently selected device; a negative index means
    // that device's profile has none.
    const int index = link.WriteIndexOfDevice(link.SelectedDevice());
    if (index < 0)
        return logged(QStringLiteral("not written: the device has no write request"), ModbusControl::ResultRefused,
                      QStringLiteral("das Geräteprofil hat keine Schreibanfrage"));
    // Counted only from here, so LinkInUse reports a slot write only while SlotWrite itself is
    // waiting for the link.
    const TUseMark mark(g_slotWrites);
    switch (link.SlotWrite(index, Register, Value)) {
    case TModbusPanel::TSlotWriteOutcome::Written:
        // Acknowledged: result 0, no reason and no log entry.
        return {0, QString()};
    case TModbusPanel::TSlotWriteOutcome::NotTaken:
    case TModbusPanel::TSlotWriteOutcome::NotCompleted:
        // Whether it reached the unit is unknown: as silence, it goes out again.
        return logged(QStringLiteral("not written: the link did not send it in time"), ModbusControl::ResultNoReply,
                      QString());
    case TModbusPanel::TSlotWriteOutcome::Busy:
        return logged(QStringLiteral("not written: another write is under way"), ModbusControl::ResultRefused,
                      QStringLiteral("ein anderer Schreibbefehl läuft noch"));
    case TModbusPanel::TSlotWriteOutcome::Failed:
        // The link's own result code for its last write goes both into the log and into the
        // answer.
        return logged(QStringLiteral("failed, result %1").arg(link.LastWrite().Result), link.LastWrite().Result,
                      QString());
    // Any other outcome is treated as a request that was never sent.
    default:
        return logged(QStringLiteral("not written: the link does not take it"), ModbusControl::ResultRefused,
                      QStringLiteral("die Anfrage wurde nicht gesendet"));
    }
}

} // namespace WartungLink
