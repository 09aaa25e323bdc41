/*
 * Builds and runs the modal communication setup dialog. It has one page with a switch and a port
 * combo for the Modbus link, the same for the power meter, and OK, Cancel and Ping buttons. The
 * constructor lays out the controls and takes their texts from the language file through
 * FormCreate. LoadCommSettings then fills the port lists and shows the system file's ports and
 * switches. OK checks that two enabled devices do not share one port, writes the choices back, and
 * closes only when every write succeeded; Escape cancels from any control through the event
 * filter.
 */
#include "setupdialog.h"

#include "formmain.h"
#include "forms.h"
#include "link/apptools.h"
#include "platform/inifile.h"
#include "platform/prompts.h"
#include "platform/serialports.h"
#include "splashscreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

TSetupForm *SetupForm = nullptr;

namespace {

// These are the system file sections of the two devices; each holds the keys CommAdapter and
// Enabled.
const QString kModbus = QStringLiteral("CommInitModbus");
const QString kMeter = QStringLiteral("CommInitHameg");

// The combo text as the system file gives it: an equal entry is chosen, any other text stands alone.
void showPortText(QComboBox &combo, const QString &text)
{
    // MatchFixedString ignores case, so a stored name that differs only in case still selects the
    // listed entry.
    const int index = combo.findText(text, Qt::MatchFixedString);
    // An index of -1 clears the selection before an unlisted name goes into the edit field, so
    // SelectedEntry later returns an empty text for that name.
    combo.setCurrentIndex(index);
    if (index < 0)
        combo.setEditText(text);
}

QComboBox *portCombo(const char *name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    // Typed text never becomes a list entry, so only listed ports can be selected.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(160);
    return combo;
}

} // namespace

TSetupForm::TSetupForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetupForm"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet = new QWidget;
    TabSheet->setObjectName(QStringLiteral("TabSheet"));
    PageControl1->addTab(TabSheet, QStringLiteral("Communication"));
    auto *page = new QVBoxLayout(TabSheet);
    PanelComm = new QWidget(TabSheet);
    PanelComm->setObjectName(QStringLiteral("PanelComm"));
    page->addWidget(PanelComm);
    auto *grid = new QGridLayout(PanelComm);
    CheckBoxModbus = new QCheckBox(PanelComm);
    CheckBoxModbus->setObjectName(QStringLiteral("CheckBoxModbus"));
    LabModbusComm = new QLabel(PanelComm);
    LabModbusComm->setObjectName(QStringLiteral("LabModbusComm"));
    DropModbusComm = portCombo("DropModbusComm", PanelComm);
    CheckBoxHameg = new QCheckBox(PanelComm);
    CheckBoxHameg->setObjectName(QStringLiteral("CheckBoxHameg"));
    LabHamegComm = new QLabel(PanelComm);
    LabHamegComm->setObjectName(QStringLiteral("LabHamegComm"));
    DropHamegComm = portCombo("DropHamegComm", PanelComm);
    grid->addWidget(CheckBoxModbus, 0, 0, 1, 2);
    grid->addWidget(LabModbusComm, 1, 0);
    grid->addWidget(DropModbusComm, 1, 1);
    grid->setRowMinimumHeight(2, 12);
    grid->addWidget(CheckBoxHameg, 3, 0, 1, 2);
    grid->addWidget(LabHamegComm, 4, 0);
    grid->addWidget(DropHamegComm, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(PageControl1);

    auto *buttons = new QHBoxLayout;
    ButCommOk = new QPushButton(this);
    ButCommOk->setObjectName(QStringLiteral("ButCommOk"));
    ButCommCancel = new QPushButton(this);
    ButCommCancel->setObjectName(QStringLiteral("ButCommCancel"));
    ButPing = new QPushButton(QStringLiteral("Ping"), this);
    ButPing->setObjectName(QStringLiteral("ButPing"));
    // With auto-default off, no button becomes the default when it takes focus, so Enter does not
    // press one.
    for (QPushButton *b : {ButCommOk, ButCommCancel, ButPing}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(ButCommOk, &QPushButton::clicked, this, &TSetupForm::ButCommOkClick);
    connect(ButCommCancel, &QPushButton::clicked, this, &TSetupForm::ButCommCancelClick);
    connect(ButPing, &QPushButton::clicked, this, &TSetupForm::ButPingClick);

    // The dialog sees key presses before its controls.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // The texts are set only after every control they go to exists.
    FormCreate();
    // The width is at least 380 and the height is what the layout needs; neither changes once the
    // texts are set.
    setFixedSize(std::max(380, sizeHint().width()), sizeHint().height());
}

QString TSetupForm::systemFile() const
{
    // Returns an empty text when no splash screen exists.
    return Splashscreen ? Splashscreen->CurrentInifilesPath.SystemFile : QString();
}

void TSetupForm::FormCreate()
{
    const platform::IniFile language(Splashscreen ? Splashscreen->CurrentInifilesPath.LanguageFile : QString());
    const auto text = [&language](const char *key) {
        // Every text comes from the CommDialog section of the language file.
        return language.readString(QStringLiteral("CommDialog"), QLatin1String(key));
    };
    setWindowTitle(text("Header"));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet), text("TabsheetHeader"));
    ButCommOk->setText(text("ButCommOk"));
    ButCommCancel->setText(text("ButCommCancel"));
    CheckBoxModbus->setText(text("CheckboxModbus"));
    CheckBoxHameg->setText(text("CheckboxHameg"));
    LabModbusComm->setText(text("LabModbusComm"));
    LabHamegComm->setText(text("LabHamegComm"));
}

