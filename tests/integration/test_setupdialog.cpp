// The communication set-up dialog: captions, what it reads and writes in the system file, its keys, and the ping
// of a typed Modbus ID on the chosen port against the simulated controller.
#include "gui/connect_rig.h"
#include "mainwindow/setupdialog.h"
#include "platform/filewriter.h"
#include "ptyport.h"
#include "simcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// The result the guard timer forces on a dialog still open after ten seconds. It differs from
// Accepted (1), Rejected (0) and the -1 meaning "not shown", so a dialog the action never closes
// fails every comparison instead of hanging the run.
constexpr int kGuardResult = -77;

// Setup (F8) with act run inside the dialog's modal loop; the dialog's result, or -1 when it was not shown.
int setupWith(TFormMain &form, const std::function<void()> &act)
{
    // Stays -1 unless the dialog's finished signal fires, which is how a caller tells that
    // Setup1Click returned without showing the dialog.
    int result = -1;
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends the modal loop with kGuardResult if the action leaves the dialog open, so a
    // broken test fails after ten seconds instead of blocking forever.
    QObject::connect(&guard, &QTimer::timeout, SetupForm, [] { SetupForm->done(kGuardResult); });
    guard.start(10000);
    // The zero-delay timer only queues the action; it runs once an event loop spins, which is the
    // dialog's modal loop started by Setup1Click, so the action sees the dialog on screen.
    QTimer::singleShot(0, SetupForm, act);
    // The single-shot connection keeps only the first result, the one the modal loop ends with.
    QObject::connect(
        SetupForm, &QDialog::finished, SetupForm, [&result](int r) { result = r; }, Qt::SingleShotConnection);
    // setupWith reads result right after this call, so the dialog has been closed by the time the
    // call returns.
    form.Setup1Click();
    // If the dialog was never shown, the connection is still in place. Removing it stops a later
    // dialog from writing into this call's finished local result.
    QObject::disconnect(SetupForm, &QDialog::finished, nullptr, nullptr);
    return result;
}

// Checks the rig's script of message boxes: no box went wrong (the failures, joined, become the
// failure text) and none that was expected is still pending. The do/while(false) wrapper makes the
// macro one statement, so it is safe after an if.
#define VERIFY_SCRIPT(rig)                                                                                             \
    do {                                                                                                               \
        QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')));                 \
        QCOMPARE((rig).script->pending(), 0);                                                                          \
    } while (false)

// The system file's content as OK writes it when nothing was touched: the switches as "-1" and "0".
QByteArray switchesRewritten(QByteArray bytes)
{
    // Both sections have an Enabled key, so the Modbus one is found by the DebugEnable line before
    // it and the meter's by its section header. Apart from "true" becoming "-1" and "false"
    // becoming "0", the bytes, CRLFs included, stay as read.
    bytes.replace("DebugEnable=false\r\nEnabled=true", "DebugEnable=false\r\nEnabled=-1");
    bytes.replace("[CommInitHameg]\r\nEnabled=false", "[CommInitHameg]\r\nEnabled=0");
    return bytes;
}

} // namespace

