// The PC-tool window against the simulated KMR600 unit on a pseudo-terminal: the user-panel lock dialogue as the
// unit's transaction log shows it (not locked, right code, wrong code, cancel, a failed check, a large code, variant
// 1 and a window never shown), and the start of the firmware programmer with the port released and the bus held
// for it while it runs.
#include "gui/busactions.h"
#include "gui/connect_rig.h"
#include "kmr600model.h"
#include "mainwindow/piview.h"
#include "platform/modbuscontrol.h"
#include "platform/process.h"
#include "platform/textfile.h"
#include "simcontroller.h"
#include "support/modbuspanel_testaccess.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

constexpr int WaitMs = 20000;
constexpr int Request = sim::Kmr600PanelLock::DefaultRequest; // as the sample's [ControllerCodes]
const QString LockPrompt = QStringLiteral("Device is locked\nPlease Enter a Code");
const QString OkText = QStringLiteral("Code accepted. The user panel is unlocked.");
const QString WrongText = QStringLiteral("Wrong code. The program will restart.");
const QString NotANumber = QStringLiteral("The code is a whole number from 1 to 65535.");

// A table's fault kind as the unit answers it.
sim::Fault faultOf(int kind)
{
    return kind == sim::Fault::Exception ? sim::Fault::exception(4)
           : kind == sim::Fault::Silence ? sim::Fault::silence()
                                         : sim::Fault::unstored();
}

} // namespace

class TestPIViewLock : public QObject
{
    Q_OBJECT
private:
    sim::SimController m_controller;
    std::unique_ptr<ConnectRig> m_rig;
    int m_first = 0;

    // The unit with its panel lock, then Korvel's port scan on it; pcTool: the system file switches to the PC tool.
    // request, when given, replaces the system file's unlock request; answers are the user's (see dialogue_data).
    bool start(const sim::Kmr600PanelLock &lock, int hardware = 2, bool pcTool = true,
               const QString &request = QString(), const QStringList &answers = {})
    {
        sim::Kmr600Model::install(m_controller, 1, lock);
        m_controller.setIdentification(1, sim::Kmr600Model::identification(hardware));
        m_first = m_controller.nextTransactionNumber();
        m_rig = std::make_unique<ConnectRig>();
        m_rig->set("SerialPorts", "COM1", m_controller.portPath());
        m_rig->set("Ostvang", "PCTool", pcTool ? QStringLiteral("true") : QStringLiteral("false"));
        for (const QString &answer : answers) {
            if (answer == QLatin1String("cancel"))
                m_rig->script->cancelInput(LockPrompt);
            else if (answer.startsWith(QLatin1String("code:")))
                m_rig->script->answerInput(answer.mid(5), LockPrompt);
            else
                m_rig->script->expectMessage(answer.mid(8));
        }
        if (!request.isNull())
            m_rig->set("ControllerCodes", "PanelUnlockRequest", request);
        if (!m_rig->start())
            return false;
        FormMain->ConnectDevice();
        return FormMain->HardwareVariant == hardware && PIViewForm->isVisible() == pcTool;
    }

    bool waitLines(int count)
    {
        return QTest::qWaitFor([&] { return FormMain && FormMain->HeldDatalog.LineCount() >= count; }, WaitMs);
    }

    // The unit's transactions on the lock registers since the start: "R130", "W129=21845".
    QStringList lockTransactions() const
    {
        QStringList seen;
        for (const sim::Transaction &t : m_controller.transactions()) {
            if (t.number < m_first || (t.start != 129 && t.start != 130))
                continue;
            if (t.function == 3)
                seen << QStringLiteral("R%1").arg(t.start) + (t.ok() ? QString() : QStringLiteral(" failed"));
            else if (t.function == 6)
                seen << QStringLiteral("W%1=%2").arg(t.start).arg(t.written.value(0));
        }
        return seen;
    }

    // The event log, the debug log and the files the program end wrote.
    QString logs() const
    {
        QString text = m_rig->eventLog();
        if (FormMain && FormMain->ModbusPanel)
            text += FormMain->ModbusPanel->DebugMemo().join(QLatin1Char('\n'));
        const QDir systemLog(m_rig->root + QStringLiteral("log/systemlog"));
        for (const QString &name : systemLog.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            QStringList lines;
            platform::readTextLines(systemLog.filePath(name), lines);
            text += lines.join(QLatin1Char('\n'));
        }
        return text;
    }

private slots:
    void initTestCase()
    {
        platform::setTimeScale(0.01);
        QString error;
        QVERIFY2(m_controller.start(&error), qPrintable(error));
    }

