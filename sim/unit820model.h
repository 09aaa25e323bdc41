#pragma once
// The maintenance demo unit (model 820, a heat-pump unit with pre-heater, bypass and slider): its register seed and
// how it answers the maintenance checklist's commands. Its profile polls input registers 0..268 (datalog field =
// 3 + register) and holding registers 0..368 (field = 272 + register), which puts every value the maintenance tool
// shows at the field the tool reads it from.

#include "simtypes.h"

#include <map>
#include <mutex>

namespace sim {

class SimController;

class Unit820Model : public LiveModel
{
public:
    // The codes the unit expects in registers 109 (output override) and 111 (heat-pump run); the sample system file
    // carries the same.
    static constexpr quint16 DefaultOverrideCode = 8738;
    static constexpr quint16 DefaultRunCode = 13107;

    // Input registers of the values the tool reads (field - 3).
    enum Input : int
    {
        SupplyFanSpeed = 0,           // field 3
        ExtractFanSpeed = 1,          // field 4
        HpVersion = 5,                // field 8, also read directly by the checklist's start step
        ZbpTemperature = 41,          // field 44
        ErrorBitsFirst = 48,          // fields 51..54
        NpVersion = 52,               // field 55
        SliderPosition = 61,          // field 64
        HeatPumpState = 64,           // field 67
        PressureP19 = 69,             // field 72
        BeforeEvaporator = 77,        // T5, field 80
        Evaporator = 78,              // T6, field 81
        AfterPreheater = 79,          // T8, field 82
        BeforeCondenser = 80,         // T12, field 83
        Condenser = 81,               // T10, field 84
        Compressor = 82,              // T13, field 85
        GroundHeatEx = 83,            // T9, field 86
        CompressorSpeed = 92,         // field 95
        Supply = 97,                  // T1, field 100
        Extract = 98,                 // T7, field 101
        Exhaust = 99,                 // T4, field 102
        Fresh = 100,                  // T3, field 103
        ValveCooling = 105,           // field 108
        ValveHeating = 106,           // field 109
        ValvePreheat = 107,           // field 110
        PressureP14 = 108,            // field 111
        SuctionAfterCondenser = 109,  // T14, field 112
        SuctionAfterEvaporator = 110, // T11, field 113
        DefrostValve = 123,           // field 126
        Bypass = 124,                 // field 127
        FourWayValve = 125,           // field 128
        StartBlock = 162,             // read directly by the start step: above 1 the unit is not ready
        Zone1 = 165,                  // T2.1, field 168
        Zone2 = 166,                  // T2.2, field 169
        InputCount = 269
    };
    // Holding registers the unit shows or reacts to.
    enum Holding : int
    {
        CoolingInstalled = 18, // field 290: 1 = the unit has the cooling module
        BypassCommand = 21,    // 2 up ("Hoch"), 1 down ("Oben"), 0 automatic
        SliderCommand = 28,    // 5 = position 0, 1..4 = that position, 0 = stay
        HeatPumpMode = 69,     // 1 heating (with the run code in 111), 2 cooling
        PreheatSetting1 = 99,  // field 371
        OutputCode = 108,      // output test codes 1000..1051, acting only while 109 holds the override code
        OverrideRegister = 109,
        RunCodeRegister = 111,
        PreheatSetting2 = 114, // field 386
        ZbpVersion = 368,      // field 640
        ServiceState = 449,    // 1 service run, 2 service ended (everything back to normal)
        PolledHoldingCount = 369
    };

    explicit Unit820Model(quint16 overrideCode = DefaultOverrideCode, quint16 runCode = DefaultRunCode);

    // Maps and seeds the registers, sets the identification 0000000401070334 (family 4, model 820) and one
    // operating-hour counter above 32767. The flash areas stay as every node starts.
    static void seed(SimController &controller, int node);

    // The sensor at an input register reads amount (hundredths of a degree) lower for the given simulated seconds, as
    // when the technician cools it; the checklist's sensor steps then pass on their own. Thread-safe.
    void dropSensor(int inputRegister, int amount, double seconds);
    // The sensors the checklist tests dip by 6.00 K for 6 simulated seconds, one after the other in the checklist's
    // order, one every 12 seconds (each sensor every 108 seconds): the demo's stand-in for the technician's cold
    // spray, so the sensor steps pass on their own once the first has.
    void setPeriodicDips(bool on);

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;
    // A write of 0 to the heat-pump mode ends the run at once, so a run restarted right after starts anew.
    quint8 write(RegisterAccess &registers, int reg, quint16 &value, bool unlocked) override;

private:
    enum class Run
    {
        Off,
        Heating,
        Cooling
    };
    int sensorOffset(int reg, double time);

    quint16 m_overrideCode;
    quint16 m_runCode;
    std::mutex m_dipMutex;
    std::map<int, std::pair<int, double>> m_drops; // register -> (amount, seconds left)
    bool m_periodicDips = false;

    Run m_run = Run::Off;
    double m_runTime = 0; // seconds since the run started
    double m_supply = 1950;
    double m_afterPreheat = 900;
    double m_bypass = 0;   // 0 down ("Oben") .. 1 up ("Hoch")
    int m_bypassShown = 0; // what the unit reports: changes only once the flap is at an end
    double m_slider = 0;   // 0..4
};

} // namespace sim