class TestSetupDialog : public QObject
{
    Q_OBJECT
private slots:
    void captionsFromTheLanguageFile_data()
    {
        // Row false uses the shipped English file. Row true removes every key of [CommDialog]
        // before start.
        QTest::addColumn<bool>("emptySection");
        QTest::newRow("english") << false;
        QTest::newRow("empty [CommDialog]") << true;
    }
    void captionsFromTheLanguageFile()
    {
        QFETCH(bool, emptySection);
        ConnectRig rig;
        if (emptySection) {
            const QString file = rig.root + QStringLiteral("cfg/english.lng");
            QByteArray bytes = testsupport::readFile(file);
            // Adding 14, the length of "[CommDialog]\r\n", puts from at the first key line of the
            // section.
            const qsizetype from = bytes.indexOf("[CommDialog]\r\n") + 14;
            // Removes everything up to the "[" of the next section header and keeps that header.
            // For example, with the next "\r\n[" at from+200, 202 bytes go, and the next header
            // then directly follows "[CommDialog]\r\n".
            bytes.remove(from, bytes.indexOf("\r\n[", from) + 2 - from);
            QVERIFY(testsupport::writeFile(file, bytes));
        }
        QVERIFY(rig.start());
        // With the section emptied each caption is expected to be an empty string, not a built-in
        // default.
        const auto expected = [emptySection](const char *text) {
            return emptySection ? QString() : QString::fromLatin1(text);
        };
        QCOMPARE(SetupForm->windowTitle(), expected("Communication setup"));
        QCOMPARE(SetupForm->PageControl1->tabText(0), expected("Communication"));
        QCOMPARE(SetupForm->ButCommOk->text(), expected("OK"));
        QCOMPARE(SetupForm->ButCommCancel->text(), expected("Cancel"));
        QCOMPARE(SetupForm->CheckBoxModbus->text(), expected("Modbus enabled"));
        QCOMPARE(SetupForm->CheckBoxHameg->text(), expected("Power meter enabled"));
        QCOMPARE(SetupForm->LabModbusComm->text(), expected("Modbus port"));
        QCOMPARE(SetupForm->LabHamegComm->text(), expected("Power meter port"));
        // The Ping caption is the same in both rows, so it does not come from [CommDialog].
        QCOMPARE(SetupForm->ButPing->text(), QStringLiteral("Ping"));
    }

