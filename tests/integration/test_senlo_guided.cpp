// The guided programming run of the loader window against the simulated bootloader on a pseudo-terminal.

#include "bootloader/form1.h"
#include "bootloadersim.h"
#include "platform/modbuscontrol.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using bootloader::TForm1;
using sim::BootloaderSim;

namespace {

QByteArray firmware(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 13 + 5) & 0xFF));
    return bytes;
}

// The last lines of a run that left the controller without a whole program.
const QString IncompleteWarning = QStringLiteral("WARNING - The program of the Unit/Controller is now missing or "
                                                 "incomplete\n  Start again with step 1 to program it");

QList<int> withoutRepeats(const QList<int> &list)
{
    QList<int> out;
    for (int v : list) {
        if (out.isEmpty() || out.last() != v)
            out << v;
    }
    return out;
}

struct Rig
{
    QTemporaryDir dir;
    BootloaderSim target;
    testsupport::ScopedPrompts prompts;
    std::unique_ptr<TForm1> form;
    QString firmwarePath;

    bool start(int firmwareSize, bool viaLink = false)
    {
        QString error;
        if (!dir.isValid() || !target.start(&error))
            return false;
        qputenv("KORVEL_ROOT", dir.path().toLocal8Bit());
        QString device = target.portPath();
        // The README's demo reaches the target through a link of a fixed name.
        if (viaLink) {
            device = dir.filePath(QStringLiteral("ttySENLO"));
            if (!QFile::link(target.portPath(), device))
                return false;
        }
        const QByteArray ini = "[SerialPorts]\r\nCOM7=" + device.toLocal8Bit() + "\r\n";
        firmwarePath = dir.filePath(QStringLiteral("sw_upgrade/unit.cry"));
        if (!testsupport::writeFile(dir.filePath(QStringLiteral("senlo.ini")), ini) ||
            (firmwareSize >= 0 && !testsupport::writeFile(firmwarePath, firmware(firmwareSize))))
            return false;
        form = std::make_unique<TForm1>();
        return true;
    }
    QString log() const { return form->Memo1->toPlainText(); }
    // The operator's simple steps: choose the port, then connect and program.
    void connectAndProgram()
    {
        form->ButChooseCCClick();
        form->CCommPort->setCurrentIndex(0);
        form->CCommPortClick();
        form->ButConnectProgramClick();
    }
    bool finished() const { return !form->BRHProgramTimer().Enabled() && !form->VaComm().isOpen(); }
};

} // namespace

class TestSenloGuided : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { platform::setTimeScale(0.02); }
    void cleanup() { qunsetenv("KORVEL_ROOT"); }
    void guidedRun_data();
    void guidedRun();
    void targetRejectsBlock();
    void noAnswerToData();
    void noAnswerToErase();
    void cancelledFileChoiceEndsTheProgram();
    void unusableFileTouchesNothing_data();
    void unusableFileTouchesNothing();
    void unansweredResetRepeats();
    void portThatDoesNotOpen();
    void disconnectWhileProgramming();
    void fileChangedAfterTheErase_data();
    void fileChangedAfterTheErase();
    void failedRunSaysTheProgramIsIncomplete_data();
    void failedRunSaysTheProgramIsIncomplete();
    void deviceHeldUnderAnyName_data();
    void deviceHeldUnderAnyName();
    void closeMidRun_data();
    void closeMidRun();
    void korvelLinkAndSenloOnOneDevice_data();
    void korvelLinkAndSenloOnOneDevice();
};

void TestSenloGuided::guidedRun_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fault");
    QTest::newRow("clean, padded tail") << 24 * 7 + 5 << 0;
    QTest::newRow("through a link") << 24 * 2 << 8;
    QTest::newRow("48 bytes") << 48 << 0;
    QTest::newRow("dropped data replies") << 24 * 6 << 1;
    QTest::newRow("garbage lines") << 24 * 4 << 2;
    QTest::newRow("bad checksums") << 24 * 4 << 3;
    QTest::newRow("stale sequence") << 24 * 4 << 4;
    QTest::newRow("joined replies") << 24 * 4 << 5;
    QTest::newRow("split replies") << 24 * 4 << 6;
    QTest::newRow("slow replies") << 24 * 3 << 7;
}

