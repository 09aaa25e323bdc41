#include "qzvmodel.h"

#include "simcontroller.h"

#include <cmath>

namespace sim {

namespace {

constexpr int Rooms = 20; // room 20 at block offset 0, rooms 1..19 at offsets 1..19
constexpr int RoomNameRegister = 620;

quint16 word(int value)
{
    return quint16(qint16(value));
}

double signedValue(quint16 raw)
{
    return double(qint16(raw));
}

int temperatureRegister(int offset)
{
    return offset == 0 ? QzvModel::Room20Temperature : QzvModel::RoomTemperature + 3 * (offset - 1);
}

// Room setpoint in tenths: the first part plus the correction, in whole degrees.
double roomTarget(const RegisterAccess &r, int offset)
{
    return 10.0 * (signedValue(r.holding(QzvModel::RoomConfiguration + 3 + offset)) +
                   signedValue(r.holding(QzvModel::RoomConfiguration + 23 + offset)));
}

} // namespace

std::map<int, quint16> QzvModel::holdingSeed()
{
    std::map<int, quint16> seed;
    const auto set = [&seed](int first, std::initializer_list<int> values) {
        for (const int v : values)
            seed[first++] = word(v);
    };
    set(0, {3, 2, 45, 1});                     // mode, fan stage, cooling threshold 4.5, M615 link on
    set(10, {30, 45, 60, 80, 28, 43, 58, 78}); // supply and extract air of stages 1..4 in %
    set(20, {0, 0, 0, 0, 0});                  // balancing registers
    set(30, {1, 6, 1234, 420});                // room control on, filter months, master and display passwords
    set(40, {2, 4, 6, 8, 0});                  // energy controller positions 0.2..0.8, not inverted
    set(50, {80, 70});                         // heat pump maximum heating and cooling power in %
    set(60, {120, 350});                       // air volumes at 30 % and 90 % in m3/h

    const int c = RoomConfiguration;
    set(c, {5, 8, 3}); // rooms 1 and 3, room 20 (bit 19); both heating modules
    for (int k = 0; k < Rooms; ++k) {
        seed[c + 3 + k] = 20;
        seed[c + 23 + k] = 0;
        seed[c + 43 + k] = 0;
        seed[c + 63 + k] = 0;
        seed[c + 109 + k] = 1;
    }
    set(c + 3, {21, 20, 20, 19}); // room 20, rooms 1..3
    set(c + 23, {1, 2, 0, 0});    // so room 20 and room 1 want 22 C, room 3 19 C
    set(c + 43, {1, 1, 0, 0});    // heat released in room 20 and room 1
    seed[c + 63 + 3] = 1;         // room 3 has its keys locked
    for (int k = 83; k <= 108; ++k)
        seed[c + k] = 0;
    set(c + 83, {1, 3, 20});    // module 1: K1 room 1, K2 room 3, K3 room 20
    set(c + 93, {20, 1});       // module 2: K1 room 20, K2 room 1
    set(c + 103, {1, 0, 0, 2}); // module inputs E1/E2
    set(c + 129, {0, 1});       // display calibration, room control released

    set(340, {18, 0, 3, 0, 0, 2}); // sensors 2 and 5; sensor 2 in room 1, sensor 5 in room 20
    for (int n = 0; n < 33; ++n)
        seed[400 + n] = word(1200 + 37 * n);
    seed[402] = 3000; // hours of the unit filter
    return seed;
}

QStringList QzvModel::roomNames()
{
    QStringList names{QStringLiteral("Zentrale Anzeige"), QStringLiteral("Wohnzimmer"), QStringLiteral("Küche"),
                      QStringLiteral("Bad"), QStringLiteral("Schlafzimmer Süd")};
    for (int room = 4; room <= 19; ++room)
        names << QStringLiteral("Raum %1").arg(room);
    return names;
}

void QzvModel::seed(SimController &controller, int node)
{
    controller.setIdentification(node, SimController::parseIdentification(QLatin1String(Identification)));
    for (const auto &[reg, value] : holdingSeed())
        controller.setHolding(node, reg, value);
    // Two characters a register, the first in the high byte; the controller's code page is Windows-1252, which
    // agrees with Latin-1 on every letter used here.
    const QStringList names = roomNames();
    for (int n = 0; n < names.size(); ++n) {
        const QByteArray bytes = names.at(n).toLatin1().leftJustified(20, '\0', true);
        for (int j = 0; j < 10; ++j)
            controller.setHolding(node, RoomNameRegister + 10 * n + j,
                                  quint16(uchar(bytes.at(2 * j)) << 8 | uchar(bytes.at(2 * j + 1))));
    }
    const int start[Rooms] = {223, 215, 200, 198};
    for (int k = 0; k < Rooms; ++k) {
        const int reg = temperatureRegister(k);
        controller.setInput(node, reg, word(k < 4 ? start[k] : 200));
        controller.setInput(node, reg + 1, 0);
        controller.setInput(node, reg + 2, 0);
    }
    controller.setInput(node, DisplayTemperature, 2230);
    controller.setInput(node, FaultsLow, 1 << 2); // room 3 does not answer
    controller.setInput(node, FaultsHigh, 0);
    for (int s = 0; s < 5; ++s) {
        controller.setInput(node, Humidity + s, word(44 + 2 * s));
        controller.setInput(node, Co2 + s, word(610 + 40 * s));
    }
}

void QzvModel::step(RegisterAccess &r, double time, double dt, std::mt19937 &random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double step = std::sqrt(qMax(dt, 0.0));
    const double follow = qMin(1.0, qMax(dt, 0.0) / 300.0); // a room reaches its setpoint in some minutes
    for (int k = 0; k < Rooms; ++k) {
        const int reg = temperatureRegister(k);
        // The register holds whole tenths; the room itself moves in smaller steps than that.
        if (!m_started)
            m_temperature[k] = signedValue(r.input(reg));
        const double target = roomTarget(r, k);
        m_temperature[k] += (target - m_temperature[k]) * follow;
        m_walk[k] = qBound(-2.0, m_walk[k] + unit(random) * 0.4 * step, 2.0);
        r.setInput(reg, word(int(std::lround(m_temperature[k] + m_walk[k]))));
        r.setInput(reg + 1, word(int(qBound(0.0, (target - m_temperature[k]) * 20, 100.0)))); // valve in %
    }
    m_started = true;
    r.setInput(DisplayTemperature, word(int(signedValue(r.input(Room20Temperature)) * 10 + m_walk[20] * 10)));
    m_walk[20] = qBound(-3.0, m_walk[20] + unit(random) * 0.5 * step, 3.0);
    for (int s = 0; s < 5; ++s) {
        const double phase = 2 * M_PI * time / 1800.0 + s;
        r.setInput(Humidity + s, word(int(std::lround(46 + 4 * std::sin(phase) + m_walk[s % Rooms]))));
        r.setInput(Co2 + s, word(int(std::lround(650 + 120 * std::sin(phase * 0.8) + 10 * m_walk[(s + 5) % Rooms]))));
    }
}

} // namespace sim
