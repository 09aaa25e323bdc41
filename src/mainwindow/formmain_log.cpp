// Logging: start and stop of polling, the logging button and the cycle handling.
#include "formmain.h"

#include "splashscreen.h"
#include "forms.h"
#include "link/modbuspanel.h"
#include "platform/timer.h"

#include <QPushButton>

void TFormMain::StartLog(QObject *, bool, bool Reset)
{
    if (!ModbusPanel)
        return;
    try {
        ModbusPanel->ReadSettings();
        if (ModbusPanel->CommPort.Enabled) {
            ModbusPanel->OpenPort();
            ModbusPanel->StopRequested = 0;
            ModbusPanel->PollTimer->setEnabled(true);
        }
    } catch (const std::exception &e) {
        LogEvent(QString::fromUtf8(e.what()));
        return;
    }
    TrafficButton->setText(ButtonsText.TrafficButtonON);
    TrafficButton->setStyleSheet(QStringLiteral("background-color: #3cb043; color: white;"));
    StartLog1->setChecked(true);
    if (Reset)
        LogEvent(MessagesText.MessageLoggingStart);
    Logging = true;
}

void TFormMain::StopLog(QObject *)
{
    if (ModbusPanel)
        ModbusPanel->StopRequested = 1;
    TrafficButton->setText(ButtonsText.TrafficButtonOFF);
    TrafficButton->setStyleSheet(QString());
    StartLog1->setChecked(false);
    if (Logging)
        LogEvent(MessagesText.MessageLoggingStop);
    Logging = false;
    GraphDelayTimer->setEnabled(false);
    if (TestPageEnabled)
        ProfileLoaded = false;
}

void TFormMain::TrafficButtonClick()
{
    if (Logging)
        StopLog(TrafficButton);
    else
        StartLog(TrafficButton, true, true);
}

void TFormMain::PanelCycleDone()
{
    // The next cycle follows the configured delay.
    GraphDelayTimer->setEnabled(true);
}

void TFormMain::GraphDelayTimerTimer()
{
    GraphDelayTimer->setEnabled(false);
    if (ModbusPanel)
        ModbusPanel->ArmPollTimer();
}

void TFormMain::BuildSetpointTree() {}
void TFormMain::LayoutSetpointGrid() {}
void TFormMain::SetupGraph(bool) {}
void TFormMain::ClearGraph() {}
void TFormMain::SaveVisibleGraph() {}
void TFormMain::SaveGraphPoints() {}

void TFormMain::UpdateTimerTimer() {}
void TFormMain::BuildDatalogLine() {}
void TFormMain::CheckWritingForbidden(const QString &) {}
void TFormMain::MetrahitCycleDone() {}
void TFormMain::HamegCycleDone() {}
void TFormMain::RefreshSetpointValues(const QString &) {}
void TFormMain::GraphAddLine(const QString &) {}

