#pragma once
// The commissioning unit (model 610, "QZV"): the registers its commissioning file names, 21 room names, the room
// and sensor masks, the heating modules, room temperatures that follow their setpoints, humidity and CO2.

#include "simtypes.h"

#include <QString>
#include <QStringList>
#include <map>

namespace sim {

class SimController;

class QzvModel : public LiveModel
{
public:
    // Family 4, model 610; the sample system file maps "610_1" onto the profile base "qzv".
    static constexpr char Identification[] = "0000000401070262";
    // Input registers of the live values (the profile's [RaumStrukturNum] and [SensorStrukturNum] name their fields).
    static constexpr int Room20Temperature = 7; // room r (1..19) at RoomTemperature + 3 x (r - 1)
    static constexpr int RoomTemperature = 10;
    static constexpr int DisplayTemperature = 100; // hundredths of a degree
    static constexpr int FaultsLow = 101;          // bit r - 1 = room r (1..16)
    static constexpr int FaultsHigh = 102;         // bits 0..3 = rooms 17..19 and room 20
    static constexpr int Humidity = 110;           // sensors 1..5
    static constexpr int Co2 = 120;
    // Holding registers of the room configuration: position p of the commissioning file's rooms rows.
    static constexpr int RoomConfiguration = 200;

    // Every holding register the seed sets, with its value (room names apart).
    static std::map<int, quint16> holdingSeed();
    // The 21 room names: the central display, room 20, rooms 1 to 19.
    static QStringList roomNames();
    static void seed(SimController &controller, int node);

    void step(RegisterAccess &registers, double time, double dt, std::mt19937 &random) override;

private:
    double m_temperature[20] = {};
    double m_walk[21] = {};
    bool m_started = false;
};

} // namespace sim
