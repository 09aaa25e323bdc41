#pragma once
// Tests only: the link's cycle and port driven without the owners, as a test of the link alone (or a rig that stands
// in for the main window's logging) needs. Product code reaches them through the gated StartPolling.

#include "link/modbuspanel.h"
#include "platform/timer.h"

struct TModbusPanelTestAccess
{
    static platform::Timer *PollTimer(TModbusPanel &Link) { return Link.PollTimer; }
    static platform::Timer *PayloadTimer(TModbusPanel &Link) { return Link.PayloadTimer; }
    static platform::Timer *StopTimer(TModbusPanel &Link) { return Link.StopTimer; }
    static quint8 &StopRequested(TModbusPanel &Link) { return Link.StopRequested; }
    static void OpenPort(TModbusPanel &Link) { Link.OpenPort(); }
};
