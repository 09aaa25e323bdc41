#include "wartunglink.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "platform/prompts.h"

namespace WartungLink {

bool Failed(const QString &Text)
{
    return Text.contains(QLatin1String("Error"), Qt::CaseInsensitive);
}

TResult Transfer(TAfter After, const std::function<QString(TModbusPanel &)> &Work)
{
    TResult result;
    if (!FormMain || !FormMain->ModbusPanel) {
        result.Text = QStringLiteral("_Error No link");
        return result;
    }
    if (!FormMain->StopLogAndWaitLinkClosed()) {
        result.Text = QStringLiteral("_Error Link busy");
        result.Told = true;
        platform::prompts().showMessage(QStringLiteral("Die Verbindung zum Regler ist noch belegt: nichts übertragen"));
        return result;
    }
    TModbusPanel &link = *FormMain->ModbusPanel;
    try {
        link.OpenComm();
        result.Text = Work(link);
        if (After == TAfter::ClosePort)
            link.CloseComm();
        else
            link.OpenComm();
    } catch (const AppTools::ConvertError &e) {
        result.Text = QStringLiteral("_Error ") + QString::fromUtf8(e.what());
        result.Told = true;
        if (After == TAfter::ClosePort)
            link.CloseComm();
        platform::prompts().showMessage(QString::fromUtf8(e.what()));
    }
    return result;
}

bool SlotWrite(int Register, int Value)
{
    if (!FormMain || !FormMain->ModbusPanel)
        return false;
    TModbusPanel &link = *FormMain->ModbusPanel;
    const QString what =
        QStringLiteral("Wartung: %1 := %2 ").arg(Register).arg(TModbusPanel::LoggedValue(&link, Register, Value));
    // Only the poll cycle takes a slot write: waiting for one with polling off would only lose time.
    if (FormMain->LogState.PollingStopped) {
        FormMain->LogEvent(what + QStringLiteral("not written: logging is off"));
        return false;
    }
    const int index = link.WriteIndexOfDevice(link.SelectedDevice);
    if (index < 0) {
        FormMain->LogEvent(what + QStringLiteral("not written: the device has no write request"));
        return false;
    }
    switch (link.SlotWrite(index, Register, Value)) {
    case TModbusPanel::TSlotWriteOutcome::Written:
        return true;
    case TModbusPanel::TSlotWriteOutcome::NotTaken:
    case TModbusPanel::TSlotWriteOutcome::NotCompleted:
        FormMain->LogEvent(what + QStringLiteral("not written: the link did not send it in time"));
        return false;
    case TModbusPanel::TSlotWriteOutcome::Busy:
        FormMain->LogEvent(what + QStringLiteral("not written: another write is under way"));
        return false;
    default:
        FormMain->LogEvent(what + QStringLiteral("failed, result %1").arg(link.LastWrite.Result));
        return false;
    }
}

} // namespace WartungLink
