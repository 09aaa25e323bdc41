// The port scan of the main window against simulated controllers on pseudo-terminals: which port is asked when,
// retries, further node addresses, the identification and the profile it loads.
#include "gui/connect_rig.h"
#include "mainwindow/setupdialog.h"
#include "simcontroller.h"

#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <vector>

using sim::Fault;
using sim::SimController;

// Registering sim::Fault with the meta-type system lets QTest::addColumn<Fault> and QFETCH carry
// faults through the data table of scanOverThreePorts.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// Node addresses of the function-17 requests the controller received, in order.
QList<int> pingNodes(const SimController &controller)
{
    QList<int> nodes;
    // Only Modbus function 17 (report server ID), the request the scan sends, is kept. Later
    // traffic such as reads after a profile loads is skipped, so list sizes count pings alone and
    // keep the order the controller received them in.
    for (const sim::Transaction &t : controller.transactions()) {
        if (t.function == 17)
            nodes << t.node;
    }
    return nodes;
}

// The ports the link pinged, in order.
QStringList pingedPorts(const TFormMain &form)
{
    QStringList ports;
    // The prefix must match the debug memo text exactly, double space included. The port is
    // whatever follows it, so "Ping device:  PortNum -> COM3" yields "COM3".
    const QString mark = QStringLiteral("Ping device:  PortNum -> ");
    for (const QString &line : form.ModbusPanel->DebugMemo()) {
        if (line.startsWith(mark))
            ports << line.mid(mark.size());
    }
    return ports;
}

} // namespace

class TestConnectScan : public QObject
{
    Q_OBJECT

    // Controllers on COM1..COMn, node 1 (and 2 when asked) each.
    std::vector<std::unique_ptr<SimController>> m_sims;

    // Controller i is started and written as the device of COM(i+1) in [SerialPorts], so a scan
    // that opens COM2 reaches the second controller. On the first failure it returns false and
    // keeps only the controllers fully set up before it.
    bool startSims(ConnectRig &rig, int count, bool withNode2 = false)
    {
        // Dropping earlier controllers first keeps vector index n-1 tied to COMn, which sim()
        // relies on.
        m_sims.clear();
        for (int i = 0; i < count; ++i) {
            auto controller = std::make_unique<SimController>();
            QString error;
            if (!controller->start(&error)) {
                qWarning("%s", qPrintable(error));
                return false;
            }
            controller->addNode(1);
            if (withNode2)
                controller->addNode(2);
            if (!rig.set("SerialPorts", QStringLiteral("COM%1").arg(i + 1).toLatin1().constData(),
                         controller->portPath()))
                return false;
            // A controller is kept only after its port name was written, so every entry in m_sims
            // is reachable by its COM name.
            m_sims.push_back(std::move(controller));
        }
        return true;
    }
    // The argument is the COM number, 1-based. std::vector::at throws for numbers outside
    // 1..count.
    SimController &sim(int comNumber) { return *m_sims.at(comNumber - 1); }

