#pragma once
// The window of a long job (platform/progress.h): its text, a bar and Cancel. It appears once the job has run for
// a moment, so a quick open does not flash it, and keeps every other window from input while it is shown. Cancel,
// Esc and its close button cancel the job; the job itself decides what cancelling leaves.

#include "platform/progress.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgressDialog : public QDialog, public platform::Progress
{
    Q_OBJECT
public:
    TProgressDialog(QWidget *parent, const QString &text, qint64 maximum);

    QLabel *ProgressText = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *CancelButton = nullptr;

    // Work before the window appears.
    static constexpr qint64 ShowAfterMs = 150;

    void reject() override;

protected:
    void showPosition(qint64 done) override;
    bool takesInput() const override { return isVisible(); }
    void closeEvent(QCloseEvent *event) override;
};

// Makes every long job of the program show a TProgressDialog over parent.
void InstallProgressDialogs(QWidget *parent);
