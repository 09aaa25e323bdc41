#include "wartunglink.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "tools/toolhost.h"

namespace WartungLink {

bool Failed(const QString &Text)
{
    return Text.contains(QLatin1String("Error"), Qt::CaseInsensitive);
}

QString FailureReason(const QString &Text, int Code)
{
    QString detail = Text;
    detail.remove(QStringLiteral("_Error")).remove(QStringLiteral("Error"));
    detail = detail.trimmed();
    bool number = false;
    detail.toInt(&number);
    if (!detail.isEmpty() && !number)
        return detail;
    using platform::ModbusControl;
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
    return why + QStringLiteral(" (Ergebnis %1)").arg(Code);
}

namespace {
int g_transfers = 0;
int g_slotWrites = 0;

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
    const TUseMark mark(g_transfers);
    TResult result;
    if (!Host || !Host->Link()) {
        result.Text = QStringLiteral("_Error No link");
        result.Reason = QStringLiteral("keine Verbindung zum Gerät");
        return result;
    }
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
        link.OpenComm();
        result.Text = Work(link);
        if (Failed(result.Text))
            result.Reason = FailureReason(result.Text, link.ModbusControl ? link.ModbusControl->Result() : 0);
        if (After == TAfter::ClosePort)
            link.CloseComm();
        else
            link.OpenComm();
    } catch (const AppTools::ConvertError &e) {
        result.Text = QStringLiteral("_Error ") + QString::fromUtf8(e.what());
        result.Reason = QString::fromUtf8(e.what());
        result.Told = true;
        if (After == TAfter::ClosePort)
            link.CloseComm();
        if (!Quiet)
            platform::prompts().showMessage(QString::fromUtf8(e.what()));
    }
    return result;
}

bool SlotWrite(TToolHost *Host, int Register, int Value, QString *Reason, bool Log)
{
    const auto fail = [&](const QString &why) {
        if (Reason)
            *Reason = why;
        return false;
    };
    if (!Host || !Host->Link())
        return fail(QStringLiteral("keine Verbindung zum Gerät"));
    TModbusPanel &link = *Host->Link();
    const QString what =
        QStringLiteral("Wartung: %1 := %2 ").arg(Register).arg(TModbusPanel::LoggedValue(&link, Register, Value));
    const auto logged = [&](const QString &text, const QString &why) {
        if (Log)
            Host->LogEvent(what + text);
        return fail(why);
    };
    // Only the poll cycle takes a slot write: waiting for one with polling off would only lose time.
    if (Host->PollingStopped())
        return logged(QStringLiteral("not written: logging is off"), QStringLiteral("die Aufzeichnung ist aus"));
    const int index = link.WriteIndexOfDevice(link.SelectedDevice);
    if (index < 0)
        return logged(QStringLiteral("not written: the device has no write request"),
                      QStringLiteral("das Geräteprofil hat keine Schreibanfrage"));
    const TUseMark mark(g_slotWrites);
    switch (link.SlotWrite(index, Register, Value)) {
    case TModbusPanel::TSlotWriteOutcome::Written:
        return true;
    case TModbusPanel::TSlotWriteOutcome::NotTaken:
    case TModbusPanel::TSlotWriteOutcome::NotCompleted:
        return logged(QStringLiteral("not written: the link did not send it in time"),
                      QStringLiteral("das Gerät antwortet nicht rechtzeitig"));
    case TModbusPanel::TSlotWriteOutcome::Busy:
        return logged(QStringLiteral("not written: another write is under way"),
                      QStringLiteral("ein anderer Schreibbefehl läuft noch"));
    default:
        return logged(QStringLiteral("failed, result %1").arg(link.LastWrite.Result),
                      FailureReason(QString(), link.LastWrite.Result));
    }
}

} // namespace WartungLink
