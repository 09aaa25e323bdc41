#pragma once
// A notice with a headline and two info lines, shown while the caller runs a long synchronous transfer.

#include "dialoglines.h"

class QShowEvent;

class TInfoDialogForm : public TDialogLines
{
    Q_OBJECT
public:
    explicit TInfoDialogForm(QWidget *parent = nullptr);

    // Shows the window without a modal loop and handles events for about 0.6 s, so it is painted before the
    // caller's long operation blocks the event loop.
    void ShowInfo();
    void CloseInfo();

protected:
    void showEvent(QShowEvent *event) override;
};
