/*
 * Builds a fixed-size dialog with a date picker, a time picker and an Ok button. The pickers start
 * at the current date and time, to the second. FormCreate then swaps the built-in English captions
 * for the [DateTimeDialog] texts of the language file and builds the caller's message text. Every
 * way of closing passes through done, which runs FormClose first. DateTime therefore holds the
 * picked date and time whatever result the dialog ends with.
 */
#include "datetimeform.h"

#include "forms.h"
#include "platform/inifile.h"
#include "splashscreen.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The language-file section that every caption and message of this dialog is read from.
const QString kSection = QStringLiteral("DateTimeDialog");
}

// CustomizeWindowHint with these hints shows only a title, a system menu, a minimize button and a
// close button; the fixed-size hint asks the platform not to offer resizing.
Tdatetimeform::Tdatetimeform(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("datetimeform"));
    // Closing this dialog never ends the program, even when it is the last visible window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Enter Date & Time"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    labdate = new QLabel(QStringLiteral("Enter date"), Panel1);
    labdate->setObjectName(QStringLiteral("labdate"));
    Labtime = new QLabel(QStringLiteral("Enter time"), Panel1);
    Labtime->setObjectName(QStringLiteral("Labtime"));

    // First use: now, to the second, which is the likeliest neighbourhood of the wanted value. Later uses keep
    // the last values.
    const QDateTime now = QDateTime::currentDateTime();
    datepick = new QDateEdit(now.date(), Panel1);
    datepick->setObjectName(QStringLiteral("datepick"));
    datepick->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    datepick->setCalendarPopup(true);
    // The milliseconds are dropped, so the picker's value is exactly what HH:mm:ss shows.
    timepick = new QTimeEdit(QTime(now.time().hour(), now.time().minute(), now.time().second()), Panel1);
    timepick->setObjectName(QStringLiteral("timepick"));
    timepick->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // Both pickers get the same minimum width so their grid column has one width.
    for (QWidget *picker : {static_cast<QWidget *>(datepick), static_cast<QWidget *>(timepick)})
        picker->setMinimumWidth(130);

    butok = new QPushButton(QStringLiteral("Ok"), Panel1);
    butok->setObjectName(QStringLiteral("butok"));
    // As the default button, Ok is pressed by Enter, which leads to accept and from there to done.
    butok->setDefault(true);
    butok->setMinimumWidth(90);
    connect(butok, &QPushButton::clicked, this, &Tdatetimeform::butokClick);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(labdate, 0, 0);
    grid->addWidget(datepick, 0, 1);
    grid->addWidget(Labtime, 1, 0);
    grid->addWidget(timepick, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butok);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(14, 12, 14, 12);
    panelLayout->setSpacing(12);
    panelLayout->addLayout(grid);
    panelLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Panel1);
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs after every widget exists, because it overwrites the English captions set above.
    FormCreate();
}

void Tdatetimeform::FormCreate()
{
    // With no splash screen the language file name is empty.
    const platform::IniFile language(Splashscreen ? Splashscreen->CurrentInifilesPath.LanguageFile : QString());
    const auto text = [&](const char *key) { return language.readString(kSection, QLatin1String(key)); };
    setWindowTitle(text("Header"));
    labdate->setText(text("LabDate"));
    Labtime->setText(text("LabTime"));
    butok->setText(text("ButOk"));
    // The two message texts are joined by "\n\r", a newline followed by a carriage return, in that
    // order.
    PopMessageText = text("PopMessage") + QStringLiteral("\n\r") + text("PopMessage1");
}

void Tdatetimeform::butokClick()
{
    // Goes through done, so FormClose captures the picked values.
    accept();
}

void Tdatetimeform::FormClose()
{
    // Text typed but not yet taken by a picker counts as well.
    datepick->interpretText();
    timepick->interpretText();
    // The date and time are combined as local time, the QDateTime default.
    DateTime = QDateTime(datepick->date(), timepick->time());
}

void Tdatetimeform::done(int result)
{
    // FormClose runs before QDialog::done, so DateTime is set before exec returns and before the
    // finished or accepted signals fire.
    FormClose();
    QDialog::done(result);
}
