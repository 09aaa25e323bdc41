#pragma once
// What the live models of the simulated units share: raw 16-bit words and temperatures in 0.1 degrees, and the
// bounded random walk their readings wander by.

#include <QtGlobal>
#include <cmath>
#include <random>

namespace sim {

inline double signedValue(quint16 raw)
{
    return double(qint16(raw));
}

// The nearest signed 16-bit value, as the register's bit pattern.
inline quint16 raw(double value)
{
    return quint16(qint16(qBound(-32768.0, std::round(value), 32767.0)));
}

// One step of a walk within +-limit, its spread growing with the square root of the time step.
inline double walk(double current, double limit, double dt, std::mt19937 &random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return qBound(-limit, current + unit(random) * limit * 0.1 * std::sqrt(qMax(dt, 0.0)), limit);
}

} // namespace sim
