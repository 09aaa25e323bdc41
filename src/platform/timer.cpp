/*
 * Keeps one time scale for the process and applies it to every wait and timer through scaledMs.
 * The scale is read lazily from the environment, or set by setTimeScale. Timer keeps its own
 * interval and enabled flag, and apply rebuilds the QTimer after each change.
 */
#include "timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>

namespace platform {

namespace {
double readScaleFromEnvironment()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("KORVEL_TIME_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}
// Negative means not read yet: timeScale reads the environment on first use, unless setTimeScale
// came first.
double g_timeScale = -1;
} // namespace

double timeScale()
{
    if (g_timeScale < 0)
        g_timeScale = readScaleFromEnvironment();
    return g_timeScale;
}

void setTimeScale(double scale)
{
    g_timeScale = scale > 0 ? scale : 1.0;
}

int scaledMs(int ms)
{
    if (ms <= 0)
        return ms;
    const double scale = timeScale();
    if (scale == 1.0)
        return ms;
    // At scale 0.01, 1000 ms becomes 10 ms, while 10 ms rounds to 0, which max lifts to 1, so a
    // positive wait never vanishes.
    return std::max(1, static_cast<int>(std::lround(ms * scale)));
}

void PumpWait(int ms)
{
    const int total = scaledMs(ms);
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 left = total - clock.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 1)));
    } while (clock.elapsed() < total);
}

Timer::Timer(QObject *parent, int interval, bool enabled) : QObject(parent), m_interval(interval), m_enabled(enabled)
{
    // Coarse timers may fire up to 5 % early; the poll cycle's intervals are minimums.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::OnTimer);
    apply();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    apply();
}

void Timer::setInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    apply();
}

void Timer::apply()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(scaledMs(m_interval));
}

} // namespace platform