    void cleanup()
    {
        if (FormMain && FormMain->ModbusPanel) {
            FormMain->StopLog(FormMain->TrafficButton);
            if (!QTest::qWaitFor([] { return TModbusPanelTestAccess::StopRequested(*FormMain->ModbusPanel) == 0; },
                                 WaitMs))
                qWarning("logging did not stop");
        }
        const QStringList failures = m_rig ? m_rig->script->failures() : QStringList();
        m_rig.reset();
        m_controller.clearFaults();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    void dialogue_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("panelCode");
        // The user's answers in order: "code:TEXT" types TEXT, "cancel" cancels the box, "message:TEXT" a message.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("transactions");
        QTest::addColumn<bool>("programEnds");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("unlocked");
        const QString request = QStringLiteral("W129=%1").arg(Request);
        QTest::newRow("not locked: one check, no box")
            << false << 1234 << QStringList{} << QStringList{"R130"} << false << false << true;
        QTest::newRow("right code") << true << 1234 << QStringList{"code:1234", "message:" + OkText}
                                    << QStringList{"R130",   request, "R129",   "W130=1234", "R130",
                                                   "W130=0", "R130",  "W129=0", "R129"}
                                    << false << false << true;
        QTest::newRow("leading zeros are the same code")
            << true << 12 << QStringList{"code:0012", "message:" + OkText}
            << QStringList{"R130", request, "R129", "W130=12", "R130", "W130=0", "R130", "W129=0", "R129"} << false
            << false << true;
        // 40000 reads back as a negative 16-bit number: compared unsigned it is the code.
        QTest::newRow("code above 32767")
            << true << 40000 << QStringList{"code:40000", "message:" + OkText}
            << QStringList{"R130", request, "R129", "W130=40000", "R130", "W130=0", "R130", "W129=0", "R129"} << false
            << false << true;
        QTest::newRow("no whole number is asked again")
            << true << 1234 << QStringList{"code:abc",   "message:" + NotANumber, "code:0",    "message:" + NotANumber,
                                           "code:65536", "message:" + NotANumber, "code:1234", "message:" + OkText}
            << QStringList{"R130", request, "R129", "W130=1234", "R130", "W130=0", "R130", "W129=0", "R129"} << false
            << false << true;
        QTest::newRow("wrong code: four silent lines, the fifth ends and restarts")
            << true << 1234 << QStringList{"code:999", "message:" + WrongText}
            << QStringList{"R130", request, "R129", "W130=999", "R130", "R130",
                           "R130", "R130",  "R130", "W129=0",   "R129"}
            << true << true << false;
        QTest::newRow("cancel ends the program")
            << true << 1234 << QStringList{"cancel"} << QStringList{"R130", "W129=0", "R129"} << true << false << false;
        QTest::newRow("an empty code ends the program")
            << true << 1234 << QStringList{"code:"} << QStringList{"R130", "W129=0", "R129"} << true << false << false;
    }

    void dialogue()
    {
        QFETCH(bool, locked);
        QFETCH(int, panelCode);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, transactions);
        QFETCH(bool, programEnds);
        QFETCH(bool, restart);
        QFETCH(bool, unlocked);
        sim::Kmr600PanelLock lock;
        lock.Locked = locked;
        lock.Code = quint16(panelCode);
        QVERIFY(start(lock, 2, true, QString(), answers));
        platform::ScriptedPrompts &script = *m_rig->script;

