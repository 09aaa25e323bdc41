// Ending the program, or stopping logging, while a controller test runs against the simulated production unit: every
// way asks first; confirmed, the run is halted and its done sequence puts the unit back before the main window frees
// the link or logging stops (a step's write still retrying among them); declined, the run goes on. Every other action
// of the main window that takes the bus is refused meanwhile.
#include "gui/busactions.h"
#include "integration/station_sim_rig.h"
#include "link/confirmedwrite.h"
#include "mainwindow/formmain.h"
#include "mainwindow/formmain_toolhost.h"
#include "mainwindow/forms.h"
#include "mainwindow/startup.h"
#include "tools/betriebnametool.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));
const QString Serial = QStringLiteral("KV243Q111234");
const QString Question = QStringLiteral("The controller test of KV243Q111234 is under way");

// The ways the operator closes the program.
void closeBy(const QString &way)
{
    if (way == QLatin1String("station"))
        TestForm->close();
    else if (way == QLatin1String("Esc"))
        FormMain->FormKeyDown(Qt::Key_Escape);
    else if (way == QLatin1String("menu"))
        FormMain->Close1->trigger();
    else
        FormMain->close();
}

int writeAttempt()
{
    return MainToolHost->ConfirmedWrite()->WriteAttempt;
}

// The moment a close comes: a step's write on the bus or retrying, a test waiting for OK, the done sequence.
bool isMoment(const QString &moment)
{
    const TTestForm *f = TestForm;
    if (moment == QLatin1String("write on the bus"))
        return f->CurrentTest == 17 && FormMain->ModbusPanel && FormMain->ModbusPanel->WriteUnderWay();
    if (moment == QLatin1String("write retrying"))
        return f->CurrentTest == 17 && (writeAttempt() == 1 || writeAttempt() == 2);
    if (moment == QLatin1String("test 22"))
        return f->CurrentTest == 22 && f->StepState == 1;
    return f->Run.ending() && f->Run.doneStep() == TTestRun::DoneStep::LeaveTestMode;
}

// A unit prepared whose run has test 22 only, the main window and the station shown.
bool prepareForTest22(StationSimRig &rig)
{
    rig.enableOnly({22});
    if (!rig.prepareUnit(Serial, Moment))
        return false;
    FormMain->show();
    TestForm->show();
    return true;
}

// The run started; true once it waits in test 22.
bool runToTest22()
{
    TestForm->Button_TESTClick();
    return QTest::qWaitFor([] { return isMoment(QStringLiteral("test 22")); }, 60000);
}

} // namespace

