// The loader window offscreen: start state, the two layouts, the log cap and the command buttons.

#include "bootloader/form1.h"
#include "bootloader/loadercodec.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

using bootloader::TForm1;

// Qt Test runs these private slots in declaration order, with initTestCase first and
// cleanupTestCase last. Each test that needs a window builds its own TForm1, so tests share only
// the environment variable and the temporary folder.
class TestSenloWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Undoes the qputenv in initTestCase so the temporary root does not outlive the folder it
    // names.
    void cleanupTestCase() { qunsetenv("KORVEL_ROOT"); }
    void startState();
    void f12TogglesLayouts();
    void echoOnlyInExpertMode();
    void logKeeps101Lines();
    void targetButtons_data();
    void targetButtons();
    void fileChoice();
    void programmingHoldsFileAndReset();

private:
    // Serves as KORVEL_ROOT and as the place for firmware files. It stays alive, and its path
    // stays valid, for as long as the test object does.
    QTemporaryDir m_dir;
};

void TestSenloWindow::initTestCase()
{
    // Shrinks the code's waits to a hundredth, so the comms time-out in
    // programmingHoldsFileAndReset arrives well inside that test's 5000 ms limit.
    platform::setTimeScale(0.01);
    QVERIFY(m_dir.isValid());
    // Must be set before any TForm1 is built: startState expects the port list read from the
    // senlo.ini written below.
    qputenv("KORVEL_ROOT", m_dir.path().toLocal8Bit());
    // Two ports in file order. COM12 would come first if the keys were sorted as text, so
    // startState's check that COM3 is item 0 shows the list keeps the file's order.
    QVERIFY(testsupport::writeFile(m_dir.filePath(QStringLiteral("senlo.ini")),
                                   "[SerialPorts]\r\nCOM3=/dev/null-port-a\r\nCOM12=/dev/null-port-b\r\n"));
}

void TestSenloWindow::startState()
{
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Serial Bootloader  V1.31"));
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Program Ready"));
    QCOMPARE(form.LabPowerOff->text(), QStringLiteral("1. Turn off the power to the Unit/Controller"));
    QCOMPARE(form.LabPowerOn->text(), QStringLiteral("4. Turn on the power to the Unit/Controller again"));
    QCOMPARE(form.CCommPort->itemText(0), QStringLiteral("COM3"));
    QCOMPARE(form.CCommPort->itemText(1), QStringLiteral("COM12"));
    QCOMPARE(form.CCommPort->currentIndex(), 0);
    QCOMPARE(form.CBaudRate->currentText(), QStringLiteral("19200"));
    // Connect/program stays off until a port is chosen; the end of this test turns it on.
    QVERIFY(!form.ButConnectProgram->isEnabled());
    QVERIFY(form.Locate->isEnabled());
    QVERIFY(form.BResetTarget->isEnabled());
    QVERIFY(!form.BStopCapture->isEnabled());
    // The four target commands stay off until UpdateTargetButtons sees a status from the target.
    for (QPushButton *b : {form.BPicProgram, form.BErase, form.BEraseEE, form.BErasePRG})
        QVERIFY(!b->isEnabled());
    QVERIFY(form.Gauge1->isHidden());
    QVERIFY(!form.ExpertMode());

    // Choosing the port in the simple layout.
    form.ButChooseCCClick();
    QVERIFY(!form.CCommPort->isHidden());
    // Choosing a port locks both the chooser and the combo box so the port cannot change. Only
    // then does connect/program become available.
    form.CCommPortClick();
    QVERIFY(!form.ButChooseCC->isEnabled());
    QVERIFY(!form.CCommPort->isEnabled());
    QVERIFY(form.ButConnectProgram->isEnabled());
}