        QVERIFY(QTest::qWaitFor([] { return PIViewForm->LockState == 4; }, WaitMs));
        if (programEnds)
            QVERIFY(QTest::qWaitFor([] { return !FormMain->ModbusPanel; }, WaitMs)); // the main window's close
        else
            QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 3)); // no further step
        QCOMPARE(lockTransactions(), transactions);
        QCOMPARE(script.pending(), 0);
        for (const auto &shown : script.shown()) {
            if (shown.kind == platform::PromptKind::Input)
                QVERIFY(shown.secret);
        }
        QCOMPARE(RestartRequested(), restart);
        QCOMPARE(m_controller.holding(1, sim::Kmr600Model::PanelCodeRegister) == 0, unlocked);
        QVERIFY(PIViewForm->EnteredCode.isEmpty());
        // Neither the code nor the request value shows in a log.
        const QString text = logs();
        QVERIFY(!text.contains(QStringLiteral("value -> %1").arg(panelCode)));
        QVERIFY(!text.contains(QStringLiteral("value -> %1").arg(Request)));
        if (locked && !programEnds) // the debug log goes with the program
            QVERIFY(text.contains(QStringLiteral("Sync write register -> 129 value -> ****")));
    }

    // A check that gets no answer asks nothing: the next line checks again.
    void failedCheckIsRetried()
    {
        sim::Kmr600PanelLock lock;
        lock.Locked = true;
        m_controller.failRequests(1, 3, sim::Kmr600Model::PanelCodeRegister, 2, sim::Fault::silence());
        QVERIFY(start(lock, 2, true, QString(), {"code:1234", "message:" + OkText}));
        QVERIFY(QTest::qWaitFor([] { return PIViewForm->LockState == 4; }, WaitMs));
        QCOMPARE(lockTransactions().mid(0, 3), (QStringList{"R130 failed", "R130 failed", "R130"}));
        QCOMPARE(m_controller.holding(1, sim::Kmr600Model::PanelCodeRegister), quint16(0));
        QCOMPARE(m_rig->eventLog().count(QStringLiteral("the user-panel lock could not be read")), 1);
    }

    // The dialogue's end writes refused, unanswered or acknowledged and not kept: the panel is not said to be
    // unlocked while the unit holds the code, and the next line writes them again.
    void endWritesCountedByWhatTheUnitHolds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("refused") << int(sim::Fault::Exception);
        QTest::newRow("no answer") << int(sim::Fault::Silence);
        QTest::newRow("acknowledged, not kept") << int(sim::Fault::Unstored);
    }
    void endWritesCountedByWhatTheUnitHolds()
    {
        QFETCH(int, kind);
        const sim::Fault fault = faultOf(kind);
        sim::Kmr600PanelLock lock;
        lock.Locked = true;
        // The code's own write goes through; the first write that clears it meets the fault.
        std::atomic<bool> armed{false};
        m_controller.setTransactionObserver([&](const sim::Transaction &t) {
            if (t.function == 6 && t.start == sim::Kmr600Model::PanelCodeRegister && t.written.value(0) != 0 &&
                !armed.exchange(true))
                m_controller.failRequests(1, 6, sim::Kmr600Model::PanelCodeRegister, 1, fault);
        });
        QVERIFY(start(lock, 2, true, QString(), {"code:1234", "message:" + OkText}));
        const bool done = QTest::qWaitFor([] { return PIViewForm->LockState == 4; }, WaitMs);
        m_controller.setTransactionObserver(nullptr);
        QVERIFY2(done, qPrintable(lockTransactions().join(' ') + m_rig->eventLog()));
        QVERIFY(armed);
        QCOMPARE(m_rig->eventLog().count(QStringLiteral("the user panel is not unlocked")), 1);
        QCOMPARE(lockTransactions().count(QStringLiteral("W130=0")), 2);
        QCOMPARE(m_controller.holding(1, sim::Kmr600Model::PanelCodeRegister), quint16(0));
        QCOMPARE(m_controller.holding(1, 129), quint16(0));
        QCOMPARE(m_rig->script->pending(), 0);
    }

    // The request and the code refused, unanswered, or the request acknowledged and not kept: it is told, never taken
    // for a wrong code, and both go out again with the next line. (A code acknowledged and not kept is what a wrong
    // code looks like.)
    void codeWritesCountedByWhatTheUnitHolds_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("request refused") << 129 << int(sim::Fault::Exception) << "129 := **** (refused, exception 4)";
        QTest::newRow("request not answered") << 129 << int(sim::Fault::Silence) << "129 := **** (no answer)";
        QTest::newRow("request acknowledged, not kept")
            << 129 << int(sim::Fault::Unstored) << "129 := **** (the unit holds ****)";
        QTest::newRow("code refused") << 130 << int(sim::Fault::Exception) << "130 := **** (refused, exception 4)";
        QTest::newRow("code not answered") << 130 << int(sim::Fault::Silence) << "130 := **** (no answer)";
    }
    void codeWritesCountedByWhatTheUnitHolds()
    {
        QFETCH(int, reg);
        QFETCH(int, kind);
        QFETCH(QString, told);
        sim::Kmr600PanelLock lock;
        lock.Locked = true;
        m_controller.failRequests(1, 6, reg, 1, faultOf(kind));
        QVERIFY(start(lock, 2, true, QString(), {"code:1234", "message:" + OkText}));
        QVERIFY2(QTest::qWaitFor([] { return PIViewForm->LockState == 4; }, WaitMs),
                 qPrintable(lockTransactions().join(' ') + m_rig->eventLog()));
        const QString written = reg == 129 ? QStringLiteral("W129=%1").arg(Request) : QStringLiteral("W130=1234");
        QCOMPARE(lockTransactions().count(written), 2);
        QCOMPARE(m_rig->eventLog().count(QStringLiteral("the code did not reach the user panel")), 1);
        QVERIFY2(m_rig->eventLog().contains(told), qPrintable(m_rig->eventLog()));
        QCOMPARE(m_controller.holding(1, sim::Kmr600Model::PanelCodeRegister), quint16(0));
        QVERIFY(!RestartRequested());
        QCOMPARE(m_rig->script->pending(), 0);
    }

    void noLockStep_data()
    {
        QTest::addColumn<int>("hardware");
        QTest::addColumn<bool>("pcTool");
        QTest::newRow("hardware variant 1") << 1 << true;
        QTest::newRow("window never shown") << 2 << false;
    }

    void noLockStep()
    {
        QFETCH(int, hardware);
        QFETCH(bool, pcTool);
        sim::Kmr600PanelLock lock;
        lock.Locked = true;
        QVERIFY(start(lock, hardware, pcTool));
        if (!pcTool)
            FormMain->StartLog(TBusAction{QStringLiteral("Start logging")}, false,
                               true); // the PC tool starts logging as it shows
        QVERIFY(FormMain->Logging);
        QVERIFY(waitLines(5));
        QVERIFY(lockTransactions().isEmpty());
        QVERIFY(m_rig->script->shown().isEmpty());
    }

    void missingRequestValueWritesNothing_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("missing") << "";
        QTest::newRow("not 16-bit") << "70000";
    }

    void missingRequestValueWritesNothing()
    {
        QFETCH(QString, request);
        sim::Kmr600PanelLock lock;
        lock.Locked = true;
        // Told before a code is asked for.
        QVERIFY(start(lock, 2, true, request, {"message:PanelUnlockRequest"}));
        QVERIFY(QTest::qWaitFor([] { return PIViewForm->LockState == 4; }, WaitMs));
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 2));
        QCOMPARE(lockTransactions(), QStringList{"R130"});
        QVERIFY(m_rig->eventLog().contains(QStringLiteral("PanelUnlockRequest")));
        QVERIFY(FormMain->ModbusPanel); // the program goes on
    }

    void firmwareStartsWithThePortReleased()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        QVERIFY(FormMain->Logging);
        // A stub programmer that writes down its arguments, folder and environment.
        const QString folder = m_rig->root + QStringLiteral("sw_upgrade/");
        QVERIFY(QDir().mkpath(folder));
        const QString stub = folder + TPIViewForm::SenloFileName;
        const QString record = folder + QStringLiteral("started.txt");
        QVERIFY(testsupport::writeFile(
            stub, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$#\" \"$PWD\" \"${KORVEL_ROOT-none}\" > started.txt.part\n"
                  "mv started.txt.part started.txt\n"));
        QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        bool loggingAtStart = true, portOpenAtStart = true;
        QString startedPath;
        PIViewForm->StartFirmware = [&](const QString &path, qint64 *pid) {
            loggingAtStart = FormMain->Logging;
            portOpenAtStart = FormMain->ModbusPanel->ModbusControl()->Enabled();
            startedPath = path;
            return platform::StartDetached(path, pid);
        };
        PIViewForm->Firmware->trigger();
        QCOMPARE(startedPath, stub);
        QVERIFY(!loggingAtStart);
        QVERIFY(!portOpenAtStart);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(record); }, WaitMs));
        QCOMPARE(QString::fromUtf8(testsupport::readFile(record)).trimmed(),
                 QStringLiteral("0|%1|none").arg(QDir(folder).absolutePath()));
        QVERIFY(!FormMain->Logging); // stays off while Senlo has the port
        QVERIFY(m_rig->eventLog().contains(QStringLiteral("Logging stopped and the port closed")));
        // The window says that its values are those from before the stop, and why, until lines come again.
        QVERIFY(!PIViewForm->NotLiveNotice->isHidden());
        QVERIFY(PIViewForm->NotLiveNotice->text().contains(QStringLiteral("firmware programmer")));
        // Logging starts again only once the programmer has let go of the port.
        QVERIFY(QTest::qWaitFor([] { return !PIViewForm->FirmwareRunning(); }, WaitMs));
        m_rig->script->answerQuestion(platform::Button::No);
        PIViewForm->StartStopLog->trigger();
        QCOMPARE(m_rig->script->pending(), 0);
        QVERIFY(FormMain->Logging);
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 1));
        QVERIFY(PIViewForm->NotLiveNotice->isHidden());
    }

    // Logging started again after the programmer, and the unit silent (a failed flash, a reboot): the notice names
    // the silent unit, not the programmer, whose advice would stop the logging again.
    void silentUnitAfterTheFirmwareIsToldAsSuch()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        PIViewForm->StartFirmware = [](const QString &, qint64 *) { return true; };
        const QString folder = m_rig->root + QStringLiteral("sw_upgrade/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(testsupport::writeFile(folder + TPIViewForm::SenloFileName, "#!/bin/sh\nexit 0\n"));
        QVERIFY(QFile::setPermissions(folder + TPIViewForm::SenloFileName,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        PIViewForm->Firmware->trigger();
        QVERIFY(!FormMain->Logging);
        m_controller.setFault(1, sim::Fault::silence());
        m_rig->script->answerQuestion(platform::Button::No);
        PIViewForm->StartStopLog->trigger();
        QVERIFY(FormMain->Logging);
        QVERIFY(QTest::qWaitFor(
            [] { return PIViewForm->NotLiveNotice->text().contains(QStringLiteral("the unit does not answer")); },
            WaitMs));
        QVERIFY(!PIViewForm->NotLiveNotice->isHidden());
    }

    // One programmer at a time: while the one started runs, Firmware is refused and says so; once it has ended the
    // next click starts it again.
    void firmwareRunsOnceAtATime()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        const QString folder = m_rig->root + QStringLiteral("sw_upgrade/");
        QVERIFY(QDir().mkpath(folder));
        const QString stub = folder + TPIViewForm::SenloFileName;
        const QString starts = folder + QStringLiteral("starts.txt");
        const QString release = folder + QStringLiteral("release");
        const QString ended = folder + QStringLiteral("ended");
        // Runs until the test lets it go (at most half a minute).
        QVERIFY(testsupport::writeFile(stub,
                                       "#!/bin/sh\necho started >> starts.txt\ni=0\n"
                                       "while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                       "rm -f release\ntouch ended\n"));
        QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto startCount = [&] {
            return QString::fromUtf8(testsupport::readFile(starts)).count(QStringLiteral("started"));
        };
        PIViewForm->Firmware->trigger();
        QVERIFY(QTest::qWaitFor([&] { return startCount() == 1; }, WaitMs));
        m_rig->script->expectMessage(QStringLiteral("already running"));
        PIViewForm->Firmware->trigger();
        QCOMPARE(m_rig->script->pending(), 0);
        QVERIFY(testsupport::writeFile(release, ""));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ended); }, WaitMs));
        QCOMPARE(startCount(), 1);
        // Ended: the next click starts it.
        QVERIFY(QTest::qWaitFor([] { return !PIViewForm->FirmwareRunning(); }, WaitMs));
        PIViewForm->FirmwareClick();
        QVERIFY(QTest::qWaitFor([&] { return startCount() == 2; }, WaitMs));
        QVERIFY(testsupport::writeFile(release, ""));
    }

    // While the programmer runs it holds the unit's port: every action of the main window that would take the bus
    // is refused, a logging stop too, nothing reaches the unit, and the notice does not offer what is refused. Once
    // the programmer has ended, logging starts as before.
    // Firmware clicked while the logging auto-start is due: the auto-start waits for the programmer's end, then
    // starts logging; nothing reaches the unit meanwhile.
    void autoStartWaitsForTheProgrammersEnd()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        const QString folder = m_rig->root + QStringLiteral("sw_upgrade/");
        QVERIFY(QDir().mkpath(folder));
        const QString stub = folder + TPIViewForm::SenloFileName;
        QVERIFY(testsupport::writeFile(stub,
                                       "#!/bin/sh\ni=0\n"
                                       "while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"));
        QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Due at once: it would come while the port is released for the programmer.
        FormMain->TimerLogAutostart->setInterval(1);
        FormMain->TimerLogAutostart->setEnabled(true);
        PIViewForm->Firmware->trigger();
        QVERIFY(PIViewForm->FirmwareRunning());
        QVERIFY(!FormMain->TimerLogAutostart->Enabled());
        const int first = m_controller.nextTransactionNumber();
        // The live watch has looked at the programmer at least once more: still held.
        QVERIFY(QTest::qWaitFor([&] { return PIViewForm->NotLiveNotice->isVisible(); }, WaitMs));
        QVERIFY(!FormMain->TimerLogAutostart->Enabled());
        QVERIFY(!FormMain->Logging);
        QCOMPARE(m_controller.nextTransactionNumber(), first);
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("release"), ""));
        QVERIFY(QTest::qWaitFor([] { return FormMain->Logging; }, WaitMs));
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 1));
        QCOMPARE(m_rig->script->pending(), 0);
    }

    void firmwareHoldsTheBusWhileItRuns()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        const QString folder = m_rig->root + QStringLiteral("sw_upgrade/");
        QVERIFY(QDir().mkpath(folder));
        const QString stub = folder + TPIViewForm::SenloFileName;
        const QString release = folder + QStringLiteral("release");
        const QString ended = folder + QStringLiteral("ended");
        QVERIFY(testsupport::writeFile(stub,
                                       "#!/bin/sh\ni=0\n"
                                       "while [ ! -e release ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                       "touch ended\n"));
        QVERIFY(QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        PIViewForm->Firmware->trigger();
        QVERIFY(PIViewForm->FirmwareRunning());
        QVERIFY(!FormMain->Logging);
        const QString startAgain = QStringLiteral("Start/Stop Log starts it again");
        QVERIFY(!PIViewForm->NotLiveNotice->isHidden());
        QVERIFY2(PIViewForm->NotLiveNotice->text().contains(QStringLiteral("once it has finished")),
                 qPrintable(PIViewForm->NotLiveNotice->text()));
        QVERIFY(!PIViewForm->NotLiveNotice->text().contains(startAgain));

        const int first = m_controller.nextTransactionNumber();
        const QString refusal =
            QStringLiteral(" is not possible now: the firmware programmer holds the unit (it is programming the "
                           "controller).");
        QList<busactions::Action> actions = busactions::refusedActions();
        actions += busactions::loggingButton();
        for (const busactions::Action &action : std::as_const(actions)) {
            m_rig->script->expectMessage(refusal);
            action.trigger();
            QVERIFY2(m_rig->script->pending() == 0, action.name);
            QVERIFY2(m_rig->script->failures().isEmpty(), action.name);
            QVERIFY2(!FormMain->Logging, action.name);
            QVERIFY2(!FormMain->ModbusPanel->ModbusControl()->Enabled(), action.name);
            QVERIFY2(PIViewForm->isVisible(), action.name);
            QVERIFY2(!PIViewForm->NotLiveNotice->text().contains(startAgain), action.name);
        }
        QCOMPARE(m_controller.nextTransactionNumber(), first);
        QVERIFY(PIViewForm->FirmwareRunning());

        // Ended: the notice says how logging starts again, and it does.
        QVERIFY(testsupport::writeFile(release, ""));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(ended) && !PIViewForm->FirmwareRunning(); }, WaitMs));
        QVERIFY(QTest::qWaitFor([&] { return PIViewForm->NotLiveNotice->text().contains(startAgain); }, WaitMs));
        m_rig->script->answerQuestion(platform::Button::No);
        PIViewForm->StartStopLog->trigger();
        QCOMPARE(m_rig->script->pending(), 0);
        QVERIFY(FormMain->Logging);
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 1));
        QVERIFY(PIViewForm->NotLiveNotice->isHidden());
    }

    void missingFirmwareChangesNothing()
    {
        QVERIFY(start(sim::Kmr600PanelLock()));
        QVERIFY(FormMain->Logging);
        bool started = false;
        PIViewForm->StartFirmware = [&](const QString &, qint64 *) { return started = true; };
        m_rig->script->expectMessage(QStringLiteral("Firmware exec not found"));
        PIViewForm->FirmwareClick();
        QVERIFY(!started);
        QVERIFY(FormMain->Logging);
        QVERIFY(PIViewForm->NotLiveNotice->isHidden());
        QVERIFY(FormMain->ModbusPanel->ModbusControl()->Enabled());
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 2));
    }
};

QTEST_MAIN(TestPIViewLock)
#include "test_piview_lock.moc"
