// The link's synchronous operations (flash blocks, the maintenance tool's start step) run outside the poll
// cycle: a poll transaction in flight on the same port would garble both.
#include "formmain.h"

#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"

#include <QPushButton>

namespace {
constexpr int PollStepMs = 100;
constexpr int PollSteps = 100; // 10 s
} // namespace

bool TFormMain::StopLogAndWaitLinkClosed()
{
    if (!ModbusPanel)
        return false;
    if (Logging || !LogState.PollingStopped)
        StopLog(TrafficButton);
    TModbusPanel &link = *ModbusPanel;
    // Closes at once when the control is idle, else once its transaction has ended.
    link.ClosePort();
    const auto cycleLeft = [&link] { return link.StopPending() || link.CycleUnderWay(); };
    for (int step = 0; cycleLeft() && step < PollSteps; ++step) {
        platform::PumpWait(PollStepMs);
        link.ClosePort();
    }
    return !cycleLeft();
}
