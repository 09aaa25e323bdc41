/*
 * Builds and drives the maintenance checklist's step pop-up, a fixed 530 by 300 window. Its
 * buttons share rows and are shown or hidden per step by a bit mask. Every press goes through
 * press, which queues the action on the maintenance tool and drops it once the visit has ended.
 * The drive buttons write their register first, and only then is the button's result bit handed to
 * WartungPopup::OnStepResult. The window refuses every close request.
 */
#include "wartungpopup.h"

#include "tools/wartungsteps.h"
#include "tools/wartungtool.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

// Starts null until it is assigned.
TWartungPopupForm *WartungPopupForm = nullptr;
// press checks it before calling, so while it is empty the result bits are dropped.
TStepResultEvent WartungPopup::OnStepResult;

namespace {

using namespace WartungSteps;

// Layout in pixels: Left is the margin and Full the width of a whole row. Left + Full = 520 leaves
// a 10-pixel right margin in the 530-wide window.
constexpr int Left = 10;
constexpr int Full = 510;
// Row A holds three alternative groups in the same place: the three result buttons, the two bypass
// drives and the five slider positions. The step's mask decides which group shows.
constexpr int RowA = 160, RowB = 208, RowC = 256;
constexpr int ButtonHeight = 40;
constexpr int BypassRegister = 21;
constexpr int SliderRegister = 28;

// The button gets parent as its Qt parent, which owns it and deletes it.
QPushButton *popupButton(const char *name, const char *caption, QWidget *parent, const QRect &place)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

} // namespace

TWartungPopupForm::TWartungPopupForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WartungPopupForm"));
    setWindowTitle(QString());
    // Hiding or closing this window never counts toward ending the application as its last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(530, 300);

    TitelLbl = new QLabel(QStringLiteral("Filter ?"), this);
    TitelLbl->setObjectName(QStringLiteral("TitelLbl"));
    TitelLbl->setGeometry(Left, 8, Full, 36);
    TitelLbl->setAlignment(Qt::AlignCenter);
    QFont title = TitelLbl->font();
    title.setPointSizeF(title.pointSizeF() + 5);
    title.setBold(true);
    TitelLbl->setFont(title);
    // A step name with "&" shows it as it is, never as a mnemonic.
    TitelLbl->setTextFormat(Qt::PlainText);

    testDesciptionLbl = new QLabel(this);
    testDesciptionLbl->setObjectName(QStringLiteral("testDesciptionLbl"));
    testDesciptionLbl->setGeometry(Left, 48, Full, 106);
    testDesciptionLbl->setAlignment(Qt::AlignCenter);
    testDesciptionLbl->setWordWrap(true);
    testDesciptionLbl->setTextFormat(Qt::PlainText);
    QFont description = testDesciptionLbl->font();
    description.setPointSizeF(description.pointSizeF() + 1);
    testDesciptionLbl->setFont(description);

    GeprueftBtn = popupButton("GeprueftBtn", "Geprüft", this, {Left, RowA, 163, ButtonHeight});
    GewechseltBtn = popupButton("GewechseltBtn", "Gewechselt", this, {184, RowA, 163, ButtonHeight});
    GereinigtBtn = popupButton("GereinigtBtn", "geprüft und gereinigt", this, {357, RowA, 163, ButtonHeight});
    FahrenRunterBtn = popupButton("FahrenRunterBtn", "Fahren runter", this, {Left, RowA, 250, ButtonHeight});
    FahrenAufBtn = popupButton("FahrenAufBtn", "Fahren auf", this, {270, RowA, 250, ButtonHeight});
    for (int p = 0; p < 5; ++p) {
        const QByteArray name = "Pos" + QByteArray::number(p) + "Btn";
        const QByteArray caption = "Pos " + QByteArray::number(p);
        // Slider buttons are 94 wide at steps of 104: Pos 4 starts at 10 + 416 = 426 and ends at
        // 520, flush with the full row.
        PosBtn[p] = popupButton(name.constData(), caption.constData(), this, {Left + 104 * p, RowA, 94, ButtonHeight});
        // Each lambda keeps its own copy of p, so "Pos 0" calls SetSliderPosition(0).
        connect(PosBtn[p], &QPushButton::clicked, this, [this, p] { SetSliderPosition(p); });
    }
    OKBtn = popupButton("OKBtn", "OK", this, {Left, RowB, 250, ButtonHeight});
    AbbrechenBtn = popupButton("AbbrechenBtn", "Abbrechen", this, {270, RowB, 250, ButtonHeight});
    // ManuelleBtn lies over the right part of AbbrechenBtn's full-width place, which is why
    // ShowButtons narrows OK and Abbrechen whenever Manuelle shows.
    ManuelleBtn = popupButton("ManuelleBtn", "Manuelle", this, {357, RowB, 163, ButtonHeight});
    TestNeuStartenBtn = popupButton("TestNeuStartenBtn", "Test neu starten", this, {Left, RowC, Full, 36});

    const std::pair<QPushButton *, int> plain[] = {{GeprueftBtn, Geprueft},           {GewechseltBtn, Gewechselt},
                                                   {GereinigtBtn, GeprueftGereinigt}, {OKBtn, Ok},
                                                   {AbbrechenBtn, Abbrechen},         {ManuelleBtn, Manuelle}};
    for (const auto &[button, bit] : plain)
        connect(button, &QPushButton::clicked, this, [this, bit = bit] { press(bit); });
    // FahrenRunter writes 2 and FahrenAuf writes 1 to the bypass register before their bits are
    // reported.
    connect(FahrenRunterBtn, &QPushButton::clicked, this, [this] { press(FahrenRunter, BypassRegister, 2); });
    connect(FahrenAufBtn, &QPushButton::clicked, this, [this] { press(FahrenAuf, BypassRegister, 1); });
    connect(TestNeuStartenBtn, &QPushButton::clicked, this, [this] {
        // The waiting text appears at once, before the queued action runs.
        SetDescription(QStringLiteral("Test neu starten\r\nBitte warten!"));
        press(TestNeuStarten);
    });
    // Starts with every button hidden and disabled, and the description hidden and emptied.
    ShowButtons(0);
}

