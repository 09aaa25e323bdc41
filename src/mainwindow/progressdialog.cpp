/*
 * Builds the window shown for one long job and feeds the job's progress into it. The constructor
 * lays out text, bar and Cancel, and connects Cancel to the job's cancel(). showPosition receives
 * each new position, scales it onto the bar and shows the window once the delay has passed. Esc
 * and the close button also lead to cancel(). InstallProgressDialogs gives the platform a factory
 * that makes one such window per job.
 */
#include "progressdialog.h"

#include "platform/timer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The bar counts in thousandths: a job's maximum (bytes, lines) can exceed what a bar holds.
constexpr int BarSteps = 1000;
} // namespace

TProgressDialog::TProgressDialog(QWidget *parent, const QString &text, qint64 maximum)
    : QDialog(parent), platform::Progress(maximum)
{
    setObjectName(QStringLiteral("ProgressDialog"));
    setWindowTitle(text);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    ProgressText = new QLabel(text, this);
    ProgressText->setObjectName(QStringLiteral("ProgressText"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, BarSteps);
    ProgressBar->setValue(0);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("ProgressCancelButton"));
    layout->addWidget(ProgressText);
    layout->addWidget(ProgressBar);
    layout->addWidget(CancelButton, 0, Qt::AlignRight);
    setMinimumWidth(360);
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void TProgressDialog::showPosition(qint64 done)
{
    const qint64 top = maximum();
    // The position is multiplied in 64 bits before the division: maximum 8000000000 and done
    // 2000000000 give 2000000000 * 1000 / 8000000000 = 250. A maximum of 0 or less leaves the bar
    // empty, and a done outside 0..maximum is clamped first.
    ProgressBar->setValue(top > 0 ? int(std::clamp<qint64>(done, 0, top) * BarSteps / top) : 0);
    if (!isVisible() && !cancelled() && (displayed() || elapsedMs() >= platform::scaledMs(int(ShowAfterMs))))
        show();
}

void TProgressDialog::reject()
{
    // Esc, or a shut-down that closes every modal window: the job ends, the window goes with it.
    cancel();
}

void TProgressDialog::closeEvent(QCloseEvent *event)
{
    cancel();
    // The close itself is refused; passing the cancel on to the job is its only effect.
    event->ignore();
}

void InstallProgressDialogs(QWidget *parent)
{
    // QPointer turns null once the parent widget is destroyed, so later jobs get a Progress with
    // no window rather than a dialog over a deleted parent.
    QPointer<QWidget> owner(parent);
    platform::installProgressFactory(
        [owner](const QString &text, qint64 maximum) -> std::unique_ptr<platform::Progress> {
            if (!owner)
                return std::make_unique<platform::Progress>(maximum);
            return std::make_unique<TProgressDialog>(owner, text, maximum);
        });
}
