// The bench power meter in the main window: which one is used, its place in the status bar, its start and stop
// with logging, and its readings in the datalog line.
#include "formmain.h"

#include "hamegwattform.h"
#include "metrahitwattmeter.h"
#include "platform/led.h"
#include "platform/timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

bool metrahitSelected()
{
    return MetrahitWattmeter && MetrahitWattmeter->IsSelected();
}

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

    const QPointer<TFormMain> self(this);
    if (metrahit) {
        MetrahitWattmeter->OnCycleDone = [self](QObject *) {
            if (self)
                self->MetrahitCycleDone();
        };
        initMetrahit(*this);
    } else if (HamegWattform) {
        HamegWattform->OnCycleDone = [self](QObject *) {
            if (self)
                self->HamegCycleDone();
        };
        HamegWattform->ReadSettings();
    }
}

void TFormMain::StartPowerMeter()
{
    if (metrahitSelected()) {
        initMetrahit(*this);
        if (MetrahitWattmeter->CommPortParameters.Enabled)
            MetrahitWattmeter->Start();
    } else if (HamegWattform && HamegWattform->ReadSettings() && HamegWattform->CommPortParameters.Enabled) {
        HamegWattform->Inittimer->setEnabled(true);
    }
}

void TFormMain::StopPowerMeter()
{
    if (metrahitSelected() && MetrahitWattmeter->CommPortParameters.Enabled)
        MetrahitWattmeter->Stop();
    else if (HamegWattform && HamegWattform->CommPortParameters.Enabled)
        HamegWattform->Stop();
}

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