void TestSenloGuided::guidedRun()
{
    QFETCH(int, size);
    QFETCH(int, fault);
    Rig rig;
    QVERIFY(rig.start(size, fault == 8));
    BootloaderSim::Faults f;
    switch (fault) {
    case 1:
        f.dropDataReplies = 3;
        break;
    case 2:
        f.garbageLine = 6;
        break;
    case 3:
        f.badChecksum = 3;
        break;
    case 4:
        f.staleSequence = 3;
        break;
    case 5:
        f.joinedReplies = 6;
        break;
    case 6:
        f.splitReplies = true;
        break;
    case 7:
        f.replyDelayMs = 3; // 150 ms at full time, well inside the capture interval
        break;
    default:
        break;
    }
    rig.target.setFaults(f);
    rig.form->show();
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QVERIFY2(rig.form->VaComm().isOpen(), qPrintable(rig.log()));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    // The log shows its newest line, also after the gauge came and went.
    QScrollBar *scroll = rig.form->Memo1->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());

    const QString log = rig.log();
    QVERIFY2(log.contains(QStringLiteral("Programming Complete")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Device Reset")));
    QVERIFY(log.endsWith(QStringLiteral("Comm Port Closed")));
    QByteArray expected = firmware(size);
    expected.append(QByteArray((24 - size % 24) % 24, '\0'));
    QCOMPARE(rig.target.image(), expected);
    const QList<quint16> seqs = rig.target.dataSequences();
    QCOMPARE(seqs.size(), int(expected.size() / 24));
    for (int i = 0; i < seqs.size(); ++i)
        QCOMPARE(seqs.at(i), quint16(i + 1));
    QCOMPARE(withoutRepeats(rig.target.commands()), (QList<int>{3, 6, 8, 7, 9}));
    QVERIFY(rig.form->ButChooseCC->isEnabled());
    QVERIFY(rig.form->Gauge1->isHidden());
    QCOMPARE(rig.prompts->failures(), QStringList());
}

void TestSenloGuided::targetRejectsBlock()
{
    Rig rig;
    QVERIFY(rig.start(24 * 40));
    BootloaderSim::Faults f;
    f.replyDelayMs = 2;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 2, 10000);
    f.statusOverrides = 1;
    f.overrideStatus = 0x4840;
    rig.target.setFaults(f);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    const QString log = rig.log();
    QVERIFY(log.contains(QStringLiteral("ERROR - Error during Programming\n  record frame length error\n"
                                        "  record checksum error\n  Programming Aborted")));
    // An aborted programming still resets the target before disconnecting.
    QVERIFY(log.contains(QStringLiteral("Device Reset")));
    QVERIFY(!log.contains(QStringLiteral("Programming Complete")));
    QVERIFY(rig.target.dataSequences().size() < 40);
}

void TestSenloGuided::noAnswerToData()
{
    Rig rig;
    QVERIFY(rig.start(24 * 3));
    BootloaderSim::Faults f;
    f.silentData = true;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    const QString log = rig.log();
    QVERIFY(log.contains(QStringLiteral("FAILED - Comms Timeout Error\nComm Port Closed")));
    QCOMPARE(rig.target.dataRecordsReceived(), 10);
    QCOMPARE(rig.target.dataSequences(), QList<quint16>{1});
    QVERIFY(rig.form->ButChooseCC->isEnabled());
    QVERIFY(rig.form->BPicSource->isEnabled());
    QVERIFY(!rig.form->Loader().FirmwareFileOpen());
}

void TestSenloGuided::noAnswerToErase()
{
    Rig rig;
    QVERIFY(rig.start(48));
    BootloaderSim::Faults f;
    f.noAnswerErase = true;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    QVERIFY(rig.log().contains(QStringLiteral("ERROR - No response to ERASE command\nComm Port Closed")));
    QCOMPARE(withoutRepeats(rig.target.commands()), (QList<int>{3, 6}));
    QVERIFY(rig.form->ButChooseCC->isEnabled());
}

