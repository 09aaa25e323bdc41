#pragma once
// The KMR600 compact unit that the PC-tool window serves (model 630): its register seed, its identification and
// how its readings follow the setpoints, the user mode and the weather (see sample/profile/kmr600_english.pls).

#include "simtypes.h"

#include <QByteArray>

namespace sim {

class SimController;

class Kmr600Model : public LiveModel
{
public:
    static constexpr int Model = 630;
    // Holding registers the model reads.
    static constexpr int ManualMode = 9, ManualBypass = 10, BypassOpenTemp = 38, RoomTemp = 39, UserMode = 54,
                         HeaterSetpoint = 58;
    // Input registers it drives.
    static constexpr int BypassState = 0, HeaterOutput = 1, T1 = 2, T2 = 3, T3 = 4, T4 = 5, Humidity = 6, T7 = 7,
                         CO2 = 8, VOC = 9, FanStep = 16, FireplaceContact = 17, Pressure = 18, WaterValve = 19,
                         HeaterTemperature = 21;
    static constexpr int InputCount = 22;

    // The function-17 identification bytes for hardware version 1 or 2.
    static QByteArray identification(int hardwareVersion);
    // Seeds the setpoints (holding registers 0..95 and 122..127) and the readings of node.
    static void seed(SimController &controller, int node);

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;

private:
    double m_extractWalk = 0;
    double m_humidityWalk = 0;
    double m_co2Walk = 0;
    double m_pressureWalk = 0;
};

} // namespace sim