// Register -1, the default, means the button only reports its bit.
void TWartungPopupForm::press(int Bit, int Register, int Value)
{
    // Through the tool's queue: a button pressed while a tick or another write is under way waits for it.
    const auto action = [this, Bit, Register, Value] {
        // Queued behind a stop: the visit it was pressed for has ended.
        if (Wartungtool && !Wartungtool->Run.visitRunning())
            return;
        // A drive the unit did not take reports nothing: the step stays as it was, the technician was told.
        if (Register >= 0 && !WriteRegister(Register, Value))
            return;
        // The bit is delivered only after any write has succeeded.
        if (WartungPopup::OnStepResult)
            WartungPopup::OnStepResult(Bit);
    };
    // Without a tool the action runs at once with no visit check. A drive button then reports
    // nothing, because WriteRegister fails.
    if (Wartungtool)
        Wartungtool->Serialized(action);
    else
        action();
}

void TWartungPopupForm::ShowButtons(int Mask)
{
    // The five slider buttons share the single bit SliderButtons, so they always show and hide
    // together.
    const std::pair<QPushButton *, int> buttons[] = {{GeprueftBtn, Geprueft},
                                                     {GewechseltBtn, Gewechselt},
                                                     {GereinigtBtn, GeprueftGereinigt},
                                                     {ManuelleBtn, Manuelle},
                                                     {OKBtn, Ok},
                                                     {AbbrechenBtn, Abbrechen},
                                                     {FahrenRunterBtn, FahrenRunter},
                                                     {FahrenAufBtn, FahrenAuf},
                                                     {TestNeuStartenBtn, TestNeuStarten},
                                                     {PosBtn[0], SliderButtons},
                                                     {PosBtn[1], SliderButtons},
                                                     {PosBtn[2], SliderButtons},
                                                     {PosBtn[3], SliderButtons},
                                                     {PosBtn[4], SliderButtons}};
    for (const auto &[button, bit] : buttons) {
        const bool on = (Mask & bit) != 0;
        button->setVisible(on);
        // Enabled state always follows visibility.
        button->setEnabled(on);
    }
    const bool described = (Mask & WartungSteps::Description) != 0;
    testDesciptionLbl->setVisible(described);
    testDesciptionLbl->setEnabled(described);
    // Hiding the description also empties it, so Description() returns an empty string until the
    // next SetDescription.
    if (!described)
        SetDescription(QString());
    const bool manual = (Mask & Manuelle) != 0;
    const int width = manual ? 163 : 250;
    OKBtn->setGeometry(Left, RowB, width, ButtonHeight);
    // With Manuelle shown, OK and Abbrechen shrink to 163 and sit at 10 and 184, leaving 357 to
    // 520 for ManuelleBtn. Otherwise they split the row at 250 each, starting at 10 and 270.
    AbbrechenBtn->setGeometry(manual ? 184 : 270, RowB, width, ButtonHeight);
}

void TWartungPopupForm::SetDescription(const QString &Text)
{
    // The stored text keeps its CR LF breaks. Only a copy is converted for the label, because
    // QString::replace changes the string it is called on.
    m_description = Text;
    QString shown = Text;
    testDesciptionLbl->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TWartungPopupForm::SetSliderPosition(int Position)
{
    // Position 0 is sent as 5 and positions 1 to 4 as themselves: "Pos 0" writes 5 to register 28,
    // "Pos 3" writes 3.
    press(SliderPosition, SliderRegister, Position == 0 ? 5 : Position);
}

bool TWartungPopupForm::WriteRegister(int Register, int Value)
{
    // The pop-up belongs to the maintenance tool: it writes as the tool's steps do.
    return Wartungtool && Wartungtool->WriteRegister(Register, Value);
}

// Ignoring the event keeps the window open on any close request, including one from the window
// manager.
void TWartungPopupForm::closeEvent(QCloseEvent *event)
{
    // The checklist shows and hides it; closing it by hand would leave a step without its buttons.
    event->ignore();
}