class TestProductionClose : public QObject
{
    Q_OBJECT

private slots:
    // Closed and confirmed: the program ends only after the done sequence; the unit leaves test mode.
    void closeDuringARun_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("restart");
        QTest::newRow("station closed while a step's write is on the bus") << "station"
                                                                           << "write on the bus" << 16 << false;
        QTest::newRow("station closed while a step's write retries") << "station"
                                                                     << "write retrying" << 16 << false;
        QTest::newRow("main window closed at test 22") << "main window"
                                                       << "test 22" << 16 << false;
        QTest::newRow("Esc at test 22") << "Esc"
                                        << "test 22" << 16 << false;
        QTest::newRow("menu in the done sequence") << "menu"
                                                   << "done sequence" << 0 << false;
        // The station only puts the end off: the restart comes with the end once the unit is back.
        QTest::newRow("language change at test 22") << "main window"
                                                    << "test 22" << 16 << true;
    }
    void closeDuringARun()
    {
        QFETCH(QString, way);
        QFETCH(QString, moment);
        QFETCH(int, code);
        QFETCH(bool, restart);
        StationSimRig rig;
        rig.enableOnly(moment.startsWith(QLatin1String("write")) ? QList<int>{17}
                       : moment == QLatin1String("test 22")      ? QList<int>{22}
                                                                 : QList<int>{33});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        FormMain->show();
        TestForm->show();
        if (moment == QLatin1String("write retrying")) // unanswered: a refusal would be final, not retried
            rig.controller.failRequests(1, 6, 108, 1, sim::Fault::silence());
        if (moment == QLatin1String("write on the bus")) // answered late: the write is still on the bus at the close
            rig.controller.failRequests(1, 6, 108, 1, sim::Fault::delay(100));
        bool closed = false;
        QString notice; // what the station shows while the unit is put back
        QTimer closer;
        closer.setInterval(2);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!closed && isMoment(moment)) {
                closed = true;
                if (restart)
                    RequestRestartAtExit();
                closeBy(way);
            } else if (closed && TestForm->Run.ending() && FormMain->isVisible()) {
                notice = TestForm->PanelTest_header->text();
            }
        });
        closer.start();
        rig.script->answerQuestion(platform::Button::Yes, Question);
        if (code != 0)
            rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return !FormMain->isVisible(); }, 120000));
        VERIFY_SCRIPT(rig);
        QVERIFY(closed);
        QCOMPARE(notice, QStringLiteral("The unit is put back, then the program ends"));
        QCOMPARE(TestForm->Run.failCode(), code);
        QCOMPARE(RestartRequested(), restart);
        QVERIFY(!TestForm->TestRunning());
        QVERIFY(TestForm->Run.notWrittenAtEnd().isEmpty());
        // The link is gone, and the unit was put back before it went.
        QVERIFY(!FormMain->ModbusPanel);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 108), quint16(0));
        const QStringList log = rig.runLog();
        QVERIFY(log.contains(QStringLiteral("Testdone state 3")));
        if (moment == QLatin1String("write retrying"))
            QVERIFY(log.contains(QStringLiteral("Write given up, the run is ending")));
    }

    // Declined: the run and its windows go on, and the run ends by its own rules later.
    void declinedCloseKeepsTheRun_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("restart");
        QTest::newRow("station") << "station" << false;
        QTest::newRow("main window") << "main window" << false;
        // Declined, the language change's restart goes with the end: the next ordinary end must not restart.
        QTest::newRow("main window after a language change") << "main window" << true;
    }
    void declinedCloseKeepsTheRun()
    {
        QFETCH(QString, way);
        QFETCH(bool, restart);
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        rig.script->answerQuestion(platform::Button::No, Question);
        QVERIFY(runToTest22());
        if (restart)
            RequestRestartAtExit();
        closeBy(way);
        VERIFY_SCRIPT(rig);
        QVERIFY(!RestartRequested());
        QVERIFY(FormMain->isVisible());
        QVERIFY(TestForm->isVisible());
        QVERIFY(TestForm->Run.running());
        QVERIFY(FormMain->ModbusPanel);
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        TestForm->ButTestHaltClick();
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QVERIFY(FormMain->isVisible());
    }

    // Confirmed at the station, and then another tool keeps the program (the commissioning tool's balancing is on
    // and its question is answered No): the end is refused before any tool acts, so the run goes on as it was. Halted
    // by hand, the station opens again for the next unit and runs it, no restart.
    void endRefusedByAnotherToolKeepsTheRun_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("main window closed") << false;
        QTest::newRow("closed by a language change") << true;
    }
    void endRefusedByAnotherToolKeepsTheRun()
    {
        QFETCH(bool, restart);
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        QVERIFY(Betriebnametool->Run.prepare() && Betriebnametool->Run.start() &&
                Betriebnametool->Run.startBalancing());
        rig.script->answerQuestion(platform::Button::Yes, Question)
            .answerQuestion(platform::Button::No, QStringLiteral("Balancing is still on"));
        QVERIFY(runToTest22());
        if (restart)
            RequestRestartAtExit();
        closeBy(QStringLiteral("main window"));
        QVERIFY(QTest::qWaitFor([&rig] { return rig.script->pending() == 0; }, 60000));
        VERIFY_SCRIPT(rig);
        QVERIFY(!RestartRequested());
        QVERIFY(FormMain->isVisible());
        QVERIFY(FormMain->ModbusPanel);
        QVERIFY(TestForm->Run.running());
        QVERIFY(!rig.runLog().contains(QStringLiteral("Testdone state")));
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        TestForm->ButTestHaltClick();
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QVERIFY(rig.runLog().contains(QStringLiteral("Testdone state 3")));
        Betriebnametool->Run.close(); // the commissioning visit is over

        const QString next = QStringLiteral("KV243Q111235");
        QVERIFY(rig.prepareNext(next, Moment));
        QCOMPARE(TestForm->Edit_serienummer->text(), next);
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        QVERIFY(runToTest22());
        QVERIFY(TestForm->Run.running());
        TestForm->ButTestHaltClick();
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 16);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QVERIFY(FormMain->isVisible());
    }

    // The program ends and the done sequence's time runs out before the unit leaves test mode: the writes not made
    // are named, the end asks once more, and the program ends all the same.
    void doneSequenceOutOfTimeNamesTheWritesNotMade()
    {
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        const QString leaveTestMode =
            QStringLiteral("Testdone state ") + QString::number(int(TTestRun::DoneStep::LeaveTestMode));
        QObject::connect(TestForm->Memo1, &QPlainTextEdit::textChanged, TestForm, [&] {
            if (TestForm->Memo1->toPlainText().endsWith(leaveTestMode))
                TestForm->EndBoundMs = 0;
        });
        rig.script->answerQuestion(platform::Button::Yes, Question)
            .expectMessage(QStringLiteral("Unit still in test mode: register 16, 22 not written at the end of the run"))
            .expectMessage(QStringLiteral("Fehler Test abgebrochen"))
            // The station keeps the unit for the writes not made: the end asks once more.
            .answerQuestion(platform::Button::Yes,
                            QStringLiteral("The unit of KV243Q111234 is not put back: 16 := 0, 22 := 2 not written."));
        QVERIFY(runToTest22());
        closeBy(QStringLiteral("main window"));
        QVERIFY(QTest::qWaitFor([] { return !FormMain->isVisible(); }, 120000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(TestForm->Run.notWrittenAtEnd(), (QList<int>{16, 22}));
        QVERIFY(rig.controller.holding(1, 16) != 0);
        const QStringList log = rig.runLog();
        for (const int reg : {16, 22}) {
            QVERIFY2(std::any_of(log.cbegin(), log.cend(),
                                 [reg](const QString &line) {
                                     return line.startsWith(QStringLiteral("Write not made, the program ends")) &&
                                            line.endsWith(QStringLiteral(" Adr= %1").arg(reg));
                                 }),
                     qPrintable(log.join('\n')));
        }
        QVERIFY(
            log.contains(QStringLiteral("Unit still in test mode: register 16, 22 not written at the end of the run")));
    }

    // While test 22 waits for OK, every other action that takes the bus is refused with who holds the unit and why;
    // logging and the poll go on, and the run then passes with the unit put back.
    void busActionsRefusedAtTest22()
    {
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        rig.passSafetyTests();
        QVERIFY(runToTest22());
        for (const busactions::Action &action : busactions::refusedActions()) {
            const QString name = QString::fromUtf8(action.name);
            // The PC tool's Config → Load is the main window's setpoint load.
            const QString asked =
                name == QStringLiteral("Config → Load") ? QStringLiteral("Load setpoint from file") : name;
            // In production test mode F9 does nothing at all (the logging button finds the unit).
            if (name != QLatin1String("Scan for device (F9)"))
                rig.script->expectMessage(QStringLiteral("%1 is not possible now: the production test of %2 holds the "
                                                         "unit (test 22 waits for OK).")
                                              .arg(asked, Serial));
            action.trigger();
            QVERIFY2(rig.script->failures().isEmpty(), qPrintable(name + ": " + rig.script->failures().join('\n')));
            QVERIFY2(rig.script->pending() == 0, qPrintable(name));
            QVERIFY2(FormMain->Logging && FormMain->ModbusPanel, qPrintable(name));
            const int cycle = FormMain->ModbusPanel->CycleNumber();
            QVERIFY2(QTest::qWaitFor([cycle] { return FormMain->ModbusPanel->CycleNumber() > cycle + 1; }, 30000),
                     qPrintable(name));
            QVERIFY2(TestForm->Run.running() && TestForm->CurrentTest == 22, qPrintable(name));
        }
        StationOperator op;
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(TestForm->Run.passed());
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("OK"));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
    }

    // In the done sequence's wait before it leaves test mode an action is refused the same way, and the unit is put
    // back all the same.
    void busActionRefusedDuringThePutBack_data()
    {
        QTest::addColumn<int>("row");
        const QList<busactions::Action> actions = busactions::refusedActions();
        for (int i = 0; i < actions.size(); ++i) {
            const QByteArray name = actions.at(i).name;
            if (name == "Setup (F8)" || name == "Open profile (F2)")
                QTest::newRow(name.constData()) << i;
        }
    }
    void busActionRefusedDuringThePutBack()
    {
        QFETCH(int, row);
        const busactions::Action action = busactions::refusedActions().at(row);
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        rig.passSafetyTests();
        rig.script->expectMessage(QStringLiteral("%1 is not possible now: the production test of %2 holds the unit "
                                                 "(it is putting the unit back).")
                                      .arg(QString::fromUtf8(action.name), Serial));
        bool triggered = false, loggingOn = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!triggered && isMoment(QStringLiteral("done sequence"))) {
                triggered = true;
                action.trigger();
                loggingOn = FormMain->Logging;
            }
        });
        watch.start();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(triggered);
        QVERIFY(loggingOn);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(TestForm->Run.passed());
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
    }

    // Each way of stopping logging at test 22 asks. Yes halts the run, and logging stops only once the done sequence
    // has put the unit back; no changes nothing.
    void loggingStopAtTest22_data() { busactions::loggingStopRows(); }
    void loggingStopAtTest22()
    {
        QFETCH(int, way);
        QFETCH(bool, yes);
        StationSimRig rig;
        QVERIFY(prepareForTest22(rig));
        QVERIFY(runToTest22());
        const int from = rig.controller.nextTransactionNumber();
        rig.script->answerQuestion(yes ? platform::Button::Yes : platform::Button::No,
                                   QStringLiteral("The controller test of KV243Q111234 is under way. Halt it and "
                                                  "stop logging? The unit is put back first."));
        if (yes)
            rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        busactions::loggingButton().at(way).trigger();
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->pending(), 0);
        if (!yes) {
            QVERIFY(FormMain->Logging);
            QVERIFY(TestForm->Run.running());
            QCOMPARE(TestForm->CurrentTest, 22);
            QCOMPARE(rig.writtenRegisters(from), QList<int>());
            rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
            TestForm->ButTestHaltClick();
            QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
            VERIFY_SCRIPT(rig);
            return;
        }
        QVERIFY(!FormMain->Logging);
        QVERIFY(!TestForm->TestRunning());
        QCOMPARE(TestForm->Run.failCode(), 16);
        QVERIFY(TestForm->Run.notWrittenAtEnd().isEmpty());
        const QList<int> regs = rig.writtenRegisters(from);
        QCOMPARE(regs.mid(regs.size() - 2), (QList<int>{16, 22}));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
        QVERIFY(FormMain->isVisible());
    }

    // The logging stop while the done sequence runs asks nothing: logging stops once the unit is put back.
    void loggingStopDuringThePutBack()
    {
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        bool pressed = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!pressed && isMoment(QStringLiteral("done sequence"))) {
                pressed = true;
                FormMain->TrafficButton->click();
            }
        });
        watch.start();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(pressed);
        QVERIFY(!FormMain->Logging);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(TestForm->Run.passed());
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
    }

    // Asked while a step's write is on the bus (its wait beneath the question), yes halts the run all the same: the
    // done sequence puts the unit back and then stops logging.
    void loggingStopDuringAStepsWrite()
    {
        StationSimRig rig;
        rig.enableOnly({17});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        FormMain->show();
        TestForm->show();
        rig.controller.failRequests(1, 6, 108, 1, sim::Fault::delay(100));
        bool pressed = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!pressed && isMoment(QStringLiteral("write on the bus"))) {
                pressed = true;
                FormMain->TrafficButton->click();
            }
        });
        watch.start();
        rig.script
            ->answerQuestion(
                platform::Button::Yes,
                QStringLiteral("The controller test of KV243Q111234 is under way. Halt it and stop logging?"))
            .expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QVERIFY(pressed);
        QCOMPARE(TestForm->Run.failCode(), 16);
        QVERIFY(!FormMain->Logging);
        QVERIFY(TestForm->Run.notWrittenAtEnd().isEmpty());
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
    }

    void cleanup() { DropRestartRequest(); }
};

QTEST_MAIN(TestProductionClose)
#include "test_productionclose.moc"