// Cancel in the file dialog closes the window, which ends the program: the port is released and the target
// never hears a thing.
void TestSenloGuided::cancelledFileChoiceEndsTheProgram()
{
    Rig rig;
    QVERIFY(rig.start(-1));
    rig.form->show();
    rig.prompts->answerOpenFile(QString());
    rig.connectAndProgram();
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!rig.form->VaComm().isOpen());
    QVERIFY(!rig.form->BRHProgramTimer().Enabled());
    QTest::qWait(200);
    QCOMPARE(rig.target.commands(), QList<int>());
}

// A file that cannot be sent is found before the capture and the erases, so the controller keeps its program.
void TestSenloGuided::unusableFileTouchesNothing_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << -1 << "File %1 not found";
    QTest::newRow("empty") << 0 << "Error accessing file %1";
}
void TestSenloGuided::unusableFileTouchesNothing()
{
    QFETCH(int, size);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.start(size));
    rig.form->show();
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QVERIFY(rig.finished());
    QVERIFY2(rig.log().endsWith(message.arg(rig.firmwarePath) + QStringLiteral("\nComm Port Closed")),
             qPrintable(rig.log()));
    QTest::qWait(200);
    QCOMPARE(rig.target.commands(), QList<int>());
    QVERIFY(rig.form->isVisible());
    QVERIFY(rig.form->ButChooseCC->isEnabled());
    QCOMPARE(rig.prompts->failures(), QStringList());
}

void TestSenloGuided::unansweredResetRepeats()
{
    Rig rig;
    QVERIFY(rig.start(24));
    BootloaderSim::Faults f;
    f.noAnswerReset = true;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.resets() >= 3, 20000);
    QVERIFY(rig.form->VaComm().isOpen());
    QCOMPARE(rig.form->Step(), 99);
    rig.form->connectClick();
    QVERIFY(rig.finished());
}

void TestSenloGuided::portThatDoesNotOpen()
{
    Rig rig;
    QVERIFY(rig.start(24));
    rig.form->CCommPort->setEditText(rig.dir.filePath(QStringLiteral("no-such-tty")));
    rig.form->CCommPortClick();
    rig.form->ButConnectProgramClick();
    QVERIFY(rig.log().endsWith("Could not open Comm Port " + rig.dir.filePath(QStringLiteral("no-such-tty"))));
    // No capture on a port that is not open.
    QCOMPARE(rig.form->Loader().SequenceNumber, quint16(0));
    QVERIFY(!rig.form->BRHProgramTimer().Enabled());
    QVERIFY(rig.form->ButChooseCC->isEnabled());
    QCOMPARE(rig.form->connect->text(), QStringLiteral("Connect"));
}

void TestSenloGuided::disconnectWhileProgramming()
{
    Rig rig;
    QVERIFY(rig.start(24 * 200));
    BootloaderSim::Faults f;
    f.replyDelayMs = 2;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 3, 10000);
    QVERIFY(rig.form->Loader().FirmwareFileOpen());
    rig.form->connectClick();
    QVERIFY(rig.finished());
    QVERIFY(!rig.form->Loader().FirmwareFileOpen());
    QCOMPARE(rig.form->Loader().ActiveSupervisor(), bootloader::TSerialLoader::Supervisor::None);
    QVERIFY(rig.form->Gauge1->isHidden());
    QVERIFY(rig.form->ButChooseCC->isEnabled());
    const int received = rig.target.dataRecordsReceived();
    QTest::qWait(200);
    QVERIFY(rig.target.dataRecordsReceived() <= received + 1); // at most one already on the line
    QVERIFY2(rig.log().endsWith(QStringLiteral("Comm Port Closed\n") + IncompleteWarning), qPrintable(rig.log()));
}

// What is sent is the file as it was read before the erase: a file cut or rewritten on disk while the blocks go
// out changes nothing on the target.
void TestSenloGuided::fileChangedAfterTheErase_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut") << true;
    QTest::newRow("rewritten") << false;
}
void TestSenloGuided::fileChangedAfterTheErase()
{
    QFETCH(bool, cut);
    Rig rig;
    QVERIFY(rig.start(24000));
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.commands().contains(7), 10000);
    QFile file(rig.firmwarePath);
    if (cut) {
        QVERIFY(file.resize(16392));
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(24000, '\x5a')) == 24000);
        file.close();
    }
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 30000);
    QVERIFY2(rig.log().contains(QStringLiteral("Programming Complete")), qPrintable(rig.log()));
    QCOMPARE(rig.target.image().size(), 24000);
    QCOMPARE(rig.target.image(), firmware(24000));
    QVERIFY(rig.log().endsWith(QStringLiteral("Comm Port Closed")));
}

