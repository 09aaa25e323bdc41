// Logging in the main window against the simulated controller: the datalog line of every cycle, its receivers,
// the partial files, the clear question, stopping, and the write-lock rule.
#include "gui/connect_rig.h"
#include "link/apptools.h"
#include "link/datalogobserver.h"
#include "mainwindow/forms.h"
#include "mainwindow/inputdialog.h"
#include "platform/devicelock.h"
#include "platform/localeformat.h"
#include "platform/modbuscontrol.h"
#include "simcontroller.h"
#include "support/modbuspanel_testaccess.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>

using platform::Button;
using sim::Fault;
using sim::RegisterKind;
using sim::SimController;

namespace {

constexpr int WaitMs = 15000;

// Node 1: holding 0..2 read; a write request; a register 10 to write to.
QByteArray oneDevice(const QByteArray &writeLock = QByteArray())
{
    return "[Device Unit 1]\r\nEnable=true\r\nR1=1;3;0;3;Unit 1 Setpoints;\r\nW1=1;6;0;1;Unit 1 Setpoints;\r\n"
           "[Unit 1 Setpoints]\r\nH000=Operating mode;;0;4;0;0;0;3;7;\r\n" +
           writeLock;
}

QByteArray writeLockSection(int threshold, int snum = 3)
{
    return QByteArray("[DisableWritingForbidden]\r\nEnabled=true\r\nSNUM=") + QByteArray::number(snum) +
           "\r\nMADR=10\r\nThresholdValue=" + QByteArray::number(threshold) + "\r\nEnableValue=7\r\n";
}

const QDateTime Base(QDate(2025, 3, 14), QTime(23, 59, 58));

QString expectedHead(int number)
{
    const QDateTime m = Base.addSecs(number);
    return QStringLiteral("%1;%2;%3;")
        .arg(number)
        .arg(platform::ShortDateText(m.date()), platform::LongTimeText(m.time()));
}

int csvRows(const QString &path)
{
    const QList<QByteArray> lines = testsupport::readFile(path).split('\n');
    int rows = 0;
    for (const QByteArray &line : lines) {
        if (!line.isEmpty() && line.at(0) >= '0' && line.at(0) <= '9')
            ++rows;
    }
    return rows;
}

// The main window on a profile of the test's own, logging against one simulated controller. Each line the
// observer sees moves the window's clock on by a second, so line n carries Base + n seconds.
class LogRig : public ConnectRig
{
public:
    explicit LogRig(SimController &controller) : sim(controller) {}

    // mapForSim: the controller maps the profile's registers; otherwise the test maps what it wants.
    TFormMain *open(const QByteArray &profile, int datalogCount = 50000, bool mapForSim = true)
    {
        const QString path = root + QStringLiteral("profile/logtest.pls");
        QString error;
        if (!testsupport::writeFile(path, profile) || (mapForSim && !sim.loadProfile(path, &error))) {
            qWarning("profile: %s", qPrintable(error));
            return nullptr;
        }
        set("UpdateTimer", "DatalogCount", QString::number(datalogCount));
        TFormMain *form = startOn(sim.portPath(), path);
        if (!form)
            return nullptr;
        moment = Base;
        form->LogClock = [this] { return moment; };
        form->DatalogObserver->Subscribe(QStringLiteral("test"), [this](TDatalogObserver *, const QString &line) {
            lines << line;
            moment = moment.addSecs(1);
        });
        return form;
    }

    bool waitLines(int count)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, WaitMs);
    }

    // Stops and waits until the link has closed its port.
    bool stop(TFormMain *form)
    {
        form->StopLog(form->TrafficButton);
        return QTest::qWaitFor(
            [&] {
                return !form->ModbusPanel->ModbusControl()->Enabled() &&
                       TModbusPanelTestAccess::StopRequested(*form->ModbusPanel) == 0;
            },
            WaitMs);
    }

    QStringList partialFiles() const
    {
        return QDir(root + QStringLiteral("log/userlog"))
            .entryList({QStringLiteral("datalog*partial*.csv")}, QDir::Files, QDir::Name);
    }
    QString partialName(int lineNumber) const
    {
        return QStringLiteral("datalog") + AppTools::TimeStampDigits(Base.addSecs(lineNumber)) +
               QStringLiteral("partial.csv");
    }

    int writes(int node, int reg, int value) const
    {
        int n = 0;
        for (const sim::Transaction &t : sim.transactions())
            n += t.function == 6 && t.node == node && t.start == reg && t.written.value(0) == value;
        return n;
    }

    SimController &sim;
    QStringList lines;
    QDateTime moment;
};

