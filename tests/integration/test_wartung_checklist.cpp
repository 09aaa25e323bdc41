// The maintenance checklist on the real link against the simulated maintenance demo unit: the start step, whole
// runs answered the way a technician would, and what STOP, "Abbrechen" and closing leave in the controller.
#include "gui/busactions.h"
#include "integration/wartungrig.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "platform/timer.h"
#include "support/modbuspanel_testaccess.h"
#include "tools/betriebsstunden.h"
#include "tools/flashblocks.h"
#include "tools/servicebericht.h"
#include "tools/wartunglink.h"
#include "tools/wartungpopup.h"
#include "tools/wartungsteps.h"
#include "tools/wartungtool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <set>
#include <utility>

Q_DECLARE_METATYPE(sim::Fault)

namespace {

constexpr int RunMs = 90000;

// How a driven run answers the steps that could also pass on their own.
struct TAnswers
{
    bool dropSensors = false;    // sensor steps pass by a drop of the reading, else by OK
    bool waitForHeat = false;    // the heat-pump runs pass on their own, else by OK
    bool waitForSensors = false; // sensor steps pass by the unit's own dips: nothing pressed
};

// Scripted prompts whose notice stays open, its loop handling events, until a condition holds: a technician who
// leaves a message on screen.
class OpenBoxPrompts : public platform::ScriptedPrompts
{
public:
    QString openText;
    std::function<void()> whileOpen;
    std::function<bool()> openUntil;
    bool metWhileOpen = false;

    void showMessage(const QString &text) override
    {
        ScriptedPrompts::showMessage(text);
        if (!openUntil || !text.contains(openText))
            return;
        const std::function<bool()> until = std::exchange(openUntil, nullptr);
        if (whileOpen)
            whileOpen();
        metWhileOpen = QTest::qWaitFor(until, 20000);
    }
};

bool usable(const QPushButton *b)
{
    return b && WartungPopupForm->isVisible() && !b->isHidden() && b->isEnabled();
}

// The button a technician presses for the step the pop-up shows; null for a step that passes on its own.
QPushButton *answerFor(int step, const TAnswers &answers)
{
    TWartungPopupForm &p = *WartungPopupForm;
    if (step >= 1 && step <= 8) {
        for (QPushButton *b : {p.GeprueftBtn, p.GewechseltBtn, p.GereinigtBtn}) {
            if (usable(b))
                return b;
        }
        return nullptr;
    }
    if (step >= 9 && step <= 17)
        return answers.dropSensors || answers.waitForSensors ? nullptr : p.OKBtn;
    if (step >= 29 && step <= 31)
        return answers.waitForHeat ? nullptr : p.OKBtn;
    return p.OKBtn;
}

// Answers the checklist until it reaches step until (or, with until -1, until the run has ended).
bool drive(WartungRig &rig, int until, const TAnswers &answers, std::set<int> *seen = nullptr)
{
    TWartungtool &tool = *Wartungtool;
    std::set<int> dropped;
    int heldDrop = -1, heldFor = -1; // the sensor held low, and the step it is held for
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < RunMs) {
        const int step = tool.CurrentStep;
        if (seen)
            seen->insert(step);
        if (heldDrop >= 0 && step != heldFor) {
            rig.model->dropSensor(heldDrop, 0, 0); // the step has seen it: the sensor reads as before
            heldDrop = -1;
        }
        if (until >= 0 && step == until)
            return true;
        if (until < 0 && tool.StartBtn->isEnabled())
            return true;
        if (step == 32 && BetriebsStundenForm->isVisible()) {
            BetriebsStundenForm->stundenSaveButton->click();
        } else if (step == 33 && ServiceberichtForm->isVisible()) {
            ServiceberichtForm->OKBtn->click();
        } else if (step >= 9 && step <= 17 && answers.dropSensors && tool.TickCount >= 1 && !dropped.count(step)) {
            dropped.insert(step);
            static const std::pair<int, int> sensors[] = {{9, 103}, {10, 100}, {11, 102}, {12, 101}, {13, 80},
                                                          {14, 84}, {15, 81},  {16, 83},  {17, 82}};
            for (const auto &[s, f] : sensors) {
                if (s == step) {
                    // Held until the step has passed, however slowly the lines come on a busy machine.
                    heldDrop = f - 3;
                    heldFor = step;
                    rig.model->dropSensor(heldDrop, 700, 1e6);
                }
            }
        } else if (QPushButton *b = answerFor(step, answers); usable(b)) {
            b->click();
            // The next tick shows the buttons anew; a second press before it would count twice.
            if (!QTest::qWaitFor([&] { return !usable(b) || tool.CurrentStep != step; }, 5000))
                return false;
        }
        QTest::qWait(2);
    }
    qWarning("stuck at step %d tick %d mask %d timer %d lines %d logging %d f82 %s; event log:\n%s", tool.CurrentStep,
             tool.TickCount, tool.ButtonMask, tool.Timer1->Enabled(), rig.form->HeldDatalog.LineCount(),
             rig.form->Logging,
             qPrintable(tool.DatalogLines.isEmpty() ? QString() : tool.DatalogLines.last().section(';', 82, 82)),
             qPrintable(rig.rig.eventLog().right(3000)));
    return false;
}

