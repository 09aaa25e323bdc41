#pragma once
// The demo unit (model 600): its register seed and how its measurements follow the setpoints and the weather.

#include "simtypes.h"

namespace sim {

class SimController;

class Unit600Model : public LiveModel
{
public:
    static constexpr int ErrorLogFirst = 540;
    static constexpr int ErrorLogEntries = 20;

    // Seeds holding registers 0..39, input registers 0..15 and the error log (three entries) of node.
    static void seed(SimController &controller, int node);

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;

private:
    double m_extractWalk = 0;
    double m_humidityWalk = 0;
    double m_co2Walk = 0;
};

} // namespace sim
