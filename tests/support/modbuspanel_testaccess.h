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
    // Inner state a test sets up as the cycle would have left it.
    static QStringList &DebugMemo(TModbusPanel &Link) { return Link.m_debugMemo; }
    static TMDeviceList &Devices(TModbusPanel &Link) { return Link.m_devices; }
    static int &LastFunction(TModbusPanel &Link) { return Link.m_lastFunction; }
    static int &LastResult(TModbusPanel &Link) { return Link.m_lastResult; }
    static TModbusPanel::TLastWrite &LastWrite(TModbusPanel &Link) { return Link.m_lastWrite; }
    static quint8 &PingMode(TModbusPanel &Link) { return Link.m_pingMode; }
    static int &WriteAddress(TModbusPanel &Link) { return Link.m_writeAddress; }
    static quint8 &WriteComplete(TModbusPanel &Link) { return Link.m_writeComplete; }
    static int &WriteIndex(TModbusPanel &Link) { return Link.m_writeIndex; }
    static quint8 &WritePending(TModbusPanel &Link) { return Link.m_writePending; }
    static quint16 &WriteValue(TModbusPanel &Link) { return Link.m_slotValue; }
    static quint8 &ReadPending(TModbusPanel &Link) { return Link.m_readPending; }
    static quint8 &ReadComplete(TModbusPanel &Link) { return Link.m_readComplete; }
    static int ReadAddress(const TModbusPanel &Link) { return Link.m_readAddress; }
    static TModbusPanel::TLastRead &LastRead(TModbusPanel &Link) { return Link.m_lastRead; }
    static TCommPortParameters &CommPort(TModbusPanel &Link) { return Link.m_commPort; }
};
