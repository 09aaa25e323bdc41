/*
 * Edits the service report kept in the controller's protected flash: customer data, old and new
 * HT/NT meter readings with their consumption, a filter order, two satisfaction marks and remarks.
 * LoadReport reads the block through WartungLink::Transfer, splits it into eleven fields and fills
 * the controls. OK runs storeReport through the maintenance tool's Serialized queue when there is
 * one; storeReport encodes ReportFields in the same order, writes it, and hands StoredResult to
 * Servicebericht::OnStepResult. m_loadFailed blocks storing, m_visit makes Read clear this visit's
 * entries, and m_withdrawn, set by Withdraw, turns later presses into nothing until the program
 * shows the window again.
 */
#include "servicebericht.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/prompts.h"
#include "tools/flashblocks.h"
#include "tools/toolhost.h"
#include "tools/wartunghost.h"
#include "tools/wartunglink.h"
#include "tools/wartungtool.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TServiceberichtForm *ServiceberichtForm = nullptr;
// The step's result callback; while it is empty, OK and its queued store do nothing.
TStepResultEvent Servicebericht::OnStepResult;

namespace {

// Handed to OnStepResult only after the block was written without failure.
constexpr int StoredResult = 4096;
// The buttons get ids 0..5 and captions 1..6; the id, not the caption, is the digit that is
// stored.
constexpr int SatisfactionMarks = 6;

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel *readingLabel(const char *name, QWidget *parent)
{
    // Starts at "0", so until a report is read the consumption shown equals the new reading typed.
    auto *label = new QLabel(QStringLiteral("0"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

QGroupBox *satisfactionGroup(const QString &caption, const char *name, QButtonGroup *&buttons, QWidget *parent)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QLatin1String(name));
    // Parented to the group box, so it is deleted with the box; a QButtonGroup is exclusive by
    // default, so each group holds one mark.
    buttons = new QButtonGroup(group);
    auto *row = new QHBoxLayout(group);
    for (int i = 0; i < SatisfactionMarks; ++i) {
        auto *button = new QRadioButton(QString::number(i + 1), group);
        button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i + 1));
        buttons->addButton(button, i);
        row->addWidget(button);
    }
    // A fresh group is marked with id 0, which stores as digit 0.
    buttons->button(0)->setChecked(true);
    return group;
}

int markedIndex(const QButtonGroup &buttons)
{
    const int id = buttons.checkedId();
    // An id outside 0..5, such as -1 when nothing is checked, stores as 0, the first mark.
    return id >= 0 && id < SatisfactionMarks ? id : 0;
}

int markIndex(QChar digit)
{
    // Only ASCII '0'..'5' select their own mark: '3' selects id 3 (caption 4), while '7', a
    // non-ASCII digit or a letter select id 0.
    const int index = digit.isDigit() && digit.unicode() < 128 ? digit.unicode() - '0' : 0;
    return index < SatisfactionMarks ? index : 0;
}

