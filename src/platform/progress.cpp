#include "progress.h"

#include <QCoreApplication>

namespace platform {

namespace {
Progress *g_running = nullptr;
ProgressFactory &factory()
{
    static ProgressFactory f;
    return f;
}
} // namespace

Progress::Progress(qint64 maximum) : m_maximum(std::max<qint64>(maximum, 0)), m_outer(g_running)
{
    m_clock.start();
    m_nextSlice = SliceMs;
    g_running = this;
}

Progress::~Progress()
{
    g_running = m_outer;
}

Progress *Progress::running()
{
    return g_running;
}

bool Progress::slice(qint64 done)
{
    showPosition(done);
    QCoreApplication::processEvents(takesInput() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents,
                                    EventsMs);
    // Counted from the end of the look, so the work gets its slice however long the events took.
    m_nextSlice = m_clock.elapsed() + SliceMs;
    return !m_cancelled;
}

bool Progress::await(qint64 done)
{
    if (m_cancelled)
        return false;
    showPosition(done);
    QCoreApplication::processEvents((takesInput() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                                    QEventLoop::WaitForMoreEvents);
    return !m_cancelled;
}

void Progress::wake()
{
    // An empty call queued on the UI thread: its arrival is what ends the wait.
    const auto nothing = [] {};
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, nothing, Qt::QueuedConnection);
}

std::unique_ptr<Progress> startProgress(const QString &text, qint64 maximum)
{
    if (factory())
        return factory()(text, maximum);
    return std::make_unique<Progress>(maximum);
}

ProgressFactory installProgressFactory(ProgressFactory f)
{
    ProgressFactory before = std::move(factory());
    factory() = std::move(f);
    return before;
}

} // namespace platform
