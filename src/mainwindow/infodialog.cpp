/*
 * Shows the notice without a modal loop and pumps events in six waits of 100 ms so it is painted,
 * centring it on the main window when the program shows it.
 */
#include "infodialog.h"

#include "dialoglines.h"
#include "forms.h"
#include "platform/timer.h"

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
    if (!event->spontaneous())
        CentreOnMainWindow(*this);
    QDialog::showEvent(event);
}
