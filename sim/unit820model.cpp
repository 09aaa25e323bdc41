/*
 * Drives the maintenance demo unit's registers so the checklist's steps can pass. Each step
 * decides a heating or cooling run from holding 69, the run code in 111 and service state 449. It
 * then ramps the supply and after-preheater temperatures, the bypass flap and the slider toward
 * their targets, and writes the fans and valves from either the forced output code or the run.
 * Sensor values get manual drops and the periodic dips added. Those come from dropSensor and
 * setPeriodicDips, which may be called from other threads, so both use m_dipMutex, and step holds
 * it while it applies them.
 */
#include "unit820model.h"

#include "simcontroller.h"

#include <cmath>

namespace sim {

namespace {

// The seed writes 40000 to holding register 477, which is offset 7 of this block.
constexpr int NodeHoursFirst = 470;
constexpr double PulseSeconds = 3;          // the defrost valve's switching pulse when a heat-pump run starts
constexpr double SupplyRampPerSecond = 100; // hundredths of a degree
constexpr double PreheatRampPerSecond = 50;
constexpr double BypassTravelSeconds = 4;
constexpr double SliderSecondsPerPosition = 2;
// A sensor dips during the last 6 s of its 12 s slot. Over the nine tested sensors, one cycle is
// 108 s.
constexpr double DipSlot = 12, DipLength = 6;
constexpr int DipAmount = 600;

// The sensors the checklist's sensor steps watch, in the order the checklist tests them. They dip one after the
// other, each in its own slot: a step that begins while the one before it passes takes its reference before its
// own sensor dips.
const int TestedSensors[] = {Unit820Model::Fresh,      Unit820Model::AfterPreheater,   Unit820Model::Exhaust,
                             Unit820Model::Evaporator, Unit820Model::BeforeEvaporator, Unit820Model::Extract,
                             Unit820Model::Supply,     Unit820Model::Condenser,        Unit820Model::BeforeCondenser};
constexpr int TestedCount = int(sizeof(TestedSensors) / sizeof(TestedSensors[0]));

// Rounds, clamps to the signed 16-bit range, then reinterprets the result, so −150 is stored as
// 65386.
quint16 raw(double value)
{
    return quint16(qint16(qBound(-32768.0, std::round(value), 32767.0)));
}

// Moves at most step toward target without overshooting. For example, 1950 toward 4800 with step
// 10 gives 1960, and 4795 gives exactly 4800.
double toward(double value, double target, double step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

} // namespace

Unit820Model::Unit820Model(quint16 overrideCode, quint16 runCode) : m_overrideCode(overrideCode), m_runCode(runCode) {}

void Unit820Model::seed(SimController &controller, int node)
{
    controller.mapRegisters(node, RegisterKind::Input, 0, InputCount);
    controller.mapRegisters(node, RegisterKind::Holding, 0, PolledHoldingCount);
    controller.setIdentification(node, SimController::parseIdentification(QStringLiteral("0000000401070334")));
    controller.setInput(node, HpVersion, 1245);
    controller.setInput(node, NpVersion, 312);
    controller.setInput(node, StartBlock, 0);
    controller.setInput(node, PressureP19, 120);
    controller.setHolding(node, ZbpVersion, 107);
    controller.setHolding(node, CoolingInstalled, 1);
    controller.setHolding(node, PreheatSetting1, 1200);
    controller.setHolding(node, PreheatSetting2, 1500);
    controller.setHolding(node, ServiceState, 0);
    // A unit past 3.7 years on air stage 2: its counter no longer fits a signed register.
    controller.setHolding(node, NodeHoursFirst + 7, 40000);
}

// Assigning replaces any earlier drop on the same register. step counts the seconds down and
// removes the entry when they run out.
void Unit820Model::dropSensor(int inputRegister, int amount, double seconds)
{
    std::lock_guard<std::mutex> lock(m_dipMutex);
    m_drops[inputRegister] = {amount, seconds};
}

void Unit820Model::setPeriodicDips(bool on)
{
    std::lock_guard<std::mutex> lock(m_dipMutex);
    m_periodicDips = on;
}

// Resetting here matters when the mode goes 1, 0, 1 between two steps. Without it, step would see
// the same run as before and carry on, instead of restarting the timer and the valve pulse.
quint8 Unit820Model::write(RegisterAccess &, int reg, quint16 &value, bool)
{
    if (reg == HeatPumpMode && value == 0) {
        m_run = Run::Off;
        m_runTime = 0;
    }
    return 0;
}

// Must run with m_dipMutex held, which step provides. The two offsets stack: a 300 drop during a
// periodic dip gives −900. Example: at time 30, inCycle is 30 and slot 2 is Exhaust; 30 − 24 = 6
// reaches the last 6 s of the slot, so Exhaust dips. At time 29 it does not.
int Unit820Model::sensorOffset(int reg, double time)
{
    int offset = 0;
    const auto it = m_drops.find(reg);
    if (it != m_drops.end())
        offset -= it->second.first;
    if (m_periodicDips) {
        const double inCycle = std::fmod(time, DipSlot * TestedCount);
        const int slot = int(inCycle / DipSlot);
        if (slot < TestedCount && TestedSensors[slot] == reg && inCycle - slot * DipSlot >= DipSlot - DipLength)
            offset -= DipAmount;
    }
    return offset;
}

void Unit820Model::step(RegisterAccess &r, double time, double dt, std::mt19937 &)
{
    const bool serviceEnded = r.holding(ServiceState) == 2;
    const int mode = r.holding(HeatPumpMode);
    Run run = Run::Off;
    // Heating needs the run code in 111, but cooling needs only mode 2. Once service state 449 is
    // 2, both are blocked.
    if (!serviceEnded && mode == 1 && r.holding(RunCodeRegister) == m_runCode)
        run = Run::Heating;
    else if (!serviceEnded && mode == 2)
        run = Run::Cooling;
    if (run != m_run) {
        m_run = run;
        m_runTime = 0;
    } else {
        m_runTime += dt;
    }
    const bool running = m_run != Run::Off;
    // For the first 3 s of any run, the defrost valve pulses, the heat-pump state reads 1, the
    // compressor reads 0, and supply is held where it is.
    const bool pulse = running && m_runTime < PulseSeconds;
    const bool heating = m_run == Run::Heating;
    const bool cooling = m_run == Run::Cooling;

    // Supply ramps at 100 per second, so going from 1950 to 4800 takes 28.5 s after the pulse.
    const double supplyTarget = pulse ? m_supply : heating ? 4800 : cooling ? 800 : 1950;
    m_supply = toward(m_supply, supplyTarget, SupplyRampPerSecond * dt);
    const double fresh = 800 + 150 * std::sin(2 * M_PI * time / 900.0);
    // The pre-heater counts as on only when both settings are 5000, holding 101 is 0 and service
    // has not ended. The after-preheater temperature then heads for fresh + 1000 instead of fresh
    // + 100.
    const bool preheating = r.holding(PreheatSetting1) == 5000 && r.holding(PreheatSetting2) == 5000 &&
                            r.holding(101) == 0 && !serviceEnded;
    m_afterPreheat = toward(m_afterPreheat, fresh + (preheating ? 1000 : 100), PreheatRampPerSecond * dt);

    const int bypassCommand = r.holding(BypassCommand);
    // Any command other than 2, including 1, drives the flap down. A full travel takes 4 s.
    const double bypassTarget = bypassCommand == 2 ? 1 : 0;
    m_bypass = toward(m_bypass, bypassTarget, dt / BypassTravelSeconds);
    if (m_bypass >= 1)
        m_bypassShown = 1;
    else if (m_bypass <= 0)
        m_bypassShown = 0;

    const int sliderCommand = r.holding(SliderCommand);
    // Commands 0 and anything above 5 leave both the slider and its input untouched.
    if (sliderCommand >= 1 && sliderCommand <= 5) {
        const double target = sliderCommand == 5 ? 0 : sliderCommand;
        const bool up = target > m_slider;
        m_slider = toward(m_slider, target, dt / SliderSecondsPerPosition);
        // The reported position is rounded toward where the move started, so it changes only once
        // a position is reached. For example, moving from 1 to 3, m_slider is 2.5 after 3 s and
        // the input reads 2.
        r.setInput(SliderPosition, quint16(up ? std::floor(m_slider) : std::ceil(m_slider)));
    }

    // Output test codes act only while the override code stands in 109; 1000 switches every output off.
    const bool forced = r.holding(OverrideRegister) == m_overrideCode;
    // Unforced, the code is 0, and the fans waver ±10 around 1450 and 1380 over 120 s. Forced,
    // only the output matching the code is on, and any other code switches all of them off.
    const int code = forced ? r.holding(OutputCode) : 0;
    const double wave = std::sin(2 * M_PI * time / 120.0);
    r.setInput(SupplyFanSpeed, quint16(forced ? (code == 1050 ? 1500 : 0) : 1450 + std::lround(10 * wave)));
    r.setInput(ExtractFanSpeed, quint16(forced ? (code == 1051 ? 1450 : 0) : 1380 - std::lround(10 * wave)));
    r.setInput(ValvePreheat, quint16(forced ? (code == 1002 ? 100 : 0) : 35));
    r.setInput(ValveCooling, quint16(forced ? (code == 1003 ? 100 : 0) : cooling ? 100 : 0));
    r.setInput(ValveHeating, quint16(forced ? (code == 1005 ? 100 : 0) : heating ? 100 : 20));
    r.setInput(DefrostValve, quint16(forced ? code == 1013 : pulse));
    r.setInput(FourWayValve, quint16(forced ? code == 1012 : cooling));
    r.setInput(Bypass, quint16(m_bypassShown));
    // 0 off, 1 during the pulse, 3 while the compressor runs at 4500.
    r.setInput(HeatPumpState, quint16(!running ? 0 : pulse ? 1 : 3));
    r.setInput(CompressorSpeed, quint16(running && !pulse ? 4500 : 0));

    // The lock is held to the end of step, which covers the countdown and every sensorOffset call.
    std::lock_guard<std::mutex> lock(m_dipMutex);
    for (auto it = m_drops.begin(); it != m_drops.end();) {
        it->second.second -= dt;
        // Because the countdown comes before the writes, a 10 s drop with dt 1 shows in nine
        // steps. erase returns the next iterator, so the loop stays valid.
        it = it->second.second <= 0 ? m_drops.erase(it) : std::next(it);
    }
    const auto sensor = [&](int reg, double value) { r.setInput(reg, raw(value + sensorOffset(reg, time))); };
    const double drift = 30 * std::sin(2 * M_PI * time / 300.0);
    sensor(Fresh, fresh);
    sensor(Supply, m_supply + drift / 3);
    sensor(Extract, 2150 + drift);
    sensor(Exhaust, 1100 + 100 * std::sin(2 * M_PI * time / 900.0) - (heating ? 300 : 0));
    sensor(BeforeEvaporator, 1000 + drift);
    sensor(Evaporator, heating ? 100 : cooling ? 1500 : 300);
    sensor(AfterPreheater, m_afterPreheat);
    sensor(BeforeCondenser, heating ? 6500 : 2200);
    sensor(Condenser, heating ? 4500 : 2100 + drift);
    sensor(Compressor, running ? 6000 : 2500);
    sensor(GroundHeatEx, 1000);
    sensor(SuctionAfterCondenser, 1800);
    sensor(SuctionAfterEvaporator, 500);
    sensor(Zone1, 2100 + drift / 2);
    sensor(Zone2, 2050 - drift / 2);
    sensor(ZbpTemperature, 2150);
    r.setInput(PressureP14, quint16(running ? 3800 : 4500));
}

} // namespace sim
