#pragma once
// The window the countdown and notice dialogs share: a headline and two info lines, centred. Only its owner closes it:
// it has no close button, and Esc does nothing.

#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QLabel;

constexpr int DialogLineWidth = 420;

class TDialogLines : public QDialog
{
    Q_OBJECT
public:
    void SetHeadline(const QString &text);
    void SetInfo(const QString &text);
    void SetInfoBelow(const QString &text);

    QLabel *Lab_headline;
    QLabel *lab_exstrainfo;
    QLabel *lab_exstrainfo_below;

protected:
    TDialogLines(const char *name, QWidget *parent);
    // Places widget between the two info lines.
    void InsertBetweenInfoLines(QWidget *widget);
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