// A run that fails once the target has been erased ends by saying that the controller has no whole program now.
void TestSenloGuided::failedRunSaysTheProgramIsIncomplete_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("failure");
    QTest::newRow("silent to data") << 0 << "FAILED - Comms Timeout Error";
    QTest::newRow("silent to the erase") << 1 << "ERROR - No response to ERASE command";
    QTest::newRow("block rejected") << 2 << "ERROR - Error during Programming";
    QTest::newRow("target restarted") << 3 << "ERROR - System not in Loader Mode";
}
void TestSenloGuided::failedRunSaysTheProgramIsIncomplete()
{
    QFETCH(int, fault);
    QFETCH(QString, failure);
    Rig rig;
    QVERIFY(rig.start(24 * 20));
    BootloaderSim::Faults f;
    f.silentData = fault == 0;
    f.noAnswerErase = fault == 1;
    f.statusOverrides = fault == 2 ? 1 : 0;
    f.overrideStatus = 0x4840;
    f.resetAfterData = fault == 3 ? 5 : 0;
    f.replyDelayMs = fault == 2 ? 2 : 0;
    const int overrides = f.statusOverrides;
    f.statusOverrides = 0;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    if (overrides > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 2, 10000);
        f.statusOverrides = overrides;
        rig.target.setFaults(f);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    const QString log = rig.log();
    QVERIFY2(log.contains(failure), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("Programming Complete")));
    QVERIFY2(log.endsWith(QStringLiteral("Comm Port Closed\n") + IncompleteWarning), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("WARNING")), 1);
    QVERIFY(rig.target.image().size() < 24 * 20);

    // The next run that programs the whole file says nothing of the kind.
    rig.target.setFaults(BootloaderSim::Faults());
    rig.form->BClearStatusClick();
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    QVERIFY2(rig.log().endsWith(QStringLiteral("Comm Port Closed")), qPrintable(rig.log()));
    QVERIFY(!rig.log().contains(QStringLiteral("WARNING")));
    QCOMPARE(rig.target.image(), firmware(24 * 20));
}

// A second loader is refused the device that the first one programs, whatever name it is given for it, and the
// first one's run goes on undisturbed; once the first has let go, the device opens.
void TestSenloGuided::deviceHeldUnderAnyName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("a link to it") << "COM7"
                                  << "link";
    QTest::newRow("its device path") << "link"
                                     << "device";
    QTest::newRow("the same port name") << "COM7"
                                        << "COM7";
}
void TestSenloGuided::deviceHeldUnderAnyName()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    Rig rig;
    QVERIFY(rig.start(24 * 60));
    const QString link = rig.dir.filePath(QStringLiteral("ttyOTHER"));
    QVERIFY(QFile::link(rig.target.portPath(), link));
    const auto nameOf = [&](const QString &which) {
        return which == QLatin1String("link") ? link : which == QLatin1String("device") ? rig.target.portPath() : which;
    };
    BootloaderSim::Faults f;
    f.replyDelayMs = 2;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.form->CCommPort->setEditText(nameOf(first));
    rig.form->CCommPortClick();
    rig.form->ButConnectProgramClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 2, 10000);

    TForm1 other;
    const QString name = nameOf(second);
    other.CCommPort->setEditText(name);
    other.CCommPortClick();
    other.ButConnectProgramClick(); // no file prompt: it would be one the script does not expect
    QVERIFY2(other.Memo1->toPlainText().endsWith(
                 QStringLiteral("Comm Port ") + name +
                 QStringLiteral(" is in use by another program\nCould not open Comm Port ") + name),
             qPrintable(other.Memo1->toPlainText()));
    QVERIFY(!other.VaComm().isOpen());
    QVERIFY(other.ButChooseCC->isEnabled());

    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    // The whole image arrived as sent: nothing of the first run was read by the other loader. (A slow machine may
    // resend a record and meet a late reply, which the log names as an incorrect sequence: that is no sign of it.)
    QVERIFY2(rig.log().contains(QStringLiteral("Programming Complete")), qPrintable(rig.log()));
    QCOMPARE(rig.target.image(), firmware(24 * 60));
    QCOMPARE(rig.prompts->failures(), QStringList());

    // Let go: the other loader opens it now.
    rig.prompts->answerOpenFile(rig.firmwarePath);
    other.CCommPort->setEditText(name);
    other.ButConnectProgramClick();
    QVERIFY2(other.VaComm().isOpen(), qPrintable(other.Memo1->toPlainText()));
    other.connectClick();
    QVERIFY(!other.VaComm().isOpen());
}

