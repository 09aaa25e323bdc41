#pragma once
// The KMR600 compact unit that the PC-tool window serves (model 630): its register seed, its identification and
// how its readings follow the setpoints, the user mode and the weather (see sample/profile/kmr600_english.pls).

#include "simtypes.h"

#include <QByteArray>

namespace sim {

class SimController;

// The user panel's lock on holding registers 129 (unlock request) and 130 (code). While locked, 130 reads
// LockedValue. With 129 = Request, writing the panel code to 130 reads the code back; any other value reads
// LockedValue again. After the code, 130 := 0 and then 129 := 0 unlock the panel (130 reads 0). An unlocked
// panel reads 0 whatever is written. This is our model of the controller, not its documentation.
struct Kmr600PanelLock
{
    static constexpr quint16 DefaultCode = 1234;
    static constexpr quint16 DefaultRequest = 21845; // as the sample's [ControllerCodes] PanelUnlockRequest
    static constexpr quint16 LockedValue = 1;
    quint16 Code = DefaultCode;
    quint16 Request = DefaultRequest;
    bool Locked = false;
};

class Kmr600Model : public LiveModel
{
public:
    using PanelLock = Kmr600PanelLock;
    static constexpr int UnlockRequestRegister = 129, PanelCodeRegister = 130;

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
    // Seeds the setpoints (holding registers 0..95 and 122..127), the panel lock's registers and the readings of
    // node.
    static void seed(SimController &controller, int node, const PanelLock &lock = PanelLock());
    // Seeds node and makes it this unit, with its panel lock.
    static void install(SimController &controller, int node, const PanelLock &lock = PanelLock());

    explicit Kmr600Model(const PanelLock &lock = PanelLock()) : m_lock(lock) {}

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;
    quint8 write(RegisterAccess &registers, int reg, quint16 &value, bool unlocked) override;

private:
    PanelLock m_lock;
    bool m_codeAccepted = false;
    double m_extractWalk = 0;
    double m_humidityWalk = 0;
    double m_co2Walk = 0;
    double m_pressureWalk = 0;
};

} // namespace sim
