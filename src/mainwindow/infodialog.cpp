#include "infodialog.h"

#include "dialoglines.h"
#include "forms.h"
#include "platform/timer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

TInfoDialogForm::TInfoDialogForm(QWidget *parent) : TDialogLines("InfoDialogForm", parent) {}

void TInfoDialogForm::ShowInfo()
{
    show();
    raise();
    for (int i = 0; i < 6; ++i)
        platform::PumpWait(100);
}

void TInfoDialogForm::CloseInfo()
{
    hide();
}

void TInfoDialogForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // Over the middle of the main window; on the screen while there is none.
        const QWidget *main = ApplicationMainWindow();
        QRect area;
        if (main && main->isVisible())
            area = main->frameGeometry();
        else if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}