// Closing the window mid-run asks first. No: the run goes on to its end. Yes: nothing more goes out, a record on the
// wire is waited for (the window stays, a second close asks nothing), and the operator is told that the controller's
// program is missing or incomplete, as after a failed run.
void TestSenloGuided::closeMidRun_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("agree");
    QTest::newRow("No, a block on the wire") << "block" << false;
    QTest::newRow("Yes, a block on the wire") << "block" << true;
    QTest::newRow("Yes, an erase on the wire") << "erase" << true;
    QTest::newRow("Yes, between two steps") << "between" << true;
}
void TestSenloGuided::closeMidRun()
{
    QFETCH(QString, when);
    QFETCH(bool, agree);
    using Supervisor = bootloader::TSerialLoader::Supervisor;
    // Between two steps the step timer's whole interval is the moment to close in.
    if (when == QLatin1String("between"))
        platform::setTimeScale(1.0);
    const auto restore = qScopeGuard([] { platform::setTimeScale(0.02); });
    Rig rig;
    QVERIFY(rig.start(24 * 80));
    rig.form->show();
    BootloaderSim::Faults f;
    f.replyDelayMs = 2;
    f.noAnswerErase = when == QLatin1String("erase"); // the first erase stays on the wire until it is given up
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.connectAndProgram();
    bootloader::TSerialLoader &loader = rig.form->Loader();
    if (when == QLatin1String("block")) {
        // Once the blocks go out, slow answers keep one on the wire for nearly the whole of each record's turn.
        QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 1, 20000);
        f.replyDelayMs = 20;
        rig.target.setFaults(f);
        QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 3 && loader.BlockOnWire(), 20000);
    } else if (when == QLatin1String("erase"))
        QTRY_VERIFY_WITH_TIMEOUT(loader.ActiveSupervisor() == Supervisor::Erase, 20000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(loader.ProgramIncomplete() && !loader.BlockOnWire() && !loader.FirmwareFileOpen(),
                                 20000);
    const bool onWire = loader.BlockOnWire();
    rig.prompts->answerQuestion(agree ? platform::Button::Yes : platform::Button::No,
                                QStringLiteral("Stop programming and close?"));
    if (agree)
        rig.prompts->expectMessage(QStringLiteral("The program of the Unit/Controller is now missing or incomplete"));
    const bool closed = rig.form->close();
    const int blocksSent = rig.form->BlockCount();
    const QString lastRecord = QString::fromLatin1(loader.LastRecord).trimmed();

    if (!agree) {
        QVERIFY(!closed);
        QVERIFY(rig.form->isVisible());
        QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
        QVERIFY2(rig.log().contains(QStringLiteral("Programming Complete")), qPrintable(rig.log()));
        QCOMPARE(rig.target.image(), firmware(24 * 80));
        QVERIFY(rig.form->close()); // nothing under way: no question
        QCOMPARE(rig.prompts->failures(), QStringList());
        return;
    }
    QCOMPARE(closed, !onWire);
    QCOMPARE(rig.form->ClosePending(), onWire);
    if (onWire) {
        QVERIFY(rig.form->isVisible());
        QVERIFY(rig.form->VaComm().isOpen());
        QVERIFY(!rig.form->close()); // already agreed: asks nothing, still waits
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!rig.form->isVisible() && rig.finished(), qPrintable(rig.log()), 20000);
    QVERIFY2(rig.log().endsWith(QStringLiteral("Comm Port Closed\n") + IncompleteWarning), qPrintable(rig.log()));
    QVERIFY(!rig.log().contains(QStringLiteral("Programming Complete")));
    QCOMPARE(rig.prompts->failures(), QStringList());
    // Nothing went out after the close was agreed; the record on the wire (resends of it included) went whole.
    QCOMPARE(rig.target.lines().last(), lastRecord);
    QCOMPARE(int(rig.target.dataSequences().size()), blocksSent);
    QCOMPARE(rig.target.image(), firmware(24 * 80).left(24 * int(rig.target.dataSequences().size())));
}

