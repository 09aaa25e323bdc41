#include "unit240model.h"

#include "simcontroller.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Holding registers the test writes by number (beyond those every node has).
enum Holding
{
    TestMode = 16,
    DeviceType = 17,
    Cooling = 18,
    HeatPumpMode = 69, // 0 off, 1 heating, 2 cooling, 3 standby
    CompressorSpeed = 71,
    PreheaterPower = 99,
    PreheaterOff = 101,
    PreheaterLimit = 114,
    Outputs = 108,
    OverrideCode = 109,
    RunCode = 111,
    SetpointCommand = 449, // 3 factory setpoints, 1 store, 2 reload the stored ones
    CompressorModel = 40,
};
constexpr quint16 TestModeOn = 9;

// Input registers (field - 3).
enum Input
{
    Fan1Current = 0,   // field 3
    Fan2Current = 1,   // field 4
    Firmware = 5,      // field 8
    PowerA = 19,       // field 22
    PowerB = 20,       // field 23
    FanCurrent = 24,   // field 27
    Hardware = 52,     // field 55
    Pressure = 69,     // field 72
    HeatPumpRuns = 76, // field 79
    DipSwitch = 148,   // field 151
    Position = 286,    // field 289
    PowerTotal = 805,  // field 808
    RemoteId = 1288,   // fields 1291..1296
};

// A sensor, its input register, its value before the test and how the runs move it (+1 up, -1 down, 0 not).
struct Sensor
{
    int reg;
    int base;
    int heating;
    int cooling;
    bool preheater;
};
const Sensor Sensors[] = {
    {77, 2210, 0, 0, false},  // field 80
    {78, 2350, -1, 1, false}, // field 81
    {79, 2080, 0, 0, true},   // field 82
    {80, 2420, 0, 0, false},  // field 83
    {81, 2290, 1, -1, false}, // field 84
    {82, 2510, 1, 0, false},  // field 85
    {97, 2150, 1, -1, false}, // field 100
    {98, 2380, 0, 0, false},  // field 101
    {99, 2460, -1, 1, false}, // field 102
    {100, 2050, 0, 0, false}, // field 103
};
constexpr int PressureA = 109; // field 112
constexpr int PressureB = 110; // field 113
constexpr int PressureABase = 1500;
constexpr int PressureBBase = 1200;

// While the sensors are cooled in test mode they fall by 0.05 K/s from 5 K above their value; 60 K lower they start
// again from the top. So from any plausible first reading (-24.99 C and up) a fall of 3 K comes before the jump.
constexpr double FallPerSecond = 5;
constexpr double FallTop = 500;
constexpr double FallSpan = 6000;
constexpr double RunPerSecond = 6; // a heating or cooling run moves its sensors 0.06 K/s
constexpr double MaxRun = 3000;
constexpr double PreheatPerSecond = 15;
constexpr double RunConfirmSeconds = 60;

const char RemoteIdText[] = "RM240-0042AB";

quint16 raw(double value)
{
    return quint16(qint16(std::clamp(std::round(value), -32768.0, 32767.0)));
}

} // namespace

std::array<quint16, Unit240Model::SetpointCount> Unit240Model::factory()
{
    // 0..15: mode, temperatures and fan levels; 40..47: compressor model and heat-pump settings.
    return {2,  210, 160, 280,  220, quint16(-150), quint16(-30), quint16(-50), 30, 55, 90, 30,
            55, 90,  30,  4380, 0,   300,           450,          50,           20, 5,  60, 1};
}

void Unit240Model::seed(SimController &controller, int node)
{
    controller.addNode(node);
    controller.setIdentification(node, SimController::parseIdentification(QStringLiteral("00000004010700F0")));
    controller.mapRegisters(node, RegisterKind::Input, 0, InputCount, 0);
    const auto setpoints = factory();
    for (int i = 0; i < SetpointCount; ++i)
        controller.setHolding(node, setpointRegister(i), setpoints[size_t(i)]);
    for (int reg : {int(TestMode), int(DeviceType), int(Cooling), 22, 30, 31, 80, 94, int(PreheaterPower),
                    int(PreheaterOff), int(PreheaterLimit)})
        controller.setHolding(node, reg, 0);
    controller.setInput(node, Firmware, 130);
    controller.setInput(node, Hardware, 240);
    controller.setInput(node, Position, 1);
    for (int i = 0; i < 6; ++i)
        controller.setInput(node, RemoteId + i,
                            quint16(quint8(RemoteIdText[2 * i]) << 8 | quint8(RemoteIdText[2 * i + 1])));
    for (const Sensor &s : Sensors)
        controller.setInput(node, s.reg, quint16(s.base));
    controller.setInput(node, PressureA, PressureABase);
    controller.setInput(node, PressureB, PressureBBase);
}

