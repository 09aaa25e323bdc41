#pragma once
// The countdown dialog: a headline, two info lines and a bar that fills one step a second. It makes the user wait
// while a controller stores settings, and closes itself when the time is up.

#include "dialoglines.h"

class QProgressBar;
class QShowEvent;

namespace platform {
class Timer;
}

class TFormClosedialog : public TDialogLines
{
    Q_OBJECT
public:
    explicit TFormClosedialog(QWidget *parent = nullptr);

    // Counts n seconds from now; 0 (or less) closes the window at once. Call it before showing the window,
    // modally (exec returns when the time is up) or not (a later Start(0) closes it early).
    void Start(int n);
    // The one-second tick.
    void closetimerTimer();

    int Seconds = 0; // ticks after which the window closes
    int Ticks = 0;   // ticks since the last start

    QProgressBar *ProgressBar1;
    platform::Timer *closetimer;

protected:
    // Only the countdown closes the window.
    void showEvent(QShowEvent *event) override;

private:
    void CloseWindow();
};