// The writes of function 6 in a log, as "register=value".
QStringList writes(const QVector<sim::Transaction> &log)
{
    QStringList out;
    for (const sim::Transaction &t : log) {
        if (t.function == 6)
            out << QStringLiteral("%1=%2").arg(t.start).arg(qint16(t.written.value(0)));
    }
    return out;
}

bool containsRun(const QStringList &list, const QStringList &run)
{
    for (int i = 0; i + run.size() <= list.size(); ++i) {
        if (list.mid(i, run.size()) == run)
            return true;
    }
    return false;
}

const QStringList StopWrites = {"16=9", "109=8738", "108=1000", "16=0", "108=0", "109=0", "449=2"};

// The link has let go of the port: no transaction of the cycle is under way or due any more.
bool linkClosed(const WartungRig &rig)
{
    const TModbusPanel &link = *rig.form->ModbusPanel;
    return !link.StopPending() && !link.PollArmed() && !link.PayloadDue() && !link.StopDue() &&
           !link.ModbusControl()->Busy() && !link.ModbusControl()->Enabled();
}

// The writes a log holds after the stop's last one ("449=2"); all of them when there is none.
QStringList writesAfterTheStop(const QVector<sim::Transaction> &log)
{
    const QStringList all = writes(log);
    return all.mid(int(all.lastIndexOf(QStringLiteral("449=2"))) + 1);
}

// The unit as a stop leaves it: service state ended, normal mode, no forced heat-pump run.
bool putBack(const WartungRig &rig)
{
    return rig.sim.holding(1, 449) == 2 && rig.sim.holding(1, 16) == 0 && rig.sim.holding(1, 111) == 0;
}

} // namespace

class TestWartungChecklist : public QObject
{
    Q_OBJECT

    std::unique_ptr<WartungRig> m_rig;

    WartungRig &startRig(bool live, double speed = 20.0)
    {
        m_rig = std::make_unique<WartungRig>();
        QString error;
        if (!m_rig->start(&error))
            qFatal("%s", qPrintable(error));
        if (live)
            m_rig->sim.setLiveRunning(true, 20, speed);
        Wartungtool->show();
        return *m_rig;
    }

    // The heating run under way (the forced run code and heat-pump mode in the unit), the unit held still so the
    // run does not pass meanwhile.
    void driveToTheHeatingRun(WartungRig &rig)
    {
        Wartungtool->StartBtn->click();
        QVERIFY(drive(rig, 29, TAnswers{}));
        QVERIFY(
            QTest::qWaitFor([&] { return rig.sim.holding(1, 111) == 13107 && rig.sim.holding(1, 69) == 1; }, 10000));
        rig.sim.setLiveRunning(false);
    }

private slots:
    void cleanup() { m_rig.reset(); }

    void wholeRunOnTheDemoUnit()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        // The report's picture is the graph of the run, taken before logging starts again and clears it.
        int graphPoints = -1;
        tool.GraphPicture = [&](const QString &file) {
            graphPoints = rig.form->graph->pointCount(0);
            return rig.form->graph->saveJpeg(file);
        };
        const QString report = rig.rig.root + QStringLiteral("wartung.pdf");
        rig.rig.script->answerSaveFile(report);
        const int first = rig.sim.nextTransactionNumber();
        tool.StartBtn->click();
        QVERIFY(!tool.StartBtn->isEnabled() && !tool.BetriebsstundenBtn->isEnabled());
        QVERIFY(drive(rig, -1, TAnswers{true, true}));
        QVERIFY(graphPoints > 0);
        QVERIFY(QFileInfo(report).size() > 1000);

        QCOMPARE(tool.ProgressBar1->value(), 33);
        const QStringList lines = tool.AbluftpunkteMemo->toPlainText().split('\n');
        const QList<int> order = {1,  2,  3,  5,  6,  7,  8,  4,  9,  17, 11, 15, 13, 12, 10, 14, 16,
                                  18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
        QCOMPARE(lines.size(), order.size());
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(QStringLiteral("( %1 ) ").arg(order.at(i))), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(3), QStringLiteral("( 5 ) Ventilatoren"));
        for (int step : {9, 10, 11, 12, 13, 14, 15, 16, 17, 29, 30, 31})
            QCOMPARE(tool.ResultText(step), QStringLiteral("OK Auto"));
        QCOMPARE(tool.ResultText(2), QStringLiteral("Geprüft"));
        QCOMPARE(tool.ResultText(24), QStringLiteral("OK"));
        QCOMPARE(tool.StepResults[32].Bits, 2048);
        QCOMPARE(tool.StepResults[33].Bits, 4096);

