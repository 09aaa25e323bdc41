#pragma once
// The production unit (controller RM240, model 240): the register layout the end-of-line test reads and writes,
// and how the unit answers the test's commands: test mode, forced outputs, the heat-pump runs, the pre-heater and
// the setpoint store. Field N of a datalog line of its profile is input register N - 3.

#include "simtypes.h"

#include <array>

namespace sim {

class SimController;

class Unit240Model : public LiveModel
{
public:
    // The codes the sample system file carries in [ControllerCodes].
    static constexpr quint16 OutputOverrideCode = 8738;
    static constexpr quint16 HeatPumpRunCode = 13107;
    static constexpr int InputCount = 1300;
    // Holding registers the setpoint commands of register 449 act on: 0..15 and 40..47.
    static constexpr int SetpointCount = 24;
    static int setpointRegister(int index) { return index < 16 ? index : 40 + index - 16; }

    // Identification 00000004010700F0 (family 4, hardware 1, model 240), input registers 0..1299 and the holding
    // registers the test writes, with the unit's factory setpoints.
    static void seed(SimController &controller, int node);

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;
    quint8 write(RegisterAccess &registers, int reg, quint16 value, bool unlocked) override;

private:
    void reset();

    std::array<quint16, SetpointCount> m_stored = factory();
    double m_fall = 0;         // how far the sensors have been cooled (they start again from the top)
    bool m_sensorPhase = true; // until the outputs are first forced in test mode
    double m_heating = 0;      // what the heating run has moved the circuit's sensors by
    double m_cooling = 0;      // the same for the cooling run
    double m_preheat = 0;      // what the pre-heater has raised its sensor by
    double m_runSeconds = 0;   // how long the forced heat-pump run has gone on

    static std::array<quint16, SetpointCount> factory();
};

} // namespace sim
