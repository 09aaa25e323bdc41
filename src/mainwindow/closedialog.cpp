#include "closedialog.h"

#include "dialoglines.h"
#include "platform/timer.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

TFormClosedialog::TFormClosedialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormClosedialog"));
    // A secondary window: closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    Lab_headline = MakeDialogLine(this, "Lab_headline", 4, true);
    lab_exstrainfo = MakeDialogLine(this, "lab_exstrainfo", 2, false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(DialogLineWidth, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    lab_exstrainfo_below = MakeDialogLine(this, "lab_exstrainfo_below", 2, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(Lab_headline);
    layout->addWidget(lab_exstrainfo);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lab_exstrainfo_below);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    closetimer = new platform::Timer(this, 1000, false);
    closetimer->setObjectName(QStringLiteral("closetimer"));
    connect(closetimer, &platform::Timer::OnTimer, this, &TFormClosedialog::closetimerTimer);
}

void TFormClosedialog::SetHeadline(const QString &text)
{
    Lab_headline->setText(text);
}

void TFormClosedialog::SetInfo(const QString &text)
{
    lab_exstrainfo->setText(text);
}

void TFormClosedialog::SetInfoBelow(const QString &text)
{
    lab_exstrainfo_below->setText(text);
}

void TFormClosedialog::Start(int n)
{
    Seconds = n;
    Ticks = 0;
    ProgressBar1->setValue(0);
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

void TFormClosedialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormClosedialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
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
