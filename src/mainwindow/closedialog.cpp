#include "closedialog.h"

#include "dialoglines.h"
#include "platform/timer.h"

#include <QProgressBar>
#include <QShowEvent>

TFormClosedialog::TFormClosedialog(QWidget *parent) : TDialogLines("FormClosedialog", parent)
{
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(DialogLineWidth, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    InsertBetweenInfoLines(ProgressBar1);
    closetimer = new platform::Timer(this, 1000, false);
    closetimer->setObjectName(QStringLiteral("closetimer"));
    connect(closetimer, &platform::Timer::OnTimer, this, &TFormClosedialog::closetimerTimer);
}

void TFormClosedialog::Start(int n)
{
    Seconds = n;
    Ticks = 0;
    ProgressBar1->setMaximum(n > 0 ? n : 0);
    ProgressBar1->setValue(0);
    if (n <= 0) {
        CloseWindow();
        return;
    }
    // A new countdown gets whole seconds, also when the timer still runs from an earlier one.
    closetimer->setEnabled(false);
    closetimer->setEnabled(true);
}

void TFormClosedialog::closetimerTimer()
{
    ++Ticks;
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    if (Ticks >= Seconds)
        CloseWindow();
}

void TFormClosedialog::CloseWindow()
{
    closetimer->setEnabled(false);
    // Ends a modal loop, or hides the window shown without one.
    done(QDialog::Accepted);
}

void TFormClosedialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Shown with no countdown running, nothing would ever close it: it closes at once instead.
    if (!event->spontaneous() && !closetimer->Enabled())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && !closetimer->Enabled())
                    CloseWindow();
            },
            Qt::QueuedConnection);
}
