#pragma once
// The maintenance checklist's step pop-up: the step's title, a description and the buttons the step offers. Each
// button reports its result bit; the bypass and slider buttons first drive their output.

#include "tools/stepresult.h"

#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace WartungPopup {
// The receiver of the pop-up's result bits; the maintenance tool sets it.
extern TStepResultEvent OnStepResult;
} // namespace WartungPopup

class TWartungPopupForm : public QWidget
{
    Q_OBJECT
public:
    explicit TWartungPopupForm(QWidget *parent = nullptr);

    QLabel *TitelLbl = nullptr;
    QLabel *testDesciptionLbl = nullptr;
    QPushButton *GeprueftBtn = nullptr, *GewechseltBtn = nullptr, *GereinigtBtn = nullptr, *OKBtn = nullptr,
                *AbbrechenBtn = nullptr, *ManuelleBtn = nullptr, *FahrenRunterBtn = nullptr, *FahrenAufBtn = nullptr,
                *TestNeuStartenBtn = nullptr;
    QPushButton *PosBtn[5] = {}; // "Pos 0" .. "Pos 4"

    // Shows and enables the buttons whose bits are set, hides and disables the others (512: the slider buttons);
    // 1024 shows the description, its absence hides and empties it.
    void ShowButtons(int Mask);
    // The description with its CR LF line breaks, as the checklist writes it.
    void SetDescription(const QString &Text);
    QString Description() const { return m_description; }
    // "Pos 1".."Pos 4" drive the slider to that position, "Pos 0" (code 5) to position 0; then 8192.
    void SetSliderPosition(int Position);
    // Through the tool's write; false when the unit does not hold the value (told there).
    bool WriteRegister(int Register, int Value);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void press(int Bit, int Register = -1, int Value = 0);
    QString m_description;
};

extern TWartungPopupForm *WartungPopupForm;
