/*
 * Provides a base dialog of three centred, fixed-width labels stacked vertically: a bold headline
 * and two info lines. A subclass can insert its own widget between the two info lines. The dialog
 * swallows the Esc key and ignores close requests, so the user cannot dismiss it from the keyboard
 * or the title bar.
 */
#include "dialoglines.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A centred, wrapping line of fixed width; a bold headline is a little lower than an info line.
QLabel *makeLine(QWidget *parent, const char *name, int pointSizeDelta, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Every line is DialogLineWidth wide, with a height of 34 for the bold headline and 44 for an
    // info line.
    label->setFixedSize(DialogLineWidth, bold ? 34 : 44);
    QFont font = label->font();
    // Sizes are relative to the label's default font: +4 points for the headline and +2 for the
    // info lines.
    font.setPointSizeF(font.pointSizeF() + pointSizeDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

TDialogLines::TDialogLines(const char *name, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QLatin1String(name));
    // A secondary window: closing it never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    Lab_headline = makeLine(this, "Lab_headline", 4, true);
    lab_exstrainfo = makeLine(this, "lab_exstrainfo", 2, false);
    lab_exstrainfo_below = makeLine(this, "lab_exstrainfo_below", 2, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(Lab_headline);
    layout->addWidget(lab_exstrainfo);
    layout->addWidget(lab_exstrainfo_below);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDialogLines::InsertBetweenInfoLines(QWidget *widget)
{
    // Index 2 falls after the headline (0) and the first info line (1). The cast holds because the
    // constructor installed a QVBoxLayout. A second insert also lands at index 2, above the first
    // one.
    static_cast<QVBoxLayout *>(layout())->insertWidget(2, widget);
}

void TDialogLines::SetHeadline(const QString &text)
{
    Lab_headline->setText(text);
}

void TDialogLines::SetInfo(const QString &text)
{
    lab_exstrainfo->setText(text);
}

void TDialogLines::SetInfoBelow(const QString &text)
{
    lab_exstrainfo_below->setText(text);
}

void TDialogLines::keyPressEvent(QKeyEvent *event)
{
    // The Esc key is consumed here, so QDialog::keyPressEvent never sees it and never rejects the
    // dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDialogLines::closeEvent(QCloseEvent *event)
{
    // Close requests from the title bar or the window system leave the dialog open.
    event->ignore();
}