// Korvel's Modbus link and Senlo meet one lock on the device, under its port name, its path, its bare name or a link
// to it: whichever holds it, the other is refused, is told who holds it, and sends nothing.
void TestSenloGuided::korvelLinkAndSenloOnOneDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("its device path") << "device";
    QTest::newRow("its bare name") << "bare";
    QTest::newRow("a link to it") << "link";
}
void TestSenloGuided::korvelLinkAndSenloOnOneDevice()
{
    QFETCH(QString, name);
    Rig rig;
    QVERIFY(rig.start(24 * 40));
    const QString link = rig.dir.filePath(QStringLiteral("ttyOTHER"));
    QVERIFY(QFile::link(rig.target.portPath(), link));
    QVERIFY(rig.target.portPath().startsWith(QLatin1String("/dev/")));
    const QString device = name == QLatin1String("device") ? rig.target.portPath()
                           : name == QLatin1String("bare") ? rig.target.portPath().mid(5)
                                                           : link;
    const QString us = QStringLiteral("in use by test_senlo_guided (pid %1)").arg(QCoreApplication::applicationPid());
    platform::ModbusControl korvel;
    korvel.AdapterName = device;
    korvel.CommSettings = QStringLiteral("19200,N,8,1");
    korvel.TimeoutTrans = 100;
    korvel.Function_ = 3;
    korvel.MemStart = QStringLiteral("40001");
    korvel.NodeAddress = QStringLiteral("1");

    // Korvel's link polls: Senlo is refused, and nothing reaches the target.
    korvel.setEnabled(true);
    QCOMPARE(korvel.OpenError(), QString());
    rig.form->CCommPort->setEditText(QStringLiteral("COM7"));
    rig.form->CCommPortClick();
    rig.form->ButConnectProgramClick(); // no file prompt: it would be one the script does not expect
    QVERIFY2(rig.log().endsWith(QStringLiteral(" is ") + us +
                                QStringLiteral("\nComm Port COM7 is in use by another program\nCould not open Comm "
                                               "Port COM7")),
             qPrintable(rig.log()));
    QVERIFY(!rig.form->VaComm().isOpen());
    korvel.setEnabled(false);
    QCOMPARE(rig.target.lines(), QStringList());

    // Senlo programs: Korvel's link is refused and sends nothing; the run goes on undisturbed.
    BootloaderSim::Faults f;
    f.replyDelayMs = 2;
    rig.target.setFaults(f);
    rig.prompts->answerOpenFile(rig.firmwarePath);
    rig.form->ButConnectProgramClick();
    QTRY_VERIFY_WITH_TIMEOUT(rig.target.dataRecordsReceived() >= 2, 10000);
    korvel.setEnabled(true);
    QVERIFY2(korvel.OpenError().contains(us), qPrintable(korvel.OpenError()));
    korvel.RunTransaction();
    QCOMPARE(korvel.Result(), int(platform::ModbusControl::ResultPortError));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.finished(), qPrintable(rig.log()), 20000);
    QVERIFY2(rig.log().contains(QStringLiteral("Programming Complete")), qPrintable(rig.log()));
    // Nothing but Senlo's records reached the target (a busy machine's resend may meet a late reply, which the log
    // names: that is no sign of it).
    QCOMPARE(rig.target.image(), firmware(24 * 40));
    for (const QString &line : rig.target.lines())
        QVERIFY2(line.startsWith(QLatin1Char(':')) || line.startsWith(QLatin1Char('*')), qPrintable(line));
    QCOMPARE(rig.prompts->failures(), QStringList());
}

QTEST_MAIN(TestSenloGuided)
#include "test_senlo_guided.moc"