void Unit240Model::reset()
{
    m_fall = 0;
    m_sensorPhase = true;
    m_heating = 0;
    m_cooling = 0;
    m_preheat = 0;
}

quint8 Unit240Model::write(RegisterAccess &r, int reg, quint16 value, bool unlocked)
{
    switch (reg) {
    case TestMode:
        if (value == TestModeOn && !unlocked)
            return IllegalDataValue; // test mode only after the unlock value
        if (value != TestModeOn || r.holding(TestMode) != TestModeOn)
            reset();
        // The pre-heater that test mode forced does not run on into the next unit's test.
        if (value != TestModeOn) {
            r.setHolding(PreheaterPower, 0);
            r.setHolding(PreheaterLimit, 0);
        }
        return 0;
    case OverrideCode:
        if (value == OutputOverrideCode)
            m_sensorPhase = false;
        return 0;
    case SetpointCommand:
        if (value == 3) {
            const auto f = factory();
            for (int i = 0; i < SetpointCount; ++i)
                r.setHolding(setpointRegister(i), f[size_t(i)]);
        } else if (value == 1) {
            if (!unlocked)
                return IllegalDataValue;
            for (int i = 0; i < SetpointCount; ++i)
                m_stored[size_t(i)] = r.holding(setpointRegister(i));
        } else if (value == 2) {
            for (int i = 0; i < SetpointCount; ++i)
                r.setHolding(setpointRegister(i), m_stored[size_t(i)]);
        }
        return 0;
    default:
        return 0;
    }
}

void Unit240Model::step(RegisterAccess &r, double, double dt, std::mt19937 &)
{
    const bool testMode = r.holding(TestMode) == TestModeOn;
    const int mode = r.holding(HeatPumpMode);
    const bool compressor = r.holding(CompressorSpeed) > 0 && (mode == 1 || mode == 2);
    if (testMode) {
        if (m_sensorPhase)
            m_fall = std::fmod(m_fall + FallPerSecond * dt, FallSpan);
        if (compressor && mode == 1)
            m_heating = std::min(MaxRun, m_heating + RunPerSecond * dt);
        if (compressor && mode == 2)
            m_cooling = std::min(MaxRun, m_cooling + RunPerSecond * dt);
        if (r.holding(PreheaterPower) > 0 && r.holding(PreheaterLimit) > 0 && r.holding(PreheaterOff) == 0)
            m_preheat = std::min(MaxRun, m_preheat + PreheatPerSecond * dt);
    }
    for (const Sensor &s : Sensors) {
        r.setInput(s.reg, raw(s.base + FallTop - m_fall + s.heating * m_heating + s.cooling * m_cooling +
                              (s.preheater ? m_preheat : 0)));
    }
    r.setInput(PressureA, raw(PressureABase + m_fall / 2 - m_cooling / 2));
    r.setInput(PressureB, raw(PressureBBase - m_fall / 2 - m_heating / 2 + m_cooling / 2));

    // Register 108 forces the outputs only while 109 holds the override code.
    const int outputs = r.holding(OverrideCode) == OutputOverrideCode ? r.holding(Outputs) : 0;
    r.setInput(Fan1Current, outputs == 1050 ? 1800 : 40);
    r.setInput(FanCurrent, outputs == 1050 ? 350 : 20);
    r.setInput(Fan2Current, outputs == 1051 ? 1700 : 30);
    r.setInput(Pressure, outputs == 1051 ? 1500 : 100);

    const int speed = r.holding(CompressorSpeed);
    const int a = compressor ? speed / 10 : 0;
    const int b = compressor ? speed / 12 : 0;
    r.setInput(PowerA, quint16(a));
    r.setInput(PowerB, quint16(b));
    r.setInput(PowerTotal, quint16(compressor ? (a + b) * 10 + 3 : 0));

    const bool run = r.holding(RunCode) == HeatPumpRunCode && speed > 0;
    m_runSeconds = run ? m_runSeconds + dt : 0;
    r.setInput(HeatPumpRuns, m_runSeconds >= RunConfirmSeconds ? 1 : 0);

    static const quint16 dip[] = {0, 2, 11, 10};
    const int model = r.holding(CompressorModel);
    r.setInput(DipSwitch, model >= 1 && model <= 3 ? dip[model] : 0);
}

} // namespace sim
