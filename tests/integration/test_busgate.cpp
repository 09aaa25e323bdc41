// Every way into polling asks the unit's owners through the gate the link holds: the logging button and F5, the
// logging auto-start, a tool's own start through the tool host, and the link's reopen of a lost port. Each caller
// with each answer: a refusal is asked once, before anything changes, and leaves the bus untouched.
#include "gui/connect_rig.h"
#include "integration/linkrig.h"
#include "link/busaction.h"
#include "link/modbuspanel.h"
#include "mainwindow/formmain_toolhost.h"
#include "mainwindow/forms.h"
#include "platform/inifile.h"
#include "platform/inifile.h"
#include "platform/modbuscontrol.h"
#include "simcontroller.h"
#include "tools/testform.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <functional>

using platform::Button;
using sim::SimController;

namespace {

constexpr int WaitMs = 15000;

// The owners as the link sees them: answers as told, and keeps what it was asked.
class FakeGate : public TBusGate
{
public:
    bool AgreeToBusAction(const TBusAction &Action) override
    {
        Asked << Action.Name;
        return Agree;
    }
    bool Agree = true;
    QStringList Asked;
};

QByteArray oneDevice()
{
    return "[Device Unit 1]\r\nEnable=true\r\nR1=1;3;0;3;Unit 1 Setpoints;\r\nW1=1;6;0;1;Unit 1 Setpoints;\r\n"
           "[Unit 1 Setpoints]\r\nH000=Operating mode;;0;4;0;0;0;3;7;\r\n";
}

bool linkClosed(const TModbusPanel &link)
{
    return !link.ModbusControl()->Enabled() && !link.StopPending() && !link.CycleUnderWay();
}

// The simulated unit with one device, and the main window started on it.
struct GateRig
{
    SimController sim;
    ConnectRig rig;
    TFormMain *form = nullptr;
    bool start()
    {
        QString error;
        const QString profile = rig.root + QStringLiteral("profile/gatetest.pls");
        if (!sim.start(&error) || !testsupport::writeFile(profile, oneDevice()) || !sim.loadProfile(profile, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        form = rig.startOn(sim.portPath(), profile);
        return form != nullptr;
    }
};

} // namespace

class TestBusGate : public QObject
{
    Q_OBJECT

private slots:
    void startCallersAskTheOwners_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("action"); // the name the owners are asked with
        const struct
        {
            const char *caller, *action;
        } callers[] = {{"logging button", "Start/Stop logging (F5)"},
                       {"F5", "Start/Stop logging (F5)"},
                       {"auto-start timer", "Log auto-start"},
                       {"tool's own start", "Start logging"}};
        for (const auto &c : callers) {
            for (const bool agree : {true, false})
                QTest::addRow("%s, %s", c.caller, agree ? "agreed" : "refused")
                    << QString::fromLatin1(c.caller) << agree << QString::fromLatin1(c.action);
        }
    }
    void startCallersAskTheOwners()
    {
        QFETCH(QString, caller);
        QFETCH(bool, agree);
        QFETCH(QString, action);
        GateRig unit;
        QVERIFY(unit.start());
        SimController &sim = unit.sim;
        ConnectRig &rig = unit.rig;
        TFormMain *form = unit.form;
        TModbusPanel &link = *form->ModbusPanel;
        // The identification ping is over and the port closed: what goes on the bus now is the caller's.
        QVERIFY(QTest::qWaitFor([&] { return linkClosed(link); }, WaitMs));
        QVERIFY(!form->Logging);
        FakeGate gate;
        gate.Agree = agree;
        link.SetBusGate(&gate);
        const int first = sim.nextTransactionNumber();

        // The button's start asks to clear the graph, only once the owners agreed.
        if (agree && (caller == QLatin1String("logging button") || caller == QLatin1String("F5")))
            rig.script->answerQuestion(Button::No, QStringLiteral("clear the graph"));
        if (caller == QLatin1String("logging button"))
            form->TrafficButton->click();
        else if (caller == QLatin1String("F5"))
            form->StartLog1->trigger();
        else if (caller == QLatin1String("auto-start timer"))
            form->TimerLogAutostartTimer();
        else
            MainToolHost->StartLog(false, true, TestForm);

        QCOMPARE(gate.Asked, QStringList{action});
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        if (agree) {
            QVERIFY(QTest::qWaitFor([&] { return sim.nextTransactionNumber() > first + 1; }, WaitMs));
            QVERIFY(link.Polling());
            QVERIFY(form->Logging);
        } else {
            // Refused before anything changed: the port stays closed, no request is due, logging is off.
            QVERIFY(linkClosed(link));
            QVERIFY(!link.Polling());
            QVERIFY(!link.PollArmed());
            QVERIFY(!form->Logging);
            QCOMPARE(sim.nextTransactionNumber(), first);
        }
        QCOMPARE(rig.script->pending(), 0);
        link.SetBusGate(nullptr);
    }

