// The commissioning tool's register writes: the value-list combo boxes of the air-balancing and heating-module
// pages, the fixed-value buttons, balancing on and off, the clock, the two passwords, and how the air-balancing page
// shows the controller's values.
#include "betriebnametool.h"

#include "link/apptools.h"
#include "tools/categorypanels.h"
#include "tools/toolhost.h"
#include "tools/toolwidgets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <limits>

namespace {

// Builds the air-balancing page and the two heating-module groups, and ties their controls to
// register writes and to the values the controller reports. A combo box's pick is turned into a
// number by finding the same position in one of File's value lists; NamedWrite sends it under the
// register name the box was bound to. While a write is under way, and for a number of log lines
// after the unit confirms it, m_comboHold keeps the refresh from overwriting the pick. After that,
// RefreshBalancingPage reads PageValues by row position and selects the matching entry. Any value
// that cannot be read throws TRefreshStop, and the single control it feeds shows "--". Every user
// action runs through runAction.
const QString SectionEinregulerung = QStringLiteral("einregulerung");
const QString SectionRaumkonfiguration = QStringLiteral("raumkonfiguration");

// Numeric register addresses handed to confirmedWrite by the clock button. The order they are
// listed in here is not the order they are written; But_uhrClick sets that order.
constexpr int ClockHour = 452, ClockMinute = 451, ClockWeekday = 453, ClockDay = 454, ClockMonth = 455, ClockYear = 456;

QLabel *makeLabel(const char *name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QGroupBox *makeGroup(const char *name, const char *title, QWidget *parent)
{
    auto *group = new QGroupBox(QString::fromUtf8(title), parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

QLineEdit *makePasswordEdit(const char *name, QWidget *parent)
{
    // Empty until a code is typed: dots for an untouched field would read as a code already there.
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(QStringLiteral("----"));
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(4);
    // A code typed in shows while it is typed, and only then.
    edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    edit->setMaximumWidth(80);
    return edit;
}

// Pads the magnitude to four digits and puts the sign in front of it, so 42 gives "0042" and -5
// gives "-0005". The magnitude is taken as qint64 because qAbs of the smallest int would overflow
// in int.
QString fourDigits(int value)
{
    const QString digits = QString::number(qAbs(qint64(value))).rightJustified(4, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Pads to at least two digits, so 7 gives "07" and 12 stays "12"; the clock label uses this for
// its hour and minute.
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

// ---- controls

QComboBox *TBetriebnametool::makeCombo(const QString &Name, QWidget *Parent)
{
    // Every box made here is editable but never takes typed text as a new entry. It is recorded in
    // m_fixedCombos, which is the set that ClearComboSelections resets.
    auto *box = new QComboBox(Parent);
    box->setObjectName(Name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(90);
    guardWheel(box);
    m_fixedCombos.append(box);
    return box;
}

void TBetriebnametool::guardWheel(QComboBox *Box)
{
    // Qt takes a wheel notch over a box as a pick of the next entry; the wheel is how the pages are scrolled.
    Box->setFocusPolicy(Qt::StrongFocus);
    // The filter goes on the box and on its line edit, because with an editable box the wheel and
    // focus events can reach either one.
    Box->installEventFilter(this);
    if (Box->lineEdit())
        Box->lineEdit()->installEventFilter(this);
}

bool TBetriebnametool::eventFilter(QObject *watched, QEvent *event)
{
    // The page's scroll viewport is watched as well, so that a resize places the unit-state
    // display again. Those events are passed on unchanged.
    if (PageScroll && watched == PageScroll->viewport()) {
        if (event->type() == QEvent::Resize)
            placeUnitState();
        return QWidget::eventFilter(watched, event);
    }
    // Events from a line edit are mapped to the combo box that owns it, so that both share one
    // focus record.
    auto *box = qobject_cast<QComboBox *>(watched);
    if (!box && watched->parent())
        box = qobject_cast<QComboBox *>(watched->parent()); // its line edit
    if (!box)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only focus that the user brought counts as choosing. Focus lost to the box's own popup
        // keeps m_userFocusBox, because opening the list moves focus into the popup and back.
        const bool user = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                          reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        if (user)
            m_userFocusBox = box;
        else if (reason != Qt::PopupFocusReason && m_userFocusBox == box)
            m_userFocusBox = nullptr;
        break;
    }
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && m_userFocusBox == box)
            m_userFocusBox = nullptr;
        break;
    case QEvent::Wheel: {
        // The wheel changes the entry only while the list is open, or while the box holds focus
        // that the user gave it. In every other case it scrolls the page.
        const bool opened = box->view() && box->view()->isVisible();
        if (opened || (m_userFocusBox == box && box->hasFocus()))
            break;
        // Not handled here: the event goes on to the page, which scrolls.
        event->ignore();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TBetriebnametool::bindCombo(QComboBox *Box, const std::function<void()> &Write)
{
    // Only the user's choice writes: a selection the program sets (the refresh, ClearComboSelections, building a
    // panel) changes the current index too, but is no activation.
    connect(Box, &QComboBox::activated, this, Write);
    if (QLineEdit *edit = Box->lineEdit()) {
        // Only text that matches no entry calls Write here. Text that names an entry is picked by
        // the box itself and comes through activated, so one Return does not write twice.
        connect(edit, &QLineEdit::returnPressed, this, [Box, Write] {
            if (Box->findText(Box->currentText()) < 0)
                Write(); // typed text that names no entry
        });
    }
}

void TBetriebnametool::bindFixedCombo(QComboBox *Box, const QString &RegisterName, int Kind)
{
    // Kind selects the value list and the file section in WriteComboValue. The values used are 1
    // for percent, 2 for number, 3 for percent from MaxPowerListStart, 4 for degree, 5 and 6 for
    // the heating-module lists, and 7 for month.
    bindCombo(Box, [this, Box, RegisterName, Kind] { ComboWrite(Box, RegisterName, Kind); });
}

QWidget *TBetriebnametool::buildBalancingPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setSpacing(8);

    group_einregulerung = makeGroup("group_einregulerung", "Einregulerung", page);
    auto *balancing = new QHBoxLayout(group_einregulerung);
    but_einregulerung_an =
        makeButton(QStringLiteral("but_einregulerung_an"), QStringLiteral("Starten"), group_einregulerung);
    but_einregulerung_aus =
        makeButton(QStringLiteral("but_einregulerung_aus"), QStringLiteral("Beenden"), group_einregulerung);
    for (QPushButton *b : {but_einregulerung_an, but_einregulerung_aus}) {
        b->setMinimumHeight(32);
        ToolWidgets::SetColour(b, ToolWidgets::Gray());
        balancing->addWidget(b);
    }

    group_ventilator = makeGroup("group_ventilator", "Ventilator Einstellung", page);
    auto *fans = new QGridLayout(group_ventilator);
    const auto fanPanel = [this](const QString &panelName, const QString &caption, const QString &labelName,
                                 const QString &labelText, const QString &comboName, QLabel *&label, QComboBox *&box) {
        auto *panel = new TCaptionPanel(caption, group_ventilator);
        panel->setObjectName(panelName);
        auto *body = new QVBoxLayout(panel->Body);
        body->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(labelText, panel->Body);
        label->setObjectName(labelName);
        box = makeCombo(comboName, panel->Body);
        body->addWidget(label);
        body->addWidget(box);
        return panel;
    };
    // The current air-level panel has an empty caption, so ComboName names its box by Label1 and
    // not by the panel.
    panel_aktuel_ls = new TCaptionPanel(QString(), group_ventilator);
    panel_aktuel_ls->setObjectName(QStringLiteral("panel_aktuel_ls"));
    {
        auto *body = new QVBoxLayout(panel_aktuel_ls->Body);
        body->setContentsMargins(0, 0, 0, 0);
        Label1 = makeLabel("Label1", "Aktuel LS", panel_aktuel_ls->Body);
        lab_luftstufe = makeLabel("lab_luftstufe", "--", panel_aktuel_ls->Body);
        cbox_Cls = makeCombo(QStringLiteral("cbox_Cls"), panel_aktuel_ls->Body);
        body->addWidget(Label1);
        body->addWidget(lab_luftstufe);
        body->addWidget(cbox_Cls);
    }
    fans->addWidget(panel_aktuel_ls, 0, 0, 2, 1);
    // The extract-air panel names do not follow one pattern, so they are listed one by one.
    const char *extractPanels[4] = {"Panel_abl1", "Panelabl2", "Panel_abl3", "Panel_abl4"};
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        Panel_zul[i] =
            fanPanel(QStringLiteral("Panel_zul") + n, QStringLiteral("LS%1 ZUL").arg(n), QStringLiteral("lab_zul") + n,
                     QStringLiteral(" --"), QStringLiteral("cbox_zul") + n, lab_zul[i], cbox_zul[i]);
        Panel_abl[i] =
            fanPanel(QLatin1String(extractPanels[i]), QStringLiteral("LS%1 ABL").arg(n), QStringLiteral("lab_abl") + n,
                     QStringLiteral(" --"), QStringLiteral("cbox_abl") + n, lab_abl[i], cbox_abl[i]);
        fans->addWidget(Panel_zul[i], 0, i + 1);
        fans->addWidget(Panel_abl[i], 1, i + 1);
        // The supply-air boxes write C01..C04 and the extract-air boxes write C05..C08. For i = 0
        // the arguments give "C01_MADR" and "C05_MADR", each padded to two digits.
        bindFixedCombo(cbox_zul[i], QStringLiteral("C%1_MADR").arg(i + 1, 2, 10, QLatin1Char('0')), 1);
        bindFixedCombo(cbox_abl[i], QStringLiteral("C%1_MADR").arg(i + 5, 2, 10, QLatin1Char('0')), 1);
    }
    bindFixedCombo(cbox_Cls, QStringLiteral("A02_MADR"), 2);

    group_energieregler = makeGroup("group_energieregler", "Energieregler", page);
    auto *energy = new QGridLayout(group_energieregler);
    for (int i = 0; i < 5; ++i) {
        POS[i] = makeButton(QStringLiteral("POS%1").arg(i), QStringLiteral("POS%1").arg(i), group_energieregler);
        energy->addWidget(POS[i], 0, i);
        // POS buttons 0 to 4 all write one register; POSClick maps the button number to the value
        // it writes.
        connect(POS[i], &QPushButton::clicked, this, [this, i] { POSClick(i); });
    }
    for (int i = 0; i < 4; ++i) {
        cbox_pos[i] = makeCombo(QStringLiteral("cbox_pos%1").arg(i + 1), group_energieregler);
        energy->addWidget(cbox_pos[i], 1, i + 1);
        // The four position boxes write H02..H05; cbox_pos1 writes "H02_MADR".
        bindFixedCombo(cbox_pos[i], QStringLiteral("H%1_MADR").arg(i + 2, 2, 10, QLatin1Char('0')), 2);
    }
    butNormalBetrieb =
        makeButton(QStringLiteral("butNormalBetrieb"), QStringLiteral("Normalbetrieb"), group_energieregler);
    but_invertiertBetrieb = makeButton(QStringLiteral("but_invertiertBetrieb"), QStringLiteral("Invertierter Betrieb"),
                                       group_energieregler);
    energy->addWidget(butNormalBetrieb, 2, 0, 1, 2);
    energy->addWidget(but_invertiertBetrieb, 2, 2, 1, 3);

    group_erdvarme = makeGroup("group_erdvarme", "M615 Verbindung", page);
    auto *m615 = new QHBoxLayout(group_erdvarme);
    ButM615aus = makeButton(QStringLiteral("ButM615aus"), QStringLiteral("AUS"), group_erdvarme);
    ButM615an = makeButton(QStringLiteral("ButM615an"), QStringLiteral("AN"), group_erdvarme);
    m615->addWidget(ButM615aus);
    m615->addWidget(ButM615an);

    group_maxleistung = makeGroup("group_maxleistung", "WP maximale Leistung", page);
    auto *power = new QGridLayout(group_maxleistung);
    Label2 = makeLabel("Label2", "Max Heizleistung", group_maxleistung);
    Label3 = makeLabel("Label3", "Max Kühlleistung", group_maxleistung);
    lab_kompleist_h = makeLabel("lab_kompleist_h", "--", group_maxleistung);
    lab_kompleist_k = makeLabel("lab_kompleist_k", "--", group_maxleistung);
    cbox_kompleist_h = makeCombo(QStringLiteral("cbox_kompleist_h"), group_maxleistung);
    cbox_kompleist_k = makeCombo(QStringLiteral("cbox_kompleist_k"), group_maxleistung);
    // The cooling-power box stays hidden. It is still filled, bound to B09 and refreshed like the
    // heating one.
    cbox_kompleist_k->setVisible(false);
    power->addWidget(Label2, 0, 0);
    power->addWidget(lab_kompleist_h, 0, 1);
    power->addWidget(cbox_kompleist_h, 0, 2);
    power->addWidget(Label3, 1, 0);
    power->addWidget(lab_kompleist_k, 1, 1);
    power->addWidget(cbox_kompleist_k, 1, 2);
    bindFixedCombo(cbox_kompleist_h, QStringLiteral("B08_MADR"), 3);
    bindFixedCombo(cbox_kompleist_k, QStringLiteral("B09_MADR"), 3);

    group_coolschwelle = makeGroup("group_coolschwelle", "Kühlschwelle", page);
    auto *cooling = new QHBoxLayout(group_coolschwelle);
    Label5 = makeLabel("Label5", "Kühlschwelle", group_coolschwelle);
    lab_kuhlsw = makeLabel("lab_kuhlsw", "--", group_coolschwelle);
    cbox_kuhlsw = makeCombo(QStringLiteral("cbox_kuhlsw"), group_coolschwelle);
    cooling->addWidget(Label5);
    cooling->addWidget(lab_kuhlsw);
    cooling->addWidget(cbox_kuhlsw);
    bindFixedCombo(cbox_kuhlsw, QStringLiteral("A07_MADR"), 4);

    group_clock = makeGroup("group_clock", "Datum/Uhrzeit", page);
    auto *clock = new QVBoxLayout(group_clock);
    lab_uhr_zeit = makeLabel("lab_uhr_zeit", "--", group_clock);
    But_uhr = makeButton(QStringLiteral("But_uhr"), QStringLiteral("Datum/Uhrzeit setzen"), group_clock);
    clock->addWidget(lab_uhr_zeit);
    clock->addWidget(But_uhr);

    // The label holding the current code goes in column 1 beside "Alt", and the edit goes beside
    // "Neu".
    const auto passwordGroup = [](QGroupBox *group, QLabel *current, QLabel *old, QLabel *fresh, QLineEdit *edit,
                                  QPushButton *button) {
        auto *layout = new QGridLayout(group);
        layout->addWidget(old, 0, 0);
        layout->addWidget(current, 0, 1);
        layout->addWidget(fresh, 1, 0);
        layout->addWidget(edit, 1, 1);
        layout->addWidget(button, 2, 0, 1, 2);
    };
    group_Password = makeGroup("group_Password", "Masterpassword", page);
    Lab_password = makeLabel("Lab_password", "----", group_Password);
    Label7 = makeLabel("Label7", "Alt", group_Password);
    Label9 = makeLabel("Label9", "Neu", group_Password);
    Edit_password = makePasswordEdit("Edit_password", group_Password);
    But_password = makeButton(QStringLiteral("But_password"), QStringLiteral("Passwort setzen"), group_Password);
    passwordGroup(group_Password, Lab_password, Label7, Label9, Edit_password, But_password);

    group_password_HBDE = makeGroup("group_password_HBDE", "ZBPpassword", page);
    Labpassword_HBDE = makeLabel("Labpassword_HBDE", "----", group_password_HBDE);
    Label42 = makeLabel("Label42", "Alt", group_password_HBDE);
    Label43 = makeLabel("Label43", "Neu", group_password_HBDE);
    Edit_password_HBDE = makePasswordEdit("Edit_password_HBDE", group_password_HBDE);
    Butpassword_HBDE =
        makeButton(QStringLiteral("Butpassword_HBDE"), QStringLiteral("ZBP Passwort setzen"), group_password_HBDE);
    passwordGroup(group_password_HBDE, Labpassword_HBDE, Label42, Label43, Edit_password_HBDE, Butpassword_HBDE);

    GroupBox1 = makeGroup("GroupBox1", "Gerätefilter", page);
    auto *filter = new QGridLayout(GroupBox1);
    Label11 = makeLabel("Label11", "Restlaufzeit Gerätefilter:", GroupBox1);
    lab_gf = makeLabel("lab_gf", "--", GroupBox1);
    But_gf_reset = makeButton(QStringLiteral("But_gf_reset"), QStringLiteral("Gerätefilter zurücksetzen"), GroupBox1);
    cbox_gfilterMonat = makeCombo(QStringLiteral("cbox_gfilterMonat"), GroupBox1);
    filter->addWidget(Label11, 0, 0);
    filter->addWidget(lab_gf, 0, 1);
    filter->addWidget(cbox_gfilterMonat, 1, 0, 1, 2);
    filter->addWidget(But_gf_reset, 2, 0, 1, 2);
    bindFixedCombo(cbox_gfilterMonat, QStringLiteral("V05_MADR"), 7);

    GroupBox2 = makeGroup("GroupBox2", "Standgerät parameters", page);
    auto *volumes = new QVBoxLayout(GroupBox2);
    butLuftmenge30 = makeButton(QStringLiteral("butLuftmenge30"), QStringLiteral("Luftmenge bei 30%"), GroupBox2);
    butLuftmenge90 = makeButton(QStringLiteral("butLuftmenge90"), QStringLiteral("Luftmenge bei 90%"), GroupBox2);
    volumes->addWidget(butLuftmenge30);
    volumes->addWidget(butLuftmenge90);

    // Three rows, so that the page fits a laptop screen of 720 lines with the memo below it.
    const auto stack = [](QWidget *upper, QWidget *lower) {
        auto *column = new QVBoxLayout;
        column->addWidget(upper);
        column->addWidget(lower);
        column->addStretch(1);
        return column;
    };
    grid->addWidget(group_einregulerung, 0, 0);
    grid->addWidget(group_clock, 0, 1);
    grid->addWidget(group_Password, 0, 2);
    grid->addWidget(group_password_HBDE, 0, 3);
    grid->addWidget(group_ventilator, 1, 0, 1, 3);
    grid->addLayout(stack(group_maxleistung, group_coolschwelle), 1, 3);
    grid->addWidget(group_energieregler, 2, 0, 1, 2);
    grid->addWidget(GroupBox1, 2, 2, Qt::AlignTop);
    grid->addLayout(stack(group_erdvarme, GroupBox2), 2, 3);
    grid->setRowStretch(3, 1);

    connect(ButM615an, &QPushButton::clicked, this, &TBetriebnametool::ButM615anClick);
    connect(ButM615aus, &QPushButton::clicked, this, &TBetriebnametool::ButM615ausClick);
    connect(butNormalBetrieb, &QPushButton::clicked, this, &TBetriebnametool::butNormalBetriebClick);
    connect(but_invertiertBetrieb, &QPushButton::clicked, this, &TBetriebnametool::but_invertiertBetriebClick);
    connect(But_gf_reset, &QPushButton::clicked, this, &TBetriebnametool::But_gf_resetClick);
    connect(But_password, &QPushButton::clicked, this, &TBetriebnametool::But_passwordClick);
    connect(Butpassword_HBDE, &QPushButton::clicked, this, &TBetriebnametool::Butpassword_HBDEClick);
    connect(but_einregulerung_an, &QPushButton::clicked, this, &TBetriebnametool::but_einregulerung_anClick);
    connect(but_einregulerung_aus, &QPushButton::clicked, this, &TBetriebnametool::but_einregulerung_ausClick);
    connect(But_uhr, &QPushButton::clicked, this, &TBetriebnametool::But_uhrClick);
    connect(butLuftmenge30, &QPushButton::clicked, this, &TBetriebnametool::butLuftmenge30Click);
    connect(butLuftmenge90, &QPushButton::clicked, this, &TBetriebnametool::butLuftmenge90Click);
    return page;
}

void TBetriebnametool::buildHeatingModuleGroups(QWidget *Page)
{
    const auto module = [this, Page](const char *name, const char *title, QComboBox **outputs, QComboBox **inputs,
                                     int module) {
        QGroupBox *group = makeGroup(name, title, Page);
        auto *layout = new QGridLayout(group);
        for (int e = 0; e < 2; ++e) {
            layout->addWidget(new QLabel(QStringLiteral("E%1").arg(e + 1), group), e, 0);
            // Box names carry the module and the contact, as in CBox_H2_E1. ComboName takes the
            // part after the last underscore from such a name to tell the boxes of one group
            // apart.
            inputs[e] = makeCombo(QStringLiteral("CBox_H%1_E%2").arg(module).arg(e + 1), group);
            layout->addWidget(inputs[e], e, 1);
            // L104..L107: module 1 E1, E2, module 2 E1, E2
            bindFixedCombo(inputs[e], QStringLiteral("L%1_MADR").arg(104 + 2 * (module - 1) + e), 6);
        }
        for (int k = 0; k < 10; ++k) {
            layout->addWidget(new QLabel(QStringLiteral("K%1").arg(k + 1), group), k + 2, 0);
            outputs[k] = makeCombo(QStringLiteral("CBox_H%1_K%2").arg(module).arg(k + 1), group);
            layout->addWidget(outputs[k], k + 2, 1);
            // L084..L093 module 1, L094..L103 module 2
            bindFixedCombo(outputs[k],
                           QStringLiteral("L%1_MADR").arg(84 + 10 * (module - 1) + k, 3, 10, QLatin1Char('0')), 5);
        }
        // Both heating-module groups start hidden; this file never shows them.
        group->setVisible(false);
        return group;
    };
    GroupBox_H1 = module("GroupBox_H1", "Heizmodul 1", CBox_H1_K, CBox_H1_E, 1);
    GroupBox_H2 = module("GroupBox_H2", "Heizmodul 2", CBox_H2_K, CBox_H2_E, 2);
}

void TBetriebnametool::FillComboBoxes()
{
    // Clearing first means a second fill replaces the entries rather than adding to them.
    const auto fill = [](QComboBox *box, const QStringList &names) {
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(-1); // Qt selects the first item it adds; a box starts without a selection
    };
    // The same percent list feeds the fan boxes and, from MaxPowerListStart on, the power boxes.
    // That offset has to match the position shift in WriteComboValue kind 3 and the Add of
    // -MaxPowerListStart in the refresh.
    const QStringList percent = Commissioning::ListNames(File.ListPercent);
    const QStringList numbers = Commissioning::ListNames(File.ListNumber);
    for (int i = 0; i < 4; ++i) {
        fill(cbox_zul[i], percent);
        fill(cbox_abl[i], percent);
        fill(cbox_pos[i], numbers);
    }
    // A list shorter than four fills what it has.
    fill(cbox_Cls, numbers.mid(0, 4));
    fill(cbox_kompleist_h, percent.mid(MaxPowerListStart));
    fill(cbox_kompleist_k, percent.mid(MaxPowerListStart));
    fill(cbox_kuhlsw, Commissioning::ListNames(File.ListDegree));
    fill(cbox_gfilterMonat, Commissioning::ListNames(File.ListMonth));
    const QStringList outputs = Commissioning::ListNames(File.ListHeizmodul);
    const QStringList inputs = Commissioning::ListNames(File.ListHeizmodulLabels);
    for (int k = 0; k < 10; ++k) {
        fill(CBox_H1_K[k], outputs);
        fill(CBox_H2_K[k], outputs);
    }
    for (int e = 0; e < 2; ++e) {
        fill(CBox_H1_E[e], inputs);
        fill(CBox_H2_E[e], inputs);
    }
}

void TBetriebnametool::ClearComboSelections()
{
    // Dropping the hold as well as the selection keeps a later refresh from comparing the unit's
    // value with a pick that is no longer shown.
    for (QComboBox *box : std::as_const(m_fixedCombos)) {
        m_comboHold.remove(box);
        box->setCurrentIndex(-1);
    }
}

// ---- combo writes

int TBetriebnametool::SelectionIndex(const QComboBox *Box)
{
    // The result is the position within the box, which is also the position within the list the
    // box was filled from. For the power boxes that list starts at MaxPowerListStart.
    const int i = Box->currentIndex();
    // Text typed over a chosen entry no longer stands for it.
    if (i >= 0 && Box->isEditable() && Box->currentText() != Box->itemText(i))
        return -1;
    return i;
}

// Builds the name that memos and the event log use for a box. Some boxes have fixed labels; the
// rest are named by walking up their parents until this tool is reached.
QString TBetriebnametool::ComboName(const QComboBox *Box) const
{
    if (Box == cbox_Cls)
        return Label1->text();
    if (Box == cbox_kompleist_h)
        return Label2->text();
    if (Box == cbox_kompleist_k)
        return Label3->text();
    if (Box == cbox_kuhlsw)
        return Label5->text();
    for (int i = 0; i < 4; ++i) {
        if (Box == cbox_pos[i])
            return group_energieregler->title() + QStringLiteral(" POS%1").arg(i + 1);
    }
    const QString name = Box->objectName();
    for (QWidget *w = Box->parentWidget(); w && w != this; w = w->parentWidget()) {
        // The first captioned panel or group box found from the box upward gives the name. When
        // neither is found, the box's object name is used.
        if (const auto *panel = qobject_cast<const TCaptionPanel *>(w); panel && !panel->Caption().isEmpty())
            return panel->Caption();
        if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
            // A heating module's boxes are told apart by their output or input (CBox_H1_K3: "K3").
            const bool module = name.startsWith(QLatin1String("CBox_H"));
            return module ? group->title() + QLatin1Char(' ') + name.section(QLatin1Char('_'), -1) : group->title();
        }
        // A sensor panel is named by its object name plus its "Lab_" label text without the
        // trailing colon, for example "Sensor3 Temperatur".
        if (w->objectName().startsWith(QLatin1String("Sensor")) && qobject_cast<const TCategoryPanel *>(w)) {
            const QLabel *label = w->findChild<QLabel *>(QStringLiteral("Lab_") + w->objectName());
            QString what = label ? label->text().trimmed() : QString();
            if (what.endsWith(QLatin1Char(':')))
                what.chop(1);
            return w->objectName() + QLatin1Char(' ') + what;
        }
    }
    return name;
}

int TBetriebnametool::WriteComboValue(QComboBox *Box, const QString &RegisterName, int Kind, bool *Confirmed)
{
    // Confirmed is cleared first, so every early return reports the write as not done.
    if (Confirmed)
        *Confirmed = false;
    const int i = SelectionIndex(Box);
    if (i < 0) {
        memo(Text("MsgNotInList", QStringLiteral("%1: \"%2\" is not an entry of the list: nothing written"))
                 .arg(ComboName(Box), Box->currentText().trimmed()));
        // Nothing is sent when the text names no entry. Commissioning::NoValue tells the caller
        // that no value went out.
        return Commissioning::NoValue;
    }
    const QStringList *list = nullptr;
    int position = i;
    switch (Kind) {
    case 1:
        list = &File.ListPercent;
        break;
    case 2:
        list = &File.ListNumber;
        break;
    case 3:
        list = &File.ListPercent;
        // A power box's entry i is list row i + MaxPowerListStart, because the box was filled from
        // that row onward.
        position = i + MaxPowerListStart;
        break;
    case 4:
        list = &File.ListDegree;
        break;
    case 5:
        list = &File.ListHeizmodul;
        break;
    case 6:
        list = &File.ListHeizmodulLabels;
        break;
    case 7:
        list = &File.ListMonth;
        break;
    default:
        return Commissioning::NoValue;
    }
    QString text;
    int value = 0;
    // The list entry has to give a whole number. An entry that is missing or not numeric stops the
    // write, and the memo names the box, the entry and the text found.
    if (!Commissioning::ListText(*list, position, text) || !AppTools::ReadWhole(text, value)) {
        // 9999 stands for "no value" here, not for a register value to send.
        memo(Text("MsgNoListValue",
                  QStringLiteral("%1: the list entry \"%2\" has no whole number to write (\"%3\"): nothing written"))
                 .arg(ComboName(Box), Box->itemText(i), text.trimmed()));
        return Commissioning::NoValue;
    }
    // Heating-module registers belong to the room configuration section; all the other kinds
    // belong to balancing.
    const bool rooms = Kind == 5 || Kind == 6;
    const bool ok = NamedWrite(RegisterName, rooms ? File.raumkonfiguration : File.einregulerung,
                               rooms ? SectionRaumkonfiguration : SectionEinregulerung, value, ComboName(Box));
    if (Confirmed)
        *Confirmed = ok;
    // The value is returned whether or not the unit confirmed it; Confirmed carries that outcome.
    return value;
}

void TBetriebnametool::ComboWrite(QComboBox *Box, const QString &RegisterName, int Kind)
{
    runAction([this, Box, RegisterName, Kind] {
        // The pick stays in the box while its write is under way.
        m_comboHold.insert(Box, {std::numeric_limits<qsizetype>::max(), SelectionIndex(Box)});
        bool confirmed = false;
        const int value = WriteComboValue(Box, RegisterName, Kind, &confirmed);
        if (confirmed)
            memo(Text("MsgWriteResult", QStringLiteral("Write result -> %1")).arg(value));
        pickWritten(Box, confirmed);
    });
}

void TBetriebnametool::pickWritten(QComboBox *Box, bool Confirmed)
{
    if (Confirmed) {
        // The unit said it took the pick; the lines that hold the write tell whether it kept it.
        m_comboHold[Box].Until = DatalogLines.size() + LinesUntilWritten;
        return;
    }
    m_comboHold.remove(Box);
    // Not written: the box goes back to what the unit holds, at once when its value is there.
    if (Box->lineEdit())
        Box->lineEdit()->setModified(false);
    Box->setCurrentIndex(-1);
    UpdateValuesTimer();
}

// ---- buttons

void TBetriebnametool::writeEinregulerung(const char *RegisterName, int Value, const QAbstractButton *Button)
{
    // The button's caption goes along as the name shown in the write's log and messages.
    NamedWrite(QLatin1String(RegisterName), File.einregulerung, SectionEinregulerung, Value, Button->text());
}

void TBetriebnametool::POSClick(int Number)
{
    static const int values[5] = {5, 1, 2, 3, 4}; // POS0 writes 5
    // Number is the button's position 0..4 from the page's loop, so values[Number] always stays in
    // range.
    runAction([this, Number] { writeEinregulerung("T06_MADR", values[Number], POS[Number]); });
}

void TBetriebnametool::ButM615anClick()
{
    // Register A13 gets 1 for on and 0 for off. The refresh reads the link state back from row 28.
    runAction([this] { writeEinregulerung("A13_MADR", 1, ButM615an); });
}

void TBetriebnametool::ButM615ausClick()
{
    runAction([this] { writeEinregulerung("A13_MADR", 0, ButM615aus); });
}

void TBetriebnametool::butNormalBetriebClick()
{
    // Register H07 gets 0 for normal operation and 1 for inverted operation. The refresh colours
    // the buttons from row 30, where 0 means normal.
    runAction([this] { writeEinregulerung("H07_MADR", 0, butNormalBetrieb); });
}

void TBetriebnametool::but_invertiertBetriebClick()
{
    runAction([this] { writeEinregulerung("H07_MADR", 1, but_invertiertBetrieb); });
}

void TBetriebnametool::But_gf_resetClick()
{
    // The reset writes 0 to S03. The remaining filter time shown comes from rows 27 and 29.
    runAction([this] { writeEinregulerung("S03_MADR", 0, But_gf_reset); });
}

void TBetriebnametool::writePassword(const QLineEdit *Edit, const char *RegisterName, const QAbstractButton *Button)
{
    // The edit and button pointers are captured, so the code is read when the action runs and not
    // when the button is clicked.
    runAction([this, Edit, RegisterName, Button] {
        const QString text = Edit->text().trimmed();
        // The edit starts with "----": a click without typing must not set the code to 0000.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
        // Anything other than one to four digits stops the write with a message box. This includes
        // an empty field, a sign, spaces inside the code or more digits.
        if (!digits.match(text).hasMatch()) {
            message(Text("MsgPassword", QStringLiteral("A password is 1 to 4 digits: nothing is written.")));
            return;
        }
        // Leading zeros are lost in the conversion: "0042" is written as 42, and the label pads it
        // back to "0042" through fourDigits.
        writeEinregulerung(RegisterName, text.toInt(), Button);
    });
}

void TBetriebnametool::But_passwordClick()
{
    writePassword(Edit_password, "V10_MADR", But_password);
}

void TBetriebnametool::Butpassword_HBDEClick()
{
    writePassword(Edit_password_HBDE, "Q7_MADR", Butpassword_HBDE);
}

void TBetriebnametool::but_einregulerung_anClick()
{
    // The visit object performs the start of balancing itself; this handler only places it inside
    // runAction.
    runAction([this] { m_visit->StartBalancing(); });
}

void TBetriebnametool::but_einregulerung_ausClick()
{
    runAction([this] { BalancingOffSequence(); });
}

void TBetriebnametool::But_uhrClick()
{
    runAction([this] {
        // Clock, when it is set, replaces the system time, so the time written can be controlled
        // from outside.
        const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
        const QDate date = now.date();
        // The year is sent as years since 2000, and a year before 2000 is sent as 0. Qt gives
        // dayOfWeek as 1 for Monday through 7 for Sunday.
        const int year = date.year() < 2000 ? 0 : date.year() - 2000;
        const int writes[6][2] = {{ClockHour, now.time().hour()},   {ClockMinute, now.time().minute()},
                                  {ClockWeekday, date.dayOfWeek()}, {ClockDay, date.day()},
                                  {ClockMonth, date.month()},       {ClockYear, year}};
        for (const auto &w : writes) {
            // The writes go out one at a time and in order. A write that is not confirmed while
            // the action is still going on ends the sequence, so the registers after it keep their
            // old values.
            if (confirmedWrite(w[1], w[0], But_uhr->text()) || !actionGoesOn())
                continue;
            const QString text =
                Text("MsgClockStopped", QStringLiteral("\"%1\" stopped: register %2 was not written (%3), and nothing "
                                                       "after it was sent."))
                    .arg(But_uhr->text())
                    .arg(w[0])
                    .arg(writeFailure(w[0]));
            memo(text);
            message(text);
            return;
        }
    });
}

// A row can be edited only once both the section text and the unit's values reach its position.
// When either is short, the user gets a message and false is returned.
bool TBetriebnametool::checkRow(const QStringList &Rows, const QString &Section, int Position)
{
    if (Position < PageValues.size() && Position < Rows.size())
        return true;
    message(Text("MsgNoRow", QStringLiteral("[%1] of the commissioning file has no row at position %2, or its value "
                                            "has not come yet: nothing to edit."))
                .arg(Section)
                .arg(Position));
    return false;
}

void TBetriebnametool::editRow(const QStringList &Lines, const QString &Section, int Position, bool Tell)
{
    const QStringList rows = Commissioning::RowTexts(Lines);
    // With Tell false, a missing row is skipped silently; with Tell true, checkRow explains the
    // gap to the user.
    const bool there = Position < PageValues.size() && Position < rows.size();
    if (there)
        EditDescriptorRow(PageValues.at(Position), rows.at(Position));
    else if (Tell)
        checkRow(rows, Section, Position);
}

void TBetriebnametool::butLuftmenge30Click()
{
    // Both air-volume buttons open the editor for one fixed row of the balancing section, taking
    // the current value from PageValues at that same position.
    runAction([this] { editRow(File.einregulerung, SectionEinregulerung, AirVolume30Row, true); });
}

void TBetriebnametool::butLuftmenge90Click()
{
    runAction([this] { editRow(File.einregulerung, SectionEinregulerung, AirVolume90Row, true); });
}

// ---- refresh

const QString &TBetriebnametool::pageValue(int Position) const
{
    // Any position outside PageValues ends the read with TRefreshStop. The caller shows "--" for
    // that one control.
    if (Position < 0 || Position >= PageValues.size()) {
        // A section shorter than the page needs: without values yet there is nothing to tell.
        const QStringList *rows = rowsOfPage(Steppage->currentWidget());
        // The gap is logged only when there are values and the current page has section rows.
        // logOnce keys the entry by section and position, so one missing row is reported a single
        // time.
        if (!PageValues.isEmpty() && rows) {
            const QString section = sectionOf(*rows);
            logOnce(
                section + QLatin1Char('#') + QString::number(Position),
                Text("MsgRowMissing", QStringLiteral("Commissioning file, [%1] has no row at position %2; its value "
                                                     "is shown as \"--\"."))
                    .arg(section)
                    .arg(Position));
        }
        throw TRefreshStop();
    }
    return PageValues.at(Position);
}

int TBetriebnametool::wholePageValue(int Position) const
{
    // A value that is not a whole number ends the read as well, so "--" appears instead of a wrong
    // number.
    int value = 0;
    if (!AppTools::ReadWhole(pageValue(Position), value))
        throw TRefreshStop();
    return value;
}

int TBetriebnametool::roundedPageValue(int Position, int Shift, int Add) const
{
    int value = 0;
    // Shift and Add go to Commissioning::RoundHalfEven, which turns the row's text into a box
    // index. A value that cannot be read stops the refresh of this one control.
    if (!Commissioning::RoundHalfEven(pageValue(Position), Shift, Add, value))
        throw TRefreshStop();
    return value;
}

bool TBetriebnametool::userChoosing(const QComboBox *Box) const
{
    // The user counts as choosing while the list is open, or while text has been typed and the
    // field still has focus. The refresh leaves such a box alone.
    if (Box->view() && Box->view()->isVisible())
        return true;
    const QLineEdit *edit = Box->lineEdit();
    return edit && edit->hasFocus() && edit->isModified();
}

void TBetriebnametool::selectFromUnit(QComboBox *Box, const std::function<int()> &Index)
{
    if (userChoosing(Box))
        return;
    int picked = -1;
    // While a hold is active and the log has not yet reached its line count, the pick stays shown.
    // Once the count is reached, the hold is used up for one comparison.
    if (const auto hold = m_comboHold.constFind(Box); hold != m_comboHold.cend()) {
        if (DatalogLines.size() < hold.value().Until)
            return;
        picked = hold.value().Picked;
        m_comboHold.remove(Box);
    }
    int i = -1;
    bool readable = true;
    try {
        i = Index();
    } catch (const TRefreshStop &) {
        readable = false;
    }
    // An index that lies outside the box's entries counts as no entry, just as an unreadable value
    // does.
    const int entry = readable && i >= 0 && i < Box->count() ? i : -1;
    // For example, with picked 2 and the unit's index read as 3, the memo and the host's event log
    // both say the unit holds entry 3's text, not entry 2's.
    if (picked >= 0 && entry != picked) {
        // Acknowledged, but not kept: the lines after the write hold something else.
        const QString held = entry >= 0 ? Box->itemText(entry) : QStringLiteral("--");
        const QString text = Text("MsgPickNotKept", QStringLiteral("%1: the unit holds %2, not %3"))
                                 .arg(ComboName(Box), held, Box->itemText(picked));
        memo(text);
        if (Host)
            Host->LogEvent(QStringLiteral("Commissioning tool: ") + text);
    }
    // Selection is changed only when it differs from the current one, so a box that already shows
    // the unit's value is left alone.
    if (Box->currentIndex() != entry)
        Box->setCurrentIndex(entry);
    else if (entry >= 0 && Box->currentText() != Box->itemText(entry))
        Box->setEditText(Box->itemText(entry)); // text typed over the entry and left
    // An unreadable value clears the selection and shows "--" typed in the box.
    if (!readable)
        Box->setEditText(QStringLiteral("--"));
}

void TBetriebnametool::RefreshBalancingPage()
{
    // Without values there is nothing to show; a single value that cannot be read shows "--" where it belongs and
    // the other controls go on.
    if (PageValues.isEmpty())
        throw TRefreshStop();
    // Each label is filled on its own, so one bad row turns only that label into "--".
    const auto show = [](QLabel *label, const std::function<QString()> &text) {
        try {
            label->setText(text());
        } catch (const TRefreshStop &) {
            label->setText(QStringLiteral("--"));
        }
    };
    // Rows 0..3 hold supply air and rows 4..7 hold extract air, in the same order as the panels
    // LS1..LS4.
    for (int i = 0; i < 4; ++i) {
        show(lab_zul[i], [this, i] { return pageValue(i); });
        show(lab_abl[i], [this, i] { return pageValue(4 + i); });
    }
    show(lab_luftstufe, [this] { return pageValue(9); });

    for (int i = 0; i < 4; ++i) {
        selectFromUnit(cbox_zul[i], [this, i] { return roundedPageValue(i, 0, 0); });
        selectFromUnit(cbox_abl[i], [this, i] { return roundedPageValue(4 + i, 0, 0); });
    }
    // The air level is 1-based while the box entries are 0-based, so level 1 selects entry 0.
    // Level 0 gives -1 and leaves no selection.
    selectFromUnit(cbox_Cls, [this] { return wholePageValue(9) - 1; });

    show(lab_kompleist_h, [this] { return pageValue(25); });
    show(lab_kompleist_k, [this] { return pageValue(26); });
    // The power rows are shifted back by MaxPowerListStart, the same offset the boxes were filled
    // with, so the entry found matches the list row written.
    selectFromUnit(cbox_kompleist_h, [this] { return roundedPageValue(25, 0, -MaxPowerListStart); });
    selectFromUnit(cbox_kompleist_k, [this] { return roundedPageValue(26, 0, -MaxPowerListStart); });

    show(lab_kuhlsw, [this] { return pageValue(13); });
    selectFromUnit(cbox_kuhlsw, [this] { return roundedPageValue(13, 1, -30); });

    for (int i = 0; i < 4; ++i)
        selectFromUnit(cbox_pos[i], [this, i] { return roundedPageValue(21 + i, 1, -1); });

    // Shows day.month.20year followed by hour:minute. The values come from rows 18, 19 and 20,
    // then 16 and 15, and only the hour and minute are padded to two digits.
    show(lab_uhr_zeit, [this] {
        return wholeText(18) + QLatin1Char('.') + wholeText(19) + QStringLiteral(".20") + wholeText(20) +
               QStringLiteral("   ") + twoDigits(wholePageValue(16)) + QLatin1Char(':') + twoDigits(wholePageValue(15));
    });

    show(Lab_password, [this] { return fourDigits(wholePageValue(14)); });
    show(Labpassword_HBDE, [this] { return fourDigits(wholePageValue(32)); });

    try {
        // A row 28 value of 1 means linked, so "AN" is coloured green with its active caption. Any
        // other whole number marks "AUS" as the active one.
        const bool linked = wholePageValue(28) == 1;
        ButM615aus->setText(linked ? File.Misch.M615Aus : File.Misch.M615AusAktiv);
        ToolWidgets::SetColour(ButM615aus, linked ? ToolWidgets::Gray() : ToolWidgets::Green());
        ButM615an->setText(linked ? File.Misch.M615AnAktiv : File.Misch.M615An);
        ToolWidgets::SetColour(ButM615an, linked ? ToolWidgets::Green() : ToolWidgets::Gray());
    } catch (const TRefreshStop &) {
        // Neither state is known: neither button is shown as the active one.
        ToolWidgets::SetColour(ButM615aus, ToolWidgets::Gray());
        ToolWidgets::SetColour(ButM615an, ToolWidgets::Gray());
    }

    show(lab_gf, [this] {
        // The integer arithmetic works like this: for row 29 = 6 and row 27 = 240, the result is
        // 30 * 6 - 480 / 24 = 180 - 20 = 160, shown as "160 Tage".
        return QString::number(30 * wholePageValue(29) - (2 * wholePageValue(27) / 24)) + QStringLiteral(" Tage");
    });
    selectFromUnit(cbox_gfilterMonat, [this] {
        const int months = wholePageValue(29);
        // The month list starts at three months, so 3 selects entry 0 and 4 selects entry 1.
        // Anything under 3 selects nothing.
        return months >= 3 ? months - 3 : -1;
    });

    int mode = 0;
    if (!AppTools::ReadWhole(pageValue(30), mode)) {
        // Unknown: neither mode shown as the one the unit is in, until it is known again.
        ToolWidgets::SetColour(butNormalBetrieb, ToolWidgets::Gray());
        ToolWidgets::SetColour(but_invertiertBetrieb, ToolWidgets::Gray());
        // 9999 never equals a real mode, so the next readable mode repaints both buttons even if
        // it matches the last one.
        LastOperatingMode = 9999;
    } else if (mode != LastOperatingMode) {
        ToolWidgets::SetColour(butNormalBetrieb, mode == 0 ? ToolWidgets::Green() : ToolWidgets::Gray());
        ToolWidgets::SetColour(but_invertiertBetrieb, mode == 0 ? ToolWidgets::Gray() : ToolWidgets::Green());
        LastOperatingMode = mode;
    }
}

QString TBetriebnametool::wholeText(int Position) const
{
    // TRefreshStop from wholePageValue passes through to the caller. Inside the clock label, one
    // missing part therefore turns the whole label into "--".
    return QString::number(wholePageValue(Position));
}