    // Asserts that every scripted prompt was met and none is left over, and that the scan left no
    // state behind: ping mode 0, scan state 0, an empty port list and a hidden progress bar.
    static void verifyClean(ConnectRig &rig)
    {
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(FormMain->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(FormMain->ScanState, 0);
        QVERIFY(FormMain->PortList.isEmpty());
        QVERIFY(FormMain->FileProgressBar->isHidden());
    }

private slots:
    // Runs after each test function and each data row, so no controller outlives its rig's port
    // settings.
    void cleanup() { m_sims.clear(); }

    void startFindsTheDeviceAndLoadsItsProfile()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 1));
        // Nothing here calls ConnectDevice. The load follows from start(true), so the test waits
        // for it with QTRY_VERIFY and then expects the init timer to be off.
        TFormMain *form = rig.start(true);
        QVERIFY(form);

        QTRY_VERIFY(form->ProfileLoaded);
        QVERIFY(!form->InitTimer->Enabled());
        verifyClean(rig);
        QVERIFY(rig.script->shown().isEmpty());
        // Exactly one ping to node 1 and one pinged port: the first answer ends the scan without
        // retries.
        QCOMPARE(pingNodes(sim(1)), QList<int>{1});
        QCOMPARE(pingedPorts(*form), QStringList{QStringLiteral("COM1")});
        QVERIFY(form->DeviceIdentified);
        QCOMPARE(form->HardwareVariant, 1);
        QVERIFY(form->ProfileLoaded);
        QCOMPARE(Splashscreen->CurrentInifilesPath.ProfileFile, rig.profile());
        QCOMPARE(form->ProfilePath, rig.profile());
        QCOMPARE(form->windowTitle(), rig.profile());
        QCOMPARE(form->ModbusPanel->ProfileFile(), rig.profile());
        QCOMPARE(form->ModbusPanel->Devices().Count(), 1);
        QCOMPARE(form->GraphPointLines.size(), 10);
        QCOMPARE(form->ErrorLogRequests.size(), 1);
        QVERIFY(!form->TimerLogAutostart->Enabled());
        QVERIFY(!form->Logging);
    }

    void identificationPicksTheProfile_data()
    {
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QString>("modelProfile"); // [ModelProfile] 600_1, when not null
        QTest::addColumn<int>("message");          // [TestfileComport] position; -1: the profile loads
        QTest::addColumn<QString>("tail");         // after the message; "@" stands for the program folder
        QTest::addColumn<int>("variant");
        QTest::newRow("model 600, hardware 1") << "0000000401070258" << QString() << -1 << QString() << 1;
        QTest::newRow("model 600, hardware 2") << "0000000402070258" << QString() << -1 << QString() << 2;
        QTest::newRow("family not listed") << "0000000501070258" << QString() << 6 << " 5\n1\n7\n600\n" << 1;
        QTest::newRow("model not listed") << "0000000401070259" << QString() << 5 << " 4\n1\n7\n601\n" << 1;
        QTest::newRow("hardware not listed") << "0000000403070258" << QString() << 5 << " 4\n3\n7\n600\n" << 1;
        // The identification is the same as the first row's, but [ModelProfile] 600_1 names
        // unit700. The expected message therefore ends with that name under the program folder's
        // profile directory.
        QTest::newRow("profile file missing") << "0000000401070258"
                                              << "unit700" << 4 << " @profile/unit700" << 1;
        // An answer too short to hold the identification: the message repeats the received bytes
        // as hex digits.
        QTest::newRow("answer too short") << "00000004" << QString() << 6 << " 00000004" << 1;
    }
    void identificationPicksTheProfile()
    {
        QFETCH(QString, identification);
        QFETCH(QString, modelProfile);
        QFETCH(int, message);
        QFETCH(QString, tail);
        QFETCH(int, variant);
        ConnectRig rig;
        QVERIFY(startSims(rig, 1));
        // fromHex turns the row's hex text into the bytes that node 1 returns to function 17.
        sim(1).setIdentification(1, QByteArray::fromHex(identification.toLatin1()));
        if (!modelProfile.isNull())
            QVERIFY(rig.set("ModelProfile", "600_1", modelProfile));
        // Every failing row shows a message and then an open-file prompt. Answering the prompt
        // with a null string leaves the profile unloaded, which the checks below expect.
        if (message >= 0)
            rig.script->expectMessage().answerOpenFile(QString());
        TFormMain *form = rig.start();
        QVERIFY(form);

        // The checks follow without waiting, so ConnectDevice must have finished the whole scan
        // when it returns.
        form->ConnectDevice();

        verifyClean(rig);
        // The answering port is stored as the adapter even when no profile could be chosen.
        QCOMPARE(platform::IniFile(rig.systemFile()).readString("CommInitModbus", "CommAdapter"),
                 QStringLiteral("COM1"));
        QCOMPARE(form->HardwareVariant, variant);
        QCOMPARE(form->DeviceIdentified, message < 0);
        QCOMPARE(form->ProfileLoaded, message < 0);
        if (message < 0) {
            QVERIFY(rig.script->shown().isEmpty());
            QCOMPARE(Splashscreen->CurrentInifilesPath.ProfileFile, rig.profile());
            return;
        }
        QVERIFY(Splashscreen->CurrentInifilesPath.ProfileFile.isEmpty());
        QCOMPARE(rig.script->shown().size(), 2);
        // The expected text is the rig's message for the row's position plus the tail with "@"
        // replaced. For example, with root "/r/" message 4 ends in " /r/profile/unit700".
        QCOMPARE(rig.script->shown().at(0).text, rig.comportMessage(message) + tail.replace("@", rig.root));
        QCOMPARE(rig.script->shown().at(1).kind, platform::PromptKind::OpenFile);
    }

    // Only the third port answers; a silent controller is asked three times, one that refuses once.
    void scanOverThreePorts_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("pingsEach");
        // A silent controller gets the first try plus two retries, 3 pings. An exception or a bad
        // CRC ends the port after 1 ping.
        QTest::newRow("no reply: retried twice") << Fault::silence() << 3;
        QTest::newRow("exception: next port at once") << Fault::exception(sim::ServerDeviceFailure) << 1;
        QTest::newRow("bad CRC: next port at once") << Fault::corruptCrc() << 1;
    }
    void scanOverThreePorts()
    {
        QFETCH(Fault, fault);
        QFETCH(int, pingsEach);
        ConnectRig rig;
        QVERIFY(startSims(rig, 3));
        sim(1).setFault(1, fault);
        sim(2).setFault(1, fault);
        // The bytes before the scan, so the compare below catches any change besides the adapter
        // line.
        const QByteArray before = testsupport::readFile(rig.systemFile());
        TFormMain *form = rig.start();
        QVERIFY(form);

        form->ConnectDevice();

        verifyClean(rig);
        QVERIFY(rig.script->shown().isEmpty());
        QCOMPARE(pingNodes(sim(1)).size(), pingsEach);
        QCOMPARE(pingNodes(sim(2)).size(), pingsEach);
        QCOMPARE(pingNodes(sim(3)), QList<int>{1});
        QVERIFY(form->DeviceIdentified);
        // Only the adapter line of the system file changed.
        QByteArray expected = before;
        // The rig's file holds CommAdapter=COM1, so this one replacement gives the whole expected
        // file. If that line were absent, replace would change nothing and the compare would fail.
        expected.replace("CommAdapter=COM1", "CommAdapter=COM3");
        QCOMPARE(testsupport::readFile(rig.systemFile()), expected);
    }

    void noReplyTwiceThenFoundOnTheSamePort()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 2));
        // Node 1 stays silent for its next two requests and then answers, so the retries on COM1
        // find it before the scan moves on.
        sim(1).failNext(1, 2, Fault::silence());
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        verifyClean(rig);
        // Two silent pings plus the answered third, the last try the scan makes on one port.
        QCOMPARE(pingNodes(sim(1)), QList<int>({1, 1, 1}));
        QVERIFY(pingNodes(sim(2)).isEmpty());
        QVERIFY(form->DeviceIdentified);
    }

    // The stored adapter swaps places with the first port; the others keep theirs.
    void storedAdapterIsAskedFirst_data()
    {
        QTest::addColumn<bool>("com3Answers");
        QTest::newRow("COM3 answers") << true;
        QTest::newRow("COM3 and COM2 refuse, COM1 answers") << false;
    }
    void storedAdapterIsAskedFirst()
    {
        QFETCH(bool, com3Answers);
        ConnectRig rig;
        QVERIFY(startSims(rig, 3));
        QVERIFY(rig.set("CommInitModbus", "CommAdapter", QStringLiteral("COM3")));
        if (!com3Answers) {
            sim(3).setFault(1, Fault::exception(sim::ServerDeviceFailure));
            sim(2).setFault(1, Fault::exception(sim::ServerDeviceFailure));
        }
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        verifyClean(rig);
        // With COM3 stored, the order COM1, COM2, COM3 becomes COM3, COM2, COM1: COM3 and COM1
        // trade places and COM2 stays in the middle.
        QCOMPARE(pingedPorts(*form),
                 com3Answers ? QStringList{QStringLiteral("COM3")}
                             : QStringList({QStringLiteral("COM3"), QStringLiteral("COM2"), QStringLiteral("COM1")}));
        QCOMPARE(pingNodes(sim(3)).size(), 1);
        QCOMPARE(pingNodes(sim(2)).size(), com3Answers ? 0 : 1);
        QCOMPARE(pingNodes(sim(1)).size(), com3Answers ? 0 : 1);
        // The stored adapter becomes the port that answered, COM1 when COM3 and COM2 refuse.
        QCOMPARE(platform::IniFile(rig.systemFile()).readString("CommInitModbus", "CommAdapter"),
                 com3Answers ? QStringLiteral("COM3") : QStringLiteral("COM1"));
    }

    // With the first address every port is asked once; for the second the first port is asked twice.
    void furtherAutoloadIdThenNoDevice()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 3, true));
        // ID2 gives a second node address to try once no port answers for node 1.
        QVERIFY(rig.set("AutoloadID", "ID2", QStringLiteral("2")));
        for (int com = 1; com <= 3; ++com) {
            // Both nodes refuse on every port, so each ping gets a single answer and the scan runs
            // through both addresses without retries.
            sim(com).setFault(1, Fault::exception(sim::ServerDeviceFailure));
            sim(com).setFault(2, Fault::exception(sim::ServerDeviceFailure));
        }
        rig.script->expectMessage(rig.comportMessage(3)).answerOpenFile(QString());
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        verifyClean(rig);
        QCOMPARE(pingNodes(sim(1)), QList<int>({1, 2, 2}));
        QCOMPARE(pingNodes(sim(2)), QList<int>({1, 2}));
        QCOMPARE(pingNodes(sim(3)), QList<int>({1, 2}));
        // Index 1 is the second address, the one in use when the scan gave up.
        QCOMPARE(form->ModbusPanel->AutoloadIndex(), 1);
        QVERIFY(!form->ProfileLoaded);
        QCOMPARE(platform::IniFile(rig.systemFile()).readString("CommInitModbus", "CommAdapter"),
                 QStringLiteral("COM1"));
    }

    // A name the link cannot open must not send the ping out on the port opened before it.
    void portWithoutNumberIsNotAskedOnTheOldPort()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 1));
        QVERIFY(rig.set("SerialPorts", "COM2", QStringLiteral("/no/such/device")));
        QVERIFY(rig.set("SerialPorts", "COM3", QStringLiteral("/no/such/device")));
        // COM0 leads to the same controller as COM1. Any second function-17 request the controller
        // records would therefore mean COM0's ping went out on the port still open from COM1.
        QVERIFY(rig.set("SerialPorts", "COM0", sim(1).portPath()));
        // Scan order COM3, COM2, COM1, COM0: COM0 comes right after the controller's port.
        QVERIFY(rig.set("CommInitModbus", "CommAdapter", QStringLiteral("COM3")));
        // Only the first ping is refused, so the controller would answer a second one.
        sim(1).failNext(1, 1, Fault::exception(sim::ServerDeviceFailure));
        rig.script->expectMessage(rig.comportMessage(3)).answerOpenFile(QString());
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        verifyClean(rig);
        QCOMPARE(pingNodes(sim(1)), QList<int>{1});
        QVERIFY(!form->DeviceIdentified);
        // Nothing answered, so the adapter stays at the stored COM3.
        QCOMPARE(platform::IniFile(rig.systemFile()).readString("CommInitModbus", "CommAdapter"),
                 QStringLiteral("COM3"));
    }

    void typedIdPingThenScan()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 1));
        // The typed ID "1" answers the prompt. The identification of node 1 then shows as a
        // message, which the script must see with this exact text.
        rig.script->answerInput(QStringLiteral("1"), QStringLiteral("Please type Modbus ID"))
            .expectMessage(QStringLiteral("4\n1\n7\n600"));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings()); // the ping takes the set-up dialog's port
        form->PingById();
        // The ping by ID ends asynchronously. QTRY_VERIFY waits until its mode flag drops before
        // the scan state is checked.
        QTRY_VERIFY(!form->PingByIdMode);
        QCOMPARE(form->ScanState, 0);
        // The input prompt and the identification message.
        QCOMPARE(rig.script->shown().size(), 2);
        QCOMPARE(rig.script->shown().at(1).text, QStringLiteral("4\n1\n7\n600"));

        form->ScanForDevice1Click();
        verifyClean(rig);
        // One ping from the typed ID and one from the scan, both to node 1.
        QCOMPARE(pingNodes(sim(1)), QList<int>({1, 1}));
        QVERIFY(form->DeviceIdentified);
    }

    void logAutoStartAfterTheLoad()
    {
        ConnectRig rig;
        QVERIFY(startSims(rig, 1));
        QVERIFY(rig.set("LogAutoStart", "Enabled", QStringLiteral("true")));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(form->LogAutoStart);
        // Called directly rather than waiting for the timer. The device is identified before it
        // returns, and the autostart timer is then armed.
        form->InitTimerTimer();
        QVERIFY(form->DeviceIdentified);
        QVERIFY(form->TimerLogAutostart->Enabled());
        // Logging begins when the autostart timer fires, and that turns the timer off.
        QTRY_VERIFY(form->Logging);
        QVERIFY(!form->TimerLogAutostart->Enabled());
        // More than the single identification request, so polling has started. This wait allows up
        // to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(sim(1).transactionCount() >= 3, 10000);
        // Stopped here so the test ends with no logging running.
        form->StopLog(form->TrafficButton);
    }
};

QTEST_MAIN(TestConnectScan)
#include "test_connect_scan.moc"