        const QStringList written = writes(rig.transactionsFrom(first));
        // The heating run's start, in its order, with the run code from the system file.
        QVERIFY(containsRun(written, {"108=0", "109=0", "69=0", "22=3", "31=10", "94=10", "30=10", "16=9", "96=100",
                                      "71=5000", "69=1", "111=13107"}));
        // The output reset after a step that forced outputs: override, all off, then released.
        QVERIFY(containsRun(written, {"109=8738", "108=1000", "71=0", "16=9", "108=0", "109=0"}));
        QVERIFY(containsRun(written, {"21=2", "21=1"}));
        QVERIFY(containsRun(written, {"28=5", "28=1", "28=2", "28=3", "28=4", "28=0"}));
        // The pre-heat settings went back after the run.
        QVERIFY(containsRun(written, {"69=0", "99=1200", "114=1500"}));
        QCOMPARE(written.mid(written.size() - StopWrites.size()), StopWrites);
        QCOMPARE(rig.sim.holding(1, 99), quint16(1200));
        QCOMPARE(rig.sim.holding(1, 114), quint16(1500));
        QVERIFY(!rig.form->Logging);
        QVERIFY(!tool.Timer1->Enabled());
        QVERIFY(!WartungPopupForm->isVisible());
        QCOMPARE(tool.CurrentStep, quint8(0));
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(0));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void stopInThePreheatRunUndoesIt()
    {
        WartungRig &rig = startRig(true);
        QVERIFY(rig.rig.set("ControllerCodes", "OutputOverrideCode", QStringLiteral("4321")));
        rig.sim.setHolding(1, sim::Unit820Model::CoolingInstalled, 0);
        TWartungtool &tool = *Wartungtool;
        // An earlier run's result of the cooling step, which this unit does not have.
        tool.StepResults[31] = {31, 64};
        tool.StartBtn->click();
        QCOMPARE(tool.StepResults[31].Bits, 0);
        std::set<int> seen;
        QVERIFY(drive(rig, 29, TAnswers{}, &seen));
        // Held still from here, so the pre-heat run does not pass before the stop.
        rig.sim.setLiveRunning(false);
        QVERIFY(drive(rig, 30, TAnswers{}, &seen));
        for (int optional : {20, 23, 31})
            QVERIFY(!seen.count(optional));
        QVERIFY(QTest::qWaitFor([&] { return tool.TickCount >= 1; }, 10000));
        QCOMPARE(rig.sim.holding(1, 99), quint16(5000));
        const int first = rig.sim.nextTransactionNumber();
        tool.StopBtn->click();
        QCOMPARE(writes(rig.transactionsFrom(first)),
                 (QStringList{"69=0", "99=1200", "114=1500", "449=2", "111=0", "16=9", "109=4321", "108=1000", "16=0",
                              "108=0", "109=0", "449=2"}));
        QCOMPARE(rig.sim.holding(1, 99), quint16(1200));
        QCOMPARE(tool.ResultText(31), QStringLiteral("nicht durchgeführt"));
        QVERIFY(tool.StartBtn->isEnabled());
        QVERIFY(!rig.form->Logging);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void wrongOverrideCodeLeavesTheUnitAlone()
    {
        WartungRig &rig = startRig(true);
        QVERIFY(rig.rig.set("ControllerCodes", "OutputOverrideCode", QStringLiteral("1111")));
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 26, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return usable(WartungPopupForm->OKBtn); }, 10000));
        QTest::qWait(200);
        // The fan test's code is not obeyed without the unit's override code: the supply fan runs as before.
        QCOMPARE(rig.sim.holding(1, 108), quint16(1050));
        QVERIFY(qAbs(int(rig.sim.input(1, sim::Unit820Model::SupplyFanSpeed)) - 1450) <= 10);
        QVERIFY(usable(WartungPopupForm->OKBtn));
        tool.StopBtn->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void abbrechenDuringAValveWriteStops()
    {
        WartungRig &rig = startRig(false);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 19, TAnswers{}));
        // Pressed while the tick's write waits for the poll cycle: handled right after the tick.
        bool pressed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!pressed && tool.CurrentStep == 19 && usable(WartungPopupForm->AbbrechenBtn) &&
                rig.form->ModbusPanel->WritePending() == 1) {
                pressed = true;
                WartungPopupForm->AbbrechenBtn->click();
            }
        });
        probe.start(1);
        const bool stopped = QTest::qWaitFor([&] { return pressed && tool.StartBtn->isEnabled(); }, 20000);
        if (!stopped)
            qWarning("pressed %d step %d tick %d; event log:\n%s", pressed, tool.CurrentStep, tool.TickCount,
                     qPrintable(rig.rig.eventLog().right(3000)));
        QVERIFY(stopped);
        probe.stop();
        // A poll request the link sent before the stop may still be under way; it is not one sent after it.
        QVERIFY(QTest::qWaitFor([&] { return linkClosed(rig); }, 10000));
        const int after = rig.sim.nextTransactionNumber();
        QTest::qWait(300);
        QCOMPARE(tool.CurrentStep, quint8(0));
        QCOMPARE(tool.StepResults[19].Bits, 0);
        QVERIFY(!tool.Timer1->Enabled());
        QVERIFY(!rig.form->Logging);
        // No new start: nothing goes out after the stop.
        QCOMPARE(rig.sim.nextTransactionNumber(), after);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void windowStepsAreGuardedAndStopStillWrites_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("operating hours") << 32;
        QTest::newRow("report") << 33;
    }
    void windowStepsAreGuardedAndStopStillWrites()
    {
        QFETCH(int, step);
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        TServiceberichtForm &report = *ServiceberichtForm;
        if (step == 33) {
            // Notes stored by an OK while idle, which a stopped visit must leave as they are.
            tool.ServiceberichtBtnClick();
            report.G4Edit->setText(QStringLiteral("2"));
            report.F7Edit->setText(QStringLiteral("1"));
            report.SetSatisfaction(QStringLiteral("43"));
            report.BemerkungEdit->setPlainText(QStringLiteral("Filter gewechselt\nBitte um Rückruf"));
            report.OKBtn->click();
            QVERIFY(!report.isVisible());
        }
        // The report block (from register 20030), or the hours snapshot.
        const auto storedNotes = [&] { return rig.sim.flashArea(1, step == 32 ? 4 : 6).mid(step == 32 ? 0 : 30); };
        const QVector<quint16> notes = storedNotes();
        tool.StartBtn->click();
        QVERIFY(drive(rig, step, TAnswers{}));
        QWidget *window = step == 32 ? static_cast<QWidget *>(BetriebsStundenForm) : ServiceberichtForm;
        QVERIFY(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));
        if (step == 33) {
            // A new visit: the customer and the readings from the unit, nothing the last visit noted.
            TServiceberichtForm &report = *ServiceberichtForm;
            QCOMPARE(report.nameEdit->text(), QStringLiteral("Demo Customer"));
            QCOMPARE(report.HTAltLbl->text(), QStringLiteral("12345"));
            QVERIFY(report.BemerkungEdit->toPlainText().isEmpty());
            QVERIFY(report.G4Edit->text().isEmpty() && report.F7Edit->text().isEmpty());
            QCOMPARE(report.SatisfactionDigits(), QStringLiteral("00"));
        }
        // Its close button would leave the run with no way on: it stays.
        window->close();
        QVERIFY(window->isVisible());
        // Logging is off at these steps; the stop's writes go out all the same.
        QVERIFY(!rig.form->Logging);
        const int first = rig.sim.nextTransactionNumber();
        tool.StopBtn->click();
        QCOMPARE(writes(rig.transactionsFrom(first)), StopWrites);
        QCOMPARE(rig.sim.holding(1, 16), quint16(0));
        QCOMPARE(rig.sim.holding(1, 449), quint16(2));
        QVERIFY(tool.StartBtn->isEnabled());
        // STOP takes the window back with the pop-up: its button stores nothing of the stopped visit.
        QVERIFY(!window->isVisible());
        const int count = rig.sim.transactionCount();
        const int finished = tool.ProgressBar1->value();
        (step == 32 ? BetriebsStundenForm->stundenSaveButton : report.OKBtn)->click();
        QCOMPARE(rig.sim.transactionCount(), count);
        QCOMPARE(storedNotes(), notes);
        QVERIFY(!tool.AbluftpunkteMemo->toPlainText().contains(QStringLiteral("( 0 )")));
        QCOMPARE(tool.ProgressBar1->value(), finished);
        // Idle, the window closes as any other.
        window->show();
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void stopOnASilentUnitIsToldAndSentLater()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 29, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return tool.TickCount >= 1 && rig.sim.holding(1, 111) == 13107; }, 10000));
        rig.sim.setFault(1, sim::Fault::silence());
        // The technician leaves the notice on screen; meanwhile the unit answers again.
        auto *prompts = new OpenBoxPrompts;
        std::unique_ptr<platform::Prompts> rigPrompts =
            platform::installPrompts(std::unique_ptr<platform::Prompts>(prompts));
        prompts->expectMessage(QStringLiteral("Gerät nicht zurückgesetzt"));
        prompts->openText = QStringLiteral("Gerät nicht zurückgesetzt");
        prompts->whileOpen = [&] {
            const QString told = prompts->shown().last().text;
            QVERIFY2(told.contains(QStringLiteral("69 := 0, 449 := 2, 111 := 0, 16 := 9, 109 := ****, 108 := 1000, "
                                                  "16 := 0, 108 := 0, 109 := 0, 449 := 2")),
                     qPrintable(told));
            QCOMPARE(rig.sim.holding(1, 16), quint16(9));
            rig.sim.setFault(1, sim::Fault());
        };
        prompts->openUntil = [&] { return rig.sim.holding(1, 449) == 2; };
        // Back on the line: the missing writes go out by themselves, and the technician hears of it.
        prompts->expectMessage(QStringLiteral("Gerät zurückgesetzt"));
        tool.StopBtn->click();
        QVERIFY(prompts->metWhileOpen);
        QVERIFY(tool.StartBtn->isEnabled());
        QCOMPARE(prompts->pending(), 0);
        QVERIFY2(prompts->failures().isEmpty(), qPrintable(prompts->failures().join('\n')));
        platform::installPrompts(std::move(rigPrompts));
        QCOMPARE(rig.sim.holding(1, 69), quint16(0));
        QCOMPARE(rig.sim.holding(1, 111), quint16(0));
        QCOMPARE(rig.sim.holding(1, 16), quint16(0));
        QCOMPARE(rig.sim.holding(1, 109), quint16(0));
        QCOMPARE(rig.sim.holding(1, 449), quint16(2));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void sensorDipsPassTheSensorSteps()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        // The first sensor step takes its reading before the dips begin: one taken during the fresh-air sensor's
        // own dip would wait for OK. The steps after it are in step with the dips.
        QVERIFY(drive(rig, 9, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return tool.TickCount >= 1; }, 10000));
        // From here the unit's time moves 2 s a datalog line: a dip of 6 s spans three lines, however slowly a busy
        // machine makes them.
        rig.sim.setLiveRunning(false);
        int lines = rig.form->HeldDatalog.LineCount();
        QTimer unitClock;
        connect(&unitClock, &QTimer::timeout, [&] {
            const int now = rig.form->HeldDatalog.LineCount();
            if (now < lines)
                lines = 0; // a new datalog began
            for (; lines < now; ++lines)
                rig.sim.stepLive(2.0);
        });
        unitClock.start(1);
        rig.model->setPeriodicDips(true);
        QVERIFY(drive(rig, 18, TAnswers{false, false, true}));
        for (int step = 9; step <= 17; ++step)
            QVERIFY2(tool.ResultText(step) == QStringLiteral("OK Auto"), qPrintable(WartungSteps::StepName(step)));
        tool.StopBtn->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void graphPictureShowsTheWholeRunAndTheGraphGoesBack()
    {
        WartungRig &rig = startRig(true);
        TFormMain &form = *rig.form;
        form.UpdateTimerCallBackEvents.XAxisJump = 10;
        form.StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return form.GetLogCount() >= 45; }, 30000));
        form.StopLog(form.TrafficButton);
        QVERIFY(QTest::qWaitFor([&] { return linkClosed(rig); }, 10000));
        platform::Scope &graph = *form.graph;
        const int lines = form.GetLogCount();
        const platform::Scope::Range page = graph.configuredRange(platform::Scope::XAxis);
        const platform::Scope::Range view = graph.viewRange(platform::Scope::XAxis);
        const int onPage = graph.pointCount(0);
        QVERIFY(onPage < lines);

        int pictured = -1;
        platform::Scope::Range pictureView;
        Wartungtool->GraphPicture = [&](const QString &file) {
            pictured = graph.pointCount(0);
            pictureView = graph.viewRange(platform::Scope::XAxis);
            return graph.saveJpeg(file);
        };
        QVERIFY(Wartungtool->SaveGraphPicture());
        QCOMPARE(pictured, lines);
        QVERIFY(pictureView.Min <= 0 && pictureView.Max >= lines - 1);
        // The main window shows its page again.
        QCOMPARE(graph.pointCount(0), onPage);
        QCOMPARE(graph.configuredRange(platform::Scope::XAxis).Min, page.Min);
        QCOMPARE(graph.configuredRange(platform::Scope::XAxis).Max, page.Max);
        QCOMPARE(graph.viewRange(platform::Scope::XAxis).Min, view.Min);
        QCOMPARE(graph.viewRange(platform::Scope::XAxis).Max, view.Max);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void closingDuringARunStopsIt()
    {
        WartungRig &rig = startRig(false);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 2, TAnswers{}));
        const int first = rig.sim.nextTransactionNumber();
        tool.close();
        QVERIFY(QTest::qWaitFor([&] { return tool.StartBtn->isEnabled(); }, 10000));
        QCOMPARE(writes(rig.transactionsFrom(first)), StopWrites);
        QVERIFY(!tool.Timer1->Enabled());
        QVERIFY(!WartungPopupForm->isVisible());
        QVERIFY(!tool.Run.linesWanted());
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(0));
        QVERIFY(!rig.form->Logging);
    }

    void busActionsDuringAVisitAreRefused()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        // The error-log read gets as far as its reading only with a request to read.
        rig.form->ErrorLogRequests = QStringList{QStringLiteral("Q1=1;3;540;20;A;D;")};
        driveToTheHeatingRun(rig);
        if (QTest::currentTestFailed())
            return;
        for (const busactions::Action &action : busactions::refusedActions()) {
            rig.rig.script->expectMessage(
                QStringLiteral(" is not possible now: the maintenance tool holds the unit (a visit runs)."));
            const int lines = rig.form->HeldDatalog.LineCount();
            action.trigger();
            QVERIFY2(rig.rig.script->pending() == 0, action.name);
            QVERIFY2(rig.form->Logging && tool.Run.visitRunning() && tool.CurrentStep == 29, action.name);
            // Nothing stopped: the poll cycle goes on.
            QVERIFY2(QTest::qWaitFor([&] { return rig.form->HeldDatalog.LineCount() > lines; }, 10000), action.name);
        }
        QCOMPARE(rig.sim.holding(1, 111), quint16(13107));
        tool.StopBtn->click();
        QVERIFY(putBack(rig));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void loggingStopDuringAVisitAsksAndStopsFirst_data()
    {
        QTest::addColumn<int>("way");
        const QList<busactions::Action> ways = busactions::loggingButton();
        for (int i = 0; i < ways.size(); ++i)
            QTest::newRow(ways.at(i).name) << i;
    }
    void loggingStopDuringAVisitAsksAndStopsFirst()
    {
        QFETCH(int, way);
        const busactions::Action action = busactions::loggingButton().at(way);
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        driveToTheHeatingRun(rig);
        if (QTest::currentTestFailed())
            return;
        // No: nothing changes, the visit goes on.
        rig.rig.script->answerQuestion(platform::Button::No, QStringLiteral("Ablauf STOP"));
        action.trigger();
        QVERIFY2(rig.rig.script->pending() == 0, action.name);
        QVERIFY2(rig.form->Logging && tool.Run.visitRunning(), action.name);
        QCOMPARE(rig.sim.holding(1, 111), quint16(13107));
        // Yes: the visit stops, the unit is put back, then logging is off.
        const int first = rig.sim.nextTransactionNumber();
        rig.rig.script->answerQuestion(platform::Button::Yes, QStringLiteral("Ablauf STOP"));
        action.trigger();
        QVERIFY2(rig.rig.script->pending() == 0, action.name);
        QVERIFY2(putBack(rig), action.name);
        QVERIFY2(!rig.form->Logging && tool.StartBtn->isEnabled() && !tool.Timer1->Enabled(), action.name);
        QCOMPARE(writes(rig.transactionsFrom(first)).mid(0, 3), (QStringList{"69=0", "449=2", "111=0"}));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    // While a stop's writes wait for a silent unit (logging is off then, the tool sends them itself), the unit is
    // still in service mode: the actions are refused, the logging start too, until the resends have put it back.
    void busActionsWhileTheStopsWritesAreMissingAreRefused()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        rig.form->ErrorLogRequests = QStringList{QStringLiteral("Q1=1;3;540;20;A;D;")};
        driveToTheHeatingRun(rig);
        if (QTest::currentTestFailed())
            return;
        rig.sim.setFault(1, sim::Fault::silence());
        rig.rig.script->expectMessage(QStringLiteral("Gerät nicht zurückgesetzt"));
        tool.StopBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(!tool.Run.kept().Empty());
        QList<busactions::Action> actions = busactions::refusedActions();
        actions += busactions::loggingButton(); // logging is off: each would start it
        for (const busactions::Action &action : std::as_const(actions)) {
            rig.rig.script->expectMessage(QStringLiteral(
                " is not possible now: the maintenance tool holds the unit (the unit is not reset yet)."));
            action.trigger();
            QVERIFY2(rig.rig.script->pending() == 0, action.name);
            QVERIFY2(!rig.form->Logging && !tool.Run.kept().Empty(), action.name);
        }
        QCOMPARE(rig.sim.holding(1, 111), quint16(13107));
        rig.rig.script->expectMessage(QStringLiteral("Gerät zurückgesetzt"));
        rig.sim.setFault(1, sim::Fault());
        QVERIFY(QTest::qWaitFor([&] { return putBack(rig) && tool.Run.kept().Empty(); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return rig.rig.script->pending() == 0; }, 10000));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    // While STOP's writes go out (the unit answers late), the logging stop is refused at once: no question comes
    // between two of them.
    void loggingStopDuringTheStopsWritesIsRefusedAtOnce()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        driveToTheHeatingRun(rig);
        if (QTest::currentTestFailed())
            return;
        rig.sim.setFault(1, sim::Fault::delay(20));
        bool pressed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Between two writes: none of them holds the link.
            if (pressed || tool.Run.phase() != TWartungRun::Phase::Stopping || WartungLink::LinkInUse())
                return;
            pressed = true;
            rig.rig.script->expectMessage(
                QStringLiteral(" is not possible now: the maintenance tool holds the unit ("));
            busactions::loggingButton().at(1).trigger();
        });
        probe.start(1);
        tool.StopBtn->click();
        probe.stop();
        QVERIFY(pressed);
        QCOMPARE(rig.rig.script->pending(), 0);
        rig.sim.setFault(1, sim::Fault());
        QVERIFY(putBack(rig));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void stopWritesTheRestPastAWriteTheUnitDoesNotTake_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("refused"); // else acknowledged and not kept
        QTest::addColumn<QString>("named");
        QTest::newRow("69 refused in the heating run") << 29 << 69 << true << "69 := 0 (refused, exception 2)";
        QTest::newRow("21 refused in the bypass step") << 24 << 21 << true << "21 := 0 (refused, exception 2)";
        QTest::newRow("99 refused in the pre-heat run") << 30 << 99 << true << "99 := 1200 (refused, exception 2)";
        QTest::newRow("449 not kept") << 2 << 449 << false << "449 := 2 (the unit holds 1)";
    }
    void stopWritesTheRestPastAWriteTheUnitDoesNotTake()
    {
        QFETCH(int, step);
        QFETCH(int, reg);
        QFETCH(bool, refused);
        QFETCH(QString, named);
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, step, TAnswers{}));
        // The step has driven what it drives (an inspection drives nothing).
        QVERIFY(QTest::qWaitFor([&] { return step < 9 || tool.TickCount >= 1; }, 10000));
        rig.sim.setLiveRunning(false);
        rig.sim.failRequests(1, 6, reg, 1000, refused ? sim::Fault::exception(2) : sim::Fault::unstored());
        const int first = rig.sim.nextTransactionNumber();
        rig.rig.script->expectMessage(QStringLiteral("Gerät nicht zurückgesetzt: ") + named);
        tool.StopBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        const QString told = rig.rig.script->shown().last().text;
        // Named, not resent: the unit answered.
        QVERIFY2(!told.contains(QStringLiteral("Nicht geschrieben")), qPrintable(told));
        QVERIFY(tool.Run.kept().Empty());
        QVERIFY(tool.AbluftpunkteMemo->toPlainText().contains(QStringLiteral("Gerät nicht zurückgesetzt: ") + named));
        // The writes after it went out all the same.
        QCOMPARE(writes(rig.transactionsFrom(first)).mid(writes(rig.transactionsFrom(first)).size() - 7), StopWrites);
        QCOMPARE(rig.sim.holding(1, 16), quint16(0));
        QCOMPARE(rig.sim.holding(1, 111), quint16(0));
        QCOMPARE(rig.sim.holding(1, 449), quint16(refused ? 2 : 1));
        // And nothing is sent again: the resends are for a unit that did not answer.
        const int after = rig.sim.nextTransactionNumber();
        QTest::qWait(300);
        QVERIFY(writes(rig.transactionsFrom(after)).isEmpty());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void pressQueuedBehindAWriteAndOvertakenByTheStopWritesNothing_data()
    {
        QTest::addColumn<bool>("abbrechen"); // else "Ablauf STOP"
        QTest::newRow("Abbrechen") << true;
        QTest::newRow("Ablauf STOP") << false;
    }
    void pressQueuedBehindAWriteAndOvertakenByTheStopWritesNothing()
    {
        QFETCH(bool, abbrechen);
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        TWartungPopupForm &popup = *WartungPopupForm;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 25, TAnswers{}));
        // The slider at position 0, OK offered: OK moves it on to position 1 with the next tick's write.
        QVERIFY(QTest::qWaitFor([&] { return usable(popup.OKBtn) && tool.TickCount == 2; }, 10000));
        const int first = rig.sim.nextTransactionNumber();
        bool pressed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!pressed && tool.CurrentStep == 25 && tool.TickCount == 3 &&
                rig.form->ModbusPanel->WritePending() == 1 && usable(popup.AbbrechenBtn) && usable(popup.PosBtn[4])) {
                pressed = true;
                (abbrechen ? popup.AbbrechenBtn : tool.StopBtn)->click();
                popup.PosBtn[4]->click();
            }
        });
        probe.start(1);
        popup.OKBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return pressed && tool.StartBtn->isEnabled(); }, 20000));
        probe.stop();
        const int after = rig.sim.nextTransactionNumber();
        QTest::qWait(300);
        const QVector<sim::Transaction> log = rig.transactionsFrom(first);
        QVERIFY2(writes(log).contains(QStringLiteral("28=1")), qPrintable(writes(log).join(',')));
        QVERIFY2(writesAfterTheStop(log).isEmpty(), qPrintable(writes(log).join(',')));
        QVERIFY(writes(rig.transactionsFrom(after)).isEmpty());
        QCOMPARE(rig.sim.holding(1, 28), quint16(0));
        QVERIFY(putBack(rig));
        // The press belonged to the stopped visit: it tried no write (with polling on again it would go out) and
        // left the tool as the stop left it.
        QVERIFY2(!rig.rig.eventLog().contains(QStringLiteral("Wartung: 28 := 4")), qPrintable(rig.rig.eventLog()));
        QVERIFY(!WartungPopupForm->isVisible());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    // STOP pressed again while a STOP waits behind a tick's write is the same stop: its writes go out once.
    void stopPressedTwiceDuringAWriteStopsOnce()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        TWartungPopupForm &popup = *WartungPopupForm;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 25, TAnswers{}));
        // The slider at position 0, OK offered: OK moves it on to position 1 with the next tick's write.
        QVERIFY(QTest::qWaitFor([&] { return usable(popup.OKBtn) && tool.TickCount == 2; }, 10000));
        const int first = rig.sim.nextTransactionNumber();
        bool pressed = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!pressed && tool.CurrentStep == 25 && tool.TickCount == 3 && rig.form->ModbusPanel->WriteUnderWay()) {
                pressed = true;
                tool.StopBtn->click();
                tool.StopBtn->click();
            }
        });
        popup.OKBtn->click();
        probe.start(1);
        QVERIFY(QTest::qWaitFor([&] { return pressed && tool.StartBtn->isEnabled(); }, 20000));
        probe.stop();
        const int after = rig.sim.nextTransactionNumber();
        QTest::qWait(300);
        const QStringList written = writes(rig.transactionsFrom(first));
        QCOMPARE(written.count(QStringLiteral("449=2")), 1);
        QCOMPARE(written.mid(written.size() - StopWrites.size()), StopWrites);
        QVERIFY(writes(rig.transactionsFrom(after)).isEmpty());
        QVERIFY(putBack(rig));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void nextVisitAfterAStopAtTheHoursStepStoresItsSnapshot()
    {
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 32, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return BetriebsStundenForm->isVisible(); }, 10000));
        tool.StopBtn->click();
        QVERIFY(tool.StartBtn->isEnabled());
        const QVector<quint16> before = rig.sim.flashArea(1, 4).mid(0, FlashBlocks::HoursCount);
        tool.StartBtn->click();
        QVERIFY(drive(rig, 32, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return BetriebsStundenForm->isVisible(); }, 10000));
        BetriebsStundenForm->stundenSaveButton->click();
        QVERIFY(QTest::qWaitFor([&] { return tool.CurrentStep == 33; }, 10000));
        QVector<quint16> counters;
        for (int reg : FlashBlocks::HoursRegisters)
            counters << rig.sim.holding(1, reg);
        QCOMPARE(rig.sim.flashArea(1, 4).mid(0, FlashBlocks::HoursCount), counters);
        QVERIFY(counters != before);
        QCOMPARE(tool.StepResults[32].Bits, 2048);

        // The report's last frame acknowledged but not kept: told, and no PDF as if it were stored.
        TServiceberichtForm &report = *ServiceberichtForm;
        QVERIFY(QTest::qWaitFor([&] { return report.isVisible(); }, 10000));
        report.BemerkungEdit->setPlainText(QStringLiteral("Filter gewechselt, Gerät gereinigt und geprüft"));
        const int count = FlashBlocks::ValueCount(FlashBlocks::EncodeReport(report.ReportFields()));
        QVERIFY(count > 16);
        const int lastFrame = FlashBlocks::ReportRegister + count % 16 + 16 * (count / 16 - 1);
        rig.sim.failRequests(1, 16, lastFrame, 1, sim::Fault::unstored());
        rig.rig.script->expectMessage(QStringLiteral("nicht im Gerät gespeichert"));
        report.OKBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(report.isVisible());
        QCOMPARE(tool.CurrentStep, quint8(33));
        QCOMPARE(tool.StepResults[33].Bits, 0);
        QVERIFY(!tool.StartBtn->isEnabled());
        tool.StopBtn->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    // One failed read of the report at its step, then the unit answers as ever: the window offers the read again,
    // and after it OK stores the report and the visit goes on; before it OK stores nothing.
    void failedReportReadAtItsStepIsReadAgain_data()
    {
        QTest::addColumn<sim::Fault>("fault");
        QTest::newRow("no answer") << sim::Fault::silence();
        QTest::newRow("exception 4") << sim::Fault::exception(4);
    }
    void failedReportReadAtItsStepIsReadAgain()
    {
        QFETCH(sim::Fault, fault);
        WartungRig &rig = startRig(true);
        TWartungtool &tool = *Wartungtool;
        TServiceberichtForm &report = *ServiceberichtForm;
        tool.StartBtn->click();
        QVERIFY(drive(rig, 32, TAnswers{}));
        QVERIFY(QTest::qWaitFor([&] { return BetriebsStundenForm->isVisible(); }, 10000));
        rig.sim.failRequests(1, 3, FlashBlocks::ReportRegister, 1, fault);
        rig.rig.script->expectMessage(QStringLiteral("Servicebericht konnte nicht gelesen werden: "));
        BetriebsStundenForm->stundenSaveButton->click();
        QVERIFY(QTest::qWaitFor([&] { return tool.CurrentStep == 33 && report.isVisible(); }, 10000));
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(report.nameEdit->text().isEmpty());
        QVERIFY(report.Button2->isVisible() && report.Button2->isEnabled());

        const QVector<quint16> notes = rig.sim.flashArea(1, 6);
        rig.rig.script->expectMessage(QStringLiteral("Servicebericht nicht gelesen: nichts gespeichert"));
        report.OKBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.sim.flashArea(1, 6), notes);
        QCOMPARE(tool.StepResults[33].Bits, 0);

        // Pressed as a technician would, through the window system.
        QTest::mouseClick(report.Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return report.nameEdit->text() == QStringLiteral("Demo Customer"); }, 10000));
        QVERIFY(report.BemerkungEdit->toPlainText().isEmpty()); // the last visit's notes are not this one's
        QVERIFY(!report.Button2->isVisible());
        const QString pdf = rig.rig.root + QStringLiteral("wartung.pdf");
        rig.rig.script->answerSaveFile(pdf);
        report.OKBtn->click();
        QVERIFY(QTest::qWaitFor([&] { return tool.StartBtn->isEnabled(); }, 20000));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(tool.StepResults[33].Bits, 4096);
        QVERIFY(!report.isVisible());
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void startStep()
    {
        struct TCase
        {
            const char *name;
            int version, startBlock;
            bool silent, passes, told;
        };
        const TCase cases[] = {
            {"1245 passes", 1245, 0, false, true, false},     {"1244 told once", 1244, 0, false, false, true},
            {"10045 waits", 10045, 0, false, false, false},   {"negative told", -1250, 0, false, false, true},
            {"no answer waits", 1245, 0, true, false, false}, {"start block 2 waits", 1245, 2, false, false, false}};
        WartungRig &rig = startRig(false);
        TWartungtool &tool = *Wartungtool;
        for (const TCase &c : cases) {
            rig.sim.setInput(1, sim::Unit820Model::HpVersion, quint16(c.version));
            rig.sim.setInput(1, sim::Unit820Model::StartBlock, quint16(c.startBlock));
            if (c.told)
                rig.rig.script->expectMessage(
                    QStringLiteral("HP Software zu alt, Version 45 wird mindestens benötigt"));
            tool.StartBtn->click();
            if (c.silent)
                rig.sim.setFault(1, sim::Fault::silence());
            if (c.passes) {
                QVERIFY2(QTest::qWaitFor([&] { return tool.CurrentStep == 1 && WartungPopupForm->isVisible(); }, 10000),
                         c.name);
                QVERIFY2(rig.form->Logging, c.name);
                QCOMPARE(rig.sim.holding(1, 449), quint16(1));
            } else {
                QTest::qWait(500);
                QVERIFY2(tool.CurrentStep == 0 && !rig.form->Logging, c.name);
                QVERIFY2(tool.TickCount == (c.startBlock > 1 ? 1 : 0), c.name);
            }
            rig.sim.setFault(1, sim::Fault());
            tool.StopBtn->click();
            QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
            QVERIFY2(rig.rig.script->pending() == 0, c.name);
        }
    }

    void missingCodeRefusesStart()
    {
        WartungRig &rig = startRig(false);
        QVERIFY(rig.rig.set("ControllerCodes", "HeatPumpRunCode", QString()));
        rig.rig.script->expectMessage(QStringLiteral("HeatPumpRunCode"));
        Wartungtool->StartBtn->click();
        QVERIFY(Wartungtool->StartBtn->isEnabled());
        QVERIFY(!Wartungtool->Timer1->Enabled());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }
};

QTEST_MAIN(TestWartungChecklist)
#include "test_wartung_checklist.moc"
