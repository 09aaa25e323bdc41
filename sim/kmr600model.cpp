/*
 * Models one ventilation unit for the simulated controller. seed maps and fills its two
 * holding-register blocks and its input registers, then sets its identification. step runs on each
 * live tick: it reads the user mode and setpoints from holding registers, advances four bounded
 * random walks kept in the object, and derives every driven reading from a slow
 * outdoor-temperature wave. Values are in 0.1 degree steps and are written as raw 16-bit patterns.
 */
#include "kmr600model.h"

#include "livevalues.h"
#include "simcontroller.h"

#include <cmath>

namespace sim {

namespace {

// One start value for a holding register, held as int so that negative setpoints such as -30 can
// be written; quint16(-30) stores the pattern 65506.
struct Seed
{
    int reg;
    int value;
};
// Registers not listed start at 0.
const Seed HoldingSeed[] = {
    {3, 1},    {7, 2447}, {20, 50}, {21, 50},  {22, 100}, {23, 50},  {24, 120},  {26, 5},     {33, 3},     {34, 4380},
    {35, 120}, {36, 900}, {37, 60}, {38, 220}, {39, 210}, {40, 1},   {41, 1},    {42, 20},    {44, 5},     {46, 45},
    {47, 1},   {48, 100}, {49, 2},  {51, 280}, {53, 50},  {54, 1},   {55, 1},    {56, 100},   {58, 180},   {59, 50},
    {60, 30},  {61, 50},  {62, 70}, {63, 90},  {64, 30},  {65, 50},  {66, 70},   {67, 90},    {68, 1},     {69, 6},
    {72, 30},  {73, 10},  {76, 15}, {77, 1},   {81, 3},   {82, 160}, {84, 1},    {85, 4},     {86, 1},     {88, 60},
    {89, 80},  {90, -30}, {91, 50}, {92, 15},  {93, 120}, {122, 2},  {123, 800}, {125, 1200}, {126, 1000}, {127, 1},
};
// The two mapped holding blocks are 0..95 and 122..127.
constexpr int FirstHolding = 0, HoldingCount = 96, SecondHolding = 122, SecondCount = 6;

enum UserModes
{
    Normal = 1,
    WaterHeater = 2,
    ElectricHeater = 3,
    Fireplace = 4
};

} // namespace

// Copies the fixed byte template and overwrites only byte 4 with hardwareVersion, so
// identification(2) and identification(1) differ in that one byte.
QByteArray Kmr600Model::identification(int hardwareVersion)
{
    // Family 4, the hardware version, 3, model 630.
    QByteArray bytes = QByteArray::fromHex("0000000401030276");
    bytes[4] = char(hardwareVersion);
    return bytes;
}

// Maps both blocks first, zeroes them, and then applies HoldingSeed, so any register missing from
// the table reads 0. Next it zeroes inputs 0..21 and seeds the readings step will drive. Hardware
// version 2 is the identification it sets.
void Kmr600Model::seed(SimController &controller, int node)
{
    controller.mapRegisters(node, RegisterKind::Holding, FirstHolding, HoldingCount);
    controller.mapRegisters(node, RegisterKind::Holding, SecondHolding, SecondCount);
    for (int reg = FirstHolding; reg < FirstHolding + HoldingCount; ++reg)
        controller.setHolding(node, reg, 0);
    for (int reg = SecondHolding; reg < SecondHolding + SecondCount; ++reg)
        controller.setHolding(node, reg, 0);
    for (const Seed &s : HoldingSeed)
        controller.setHolding(node, s.reg, quint16(s.value));
    for (int reg = 0; reg < InputCount; ++reg)
        controller.setInput(node, reg, 0);
    // 80 is 8.0 degrees, in the 0.1 degree unit the step arithmetic uses.
    controller.setInput(node, T1, 80);
    controller.setInput(node, T2, 190);
    controller.setInput(node, T3, 220);
    controller.setInput(node, T4, 100);
    controller.setInput(node, T7, 190);
    controller.setInput(node, Humidity, 45);
    controller.setInput(node, CO2, 650);
    controller.setInput(node, VOC, 30);
    controller.setInput(node, FanStep, 2);
    controller.setInput(node, Pressure, 20);
    controller.setIdentification(node, identification(2));
}

void Kmr600Model::step(RegisterAccess &r, double time, double dt, std::mt19937 &random)
{
    // With the seed, UserMode is 1 (Normal), RoomTemp is 210 and HeaterSetpoint is 180, so the
    // heater stays off until the mode is set to 2 or 3.
    const int mode = r.holding(UserMode);
    const double room = signedValue(r.holding(RoomTemp));
    const double heaterSetpoint = signedValue(r.holding(HeaterSetpoint));

    // Limits in 0.1 units: extract ±0.3 K, humidity ±2, CO2 ±40, pressure ±3.
    m_extractWalk = walk(m_extractWalk, 3, dt, random);
    m_humidityWalk = walk(m_humidityWalk, 2, dt, random);
    m_co2Walk = walk(m_co2Walk, 40, dt, random);
    m_pressureWalk = walk(m_pressureWalk, 3, dt, random);

    // Kept above 0 C, so the readings the panel shows unsigned stay what they are.
    const double outdoor = 80 + 50 * std::sin(2 * M_PI * time / 600.0);
    // Because the walk stays within ±3, extract is always 7 to 13 above room. That makes extract >
    // room below always true.
    const double extract = room + 10 + m_extractWalk;
    // Heat recovery at 85%: with outdoor 80 and extract 220, recovered = 80 + 0.85 × 140 = 199.
    const double recovered = outdoor + 0.85 * (extract - outdoor);
    const bool heater = mode == WaterHeater || mode == ElectricHeater;
    // Twice the shortfall, kept to 0..100. With setpoint 180 and recovered 150 the output is 60,
    // which gives supply 180 and coil 300.
    const double output = heater ? qBound(0.0, (heaterSetpoint - recovered) * 2.0, 100.0) : 0.0;
    const double supply = recovered + output * 0.5;
    const double coil = supply + output * 2.0;

    // In effect the bypass opens once outdoor exceeds register 38. With the seeded 220 and outdoor
    // never above 130, it stays closed.
    int bypass = outdoor > signedValue(r.holding(BypassOpenTemp)) && extract > room ? 1 : 0;
    // Manual mode takes precedence over the automatic decision.
    if (r.holding(ManualMode) == 1)
        bypass = r.holding(ManualBypass) == 1 ? 1 : 0;

    r.setInput(BypassState, quint16(bypass));
    r.setInput(HeaterOutput, raw(output));
    r.setInput(T1, raw(outdoor));
    r.setInput(T2, raw(supply));
    r.setInput(T3, raw(extract));
    // T4 is the extract air after it has given up 85% of its difference to outdoor.
    r.setInput(T4, raw(extract - 0.85 * (extract - outdoor)));
    r.setInput(Humidity, raw(45 + 5 * std::sin(2 * M_PI * time / 1800.0) + m_humidityWalk));
    r.setInput(T7, raw(coil));
    r.setInput(CO2, raw(650 + 150 * std::sin(2 * M_PI * time / 2400.0 + 1.0) + m_co2Walk));
    r.setInput(VOC, raw(30 + 10 * std::sin(2 * M_PI * time / 1500.0)));
    // The alarm and information codes (inputs 10..15), the fireplace contact and its time belong to whoever
    // sets them.
    r.setInput(FanStep, quint16(r.input(FireplaceContact) != 0 || mode == Fireplace ? 4 : 2));
    r.setInput(Pressure, raw(20 + m_pressureWalk));
    // The water valve and the heater temperature each show a value only in their own heater mode,
    // and 0 otherwise.
    r.setInput(WaterValve, raw(mode == WaterHeater ? output : 0));
    r.setInput(HeaterTemperature, raw(mode == ElectricHeater ? coil : 0));
}

} // namespace sim