// The remarks keep the controller's CR LF line breaks; the memo works with LF.
QString storedLines(const QString &memoText)
{
    QString text = memoText;
    // Example: "a\nb" is stored as "a\r\nb", and memoLines turns it back into "a\nb".
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// A reading left empty keeps the one the unit holds.
QString newReading(const QLineEdit &Edit, const QLabel &Old)
{
    const QString typed = Edit.text().trimmed();
    // Example: with HT left blank and 1234 in the old label, "1234" is stored; a typed " 1500 " is
    // stored as "1500".
    return typed.isEmpty() ? Old.text() : typed;
}

QString memoLines(const QString &storedText)
{
    QString text = storedText;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TServiceberichtForm::TServiceberichtForm(TToolHost *Host, QWidget *parent) : QWidget(parent, Qt::Window), Host(Host)
{
    setObjectName(QStringLiteral("ServiceberichtForm"));
    setWindowTitle(QStringLiteral("Servicebericht"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // This window is not counted when Qt decides to quit after the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(884, 547);

    auto *customer = new QGroupBox(QStringLiteral("Kundendata"), this);
    auto *customerGrid = new QGridLayout(customer);
    nameEdit = lineEdit("nameEdit", customer);
    strasseEdit = lineEdit("strasseEdit", customer);
    plzOrtEdit = lineEdit("plzOrtEdit", customer);
    tlfEdit = lineEdit("tlfEdit", customer);
    resellerEdit = lineEdit("resellerEdit", customer);
    const std::pair<const char *, QLineEdit *> customerRows[] = {{"Name:", nameEdit},
                                                                 {"Straße:", strasseEdit},
                                                                 {"PLZ/Ort:", plzOrtEdit},
                                                                 {"Tel:", tlfEdit},
                                                                 {"Haushersteller:", resellerEdit}};
    int row = 0;
    for (const auto &[caption, edit] : customerRows) {
        customerGrid->addWidget(new QLabel(QString::fromUtf8(caption), customer), row, 0);
        customerGrid->addWidget(edit, row++, 1);
    }

    auto *meters = new QGroupBox(QStringLiteral("Zählerstand:"), this);
    auto *meterGrid = new QGridLayout(meters);
    const char *columns[] = {"Alt", "Neu", "Verbrauch"};
    for (int c = 0; c < 3; ++c) {
        auto *heading = new QLabel(QLatin1String(columns[c]), meters);
        heading->setAlignment(Qt::AlignCenter);
        meterGrid->addWidget(heading, 0, c + 1);
    }
    HTAltLbl = readingLabel("HTAltLbl", meters);
    NTAltLbl = readingLabel("NTAltLbl", meters);
    HTEdit = lineEdit("HTEdit", meters);
    NTEdit = lineEdit("NTEdit", meters);
    HTVerbrauchLbl = readingLabel("HTVerbrauchLbl", meters);
    NTVerbrauchLbl = readingLabel("NTVerbrauchLbl", meters);
    for (QLineEdit *edit : {HTEdit, NTEdit})
        edit->setAlignment(Qt::AlignRight);
    const std::tuple<const char *, QLabel *, QLineEdit *, QLabel *> meterRows[] = {
        {"HT:", HTAltLbl, HTEdit, HTVerbrauchLbl}, {"NT:", NTAltLbl, NTEdit, NTVerbrauchLbl}};
    row = 1;
    for (const auto &[caption, old, fresh, used] : meterRows) {
        meterGrid->addWidget(new QLabel(QLatin1String(caption), meters), row, 0);
        meterGrid->addWidget(old, row, 1);
        meterGrid->addWidget(fresh, row, 2);
        meterGrid->addWidget(used, row, 3);
        meterGrid->addWidget(new QLabel(QStringLiteral("kWh"), meters), row++, 4);
    }

    auto *filters = new QWidget(this);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    G4Edit = lineEdit("G4Edit", filters);
    F7Edit = lineEdit("F7Edit", filters);
    filterRow->addWidget(new QLabel(QStringLiteral("Filterbestellung:"), filters));
    filterRow->addWidget(new QLabel(QStringLiteral("G4"), filters));
    filterRow->addWidget(G4Edit);
    filterRow->addWidget(new QLabel(QStringLiteral("F7"), filters));
    filterRow->addWidget(F7Edit);

    AnlageGroup = satisfactionGroup(QStringLiteral("Kundenzufriedenheit Anlage:"), "AnlageGroup", AnlageButtons, this);
    ServiceGroup =
        satisfactionGroup(QStringLiteral("Kundenzufriedenheit Service:"), "ServiceGroup", ServiceButtons, this);

    BemerkungEdit = new QPlainTextEdit(this);
    BemerkungEdit->setObjectName(QStringLiteral("BemerkungEdit"));

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setMinimumSize(120, 32);
    Button1 = new QPushButton(QStringLiteral("Clear"), this);
    Button2 = new QPushButton(QStringLiteral("Read"), this);
    Button3 = new QPushButton(QStringLiteral("Clear Flash"), this);
    const char *hiddenNames[] = {"Button1", "Button2", "Button3"};
    QPushButton *hidden[] = {Button1, Button2, Button3};
    // Clear, Read and Clear Flash start hidden and disabled; only LoadReport shows Read, and only
    // after a failed read.
    for (int i = 0; i < 3; ++i) {
        hidden[i]->setObjectName(QLatin1String(hiddenNames[i]));
        hidden[i]->setVisible(false);
        hidden[i]->setEnabled(false);
    }

    auto *right = new QVBoxLayout;
    right->addWidget(meters);
    right->addWidget(filters);
    right->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(customer, 1);
    top->addLayout(right, 1);
    auto *marks = new QHBoxLayout;
    marks->addWidget(AnlageGroup);
    marks->addWidget(ServiceGroup);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : hidden)
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(marks);
    layout->addWidget(new QLabel(QStringLiteral("Bemerkungen"), this));
    layout->addWidget(BemerkungEdit, 1);
    layout->addLayout(buttons);

    // Every change to a new reading recomputes its consumption at once.
    connect(HTEdit, &QLineEdit::textChanged, this, [this] { HTEditChange(); });
    connect(NTEdit, &QLineEdit::textChanged, this, [this] { NTEditChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TServiceberichtForm::ClearFields()
{
    // Leaves visit mode, so a later Read reloads the whole report without clearing the visit
    // fields.
    m_visit = false;
    for (QLineEdit *edit : {nameEdit, strasseEdit, plzOrtEdit, tlfEdit, G4Edit, F7Edit, HTEdit, NTEdit, resellerEdit})
        edit->clear();
    BemerkungEdit->clear();
    // "00" checks the first mark in both groups.
    SetSatisfaction(QStringLiteral("00"));
}

void TServiceberichtForm::LoadReport()
{
    if (Host)
        Host->ShowInfo(QStringLiteral("Servicebericht"), QStringLiteral("Servicebericht wird geladen"),
                       QStringLiteral("Bitte warten"));
    // Reads all ReportMaxValues registers however short the stored report is; the field split
    // below finds where it ends.
    const WartungLink::TResult read =
        WartungLink::Transfer(Host, WartungLink::TAfter::OpenAgain, [](TModbusPanel &link) {
            return link.ProtectedReadBlock(FlashBlocks::ReportRegister, FlashBlocks::ReportMaxValues,
                                           FlashBlocks::ReportArea);
        });
    // The indexes 0..10 below rely on ReportFieldCodes giving eleven entries, which it also does
    // for erased flash or a failed read.
    const QStringList codes = FlashBlocks::ReportFieldCodes(read.Text);
    QStringList fields;
    for (const QString &field : codes)
        fields << FlashBlocks::CodesToText(field);
    // The controls end a text at its first NUL, as the stored empty field (a single 0) asks.
    const auto shown = [&fields](int i) { return FlashBlocks::UpToNul(fields.at(i)); };
    nameEdit->setText(shown(0));
    strasseEdit->setText(shown(1));
    plzOrtEdit->setText(shown(2));
    tlfEdit->setText(shown(3));
    G4Edit->setText(shown(4));
    F7Edit->setText(shown(5));
    HTAltLbl->setText(shown(6));
    NTAltLbl->setText(shown(7));
    resellerEdit->setText(shown(8));
    // Field 9 is passed whole, not cut at NUL. A stored empty field decodes to a single NUL
    // character, which is not two characters long and so resets both marks to the first.
    SetSatisfaction(fields.at(9));
    BemerkungEdit->setPlainText(memoLines(shown(10)));
    // No new reading until one is typed: a "0" here would be stored over the readings the unit holds.
    HTEdit->clear();
    // Called directly because clearing an edit that is already empty emits no textChanged, yet the
    // old reading above has just changed.
    HTEditChange();
    NTEdit->clear();
    NTEditChange();
    if (Host)
        Host->CloseInfo();
    // Remembered for storeReport, which refuses to write while it is true.
    m_loadFailed = WartungLink::Failed(read.Text);
    // Offered only after a failed read: at a visit's report step it is the way on once the unit answers again.
    Button2->setVisible(m_loadFailed);
    Button2->setEnabled(m_loadFailed);
    // Told means the transfer has already informed the user; this message appears only otherwise.
    if (m_loadFailed && !read.Told)
        platform::prompts().showMessage(QStringLiteral("Servicebericht konnte nicht gelesen werden: ") + read.Reason);
}

void TServiceberichtForm::ClearVisitFields()
{
    // Keeps the customer data and the old readings just read; only this visit's entries and the
    // remarks start empty.
    m_visit = true;
    for (QLineEdit *edit : {G4Edit, F7Edit, HTEdit, NTEdit})
        edit->clear();
    BemerkungEdit->clear();
    SetSatisfaction(QStringLiteral("00"));
}

QStringList TServiceberichtForm::ReportFields() const
{
    // The order matters: EncodeReport writes the fields in this order, and LoadReport reads them
    // back by index 0..10.
    return {nameEdit->text(),
            strasseEdit->text(),
            plzOrtEdit->text(),
            tlfEdit->text(),
            G4Edit->text(),
            F7Edit->text(),
            newReading(*HTEdit, *HTAltLbl),
            newReading(*NTEdit, *NTAltLbl),
            resellerEdit->text(),
            SatisfactionDigits(),
            storedLines(BemerkungEdit->toPlainText())};
}

void TServiceberichtForm::OKBtnClick()
{
    // Checked here and again in storeReport, because the queued call may run after Withdraw or
    // after the callback was cleared.
    if (!Servicebericht::OnStepResult || m_withdrawn)
        return;
    // Through the maintenance tool's queue: never in the middle of a stop's or a step's writes.
    if (Wartungtool)
        Wartungtool->Serialized([this] { storeReport(); });
    else
        storeReport();
}

void TServiceberichtForm::Withdraw()
{
    // OK and Read presses, including those already queued, do nothing from now until the program
    // shows the window again.
    m_withdrawn = true;
    hide();
}

void TServiceberichtForm::storeReport()
{
    // A click queued behind a stop comes too late.
    if (!Servicebericht::OnStepResult || m_withdrawn)
        return;
    // The fields of a report that could not be read are empty, not the unit's: they would erase its notes.
    if (m_loadFailed) {
        platform::prompts().showMessage(QStringLiteral("Servicebericht nicht gelesen: nichts gespeichert"));
        return;
    }
    const QString text = FlashBlocks::EncodeReport(ReportFields());
    // Counts the registers the encoded text needs, separators included; a count of 2010 gives
    // "Servicebericht zu lang: 10 Zeichen zu viel".
    const int count = FlashBlocks::ValueCount(text);
    // A cut block would lose the end of the remarks without a word: the technician shortens them instead.
    if (count > FlashBlocks::ReportMaxValues) {
        platform::prompts().showMessage(
            QStringLiteral("Servicebericht zu lang: %1 Zeichen zu viel").arg(count - FlashBlocks::ReportMaxValues));
        return;
    }
    const WartungLink::TResult stored =
        WartungLink::Transfer(Host, WartungLink::TAfter::OpenAgain, [&](TModbusPanel &link) {
            // Only count registers are written, not the full ReportMaxValues block.
            return WartungLink::StoreBlock(link, FlashBlocks::ReportRegister, count, FlashBlocks::ReportArea, text);
        });
    if (WartungLink::Failed(stored.Text)) {
        if (!stored.Told)
            platform::prompts().showMessage(QStringLiteral("Servicebericht (Kundendaten, Zählerstände, "
                                                           "Filterbestellung, Bewertung, Bemerkungen) nicht "
                                                           "im Gerät gespeichert: ") +
                                            stored.Reason);
        // Not stored is not done: the window stays for another OK, and the visit does not go on to its report.
        return;
    }
    // The callback may be replaced from inside the transfer's event handling.
    if (Servicebericht::OnStepResult)
        Servicebericht::OnStepResult(StoredResult);
}

void TServiceberichtForm::showConsumption(const QLineEdit &NewReading, const QLabel &OldReading, QLabel &Consumption)
{
    // WholeOr gives 0 for a text that is not a whole number, so an empty or mistyped new reading
    // counts as 0.
    const int fresh = AppTools::WholeOr(NewReading.text(), 0);
    const int old = AppTools::WholeOr(OldReading.text(), 0);
    // Example: old 0 and new 1350 show 1350; old 1200 and new 1350 show 150; old 1200 and new 1100
    // show nothing. The difference is taken in qint64.
    if (old == 0)
        Consumption.setText(QString::number(fresh));
    else if (fresh >= old)
        Consumption.setText(QString::number(qint64(fresh) - old));
    else
        Consumption.clear(); // an earlier customer's consumption must not stand beside this reading
}

void TServiceberichtForm::HTEditChange()
{
    showConsumption(*HTEdit, *HTAltLbl, *HTVerbrauchLbl);
}

void TServiceberichtForm::NTEditChange()
{
    showConsumption(*NTEdit, *NTAltLbl, *NTVerbrauchLbl);
}

QString TServiceberichtForm::SatisfactionDigits() const
{
    // Service mark first, Anlage mark second: Service caption 3 (id 2) with Anlage caption 1 (id
    // 0) gives "20".
    return QString::number(markedIndex(*ServiceButtons)) + QString::number(markedIndex(*AnlageButtons));
}

void TServiceberichtForm::SetSatisfaction(const QString &Digits)
{
    // Mirrors SatisfactionDigits: digit 0 sets the Service group and digit 1 the Anlage group; any
    // other length checks the first mark in both.
    const bool two = Digits.size() == 2;
    ServiceButtons->button(two ? markIndex(Digits.at(0)) : 0)->setChecked(true);
    AnlageButtons->button(two ? markIndex(Digits.at(1)) : 0)->setChecked(true);
}

void TServiceberichtForm::FormShow() {}

void TServiceberichtForm::Button1Click()
{
    ClearFields();
}

void TServiceberichtForm::Button2Click()
{
    const auto read = [this] {
        // A press queued behind a stop comes too late.
        if (m_withdrawn)
            return;
        // Read again for a visit: the last visit's notes are not this one's, as when the step showed the window.
        const bool visit = m_visit;
        LoadReport();
        // After a failed read the visit fields are not cleared: the empty decoded fields stay, and
        // Read stays offered.
        if (visit && !m_loadFailed)
            ClearVisitFields();
    };
    // Through the tool's queue, as OK: never in the middle of a stop's or a step's writes.
    if (Wartungtool)
        Wartungtool->Serialized(read);
    else
        read();
}

void TServiceberichtForm::Button3Click()
{
    // Fills all ReportMaxValues registers with -1, the same range the read covers, so no part of
    // an older, longer report remains.
    QStringList erased;
    for (int i = 0; i < FlashBlocks::ReportMaxValues; ++i)
        erased << QStringLiteral("-1");
    const QString values = erased.join(QLatin1Char(';'));
    const WartungLink::TResult result =
        WartungLink::Transfer(Host, WartungLink::TAfter::OpenAgain, [&](TModbusPanel &link) {
            return link.ProtectedWriteBlock(FlashBlocks::ReportRegister, FlashBlocks::ReportMaxValues,
                                            FlashBlocks::ReportArea, values);
        });
    // Nothing else follows on success; the window's controls keep what they show.
    if (WartungLink::Failed(result.Text) && !result.Told)
        platform::prompts().showMessage(QStringLiteral("Servicebericht im Gerät nicht gelöscht: ") + result.Reason);
}

void TServiceberichtForm::showEvent(QShowEvent *event)
{
    // Only a show the program asks for re-arms the window after Withdraw, centres it and runs
    // FormShow; a spontaneous show from the window system changes none of this.
    if (!event->spontaneous()) {
        m_withdrawn = false;
        WartungHost::Centre(Host, *this);
        FormShow();
    }
    QWidget::showEvent(event);
}
