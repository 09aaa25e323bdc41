#pragma once
// Date and time entry: the SD-card datalog reader asks with it from when to stamp the records of a datalog whose
// own clock cannot be trusted.

#include <QDateTime>
#include <QDialog>
#include <QString>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimeEdit;

class Tdatetimeform : public QDialog
{
    Q_OBJECT
public:
    explicit Tdatetimeform(QWidget *parent = nullptr);

    // The [DateTimeDialog] texts of the language file.
    void FormCreate();
    void butokClick();
    // DateTime := the picked date with the picked time.
    void FormClose();
    // Every way of closing a dialog (button, Enter, Esc, the window's close button) ends here.
    void done(int result) override;

    // Set whenever the window closes, however it is closed.
    QDateTime DateTime;
    // For the caller's message box before the dialog.
    QString PopMessageText;

    QFrame *Panel1;
    QLabel *labdate;
    QDateEdit *datepick;
    QLabel *Labtime;
    QTimeEdit *timepick;
    QPushButton *butok;
};
