// The guided programming run of the loader window against the simulated bootloader on a pseudo-terminal.

#include "bootloader/form1.h"
#include "bootloadersim.h"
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
}

QTEST_MAIN(TestSenloGuided)
#include "test_senlo_guided.moc"
