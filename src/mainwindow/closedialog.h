#pragma once
// The countdown dialog: a headline, two info lines and a bar that fills one step a second. It makes the user wait
// while a controller stores settings, and closes itself when the time is up.

#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QShowEvent;

namespace platform {
class Timer;
}

class TFormClosedialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFormClosedialog(QWidget *parent = nullptr);

    void SetHeadline(const QString &text);
    void SetInfo(const QString &text);
    void SetInfoBelow(const QString &text);
    // Counts n seconds from now; 0 (or less) closes the window at once. Call it before showing the window,
    // modally (exec returns when the time is up) or not (a later Start(0) closes it early).
    void Start(int n);
    // The one-second tick.
    void closetimerTimer();

    int Seconds = 0; // ticks after which the window closes
    int Ticks = 0;   // ticks since the last start

    QLabel *Lab_headline;
    QLabel *lab_exstrainfo;
    QLabel *lab_exstrainfo_below;
    QProgressBar *ProgressBar1;
    platform::Timer *closetimer;

protected:
    // Only the countdown closes the window: it has no close button, and Esc does nothing.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CloseWindow();
};
