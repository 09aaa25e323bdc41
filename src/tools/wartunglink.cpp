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

} // namespace WartungLink