    // The auto-start that comes while logging runs (a tool started it for its unit) leaves that datalog alone.
    void autoStartLeavesRunningLoggingAlone()
    {
        GateRig unit;
        QVERIFY(unit.start());
        ConnectRig &rig = unit.rig;
        TFormMain *form = unit.form;
        TModbusPanel &link = *form->ModbusPanel;
        QVERIFY(QTest::qWaitFor([&] { return linkClosed(link); }, WaitMs));
        MainToolHost->StartLog(false, true, TestForm);
        QVERIFY(QTest::qWaitFor([&] { return form->HeldDatalog.LineCount() >= 2; }, WaitMs));
        FakeGate gate;
        link.SetBusGate(&gate);
        const int lines = form->HeldDatalog.LineCount();
        form->TimerLogAutostartTimer();
        QVERIFY(gate.Asked.isEmpty());
        QVERIFY(form->HeldDatalog.LineCount() >= lines);
        QVERIFY(QDir(rig.root + QStringLiteral("log/userlog")).entryList({QStringLiteral("*partial*")}).isEmpty());
        QCOMPARE(rig.script->pending(), 0);
        link.SetBusGate(nullptr);
    }

    // The button's stop lets the user get out: asked as such, once; refused, logging and the cycle go on.
    void stopByTheButtonAsksTheOwners_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("agreed") << true;
        QTest::newRow("refused") << false;
    }
    void stopByTheButtonAsksTheOwners()
    {
        QFETCH(bool, agree);
        GateRig unit;
        QVERIFY(unit.start());
        SimController &sim = unit.sim;
        ConnectRig &rig = unit.rig;
        TFormMain *form = unit.form;
        TModbusPanel &link = *form->ModbusPanel;
        QVERIFY(QTest::qWaitFor([&] { return linkClosed(link); }, WaitMs));
        QVERIFY(form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true));
        QVERIFY(QTest::qWaitFor([&] { return link.Polling() && form->Logging; }, WaitMs));
        struct TGetOutGate : FakeGate
        {
            bool AgreeToBusAction(const TBusAction &Action) override
            {
                GetOut = Action.GetOut;
                return FakeGate::AgreeToBusAction(Action);
            }
            bool GetOut = false;
        } gate;
        gate.Agree = agree;
        link.SetBusGate(&gate);

        form->TrafficButton->click();
        QCOMPARE(gate.Asked, QStringList{QStringLiteral("Start/Stop logging (F5)")});
        QVERIFY(gate.GetOut);
        if (agree) {
            QVERIFY(!form->Logging);
            QVERIFY(QTest::qWaitFor([&] { return linkClosed(link); }, WaitMs));
        } else {
            QVERIFY(form->Logging);
            QVERIFY(link.Polling());
            const int next = sim.nextTransactionNumber();
            QVERIFY(QTest::qWaitFor([&] { return sim.nextTransactionNumber() > next + 1; }, WaitMs));
        }
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        link.SetBusGate(nullptr);
    }

    // The port goes away under a running cycle: the link asks before the control opens it again. Refused, the
    // link stops and sends nothing more; agreed, the cycle goes on trying, asked once for the whole loss.
    void reopenOfALostPortAsksTheOwners_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::newRow("agreed") << true;
        QTest::newRow("refused") << false;
    }
    void reopenOfALostPortAsksTheOwners()
    {
        QFETCH(bool, agree);
        LinkRig rig;
        QString error;
        QVERIFY2(rig.setUp({}, &error), qPrintable(error));
        // Through a link that goes with the controller: another test's pseudo-terminal may take its number.
        const QString link = rig.root + QStringLiteral("ttyCOM1");
        QVERIFY(QFile::link(rig.sim.portPath(), link));
        QVERIFY(
            platform::IniFile(rig.systemFile).writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM1"), link));
        FakeGate gate;
        rig.panel->SetBusGate(&gate);
        QVERIFY(rig.panel->StartPolling(rig.panel->AskBusAction(TBusAction{QStringLiteral("Start")}), true));
        QVERIFY(rig.runCycles(2));
        rig.stopAfter = 1 << 30; // the main window re-arms after every cycle
        rig.panel->ArmPollTimer();
        gate.Agree = agree;
        const QString reopen = QStringLiteral("Reopen the lost port");

        rig.sim.stop();
        QVERIFY(QFile::remove(link));
        QVERIFY(QTest::qWaitFor([&] { return gate.Asked.contains(reopen); }, WaitMs));
        const int asked = int(rig.results.size());
        if (agree) {
            QVERIFY(QTest::qWaitFor([&] { return rig.results.size() >= asked + 3; }, WaitMs));
            QVERIFY(rig.panel->ModbusControl()->Enabled());
            QVERIFY(!rig.panel->StopPending());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return linkClosed(*rig.panel); }, WaitMs));
            QVERIFY(!rig.panel->PollArmed());
            QCOMPARE(int(rig.results.size()), asked);
        }
        QCOMPARE(gate.Asked.count(reopen), 1);
        rig.panel->SetBusGate(nullptr);
    }
};

QTEST_MAIN(TestBusGate)
#include "test_busgate.moc"
