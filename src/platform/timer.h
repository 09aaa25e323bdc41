#pragma once
// TTimer semantics on QTimer, the event-pumping wait, and the time scale that lets tests run long waits quickly.

#include <QObject>
#include <QTimer>

namespace platform {

// Factor applied to every timer interval and wait: KORVEL_TIME_SCALE from the environment (tests only), else 1.
double timeScale();
void setTimeScale(double scale);
// An interval or wait in ms after the time scale; a positive value never drops below 1 ms.
int scaledMs(int ms);

// Waits ms (scaled), handling events in between short sleeps, so the program stays responsive.
// Handlers it runs may re-enter the caller: keep them safe for that.
void PumpWait(int ms);

class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr, int interval = 1000, bool enabled = false);

    bool Enabled() const { return m_enabled; }
    // Enabling a running timer does not restart it; disabling stops it.
    void setEnabled(bool enabled);
    int Interval() const { return m_interval; }
    // A new interval restarts a running timer; interval 0 never fires.
    void setInterval(int ms);

signals:
    void OnTimer();

private:
    void apply();

    QTimer m_timer;
    int m_interval;
    bool m_enabled;
};

} // namespace platform
