#pragma once
// Work that can take seconds (a large file read, a long save) tells how far it is and can be cancelled. The work
// calls step() as it goes; every slice of work step() shows the position and handles pending events for a bounded
// time, so the windows keep drawing and their timers run. Until a progress window takes the input, user input
// waits: nothing can start a second job or change what the running one reads. The program's window is a
// TProgressDialog (mainwindow); without one installed a job runs without a window, its events still handled.

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <memory>

namespace platform {

class Progress
{
public:
    explicit Progress(qint64 maximum);
    virtual ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // done of the maximum. False once the job is cancelled (then on every later call).
    bool step(qint64 done)
    {
        if (m_cancelled)
            return false;
        if (m_clock.elapsed() < m_nextSlice)
            return true;
        return slice(done);
    }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_onCancel)
            m_onCancel();
    }
    // For a job that runs on the event loop rather than in a loop of its own: called once, at the cancel.
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }
    // Shows the position at once, without handling events: the event loop that runs the job does that.
    void display(qint64 done)
    {
        m_displayed = true;
        showPosition(done);
    }
    // For a job that runs on a thread of its own: shows the position, then waits for events and handles them as
    // step() does (user input only once the window takes it). The job's end, or a timer, ends the wait. False once
    // the job is cancelled.
    bool await(qint64 done);
    // Ends the wait of await() at once; callable from any thread.
    static void wake();
    bool cancelled() const { return m_cancelled; }
    qint64 maximum() const { return m_maximum; }
    void setMaximum(qint64 maximum) { m_maximum = std::max<qint64>(maximum, 0); }
    // How long the job runs so far.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    // The innermost job under way; null when none.
    static Progress *running();

    // Work between two looks at the events, and the longest time one look may take.
    static constexpr qint64 SliceMs = 40;
    static constexpr int EventsMs = 15;

protected:
    // Shows the position; the window may appear only now.
    virtual void showPosition(qint64 done) { Q_UNUSED(done); }
    // True while a window of the job is shown that takes the input (and so keeps it from every other window).
    virtual bool takesInput() const { return false; }
    // display() was called: the window shows at once.
    bool displayed() const { return m_displayed; }

private:
    bool slice(qint64 done);

    QElapsedTimer m_clock;
    qint64 m_nextSlice = 0;
    qint64 m_maximum = 0;
    bool m_cancelled = false;
    bool m_displayed = false;
    std::function<void()> m_onCancel;
    Progress *m_outer = nullptr;
};

// Makes the progress of a job with the given text; installProgressFactory changes how.
using ProgressFactory = std::function<std::unique_ptr<Progress>(const QString &text, qint64 maximum)>;
std::unique_ptr<Progress> startProgress(const QString &text, qint64 maximum);
// Installs factory (null: jobs run without a window); returns the one before.
ProgressFactory installProgressFactory(ProgressFactory factory);

} // namespace platform