bool TSetupForm::LoadCommSettings()
{
    // The lists are filled before the stored names are shown, so a stored port can match a listed
    // entry.
    AppTools::FillComPortCombo(*DropHamegComm);
    AppTools::FillComPortCombo(*DropModbusComm);
    const QString file = systemFile();
    const platform::IniFile system(file);
    const auto readSwitch = [&](const QString &section, QCheckBox &box) {
        const QString key = QStringLiteral("Enabled");
        const QString text = system.readString(section, key);
        bool on = false;
        // A missing or unreadable Enabled value is reported, with the two cases told apart, and
        // the load stops there.
        if (!AppTools::ParseBooleanWord(text, on)) {
            platform::prompts().showMessage(
                system.valueExists(section, key)
                    ? QStringLiteral("[%1] Enabled \"%2\" of %3 is not a valid switch (true, false or a number).")
                          .arg(section, text, file)
                    : QStringLiteral("[%1] Enabled is missing in %2.").arg(section, file));
            return false;
        }
        box.setChecked(on);
        return true;
    };
    showPortText(*DropModbusComm, system.readString(kModbus, QStringLiteral("CommAdapter")));
    // A bad Modbus switch ends the load before the meter's port and switch are shown.
    if (!readSwitch(kModbus, *CheckBoxModbus))
        return false;
    showPortText(*DropHamegComm, system.readString(kMeter, QStringLiteral("CommAdapter")));
    return readSwitch(kMeter, *CheckBoxHameg);
}

QString TSetupForm::SelectedEntry(const QComboBox &Combo)
{
    const int index = Combo.currentIndex();
    // Text typed over a selection no longer equals the selected entry, so it gives an empty
    // result. For example, with COM3 selected and COM9 typed, nothing is returned and the stored
    // port stays as it was.
    if (index < 0 || Combo.currentText() != Combo.itemText(index))
        return QString();
    return Combo.itemText(index);
}

void TSetupForm::ButCommOkClick()
{
    const QString file = systemFile();
    platform::IniFile system(file);
    QStringList failed;
    QString why;
    const auto write = [&](const QString &section, const char *key, const QString &value) {
        if (!system.writeString(section, QLatin1String(key), value)) {
            failed << QStringLiteral("[%1] %2").arg(section, QLatin1String(key));
            // Only the last error text is kept for the message.
            why = system.lastError();
        }
    };
    const auto switchText = [](const QCheckBox &box) {
        // A checked box is written as -1 and an unchecked one as 0.
        return box.isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
    };
    const QString meterPort = SelectedEntry(*DropHamegComm);
    const QString modbusPort = SelectedEntry(*DropModbusComm);
    // On one line the meter's requests would go to the controllers and their answers to the meter.
    if (CheckBoxModbus->isChecked() && CheckBoxHameg->isChecked()) {
        const auto device = [&](const QString &chosen, const QString &section) {
            const QString name = platform::AdapterPortName(
                chosen.isEmpty() ? system.readString(section, QStringLiteral("CommAdapter")) : chosen);
            return name.isEmpty() ? QString() : platform::ResolveSerialPort(name, file);
        };
        // Two names can open one device (a by-id link and its tty, a name mapped onto another's path).
        const QString modbusDevice = device(modbusPort, kModbus);
        const QString meterDevice = device(meterPort, kMeter);
        // Both names are resolved first, because two different names can still open one device; on
        // a match nothing at all is written.
        if (platform::SameSerialDevice(modbusDevice, meterDevice)) {
            const QString shared =
                modbusDevice == meterDevice ? modbusDevice : modbusDevice + QStringLiteral(" and ") + meterDevice;
            platform::prompts().showMessage(QStringLiteral("The Modbus link and the power meter cannot use the same "
                                                           "port (%1). Choose another port for one of them, or "
                                                           "switch one of them off. Nothing was written.")
                                                .arg(shared));
            return;
        }
    }
    // A port is written only when a listed entry is chosen, while both switches are always
    // written.
    if (!meterPort.isEmpty())
        write(kMeter, "CommAdapter", meterPort);
    if (!modbusPort.isEmpty())
        write(kModbus, "CommAdapter", modbusPort);
    write(kMeter, "Enabled", switchText(*CheckBoxHameg));
    write(kModbus, "Enabled", switchText(*CheckBoxModbus));
    if (!failed.isEmpty()) {
        // Closing now would leave the user believing the choice was kept.
        platform::prompts().showMessage(QStringLiteral("The settings could not all be written into %1: %2 kept "
                                                       "their old values. Check that the file can be written.\n%3")
                                            .arg(file, failed.join(QStringLiteral(", ")), why));
        return;
    }
    // The dialog closes only when every write succeeded.
    accept();
}

void TSetupForm::ButCommCancelClick()
{
    reject();
}

void TSetupForm::FormKeyDown(int Key)
{
    // Escape is the only key with an action here.
    if (Key == Qt::Key_Escape)
        reject();
}

void TSetupForm::ButPingClick()
{
    // Ping needs the main window to exist and to agree to a bus action.
    if (FormMain && FormMain->BusActionAgreed(QStringLiteral("Ping")))
        FormMain->PingById();
}

bool TSetupForm::eventFilter(QObject *watched, QEvent *event)
{
    // Escape pressed in any control is caught before that control sees it and cancels the dialog;
    // other keys pass on as usual.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        FormKeyDown(Qt::Key_Escape);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetupForm::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event->key());
    // Escape has already rejected the dialog, so QDialog's own Escape handling, which would reject
    // it again, is not reached.
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

void TSetupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
