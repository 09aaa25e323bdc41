// The bench power meter in the main window: which one is used, its place in the status bar, its start and stop
// with logging, and its readings in the datalog line.
#include "formmain.h"

#include "hamegwattform.h"
#include "link/modbuspanel.h"
#include "meterreadings.h"
#include "metrahitwattmeter.h"
#include "platform/inifile.h"
#include "platform/led.h"
#include "platform/serialports.h"
#include "platform/timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

// The Metrahit meter is used only when its object exists and reports itself selected; in every
// other case the Hameg form, if there is one, serves as the power meter.
bool metrahitSelected()
{
    return MetrahitWattmeter && MetrahitWattmeter->IsSelected();
}

// Callers check metrahitSelected first, so MetrahitWattmeter is not null here; a settings error
// after Init only goes to the event log.
void initMetrahit(TFormMain &form)
{
    MetrahitWattmeter->Init();
    if (!MetrahitWattmeter->SettingsError.isEmpty())
        form.LogEvent(QStringLiteral("Power meter off: ") + MetrahitWattmeter->SettingsError);
}

} // namespace

void TFormMain::HookPowerMeter()
{
    const bool metrahit = metrahitSelected();
    // Status panel 2 holds both meters; only the one in use shows anything.
    auto *panel = static_cast<QHBoxLayout *>(StatusBarPanels[2]->layout());
    // A widget joins the panel only once it is in use and not yet there, the label with stretch 1
    // so it takes the spare width; a widget already in the panel is shown or hidden, and a null
    // one is skipped.
    const auto place = [panel](QWidget *led, QWidget *label, bool used) {
        for (QWidget *w : {led, label}) {
            if (!w)
                continue;
            if (used && panel->indexOf(w) < 0)
                panel->addWidget(w, w == label ? 1 : 0);
            if (panel->indexOf(w) >= 0)
                w->setVisible(used);
        }
    };
    if (MetrahitWattmeter)
        place(MetrahitWattmeter->StatusLed, MetrahitWattmeter->StatusLabel, metrahit);
    if (HamegWattform)
        place(HamegWattform->HamegCommLED, HamegWattform->labhameg, !metrahit);

    // The callbacks may outlive the form; through the QPointer they do nothing once it is gone.
    const QPointer<TFormMain> self(this);
    // A lost meter's last reading is no measurement: its block leaves the lines until it sends again.
    const auto lost = [self](QObject *) {
        // An empty block means the loss was already handled, so a meter lost several times in a
        // row is logged once.
        if (!self || self->UpdateTimerCallBackEvents.WattmeterData.isEmpty())
            return;
        self->UpdateTimerCallBackEvents.WattmeterData.clear();
        self->LogEvent(QStringLiteral("Power meter lost: its readings leave the datalog lines until it sends again."));
    };
    // Only the meter in use gets the cycle and loss callbacks, so the other one cannot write
    // WattmeterData.
    if (metrahit) {
        MetrahitWattmeter->OnCycleDone = [self](QObject *) {
            if (self)
                self->MetrahitCycleDone();
        };
        MetrahitWattmeter->OnReadingLost = lost;
        initMetrahit(*this);
    } else if (HamegWattform) {
        HamegWattform->OnCycleDone = [self](QObject *) {
            if (self)
                self->HamegCycleDone();
        };
        HamegWattform->OnReadingLost = lost;
        HamegWattform->ReadSettings();
    }
}

void TFormMain::StartPowerMeter()
{
    // A system file edited by hand can put the meter on the link's port: its requests would reach the controllers.
    const auto onLinkPort = [this](const QString &adapter, const QString &settingsFile) {
        // Without a panel or with the link's port disabled there is no clash, so the meter may
        // start.
        if (!ModbusPanel || !ModbusPanel->CommPort().Enabled)
            return false;
        const QString file = MeterSettingsFile(settingsFile);
        const QString link = platform::AdapterPortName(ModbusPanel->CommPort().CommAdapter);
        // An empty adapter name gives an empty device; otherwise the link's port is resolved
        // against the panel's own settings file.
        const QString linkDevice =
            link.isEmpty() ? QString() : platform::ResolveSerialPort(link, ModbusPanel->SettingsFile());
        if (!platform::SameSerialDevice(linkDevice, MeterDevice(adapter, file)))
            return false;
        LogEvent(QStringLiteral("Power meter not started: its port %1 is the Modbus link's (%2).")
                     .arg(adapter, ModbusPanel->CommPort().CommAdapter));
        return true;
    };
    if (metrahitSelected()) {
        initMetrahit(*this);
        // The Metrahit's adapter is read from the CommInitHameg section of its settings file, and
        // it starts only when enabled and not on the link's port.
        if (MetrahitWattmeter->CommPortParameters.Enabled &&
            !onLinkPort(platform::IniFile(MeterSettingsFile(MetrahitWattmeter->SettingsFile))
                            .readString(QStringLiteral("CommInitHameg"), QStringLiteral("CommAdapter")),
                        MetrahitWattmeter->SettingsFile))
            MetrahitWattmeter->Start();
    } else if (HamegWattform && HamegWattform->ReadSettings() && HamegWattform->CommPortParameters.Enabled &&
               !onLinkPort(HamegWattform->CommPortParameters.CommAdapter, HamegWattform->SettingsFile)) {
        // The Hameg starts through its Inittimer, and only after ReadSettings succeeded.
        HamegWattform->Inittimer->setEnabled(true);
    }
}

void TFormMain::StopPowerMeter()
{
    // The choice is made again at stop time, so it follows whichever meter is selected now.
    if (metrahitSelected() && MetrahitWattmeter->CommPortParameters.Enabled)
        MetrahitWattmeter->Stop();
    else if (HamegWattform && HamegWattform->CommPortParameters.Enabled)
        HamegWattform->Stop();
}

// BuildDatalogLine puts WattmeterData after the Modbus snapshot in each line; a start with reset
// clears it until this first new reading arrives.
void TFormMain::MetrahitCycleDone()
{
    if (MetrahitWattmeter)
        UpdateTimerCallBackEvents.WattmeterData = MetrahitWattmeter->MeterText;
}

void TFormMain::HamegCycleDone()
{
    if (HamegWattform)
        UpdateTimerCallBackEvents.WattmeterData = HamegWattform->MeterText;
}