bool startController(SimController &controller)
{
    QString error;
    if (!controller.start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void linesOfSeveralCycles()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        controller.setHolding(1, 0, 12);
        controller.setHolding(1, 1, quint16(-5));
        controller.setHolding(1, 2, 300);

        rig.script->answerQuestion(Button::No);
        form->TrafficButtonClick();
        QVERIFY(rig.script->failures().isEmpty());
        QVERIFY(form->Logging);
        QVERIFY(rig.waitLines(3));
        QCOMPARE(form->TrafficButton->text(), QStringLiteral("Log ON"));
        QCOMPARE(form->LogStartDate, QStringLiteral("14-03-2025"));
        QVERIFY(rig.eventLog().contains(QStringLiteral("Logging started 23:59 14-03-2025")));
        QCOMPARE(form->HeldDatalog.ColumnCount(), 4); // 12, -5, 300 and the empty field after the last ";"

        // From now on a meter reading rides on every line.
        form->UpdateTimerCallBackEvents.WattmeterData = QStringLiteral("230;1500;4500;");
        const int withMeter = int(rig.lines.size());
        QVERIFY(rig.waitLines(withMeter + 2));
        QVERIFY(rig.stop(form));
        QVERIFY(!form->Logging);
        QCOMPARE(form->TrafficButton->text(), QStringLiteral("Log OFF"));

        const THeldDatalog &held = form->HeldDatalog;
        QCOMPARE(held.LineCount(), int(rig.lines.size()));
        QCOMPARE(held.ColumnCount(), 7);
        for (int n = 0; n < held.LineCount(); ++n) {
            const QString line = rig.lines.at(n);
            const bool meter = line.endsWith(QLatin1String("230;1500;4500;"));
            QCOMPARE(meter, n >= withMeter);
            QCOMPARE(line, expectedHead(n) + QStringLiteral("12;-5;300;") + (meter ? "230;1500;4500;" : ""));
            const QDateTime m = Base.addSecs(n);
            QCOMPARE(held.LineDate(n), platform::ShortDateText(m.date()));
            QCOMPARE(held.LineTime(n), platform::LongTimeText(m.time()));
            // The line's last field is the empty one after its last ";", and a line without the meter has none of
            // the meter's: no value there, never a 0.
            constexpr int N = THeldDatalog::NoValue;
            const QVector<int> values =
                meter ? QVector<int>{12, -5, 300, 230, 1500, 4500, N} : QVector<int>{12, -5, 300, N, N, N, N};
            for (int c = 0; c < values.size(); ++c)
                QCOMPARE(held.Value(c, n), values.at(c));
        }
        QVERIFY(rig.lines.first().startsWith(QLatin1String("0;14-03-2025;23:59:58;")));
        QVERIFY(rig.lines.at(2).startsWith(QLatin1String("2;15-03-2025;00:00:00;")));
    }

    // While the controller does not answer no line is built, and every line holds what the controller sent in its
    // own cycle: line k is the k-th answered read, so registers changed during the fault never show, and the saved
    // file holds the lines the receivers saw.
    void faultInTheMiddleThenSaveUserDatalog()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        controller.setHolding(1, 0, 1);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(3));
        const auto silenced = [&controller] {
            int n = 0;
            for (const sim::Transaction &t : controller.transactions())
                n += t.outcome == sim::Transaction::Silenced;
            return n;
        };
        controller.setFault(1, Fault::silence());
        controller.setHolding(1, 0, 2);
        QVERIFY(QTest::qWaitFor([&] { return silenced() >= 2; }, WaitMs));
        const int duringFault = int(rig.lines.size());
        controller.setHolding(1, 1, 7);
        QVERIFY(QTest::qWaitFor([&] { return silenced() >= 4; }, WaitMs));
        QCOMPARE(int(rig.lines.size()), duringFault);
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device Unit 1 does not answer (result 256)")), 1);
        controller.setHolding(1, 0, 3);
        controller.setFault(1, Fault());
        QVERIFY(QTest::qWaitFor([&] { return rig.lines.last().contains(QLatin1String(";3;7;0;")); }, WaitMs));
        QVERIFY(rig.waitLines(int(rig.lines.size()) + 1));
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device Unit 1 answers again")), 1);

        const QString target = rig.root + QStringLiteral("log/userlog/after fault");
        rig.script->answerSaveFile(target);
        form->SaveUserDatalog1Click();
        QVERIFY(rig.script->failures().isEmpty());
        QVERIFY(!form->Logging);
        QVERIFY(QTest::qWaitFor([&] { return !form->ModbusPanel->ModbusControl()->Enabled(); }, WaitMs));

        QList<QStringList> answered;
        for (const sim::Transaction &t : controller.transactions()) {
            if (t.function != 3 || !t.ok())
                continue;
            QStringList registers;
            for (int i = 3; i + 1 < 3 + quint8(t.reply.at(2)); i += 2)
                registers << QString::number(qint16(quint16(quint8(t.reply.at(i)) << 8 | quint8(t.reply.at(i + 1)))));
            answered << registers;
        }
        const QList<QByteArray> rows = testsupport::readFile(target + QStringLiteral(".csv")).split('\n');
        const int held = form->HeldDatalog.LineCount();
        QVERIFY(held >= 5);
        QVERIFY(answered.size() >= held);
        QVERIFY(rows.size() >= held + 1);
        for (int n = 0; n < held; ++n) {
            const QString line = rig.lines.at(n);
            const QString values = line.section(QLatin1Char(';'), 3);
            QCOMPARE(values, answered.at(n).join(QLatin1Char(';')) + QLatin1Char(';'));
            QVERIFY(!values.startsWith(QLatin1String("2;")));
            // The file numbers from 1; its values are those of the line the receivers saw.
            QCOMPARE(QString::fromLatin1(rows.at(n)).trimmed(), QString::number(n + 1) + QLatin1Char(';') +
                                                                    line.section(QLatin1Char(';'), 1, 2) +
                                                                    QLatin1Char(';') + values + QStringLiteral(";"));
        }
        QVERIFY(rows.at(held).startsWith(";[HeaderStart]"));
    }

    // The port goes away under a running log (adapter pulled, peer restarted) and comes back as another device
    // behind the same name: the link opens it again by itself and the lines go on, without a new start.
    void portThatGoesAndComesBack()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        const QString link = rig.root + QStringLiteral("ttyCOM1");
        QVERIFY(QFile::link(controller.portPath(), link));
        QVERIFY(rig.set("SerialPorts", "COM1", link));
        controller.setHolding(1, 0, 1);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(2));

        controller.stop();
        QVERIFY(QFile::remove(link));
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.eventLog().contains(QStringLiteral("Device Unit 1 does not answer (result 1280)")); },
            WaitMs));
        // Long enough for several tries to open a port that is not there.
        const int silent = int(rig.lines.size());
        QTest::qWait(platform::scaledMs(5000));
        QCOMPARE(int(rig.lines.size()), silent);

        controller.setHolding(1, 0, 5);
        QVERIFY(startController(controller));
        QVERIFY(QFile::link(controller.portPath(), link));
        QVERIFY(QTest::qWaitFor([&] { return rig.lines.last().endsWith(QLatin1String(";5;0;0;")); }, WaitMs));
        QVERIFY(form->Logging);
        QVERIFY(rig.eventLog().contains(QStringLiteral("Device Unit 1 answers again")));
        QVERIFY(rig.stop(form));
    }

    // A device another program holds (Senlo programming, here a lock of the test's own under the bare name): the
    // logging start sends nothing, and the event log names who holds it. Once it is let go, the link polls.
    void deviceHeldByAnotherProgram()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        QVERIFY(controller.portPath().startsWith(QLatin1String("/dev/")));
        auto other = std::make_unique<platform::DeviceLock>();
        QCOMPARE(other->lock(controller.portPath().mid(5)), platform::DeviceLock::Result::Locked);
        const int before = controller.transactionCount();
        controller.setHolding(1, 0, 1);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        const QString held = QStringLiteral("in use by test_logging (pid %1)").arg(QCoreApplication::applicationPid());
        QVERIFY2(rig.eventLog().contains(held), qPrintable(rig.eventLog()));
        QVERIFY(QTest::qWaitFor(
            [&] { return rig.eventLog().contains(QStringLiteral("Device Unit 1 does not answer (result 1280)")); },
            WaitMs));
        QCOMPARE(controller.transactionCount(), before);
        QVERIFY(rig.lines.isEmpty());

        other.reset();
        QVERIFY(rig.waitLines(1));
        QVERIFY(rig.lines.last().endsWith(QLatin1String(";1;0;0;")));
        QVERIFY(rig.stop(form));
    }

    // A setpoint changed from the grid reaches the controller and comes back in the grid on the next cycle.
    void changeASetpointFromTheGrid()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open("[Device Unit 1]\r\nEnable=true\r\nR1=1;3;0;3;Unit 1 Setpoints;\r\n"
                                   "W1=1;6;0;1;Unit 1 Setpoints;\r\n[Unit 1 Setpoints]\r\n"
                                   "H000=Supply setpoint;;100;300;1;0;0;3;1;;;;;;Comfort;\r\n");
        QVERIFY(form);
        controller.setHolding(1, 0, 215);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(2));

        QTreeWidgetItem *group = nullptr;
        for (int d = 0; d < form->SetpointTreeView->topLevelItemCount() && !group; ++d) {
            QTreeWidgetItem *device = form->SetpointTreeView->topLevelItem(d);
            for (int g = 0; g < device->childCount(); ++g) {
                if (device->child(g)->text(0) == QLatin1String("Comfort"))
                    group = device->child(g);
            }
        }
        QVERIFY(group);
        form->SetpointTreeView->setCurrentItem(group);
        form->SetpointTreeViewClick();
        QCOMPARE(form->ListedRows.size(), 1);
        QVERIFY(rig.waitLines(int(rig.lines.size()) + 1));
        QCOMPARE(form->ValueTexts.value(0), QStringLiteral("21.5"));

        InputDialog->RecordText = form->ListedRows.at(0);
        InputDialog->ValueText = form->ValueTexts.at(0);
        InputDialog->FormShow();
        InputDialog->EValue->setText(QStringLiteral("22.5"));
        InputDialog->SendValue();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(controller.holding(1, 0), quint16(225), WaitMs);
        QCOMPARE(rig.writes(1, 0, 225), 1);
        const int seen = int(rig.lines.size());
        QVERIFY(rig.waitLines(seen + 2));
        QCOMPARE(form->ValueTexts.value(0), QStringLiteral("22.5"));
        QVERIFY(rig.stop(form));
    }

    // A cycle gives a line only when every polled device answered all its reads in it: without one device the
    // others' values would stand in its columns. The event log names a device once when it stops answering and
    // once when it is back.
    void lineOnlyWhenEveryDeviceAnswered()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open("[Device A]\r\nEnable=true\r\nR1=1;3;0;2;G;\r\n"
                                   "[Device B]\r\nEnable=true\r\nR1=2;3;0;1;G;\r\nR2=2;4;0;1;G;\r\n"
                                   "[Device C]\r\nEnable=false\r\nR1=3;3;0;1;G;\r\n",
                                   50000, false);
        QVERIFY(form);
        // Node 2 lacks its input register (an exception reply) until the test maps it.
        controller.setHolding(1, 0, 1);
        controller.setHolding(1, 1, 2);
        controller.setHolding(2, 0, 3);
        controller.setFault(1, Fault::silence());
        controller.setFault(2, Fault::silence());

        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return controller.transactionCount() >= 6; }, WaitMs));
        QCOMPARE(form->HeldDatalog.LineCount(), 0);
        QVERIFY(rig.lines.isEmpty());
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device A does not answer (result 256)")), 1);

        controller.setFault(1, Fault());
        controller.setFault(2, Fault());
        QVERIFY(
            QTest::qWaitFor([&] { return rig.eventLog().contains(QStringLiteral("Device A answers again")); }, WaitMs));
        const int seen = controller.transactionCount();
        QVERIFY(QTest::qWaitFor([&] { return controller.transactionCount() >= seen + 6; }, WaitMs));
        QVERIFY(rig.lines.isEmpty());
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device B does not answer")), 1);

        controller.setInput(2, 0, 4);
        QVERIFY(rig.waitLines(2));
        QCOMPARE(rig.lines.at(0), expectedHead(0) + QStringLiteral("1;2;3;4;"));
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device B answers again")), 1);
        QVERIFY(rig.stop(form));
        for (int n = 0; n < rig.lines.size(); ++n)
            QCOMPARE(rig.lines.at(n), expectedHead(n) + QStringLiteral("1;2;3;4;"));
        // The disabled device is never polled and never waited for.
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Device C")));
    }

    // A read request the cycle will not send is named once in the event log when the profile loads; the rest of
    // the profile loads, and an offset that is no number never reads register 0 in its place.
    void refusedReadRequestsAreNamed()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open("[Device Unit 1]\r\nEnable=true\r\nR1=1;3;5;1;G;\r\nR2=1;3;x;1;G;\r\n"
                                   "R3=1;5;5;1;G;\r\nR4=1;3;6;q;G;\r\n"
                                   "[Device Off]\r\nEnable=false\r\nR1=2;3;y;1;G;\r\n",
                                   50000, false);
        QVERIFY(form);
        controller.mapRegisters(1, RegisterKind::Holding, 0, 10, 1);
        const QStringList refusals{
            QStringLiteral("request R2 of Device Unit 1 refused: register offset \"x\" is not a whole number"),
            QStringLiteral("request R3 of Device Unit 1 refused: function code \"5\" is not 3, 4, 6 or 17"),
            QStringLiteral("request R4 of Device Unit 1 refused: quantity \"q\" is not a whole number")};
        for (const QString &refusal : refusals)
            QCOMPARE(rig.eventLog().count(refusal), 1);
        QVERIFY(!rig.eventLog().contains(QStringLiteral("of Device Off")));
        QCOMPARE(form->ModbusPanel->Devices().GetItem(0)->ReadRequests.size(), 4);

        controller.clearTransactions();
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return controller.transactionCount() >= 3; }, WaitMs));
        QVERIFY(rig.stop(form));
        for (const sim::Transaction &t : controller.transactions())
            QVERIFY2(t.function == 3 && t.start == 5, qPrintable(QString::number(t.start)));
        // The device never completes a cycle, and the event log says so too.
        QVERIFY(rig.lines.isEmpty());
        QCOMPARE(rig.eventLog().count(QStringLiteral("Device Unit 1 does not answer (result 1024)")), 1);
    }

    void partialFilesEveryThirdLine()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice(), 3);
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(11));
        QVERIFY(rig.stop(form));
        const QStringList files = rig.partialFiles();
        QCOMPARE(files, QStringList({rig.partialName(3), rig.partialName(6), rig.partialName(9)}));
        const QString folder = rig.root + QStringLiteral("log/userlog/");
        QCOMPARE(csvRows(folder + rig.partialName(3)), 3);
        QCOMPARE(csvRows(folder + rig.partialName(6)), 6);
        QCOMPARE(csvRows(folder + rig.partialName(9)), 9);
        // The partial files never cut the held datalog.
        QCOMPARE(form->HeldDatalog.LineCount(), int(rig.lines.size()));
    }

    // A fresh start asks (button), or clears without asking (tools): held lines are saved before they go.
    void clearingTheHeldDatalog_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<Button>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("button, yes") << true << Button::Yes << true;
        QTest::newRow("button, no") << true << Button::No << false;
        QTest::newRow("reset alone") << false << Button::None << true;
    }
    void clearingTheHeldDatalog()
    {
        QFETCH(bool, ask);
        QFETCH(Button, answer);
        QFETCH(bool, cleared);
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(3));
        QVERIFY(rig.stop(form));
        const int held = form->HeldDatalog.LineCount();
        QVERIFY(rig.partialFiles().isEmpty());
        const QString stamp = AppTools::TimeStampDigits(rig.moment);
        // The last snapshot before the stop is not this start's data.
        controller.setHolding(1, 0, 99);

        if (ask) {
            rig.script->answerQuestion(answer, QStringLiteral("Save the held datalog and clear the graph?"));
            form->TrafficButtonClick();
        } else {
            form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        }
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(form->Logging);
        QCOMPARE(rig.partialFiles(),
                 cleared ? QStringList{QStringLiteral("datalog%1partial.csv").arg(stamp)} : QStringList());
        if (cleared)
            QCOMPARE(csvRows(rig.root + QStringLiteral("log/userlog/") + rig.partialFiles().first()), held);
        QCOMPARE(form->HeldDatalog.LineCount(), cleared ? 0 : held);

        const int before = int(rig.lines.size());
        QVERIFY(rig.waitLines(before + 1));
        QCOMPARE(rig.lines.at(before), expectedHead(cleared ? 0 : held).section(';', 0, 0) + QLatin1Char(';') +
                                           rig.lines.at(before).section(';', 1, 2) + QStringLiteral(";99;0;0;"));
        QVERIFY(rig.stop(form));
        QCOMPARE(form->HeldDatalog.LineCount(), (cleared ? 0 : held) + int(rig.lines.size()) - before);
    }

    // In production test mode a start first looks for the device; without one nothing starts.
    void productionModeWithoutDeviceChangesNothing()
    {
        ConnectRig rig;
        QVERIFY(rig.set("TestPage", "Enabled", QStringLiteral("true")));
        rig.script->expectMessage(rig.comportMessage(3));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(form->TestPageEnabled);
        const QString caption = form->TrafficButton->text();
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QVERIFY(rig.pinged());
        QVERIFY(!form->DeviceIdentified);
        QVERIFY(!form->Logging);
        QCOMPARE(form->TrafficButton->text(), caption);
        QVERIFY(!TModbusPanelTestAccess::PollTimer(*form->ModbusPanel)->Enabled());
        QVERIFY(!form->Updatetimer->Enabled());
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Logging started")));
    }

    // Held lines that cannot be saved are not thrown away: they stay, and numbering goes on.
    void clearKeepsWhatCannotBeSaved_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::newRow("reset alone") << false;
        QTest::newRow("button, yes") << true;
    }
    void clearKeepsWhatCannotBeSaved()
    {
        QFETCH(bool, ask);
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(2));
        QVERIFY(rig.stop(form));
        const int held = form->HeldDatalog.LineCount();
        // A file where the folder should be.
        const QString folder = rig.root + QStringLiteral("log/userlog");
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(testsupport::writeFile(folder, "in the way"));

        if (ask)
            rig.script->answerQuestion(Button::Yes);
        rig.script->expectMessage(QStringLiteral("The held datalog could not be saved, so it was not cleared."));
        if (ask)
            form->TrafficButtonClick();
        else
            form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(rig.eventLog().contains(QStringLiteral("it is kept and its numbering goes on")));
        QCOMPARE(form->HeldDatalog.LineCount(), held);
        QVERIFY(rig.waitLines(held + 1));
        QVERIFY(rig.lines.at(held).startsWith(QString::number(held) + QLatin1Char(';')));
        QVERIFY(rig.stop(form));
    }

    // A new profile empties the held datalog: its lines are kept first, under the trailer of the profile they came
    // from; when no file can take them they wait in memory and go to the shut-down folder.
    void newProfileKeepsTheHeldDatalog_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("in a partial file") << false;
        QTest::newRow("no file: kept until the shut-down") << true;
    }
    void newProfileKeepsTheHeldDatalog()
    {
        QFETCH(bool, blocked);
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(3));
        QVERIFY(rig.stop(form));
        const int held = form->HeldDatalog.LineCount();
        const QByteArray trailer = form->DatalogTrailer().toUtf8();
        const QString userlog = rig.root + QStringLiteral("log/userlog");
        if (blocked) {
            QVERIFY(QDir(userlog).removeRecursively());
            QVERIFY(testsupport::writeFile(userlog, "in the way"));
        }
        const QString other = rig.root + QStringLiteral("profile/other.pls");
        QVERIFY(testsupport::writeFile(other, "[Device Unit 1]\r\nEnable=true\r\nR1=1;4;5;2;Unit 1 Inputs;\r\n"
                                              "[Unit 1 Inputs]\r\nI005=Supply;;0;100;0;0;5;3;0;\r\n"));
        rig.script->answerQuestion(Button::Ok).answerOpenFile(other);
        if (blocked)
            rig.script->expectMessage(QStringLiteral("(%1 lines) could not be saved. It is kept in memory").arg(held));
        form->OpenProfile2Click();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(form->ProfilePath, other);
        QCOMPARE(form->HeldDatalog.LineCount(), 0);
        QVERIFY(form->DatalogTrailer().toUtf8() != trailer);

        QString kept;
        if (!blocked) {
            QCOMPARE(rig.partialFiles().size(), 1);
            kept = userlog + QLatin1Char('/') + rig.partialFiles().first();
        }
        QTest::keyClick(form, Qt::Key_Escape);
        const QString systemlog = rig.root + QStringLiteral("log/systemlog/");
        const QStringList setAside = QDir(systemlog).entryList({QStringLiteral("datalog*setaside1.csv")});
        QCOMPARE(setAside.size(), blocked ? 1 : 0);
        if (blocked)
            kept = systemlog + setAside.first();
        QCOMPARE(csvRows(kept), held);
        QVERIFY(testsupport::readFile(kept).trimmed().endsWith(trailer));
    }

    // Two clears within one second: the second partial file does not take the first one's name.
    void clearsWithinOneSecondKeepEveryFile()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        form->LogClock = [] { return Base; };
        const QString folder = rig.root + QStringLiteral("log/userlog/");
        const QString first = rig.partialName(0);
        const QString second = first.chopped(4) + QStringLiteral("_2.csv");
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QList<int> held;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(rig.waitLines(int(rig.lines.size()) + 2 + round));
            QVERIFY(rig.stop(form));
            held << form->HeldDatalog.LineCount();
            form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
            QCOMPARE(form->HeldDatalog.LineCount(), 0);
        }
        QVERIFY(rig.stop(form));
        QCOMPARE(rig.partialFiles(), QStringList({first, second}));
        QCOMPARE(csvRows(folder + first), held.at(0));
        QCOMPARE(csvRows(folder + second), held.at(1));
    }

    // A partial file kept again within the same second is the datalog's own: it is renewed with the lines held now,
    // not kept beside itself as "_2".
    void ownPartialFileWithinOneSecondIsRenewed()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice(), 1);
        QVERIFY(form);
        form->LogClock = [] { return Base; };
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(4));
        QVERIFY(rig.stop(form));
        QCOMPARE(rig.partialFiles(), QStringList{rig.partialName(0)});
        // Kept at every line: the file holds what the last keep held, more than the first keep did.
        const int rows = csvRows(rig.root + QStringLiteral("log/userlog/") + rig.partialName(0));
        QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
        QVERIFY(rows <= form->HeldDatalog.LineCount());
    }

    // The link drops its stop request once it has closed; a delay tick coming after that must not poll again.
    void lateDelayTickAfterStop()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice());
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(2));
        QVERIFY(rig.stop(form));
        const int transactions = controller.transactionCount();

        form->GraphDelayTimerTimer();
        form->GraphDelayTimer->setEnabled(true);
        QTest::qWait(100);
        QVERIFY(!TModbusPanelTestAccess::PollTimer(*form->ModbusPanel)->Enabled());
        QVERIFY(!form->ModbusPanel->ModbusControl()->Enabled());
        QCOMPARE(controller.transactionCount(), transactions);

        // The next start polls again.
        const int lines = int(rig.lines.size());
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, false);
        QVERIFY(rig.waitLines(lines + 1));
        QVERIFY(controller.transactionCount() > transactions);
        QVERIFY(rig.stop(form));
    }

    // A start while a transaction is under way leaves the poll timer to that transaction's end; a second timer on
    // top would send the next request before the answer is stored.
    void startDuringATransaction()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open("[Device Unit 1]\r\nEnable=true\r\nR1=1;3;0;3;G;\r\nR2=1;4;0;2;G;\r\n");
        QVERIFY(form);
        for (int reg = 0; reg < 3; ++reg)
            controller.setHolding(1, reg, quint16(10 + reg));
        controller.setInput(1, 0, 20);
        controller.setInput(1, 1, 21);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(1));

        for (int round = 0; round < 3; ++round) {
            controller.failNext(1, 1, Fault::delay(120));
            QVERIFY(QTest::qWaitFor([&] { return form->ModbusPanel->ModbusControl()->Busy(); }, WaitMs));
            form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, false);
            QVERIFY(!TModbusPanelTestAccess::PollTimer(*form->ModbusPanel)->Enabled());
            QVERIFY(form->ModbusPanel->ModbusControl()->Busy());
        }
        const int from = int(rig.lines.size());
        QVERIFY(rig.waitLines(from + 3));
        QVERIFY(rig.stop(form));
        for (int n = from; n < rig.lines.size(); ++n)
            QCOMPARE(rig.lines.at(n), expectedHead(n) + QStringLiteral("10;11;12;20;21;"));
    }

    void writeLock_data()
    {
        QTest::addColumn<int>("watched"); // holding register 0 of node 1, as the controller holds it
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("queued");
        QTest::newRow("0 below 1") << 0 << 1 << true;
        QTest::newRow("-1 is 65535, not below 1") << 0xFFFF << 1 << false;
        QTest::newRow("-1 is 65535, not below 65535") << 0xFFFF << 65535 << false;
        QTest::newRow("-2 is 65534, below 65535") << 0xFFFE << 65535 << true;
        QTest::newRow("5 not below 5") << 5 << 5 << false;
    }
    void writeLock()
    {
        QFETCH(int, watched);
        QFETCH(int, threshold);
        QFETCH(bool, queued);
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice(writeLockSection(threshold)));
        QVERIFY(form);
        controller.mapRegisters(1, RegisterKind::Holding, 10, 1, 0);
        controller.setHolding(1, 0, quint16(watched));
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(4));
        QVERIFY(rig.stop(form));
        // Every line while the value stays below queues one write, sent before the next read.
        const int lines = int(rig.lines.size());
        QCOMPARE(rig.writes(1, 10, 7) >= lines - 1, queued);
        QCOMPARE(rig.writes(1, 10, 7) > 0, queued);
        QCOMPARE(controller.holding(1, 10), quint16(queued ? 7 : 0));
    }

    // The write goes through the selected device's own write request, not the one at its list position.
    void writeLockUsesTheSelectedDevicesRequest_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("writesOnNode2");
        QTest::newRow("device B: its write request") << 1 << 1;
        QTest::newRow("device A has none: nothing") << 0 << 0;
    }
    void writeLockUsesTheSelectedDevicesRequest()
    {
        QFETCH(int, selected);
        QFETCH(int, writesOnNode2);
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\n"
                                   "[Device B]\r\nEnable=true\r\nR1=2;3;0;1;G;\r\nW1=2;6;0;1;G;\r\n" +
                                   writeLockSection(1));
        QVERIFY(form);
        controller.mapRegisters(2, RegisterKind::Holding, 10, 1, 0);
        form->ModbusPanel->SelectDevice(selected);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(4));
        QVERIFY(rig.stop(form));
        QCOMPARE(rig.writes(2, 10, 7) > 0, writesOnNode2 > 0);
        QCOMPARE(rig.writes(1, 10, 7), 0);
        QVERIFY(!form->ModbusPanel->DebugMemo().join('\n').contains(QStringLiteral("Write refused")));
        if (writesOnNode2 == 0)
            QCOMPARE(form->ModbusPanel->WritePending(), quint8(0));
    }

    // A subscriber that throws on every line: the ones after it, the write lock and the held datalog still get
    // every line, and the event log names the failure once.
    void throwingReceiver()
    {
        SimController controller;
        QVERIFY(startController(controller));
        LogRig rig(controller);
        TFormMain *form = rig.open(oneDevice(writeLockSection(1)));
        QVERIFY(form);
        controller.mapRegisters(1, RegisterKind::Holding, 10, 1, 0);
        QStringList after;
        form->DatalogObserver->Subscribe(QStringLiteral("thrower"),
                                         [](TDatalogObserver *, const QString &) { throw std::runtime_error("boom"); });
        form->DatalogObserver->Subscribe(QStringLiteral("after"),
                                         [&after](TDatalogObserver *, const QString &line) { after << line; });
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.waitLines(4));
        QVERIFY(rig.stop(form));
        QCOMPARE(after, rig.lines);
        QCOMPARE(form->HeldDatalog.LineCount(), int(rig.lines.size()));
        QVERIFY(rig.writes(1, 10, 7) >= int(rig.lines.size()) - 1);
        QCOMPARE(rig.eventLog().count(QStringLiteral("Datalog subscriber thrower: boom")), 1);
    }
};

QTEST_MAIN(TestLogging)
#include "test_logging.moc"