void TestSenloWindow::f12TogglesLayouts()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, testsupport::WindowWaitMs));
    // QVERIFY inside a lambda returns only from the lambda. A failure is still recorded, but the
    // rest of the test function keeps running.
    auto simple = [&form]() {
        QVERIFY(form.Panel2->isHidden());
        QVERIFY(form.Panel3->isHidden());
        QVERIFY(form.connect->isHidden());
        QVERIFY(form.CBaudRate->isHidden());
        QVERIFY(!form.Panel_user->isHidden());
        QVERIFY(!form.GroupBox1->isHidden());
        // In the simple layout the port box and the progress bar sit in Panel_user. The expert
        // layout moves them elsewhere.
        QVERIFY(form.Panel_user->isAncestorOf(form.CCommPort));
        QVERIFY(form.Panel_user->isAncestorOf(form.Gauge1));
    };
    auto expert = [&form]() {
        QVERIFY(!form.Panel2->isHidden());
        QVERIFY(!form.Panel3->isHidden());
        QVERIFY(!form.connect->isHidden());
        QVERIFY(!form.Locate->isHidden());
        QVERIFY(!form.CCommPort->isHidden());
        QVERIFY(form.GroupBox1->isHidden());
        QVERIFY(!form.Panel_user->isAncestorOf(form.CCommPort));
        QVERIFY(form.Panel1->isAncestorOf(form.Gauge1));
        QVERIFY(!form.GroupBox1->isAncestorOf(form.Gauge1));
    };
    simple();
    // F12 sent to a child widget still toggles the layout, and so does F12 sent to the form itself
    // on the next step.
    QTest::keyClick(form.Memo1, Qt::Key_F12);
    QVERIFY(form.ExpertMode());
    expert();
    QTest::keyClick(&form, Qt::Key_F12);
    QVERIFY(!form.ExpertMode());
    simple();
    // Calling FormKeyDown directly has the same effect as a real key press. F11 after it leaves
    // expert mode unchanged.
    form.FormKeyDown(Qt::Key_F12);
    expert();
    form.FormKeyDown(Qt::Key_F11);
    QVERIFY(form.ExpertMode());
}

void TestSenloWindow::echoOnlyInExpertMode()
{
    TForm1 form;
    // In the simple layout an echoed response is dropped rather than kept for later.
    form.EchoResponse(QStringLiteral("!004200010340007A 10:00:00"));
    QVERIFY(form.DataResponse->toPlainText().isEmpty());
    form.FormKeyDown(Qt::Key_F12);
    form.EchoResponse(QStringLiteral("!004200010340007A 10:00:01"));
    QCOMPARE(form.DataResponse->toPlainText(), QStringLiteral("!004200010340007A 10:00:01"));
    // Clearing empties both the response box and the status memo, including the initial "Program
    // Ready" line.
    form.BClearStatusClick();
    QVERIFY(form.DataResponse->toPlainText().isEmpty());
    QVERIFY(form.Memo1->toPlainText().isEmpty());
}

void TestSenloWindow::logKeeps101Lines()
{
    QPlainTextEdit memo;
    // The first 101 lines fill the memo without anything being dropped.
    for (int i = 1; i <= 101; ++i)
        TForm1::AddLogLine(&memo, QString::number(i));
    QCOMPARE(memo.document()->blockCount(), 101);
    QCOMPARE(memo.document()->firstBlock().text(), QStringLiteral("1"));
    for (int i = 102; i <= 350; ++i)
        TForm1::AddLogLine(&memo, QString::number(i));
    QCOMPARE(memo.document()->blockCount(), 101);
    // After 350 lines only the newest 101 remain: 350 − 101 + 1 = 250 is the first kept line.
    QCOMPARE(memo.document()->firstBlock().text(), QStringLiteral("250"));
    QCOMPARE(memo.document()->lastBlock().text(), QStringLiteral("350"));
}

void TestSenloWindow::targetButtons_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fileChosen");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<bool>("program");
    // Both 0x4000 and 0x6000 turn the erase commands on, while 0x0400 and 0 do not. Program also
    // needs a chosen file.
    QTest::newRow("loader, file") << 0x4000 << true << true << true;
    QTest::newRow("loader, no file") << 0x6000 << false << true << false;
    QTest::newRow("not loader, file") << 0x0400 << true << false << false;
    QTest::newRow("nothing") << 0 << false << false << false;
}

