#include "infodialog.h"

#include "dialoglines.h"
#include "forms.h"
#include "platform/timer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TInfoDialogForm::TInfoDialogForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("InfoDialogForm"));
    setAttribute(Qt::WA_QuitOnClose, false);

    Lab_headline = MakeDialogLine(this, "Lab_headline", 4, true);
    lab_exstrainfo = MakeDialogLine(this, "lab_exstrainfo", 2, false);
    lab_exstrainfo_below = MakeDialogLine(this, "lab_exstrainfo_below", 2, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(Lab_headline);
    layout->addWidget(lab_exstrainfo);
    layout->addWidget(lab_exstrainfo_below);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TInfoDialogForm::SetHeadline(const QString &text)
{
    Lab_headline->setText(text);
}

void TInfoDialogForm::SetInfo(const QString &text)
{
    lab_exstrainfo->setText(text);
}

void TInfoDialogForm::SetInfoBelow(const QString &text)
{
    lab_exstrainfo_below->setText(text);
}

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

void TInfoDialogForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TInfoDialogForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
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