    // Setup stops logging and shows the settings; OK untouched writes the switches as "-1"/"0" and the ports as
    // they were.
    void okUntouchedRewritesTheSwitches()
    {
        ConnectRig rig;
        const QByteArray before = testsupport::readFile(rig.systemFile());
        TFormMain *form = rig.start();
        QVERIFY(form);
        // Logging is switched on so the check after the dialog can show that Setup turned it off.
        form->Logging = true;

        // The action runs while the dialog is shown. It checks the values loaded from the rig's
        // system file, then presses OK without changing anything.
        const int result = setupWith(*form, [] {
            QVERIFY(SetupForm->isVisible());
            QCOMPARE(SetupForm->DropModbusComm->currentText(), QStringLiteral("COM1"));
            QCOMPARE(SetupForm->DropHamegComm->currentText(), QStringLiteral("COM2"));
            QVERIFY(SetupForm->CheckBoxModbus->isChecked());
            QVERIFY(!SetupForm->CheckBoxHameg->isChecked());
            QTest::mouseClick(SetupForm->ButCommOk, Qt::LeftButton);
        });

        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!form->Logging);
        // The whole file is compared with the original apart from the two switches, so the ports
        // and every other key must be written back unchanged.
        QCOMPARE(testsupport::readFile(rig.systemFile()), switchesRewritten(before));
        VERIFY_SCRIPT(rig);
    }

    void chosenPortsAndSwitchesAreWritten()
    {
        ConnectRig rig;
        // COM4 is added to [SerialPorts] so that it appears in the port lists. Its path comes from
        // missingPort.
        QVERIFY(rig.set("SerialPorts", "COM4", rig.missingPort(4)));
        QVERIFY(rig.start());
        // LoadCommSettings fills the dialog from the file. Calling it directly, and ButCommOkClick
        // below, drives the dialog without its modal loop, so the outcome is read from result().
        QVERIFY(SetupForm->LoadCommSettings());
        SetupForm->DropModbusComm->setCurrentIndex(SetupForm->DropModbusComm->findText(QStringLiteral("COM4")));
        SetupForm->DropHamegComm->setCurrentIndex(SetupForm->DropHamegComm->findText(QStringLiteral("COM3")));
        SetupForm->CheckBoxModbus->setChecked(false);
        SetupForm->CheckBoxHameg->setChecked(true);
        SetupForm->ButCommOkClick();
        QCOMPARE(SetupForm->result(), int(QDialog::Accepted));
        const platform::IniFile system(rig.systemFile());
        QCOMPARE(system.readString("CommInitModbus", "CommAdapter"), QStringLiteral("COM4"));
        // An unchecked box is written as "0" and a checked one as "-1", the same form
        // switchesRewritten expects.
        QCOMPARE(system.readString("CommInitModbus", "Enabled"), QStringLiteral("0"));
        QCOMPARE(system.readString("CommInitHameg", "CommAdapter"), QStringLiteral("COM3"));
        QCOMPARE(system.readString("CommInitHameg", "Enabled"), QStringLiteral("-1"));
    }

    // The link and the meter both switched on cannot share a port, by name or through [SerialPorts]: the dialog
    // says so, stays open and writes nothing. With one of them off the choice is taken.
    // meterPort: the list entry chosen for the meter, or "stored:" and the meter's CommAdapter with none chosen.
    // COM5 and COM6 are real devices: COM5 a link to the device COM6 names, as a /dev/serial/by-id name is.
    void oneBusyPortForBoth_data()
    {
        // Each row gives the Modbus port, the meter's choice, the meter switch and whether OK must
        // be refused. Modbus is always switched on.
        QTest::addColumn<QString>("modbusPort");
        QTest::addColumn<QString>("meterPort");
        QTest::addColumn<bool>("meterOn");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same name") << "COM1"
                                       << "COM1" << true << true;
        QTest::newRow("another name for the same path") << "COM1"
                                                        << "COM4" << true << true;
        QTest::newRow("another port") << "COM1"
                                      << "COM2" << true << false;
        QTest::newRow("the meter switched off") << "COM1"
                                                << "COM1" << false << false;
        QTest::newRow("a name for the device behind a link") << "COM5"
                                                             << "COM6" << true << true;
        QTest::newRow("the link's name for a device") << "COM6"
                                                      << "COM5" << true << true;
        QTest::newRow("the device's path, stored") << "COM5"
                                                   << "stored:device" << true << true;
        QTest::newRow("another real device") << "COM5"
                                             << "COM7" << true << false;
        // COM8 a pseudo-terminal's bare device name, COM9 its /dev path.
        QTest::newRow("a bare device name beside its /dev path") << "COM8"
                                                                 << "COM9" << true << true;
        QTest::newRow("a /dev path beside its bare device name") << "COM9"
                                                                 << "COM8" << true << true;
        QTest::newRow("a bare device name beside another device") << "COM8"
                                                                  << "COM7" << true << false;
    }
    void oneBusyPortForBoth()
    {
        QFETCH(QString, modbusPort);
        QFETCH(QString, meterPort);
        QFETCH(bool, meterOn);
        QFETCH(bool, refused);
        ConnectRig rig;
        // Empty files ttyUSB0 and ttyUSB1, plus a symbolic link to ttyUSB0 named like a by-id
        // entry, give COM5, COM6 and COM7 paths that exist on disk.
        QTemporaryDir devices;
        const QString device = devices.filePath(QStringLiteral("ttyUSB0"));
        const QString other = devices.filePath(QStringLiteral("ttyUSB1"));
        const QString byId = devices.filePath(QStringLiteral("usb-FTDI_FT232R-if00-port0"));
        QVERIFY(testsupport::writeFile(device, "") && testsupport::writeFile(other, ""));
        QVERIFY(QFile::link(device, byId));
        // COM4 gets missingPort(1). The refusal row "another name for the same path" treats this
        // as the path COM1 names.
        QVERIFY(rig.set("SerialPorts", "COM4", rig.missingPort(1)));
        QVERIFY(rig.set("SerialPorts", "COM5", byId));
        QVERIFY(rig.set("SerialPorts", "COM6", device));
        QVERIFY(rig.set("SerialPorts", "COM7", other));
        QString pty;
        // Opens a pseudo-terminal; pty receives its device path. For example, "/dev/pts/3" gives
        // COM8 "pts/3" (mid(5) drops "/dev/") and COM9 the full path.
        const int master = sim::openPtyMaster(pty, nullptr);
        QVERIFY(master >= 0);
        // The scope guard closes the master at every return, a failed QVERIFY included, so the
        // terminal exists for the whole check.
        const auto closeMaster = qScopeGuard([master] { ::close(master); });
        QVERIFY(pty.startsWith(QLatin1String("/dev/")));
        QVERIFY(rig.set("SerialPorts", "COM8", pty.mid(5)));
        QVERIFY(rig.set("SerialPorts", "COM9", pty));
        QVERIFY(rig.set("CommInitModbus", "CommAdapter", modbusPort));
        // In "stored:" rows no meter entry is chosen, so the list shows the CommAdapter written
        // before start.
        const bool stored = meterPort.startsWith(QLatin1String("stored:"));
        if (stored)
            QVERIFY(rig.set("CommInitHameg", "CommAdapter", device));
        QVERIFY(rig.start());
        const QByteArray before = testsupport::readFile(rig.systemFile());
        QVERIFY(SetupForm->LoadCommSettings());
        if (!stored)
            SetupForm->DropHamegComm->setCurrentIndex(SetupForm->DropHamegComm->findText(meterPort));
        SetupForm->CheckBoxModbus->setChecked(true);
        SetupForm->CheckBoxHameg->setChecked(meterOn);
        // Resetting the result to -1 means a refused OK leaves a value that differs from both
        // Accepted and Rejected (0).
        SetupForm->setResult(-1);
        // The expected box is queued before the click because it is shown during ButCommOkClick.
        if (refused)
            rig.script->expectMessage(QStringLiteral("cannot use the same port"));
        SetupForm->ButCommOkClick();
        VERIFY_SCRIPT(rig);
        if (refused) {
            QCOMPARE(SetupForm->result(), -1);
            // A refusal leaves the file byte for byte as it was. An accepted choice writes the
            // list name, such as "COM2", not the path behind it.
            QCOMPARE(testsupport::readFile(rig.systemFile()), before);
        } else {
            QCOMPARE(SetupForm->result(), int(QDialog::Accepted));
            QCOMPARE(platform::IniFile(rig.systemFile()).readString("CommInitHameg", "CommAdapter"), meterPort);
        }
    }

    // A port typed into a list without choosing an entry is not written, nor is a stored port the list lacks.
    void typedPortsAreNotWritten()
    {
        ConnectRig rig;
        // COM8 is not among the rig's [SerialPorts], so the list shows it as text with no entry
        // chosen, as the next two checks confirm.
        QVERIFY(rig.set("CommInitHameg", "CommAdapter", QStringLiteral("COM8")));
        const QByteArray before = testsupport::readFile(rig.systemFile());
        QVERIFY(rig.start());
        QVERIFY(SetupForm->LoadCommSettings());
        QCOMPARE(SetupForm->DropHamegComm->currentText(), QStringLiteral("COM8"));
        QVERIFY(TSetupForm::SelectedEntry(*SetupForm->DropHamegComm).isEmpty());
        // The typed "9" is appended to the shown "COM1", giving "COM19", which matches no entry.
        QTest::keyClicks(SetupForm->DropModbusComm->lineEdit(), QStringLiteral("9"));
        QCOMPARE(SetupForm->DropModbusComm->currentText(), QStringLiteral("COM19"));
        QVERIFY(TSetupForm::SelectedEntry(*SetupForm->DropModbusComm).isEmpty());

        SetupForm->ButCommOkClick();
        // Only the switches differ, so neither the typed text nor the stored COM8 was replaced by
        // a port.
        QCOMPARE(testsupport::readFile(rig.systemFile()), switchesRewritten(before));
    }

    void cancelAndEscapeWriteNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape in a port list") << true;
    }
    void cancelAndEscapeWriteNothing()
    {
        QFETCH(bool, escape);
        ConnectRig rig;
        QVERIFY(rig.set("SerialPorts", "COM4", rig.missingPort(4)));
        const QByteArray before = testsupport::readFile(rig.systemFile());
        TFormMain *form = rig.start();
        QVERIFY(form);
        // The action changes a port and the meter switch, then closes without OK. Escape is sent
        // to the editable line of a list, so it must still reach the dialog as a reject.
        const int result = setupWith(*form, [escape] {
            SetupForm->DropModbusComm->setCurrentIndex(SetupForm->DropModbusComm->findText(QStringLiteral("COM4")));
            SetupForm->CheckBoxHameg->setChecked(true);
            if (escape)
                QTest::keyClick(SetupForm->DropModbusComm->lineEdit(), Qt::Key_Escape);
            else
                QTest::mouseClick(SetupForm->ButCommCancel, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(testsupport::readFile(rig.systemFile()), before);
    }

    void aSwitchThatCannotBeReadKeepsTheDialogClosed_data()
    {
        // Each row gives the text to replace in the system file, its replacement, and the expected
        // message. The first row gives a value that is neither true nor false; the second deletes
        // the meter's Enabled line.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("told");
        QTest::newRow("Modbus Enabled no switch")
            << QByteArray("DebugEnable=false\r\nEnabled=true") << QByteArray("DebugEnable=false\r\nEnabled=yes")
            << "[CommInitModbus] Enabled \"yes\"";
        QTest::newRow("meter Enabled missing")
            << QByteArray("[CommInitHameg]\r\nEnabled=false\r\n") << QByteArray("[CommInitHameg]\r\n")
            << "[CommInitHameg] Enabled is missing";
    }
    void aSwitchThatCannotBeReadKeepsTheDialogClosed()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, told);
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        // The file is damaged only after start, so the program starts normally and only Setup's
        // read meets the bad switch.
        QByteArray bytes = testsupport::readFile(rig.systemFile());
        QVERIFY(bytes.contains(from));
        QVERIFY(testsupport::writeFile(rig.systemFile(), bytes.replace(from, to)));
        rig.script->expectMessage(told);
        // The action is empty because the dialog must not open; -1 means finished never fired.
        QCOMPARE(setupWith(*form, [] {}), -1);
        VERIFY_SCRIPT(rig);
    }

    // A key that cannot be written is told with the file's name and the dialog stays open.
    void anUnwritableSystemFileKeepsTheDialogOpen()
    {
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        const QString file = rig.systemFile();
        const QByteArray before = testsupport::readFile(file);
        // Permissions do not hold for root; the immutable attribute does where the file system has it.
        const QString folder = rig.root + QStringLiteral("cfg");
        // This check is only about permission bits; the effective user id 0 (root) takes the
        // chattr path below.
        const bool root = ::geteuid() == 0;
        if (root) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
                QSKIP("the system file cannot be made unwritable here");
        } else {
            // Write permission is removed from the folder, not from the file.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        // Undoes the attribute or the permissions at every exit, so the folder is writable again
        // after the test.
        const auto restore = qScopeGuard([&] {
            if (root)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
            else
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        rig.script->expectMessage(QStringLiteral("could not all be written into ") + file);
        // Each ignoreMessage covers one occurrence, and QTest fails if an ignored message never
        // comes, so exactly two "cannot write" warnings are expected here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));

        bool openAfterOk = false;
        const int result = setupWith(*form, [&] {
            // The click runs OK at once, and the script answers the box it shows. Visibility read
            // right after proves the dialog stayed open; reject then closes it so setupWith
            // returns.
            QTest::mouseClick(SetupForm->ButCommOk, Qt::LeftButton);
            openAfterOk = SetupForm->isVisible();
            SetupForm->reject();
        });
        QVERIFY(openAfterOk);
        // Rejected comes from the explicit reject, not from the guard's -77.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(testsupport::readFile(file), before);
        VERIFY_SCRIPT(rig);
    }

    // Setup's OK on a full disk: the system file is not cut (the next start would refuse it), the user is told which
    // file and why, and the dialog stays open.
    void aFullDiskKeepsTheSystemFileWhole()
    {
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        const QString file = rig.systemFile();
        const QByteArray before = testsupport::readFile(file);
        rig.script->expectMessage(QStringLiteral("could not all be written into ") + file);
        // Only one "cannot write" warning is expected here, against two for the unwritable folder.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        bool openAfterOk = false;
        const int result = setupWith(*form, [&] {
            // The fault is injected only around the click and cleared right after, so no write
            // outside OK's meets ENOSPC.
            platform::injectWriteFault(platform::WriteFault::Write, ENOSPC);
            QTest::mouseClick(SetupForm->ButCommOk, Qt::LeftButton);
            platform::clearWriteFault();
            openAfterOk = SetupForm->isVisible();
            SetupForm->reject();
        });
        QVERIFY(openAfterOk);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(testsupport::readFile(file), before);
        VERIFY_SCRIPT(rig);
        const QString told = rig.script->shownTexts().join(QLatin1Char('\n'));
        // The shown texts must include the system's wording for ENOSPC, decoded as local 8-bit, so
        // the user learns why the write failed.
        QVERIFY2(told.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(told));
    }

    void pingWithoutPortsShowsMessage2()
    {
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings());
        // With the list emptied there is no port to ping on.
        SetupForm->DropModbusComm->clear();
        // The script answers the ID prompt with "1" and then expects comportMessage(2).
        rig.script->answerInput(QStringLiteral("1"), QStringLiteral("Please type Modbus ID"))
            .expectMessage(rig.comportMessage(2));
        SetupForm->ButPingClick();
        VERIFY_SCRIPT(rig);
        // Neither the form's flag nor the panel's ping mode was entered.
        QVERIFY(!form->PingByIdMode);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
    }

    // The ping takes the port the dialog shows chosen, the first entry when none is, and writes nothing.
    void pingOnTheChosenPort_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("stored port chosen") << "COM1";
        // COM8 is not listed, so the ping must fall back to the first entry, COM1.
        QTest::newRow("stored port not listed: the first") << "COM8";
    }
    void pingOnTheChosenPort()
    {
        QFETCH(QString, stored);
        ConnectRig rig;
        sim::SimController controller;
        QVERIFY(controller.start());
        controller.addNode(1);
        // COM1 is pointed at the simulator's port, where only node 1 answers.
        QVERIFY(rig.set("SerialPorts", "COM1", controller.portPath()));
        QVERIFY(rig.set("CommInitModbus", "CommAdapter", stored));
        TFormMain *form = rig.start();
        QVERIFY(form);
        const QByteArray before = testsupport::readFile(rig.systemFile());
        QVERIFY(SetupForm->LoadCommSettings());
        // The box expected after the ping, compared as given.
        rig.script->answerInput(QStringLiteral("1"), QStringLiteral("Please type Modbus ID"))
            .expectMessage(QStringLiteral("4\n1\n7\n600"));

        SetupForm->ButPingClick();
        // In both rows the dialog ends up showing COM1, and the panel takes that choice.
        QCOMPARE(SetupForm->DropModbusComm->currentText(), QStringLiteral("COM1"));
        QCOMPARE(form->ModbusPanel->CommPort().CommAdapter, QStringLiteral("COM1"));
        // The ping runs in the background; the flag drops when it ends, and the wait allows up to
        // 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!form->PingByIdMode, 15000);
        VERIFY_SCRIPT(rig);
        // Exactly one request reached the simulator, and the system file is untouched.
        QCOMPARE(controller.transactions().size(), 1);
        QCOMPARE(testsupport::readFile(rig.systemFile()), before);
    }

    // A ping that gets no identification says why, and the status bar does not go on saying all is well.
    void pingWithoutAnAnswerSaysSo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("portThere");
        QTest::addColumn<QString>("message");
        // Node 5 was never added. In the second row COM1 points at missingPort(1).
        QTest::newRow("a node that does not answer") << "5" << true << "no answer from ID 5 on port COM1";
        QTest::newRow("a port that cannot be opened") << "1" << false << "port COM1 could not be opened";
    }
    void pingWithoutAnAnswerSaysSo()
    {
        QFETCH(QString, typed);
        QFETCH(bool, portThere);
        QFETCH(QString, message);
        ConnectRig rig;
        sim::SimController controller;
        QVERIFY(controller.start());
        controller.addNode(1);
        QVERIFY(rig.set("SerialPorts", "COM1", portThere ? controller.portPath() : rig.missingPort(1)));
        QVERIFY(rig.set("CommInitModbus", "CommAdapter", QStringLiteral("COM1")));
        // TimeOuttrans is lowered to 200 so that the unanswered ping ends well within the
        // 15-second wait.
        QVERIFY(rig.set("CommInitModbus", "TimeOuttrans", QStringLiteral("200")));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings());
        rig.script->answerInput(typed, QStringLiteral("Please type Modbus ID")).expectMessage(message);
        SetupForm->ButPingClick();
        QTRY_VERIFY_WITH_TIMEOUT(!form->PingByIdMode, 15000);
        VERIFY_SCRIPT(rig);
        // The reason must show in the status label and in the event log, not just in the box.
        QVERIFY(form->ModbusPanel->StatusLabel()->text() != QStringLiteral("Communication OK"));
        QVERIFY2(form->ModbusPanel->StatusLabel()->text().contains(message),
                 qPrintable(form->ModbusPanel->StatusLabel()->text()));
        QVERIFY(rig.eventLog().contains(message));
    }

    void pingSendsNothingWhileTheLinkIsOffInTheSystemFile()
    {
        ConnectRig rig;
        sim::SimController controller;
        QVERIFY(controller.start());
        controller.addNode(1);
        QVERIFY(rig.set("SerialPorts", "COM1", controller.portPath()));
        // The file switches the link off, while the dialog's box is checked below; the ping must
        // follow the file.
        QVERIFY(rig.set("CommInitModbus", "Enabled", QStringLiteral("false")));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings());
        SetupForm->CheckBoxModbus->setChecked(true);
        // It says why, before asking for an ID it would not ping.
        rig.script->expectMessage(QStringLiteral("[CommInitModbus] Enabled"));
        SetupForm->ButPingClick();
        QVERIFY(!form->PingByIdMode);
        // The 300 ms wait gives any stray request time to reach the simulator before the count is
        // checked.
        QTest::qWait(300);
        VERIFY_SCRIPT(rig);
        // The single box shown is the reason; no ID prompt follows.
        QCOMPARE(rig.script->shown().size(), 1);
        QVERIFY(controller.transactions().isEmpty());
        QVERIFY(rig.eventLog().contains(QStringLiteral("[CommInitModbus] Enabled")));
    }

    void cancelInTheIdBoxPingsNothing()
    {
        ConnectRig rig;
        sim::SimController controller;
        QVERIFY(controller.start());
        controller.addNode(20);
        QVERIFY(rig.set("SerialPorts", "COM1", controller.portPath()));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings());
        // Both counts are taken as a baseline, because start may already have sent requests and
        // shown boxes.
        const qsizetype seen = controller.transactions().size();
        const qsizetype shown = rig.script->shown().size();
        rig.script->cancelInput(QStringLiteral("Please type Modbus ID"));
        SetupForm->ButPingClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(!form->PingByIdMode);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(rig.script->shown().size(), shown + 1); // the box alone
        // No request was sent after the cancelled prompt.
        QCOMPARE(controller.transactions().size(), seen);
    }
};

// QTEST_MAIN creates a full application object, which the dialog's widgets need.
QTEST_MAIN(TestSetupDialog)
#include "test_setupdialog.moc"