void TestSenloWindow::targetButtons()
{
    QFETCH(int, status);
    QFETCH(bool, fileChosen);
    QFETCH(bool, erase);
    QFETCH(bool, program);
    TForm1 form;
    // The open-file answer is queued only inside this block, and BPicSourceClick consumes it.
    if (fileChosen) {
        testsupport::ScopedPrompts prompts;
        prompts->answerOpenFile(m_dir.filePath(QStringLiteral("a.cry")));
        form.BPicSourceClick();
    }
    // These three buttons start in the opposite of the state UpdateTargetButtons should leave them
    // in. That way the checks below show the call really set them.
    form.BResetTarget->setEnabled(false);
    form.BStopCapture->setEnabled(true);
    form.Locate->setEnabled(false);
    form.UpdateTargetButtons(quint16(status));
    QCOMPARE(form.BErase->isEnabled(), erase);
    QCOMPARE(form.BEraseEE->isEnabled(), erase);
    QCOMPARE(form.BErasePRG->isEnabled(), erase);
    QCOMPARE(form.BResetTarget->isEnabled(), erase); // enabled by loader mode, otherwise left as it was
    QCOMPARE(form.BPicProgram->isEnabled(), program);
    // Locate ends enabled and StopCapture disabled in every row, whatever the status.
    QVERIFY(form.Locate->isEnabled());
    QVERIFY(!form.BStopCapture->isEnabled());
}

void TestSenloWindow::fileChoice()
{
    TForm1 form;
    testsupport::ScopedPrompts prompts;
    const QString first = m_dir.filePath(QStringLiteral("first.cry"));
    // Two answers are queued: the first click gets the path, the second gets an empty string,
    // which acts as a cancel.
    prompts->answerOpenFile(first).answerOpenFile(QString());
    // Shown first, so the isVisible check after the cancel really tests that the cancel closed the
    // window.
    form.show();
    QVERIFY(form.BPicSourceClick());
    QCOMPARE(form.FirmwareFileName(), first);
    QCOMPARE(form.EPicSource->text(), first);
    // The chosen path is appended at the end of the status memo.
    QVERIFY(form.Memo1->toPlainText().endsWith(first));
    // Cancel forgets the file and closes the window, which ends the program.
    QVERIFY(!form.BPicSourceClick());
    QVERIFY(form.FirmwareFileName().isEmpty());
    QVERIFY(!form.FirmwareFileChosen());
    QVERIFY(form.EPicSource->text().isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(prompts->failures(), QStringList());
}

void TestSenloWindow::programmingHoldsFileAndReset()
{
    TForm1 form;
    const QString path = m_dir.filePath(QStringLiteral("fw.cry"));
    // Seventy-two bytes, or three 24-byte pieces, matching the gauge maximum of 3 expected below.
    QVERIFY(testsupport::writeFile(path, QByteArray(24 * 3, '\x11')));
    testsupport::ScopedPrompts prompts;
    prompts->answerOpenFile(path);
    form.BPicSourceClick();
    // Loader mode together with a chosen file enables BPicProgram, which the click below needs.
    form.UpdateTargetButtons(bootloader::StatusInLoaderMode);
    form.BPicProgramClick();
    QVERIFY(form.Loader().FirmwareFileOpen());
    QVERIFY(!form.BPicSource->isEnabled());
    QVERIFY(!form.BResetTarget->isEnabled());
    QVERIFY(!form.BPicProgram->isEnabled());
    QVERIFY(!form.Gauge1->isHidden());
    QCOMPARE(form.Gauge1->maximum(), 3);
    QCOMPARE(form.Gauge1->value(), 1);
    // The port is closed, so no acknowledge comes: the final time-out ends the programming.
    QTRY_VERIFY_WITH_TIMEOUT(form.Memo1->toPlainText().contains(QStringLiteral("FAILED - Comms Timeout Error")), 5000);
    // After the time-out the firmware file is closed again, and the file and reset buttons are
    // usable once more.
    QVERIFY(!form.Loader().FirmwareFileOpen());
    QVERIFY(form.BPicSource->isEnabled());
    QVERIFY(form.BResetTarget->isEnabled());
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestSenloWindow)
#include "test_senlo_window.moc"
