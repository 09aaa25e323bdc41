/*
 * Simulates the demo unit's measurements from its setpoints, a sine-wave outdoor temperature and
 * three random walks. seed writes fixed start values to holding registers 0..39 and input
 * registers 0..15 and fills the error log. After that, each step reads the mode, setpoints and
 * function bits from the holding registers, picks a heat-pump state, and writes the derived
 * temperatures, fan speeds, humidity, CO2, bypass and status back to inputs 0..15. The walk fields
 * carry noise from one step to the next. The exhaust value written in one step feeds the next
 * step's defrost check.
 */
#include "unit600model.h"

#include "livevalues.h"
#include "simcontroller.h"

#include <QDateTime>
#include <cmath>

namespace sim {

namespace {

const qint16 HoldingSeed[40] = {2,  210,  160, 280,   220, -150, -30, -50, 30, 55, 90, 30, 55, 90,
                                30, 4380, 63,  22091, 45,  900,  1,   0,   0,  0,  0,  0,  0,  0,
                                0,  0,    0,   0,     0,   0,    0,   0,   0,  0,  0,  1};
const qint16 InputSeed[16] = {50, 214, 220, 46, 1650, 1600, 1, 350, 42, 650, 0, 0, 39, 55, 55, 130};

// Auto has no case of its own in the output lambda, so it takes the Normal fan registers.
enum Mode
{
    Off = 0,
    Away = 1,
    Normal = 2,
    Boost = 3,
    Auto = 4
};
// The chosen state is written as its number to input 6 and also shows as status bits 0x20, 0x40
// and 0x80.
enum HeatPump
{
    HpOff = 0,
    HpHeating = 1,
    HpCooling = 2,
    HpDefrost = 3
};

} // namespace

void Unit600Model::seed(SimController &controller, int node)
{
    // Each entry is cast to quint16, so negative seed values are stored as their two's-complement
    // register values.
    for (int reg = 0; reg < 40; ++reg)
        controller.setHolding(node, reg, quint16(HoldingSeed[reg]));
    for (int reg = 0; reg < 16; ++reg)
        controller.setInput(node, reg, quint16(InputSeed[reg]));
    controller.setErrorLogBlock(node, ErrorLogFirst, ErrorLogEntries);
    controller.clearErrorLog(node);
    controller.addErrorLogEntry(node, QDateTime(QDate(2024, 11, 3), QTime(7, 5)), 12, true);
    controller.addErrorLogEntry(node, QDateTime(QDate(2024, 11, 3), QTime(9, 30)), 12, false);
    controller.addErrorLogEntry(node, QDateTime(QDate(2025, 1, 15), QTime(22, 45)), 5, true);
}

void Unit600Model::step(RegisterAccess &r, double time, double dt, std::mt19937 &random)
{
    const int mode = r.holding(0);
    const double setpoint = signedValue(r.holding(1));
    const double supplyMin = signedValue(r.holding(2));
    const double supplyMax = signedValue(r.holding(3));
    const double bypassTemp = signedValue(r.holding(4));
    const double hpMinOutdoor = signedValue(r.holding(5));
    const double defrostStart = signedValue(r.holding(6));
    const int functions = r.holding(16);

    // Each walk continues from its value in the previous step and is added to the extract
    // temperature, the humidity and the CO2 below.
    m_extractWalk = walk(m_extractWalk, 3, dt, random);
    m_humidityWalk = walk(m_humidityWalk, 2, dt, random);
    m_co2Walk = walk(m_co2Walk, 40, dt, random);

    // Swings between 20 and 80 with a 600 s period, for example 80 at time 150 and 20 at time 450.
    const double outdoor = 50 + 30 * std::sin(2 * M_PI * time / 600.0);
    const double extract = setpoint + 10 + m_extractWalk;
    // Read before input 3 is overwritten further down, so this is the exhaust value from the
    // previous step (the seed value on the first step).
    const double previousExhaust = signedValue(r.input(3));

    int heatPump = HpOff;
    // Nothing runs unless the mode is not Off and bit 0x2 of holding 16 is set. Defrost is checked
    // before cooling and heating, so it wins whenever its condition holds.
    if (mode != Off && (functions & 0x2)) {
        // Defrost is only possible in the first 30 s of each 300 s window. For example, at time
        // 310 fmod gives 10, so a low previous exhaust starts a defrost.
        if (previousExhaust < defrostStart && std::fmod(time, 300.0) < 30.0)
            heatPump = HpDefrost;
        else if (outdoor > bypassTemp + 50)
            heatPump = HpCooling;
        else if (outdoor < setpoint && outdoor > hpMinOutdoor)
            heatPump = HpHeating;
    }
    const bool heating = heatPump == HpHeating;

    double supply = outdoor + 0.85 * (extract - outdoor) + (heating ? 20 : 0);
    // The clamp is applied only to an ordered range. If the minimum is above the maximum, supply
    // is left unclamped instead of being given an inverted bound.
    if (supplyMin <= supplyMax)
        supply = qBound(supplyMin, supply, supplyMax);
    // Example: with outdoor at 50 and extract at 220, supply is 50 + 0.85 × 170 = 194.5 and
    // exhaust is 220 − 144.5 = 75.5. Heating adds 20 to supply and takes 30 from exhaust.
    const double exhaust = extract - 0.85 * (extract - outdoor) - (heating ? 30 : 0);

    auto output = [mode, &r](int away, int normal, int boost) -> int {
        switch (mode) {
        case Off:
            return 0;
        case Away:
            return r.holding(away);
        case Boost:
            return r.holding(boost);
        default:
            return r.holding(normal);
        }
    };
    const int supplyOut = output(8, 9, 10);
    const int extractOut = output(11, 12, 13);
    std::uniform_real_distribution<double> rpmNoise(-20.0, 20.0);
    // Speed is 30 per output step plus ±20 noise, so an output of 50 reads between 1480 and 1520.
    // An output of 0 reads exactly 0.
    const double supplyRpm = supplyOut > 0 ? 30.0 * supplyOut + rpmNoise(random) : 0;
    const double extractRpm = extractOut > 0 ? 29.0 * extractOut + rpmNoise(random) : 0;
    const double condenser = heating ? 350 : heatPump == HpCooling ? 120 : extract;
    const double humidity = 42 + 3 * std::sin(2 * M_PI * time / 1800.0) + m_humidityWalk;
    const double co2 = 650 + 110 * std::sin(2 * M_PI * time / 2400.0 + 1.0) + m_co2Walk;
    // Bypass opens only when outdoor exceeds holding 4, extract exceeds the setpoint, and bit 0x1
    // of holding 16 is set.
    const bool bypassOpen = outdoor > bypassTemp && extract > setpoint && (functions & 0x1);

    r.setInput(0, raw(outdoor));
    r.setInput(1, raw(supply));
    r.setInput(2, raw(extract));
    r.setInput(3, raw(exhaust));
    r.setInput(4, raw(supplyRpm));
    r.setInput(5, raw(extractRpm));
    r.setInput(6, quint16(heatPump));
    r.setInput(7, raw(condenser));
    r.setInput(8, raw(humidity));
    r.setInput(9, raw(co2));
    r.setInput(10, bypassOpen ? 100 : 0);
    // Input 11 (alarm code) belongs to whoever injects faults.
    int status = r.input(12) & 0xFF00;
    // The high byte of input 12 is kept from its current value and only the low eight bits are
    // rebuilt: 0x01 running, 0x02 and 0x04 fans, 0x08 boost, 0x10 bypass, then the heat-pump bits.
    status |= (mode != Off ? 0x01 : 0) | (supplyOut > 0 ? 0x02 : 0) | (extractOut > 0 ? 0x04 : 0);
    status |= (mode == Boost ? 0x08 : 0) | (bypassOpen ? 0x10 : 0) | (heating ? 0x20 : 0);
    status |= (heatPump == HpCooling ? 0x40 : 0) | (heatPump == HpDefrost ? 0x80 : 0);
    r.setInput(12, quint16(status));
    r.setInput(13, quint16(supplyOut));
    r.setInput(14, quint16(extractOut));
    r.setInput(15, 130);
}

} // namespace sim
