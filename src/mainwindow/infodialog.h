#pragma once
// A notice with a headline and two info lines, shown while the caller runs a long synchronous transfer.

#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QShowEvent;

class TInfoDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInfoDialogForm(QWidget *parent = nullptr);

    void SetHeadline(const QString &text);
    void SetInfo(const QString &text);
    void SetInfoBelow(const QString &text);
    // Shows the window without a modal loop and handles events for about 0.6 s, so it is painted before the
    // caller's long operation blocks the event loop.
    void ShowInfo();
    void CloseInfo();

    QLabel *Lab_headline;
    QLabel *lab_exstrainfo;
    QLabel *lab_exstrainfo_below;

protected:
    // Closed by its caller only.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
