// How a controller test against the simulated production unit ends when it does not pass: halted before and after
// test 33, nothing enabled, the link lost, a write that fails, a multi-point test that fails, setpoints that differ;
// each with its fail code, the done sequence's writes and the report or its absence.
#include "integration/station_sim_rig.h"
#include "link/confirmedwrite.h"
#include "mainwindow/closedialog.h"
#include "mainwindow/formmain.h"
#include "mainwindow/formmain_toolhost.h"
#include "mainwindow/forms.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));
const QString Stamp = QStringLiteral("14-03-2025090507");

} // namespace

class TestProductionEnd : public QObject
{
    Q_OBJECT

private slots:
    // Halted at test 20: the fail message, the head lines, no report.
    void haltBeforeTest33()
    {
        StationSimRig rig;
        rig.enableOnly({1, 20});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        TestForm->TestSpecs.AutoTests[19] = QStringLiteral("FALSE");
        QTimer halt;
        halt.setInterval(10);
        QObject::connect(&halt, &QTimer::timeout, [&] {
            if (TestForm->CurrentTest == 20 && TestForm->StepState == 1) {
                halt.stop();
                TestForm->ButTestHaltClick();
            }
        });
        halt.start();
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        const int from = rig.controller.nextTransactionNumber();
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 120000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 16);
        QCOMPARE(rig.reportMemo(), TestForm->TestSpecs.ReportHead);
        QVERIFY(!QDir(rig.root + QStringLiteral("Testreports")).exists());
        QVERIFY(TestForm->PanelUserInput->isEnabled());
        QVERIFY(TestForm->PanelTestModeEnable->isHidden());
        // After a halt the outputs and the controller's runs are put back.
        const QList<int> regs = rig.writtenRegisters(from);
        QCOMPARE(regs.mid(regs.size() - 11), (QList<int>{108, 109, 69, 71, 111, 80, 28, 21, 101, 16, 22}));
    }

    // A controller test that passes is not enough when the test spec file names a tester: without the EC and HV
    // tests the unit gets the failed report, which names both.
    void passedRunWithoutSafetyTestsFails()
    {
        StationSimRig rig;
        rig.enableOnly({1});
        const QString serial = QStringLiteral("KV243Q111234");
        const QString device = QStringLiteral("QZV 1H-L");
        QVERIFY(rig.prepareUnit(serial, Moment));
        rig.script->expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QCOMPARE(TestForm->UnitTestVar.Results[0], 1);
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("Fehler"));
        const QString base = rig.resultFolder(serial, device) + QLatin1Char('/') + serial + QLatin1Char('_') + device +
                             QStringLiteral("_Result");
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".Txt")));
        const QStringList report = rig.fileLines(base + QStringLiteral(".Err"));
        QVERIFY2(report.contains(QStringLiteral("EC Test nicht durchgeführt")), qPrintable(report.join('\n')));
        QVERIFY(report.contains(QStringLiteral("HV Test nicht durchgeführt")));
        QCOMPARE(report.at(report.indexOf(QStringLiteral("HV Test nicht durchgeführt")) + 2), QStringLiteral("Fehler"));
    }

    // No enabled test: the start ends with 15 and stops logging; no report.
    void nothingEnabled()
    {
        StationSimRig rig;
        rig.enableOnly({});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.script->expectMessage(QStringLiteral("Fehler Kein Test aktiviert"));
        const int from = rig.controller.nextTransactionNumber();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 15);
        QVERIFY(!FormMain->Logging);
        QVERIFY(!QDir(rig.root + QStringLiteral("Testreports")).exists());
        // Logging stopped with the start, so the link counts as lost: the done sequence writes nothing.
        QCOMPARE(rig.writtenRegisters(from), QList<int>());
    }

    // The unit lost for good: no step is judged on a silent unit's lines (test 1, which would pass now, is not),
    // the silence watch ends the run with 14 and the done sequence reaches nothing.
    void linkLost()
    {
        StationSimRig rig;
        rig.enableOnly({1, 2});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        TestForm->TestSpecs.TestThresholds[0] = QStringLiteral("7"); // test 1 waits until the link is gone
        int silencedFrom = 0;
        QTimer cut;
        cut.setInterval(5);
        QObject::connect(&cut, &QTimer::timeout, [&] {
            if (TestForm->CurrentTest != 1)
                return;
            if (silencedFrom == 0) {
                silencedFrom = rig.controller.nextTransactionNumber();
                rig.controller.setFault(1, sim::Fault::silence());
            } else if (TestForm->LinkLost()) {
                cut.stop();
                TestForm->TestSpecs.TestThresholds[0] = QStringLiteral("130");
            }
        });
        cut.start();
        // The unit was put into test mode and nothing could put it back: told.
        rig.script
            ->expectMessage(QStringLiteral("Unit still in test mode: register 108, 109, 69, 71, 111, 80, 28, 21, "
                                           "101, 16, 22 not written"))
            .expectMessage(QStringLiteral("Fehler Verbindung zur Steuerung verloren"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 14);
        QCOMPARE(TestForm->UnitTestVar.Results[0], 2);
        QCOMPARE(TestForm->UnitTestVar.Results[1], 2);
        QVERIFY(silencedFrom > 0);
        QCOMPARE(rig.writtenRegisters(silencedFrom), QList<int>());
    }

    // A unit that stops answering while a step waits on it: shown at once, and the run ends with 14 after 5 s.
    void silentUnitEndsTheRun()
    {
        StationSimRig rig;
        rig.enableOnly({1, 2});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        TestForm->TestSpecs.TestThresholds[0] = QStringLiteral("7"); // test 1 waits on the unit
        QString shown;
        QTimer cut;
        cut.setInterval(5);
        QObject::connect(&cut, &QTimer::timeout, [&] {
            if (TestForm->CurrentTest == 1 && TestForm->StepState == 0 && shown.isEmpty()) {
                rig.controller.setFault(1, sim::Fault::silence());
                if (!TestForm->testpanel_labwarning->isHidden())
                    shown = TestForm->testpanel_labwarning->text();
            }
        });
        cut.start();
        rig.script->expectMessage(QStringLiteral("Unit still in test mode"))
            .expectMessage(QStringLiteral("Fehler Verbindung zur Steuerung verloren"));
        QVERIFY(rig.runControllerTest(60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 14);
        QVERIFY2(shown.startsWith(QStringLiteral("No answer from the controller")), qPrintable(shown));
        QVERIFY(rig.runLog().contains(QStringLiteral("No answer from the controller for 5 s: the run ends")));
        QCOMPARE(TestForm->UnitTestVar.Results[1], 2);
    }

    // Once the done sequence of a passed run began, no button or menu changes it: no safety test starts, nothing is
    // cleared, the unit is put back and passes.
    void pressedDuringTheDoneSequence_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("start") << "start";
        QTest::newRow("halt") << "halt";
        QTest::newRow("OK") << "OK";
        QTest::newRow("EC test") << "EC";
        QTest::newRow("HV test") << "HV";
        QTest::newRow("File, TestPage") << "TestPage";
        QTest::newRow("the next unit's start") << "next unit";
    }
    void pressedDuringTheDoneSequence()
    {
        QFETCH(QString, press);
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.passSafetyTests();
        bool pressed = false, unlocked = false;
        QTimer presser;
        presser.setInterval(2);
        QObject::connect(&presser, &QTimer::timeout, [&] {
            TTestForm *f = TestForm;
            if (pressed || !f->Run.ending() || f->Run.doneStep() < TTestRun::DoneStep::ReleaseOutputs)
                return;
            pressed = true;
            for (QPushButton *b : {f->Button_TEST, f->Button_EC_TEST, f->Button_HV_TEST, f->ButTestHalt})
                unlocked = unlocked || b->isEnabled();
            if (press == QLatin1String("start")) {
                f->Button_TEST->click();
                f->Button_TESTClick();
            } else if (press == QLatin1String("halt")) {
                f->ButTestHalt->click();
                f->ButTestHaltClick();
            } else if (press == QLatin1String("EC")) {
                f->Button_EC_TEST->click();
                f->Button_EC_TESTClick();
            } else if (press == QLatin1String("HV")) {
                f->Button_HV_TEST->click();
                f->Button_HV_TESTClick();
            } else if (press == QLatin1String("TestPage")) {
                FormMain->TestPage1->trigger();
            } else if (press == QLatin1String("next unit")) {
                f->butStartTest->click();
                f->butStartTestClick();
            } else {
                f->TestPanel_ButOk->click();
                f->TestPanel_ButOkClick();
            }
        });
        presser.start();
        const int from = rig.controller.nextTransactionNumber();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(pressed);
        QVERIFY(!unlocked);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QCOMPARE(TestForm->EcState + TestForm->HvState, 0);
        QVERIFY(TestForm->Memo_EC->toPlainText().startsWith(QStringLiteral("EC_test_time: ")));
        QVERIFY(TestForm->Memo_HV->toPlainText().startsWith(QStringLiteral("HV_test_time: ")));
        QVERIFY(QFileInfo::exists(rig.resultFolder(QStringLiteral("KV243Q111234"), QStringLiteral("QZV 1H-L")) +
                                  QStringLiteral("/KV243Q111234_QZV 1H-L_Result.Txt")));
        // The run log kept every line of the run, from its start on.
        const QStringList logs = rig.systemLogFiles(QStringLiteral("statemachinelog_*.txt"));
        QCOMPARE(logs.size(), 1);
        const QStringList runLog = rig.fileLines(rig.root + QStringLiteral("log/systemlog/") + logs.first());
        QVERIFY(runLog.contains(QStringLiteral("Test started...")));
        QVERIFY(runLog.contains(QStringLiteral("Test Modus On -> OK")));
        QVERIFY(!TestForm->DatalogLines.isEmpty());
        const QList<int> regs = rig.writtenRegisters(from);
        QCOMPARE(regs.mid(regs.size() - 4), (QList<int>{108, 109, 16, 22}));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
    }

    // Halted while a step's write is retrying: the step's write gives up, then every write of the done sequence
    // goes out and the unit leaves test mode.
    void haltDuringARetryingWrite()
    {
        StationSimRig rig;
        rig.enableOnly({17});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.controller.failRequests(1, 6, 108, 1, sim::Fault::silence());
        bool halted = false;
        QTimer halt;
        halt.setInterval(2);
        QObject::connect(&halt, &QTimer::timeout, [&] {
            if (!halted && TestForm->CurrentTest == 17 &&
                (MainToolHost->ConfirmedWrite()->WriteAttempt == 1 ||
                 MainToolHost->ConfirmedWrite()->WriteAttempt == 2)) {
                halted = true;
                TestForm->ButTestHaltClick();
            }
        });
        halt.start();
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        const int from = rig.controller.nextTransactionNumber();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(halted);
        QCOMPARE(TestForm->Run.failCode(), 16);
        const QStringList log = rig.runLog();
        QVERIFY(log.contains(QStringLiteral("Write given up, the run is ending")));
        QVERIFY(log.filter(QStringLiteral("another write is under way")).isEmpty());
        const QList<int> regs = rig.writtenRegisters(from);
        QCOMPARE(regs.mid(regs.size() - 11), (QList<int>{108, 109, 69, 71, 111, 80, 28, 21, 101, 16, 22}));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
    }

    // A passed run whose unit stops answering during the done sequence: what could not be written is told, and the
    // unit fails with the line that names the registers in its error report.
    void silentDuringTheDoneSequence_data()
    {
        QTest::addColumn<bool>("afterFirstWrite");
        QTest::addColumn<QString>("registers");
        // 108 is acknowledged, but the unit falls silent before its read-back shows that it holds the 0.
        QTest::newRow("right after the first write") << true << "108, 109, 16, 22";
        QTest::newRow("before leaving test mode") << false << "16, 22";
    }
    void silentDuringTheDoneSequence()
    {
        QFETCH(bool, afterFirstWrite);
        QFETCH(QString, registers);
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.passSafetyTests();
        bool silenced = false;
        const auto silence = [&] {
            silenced = true;
            rig.controller.setFault(1, sim::Fault::silence());
        };
        QObject::connect(TestForm->Memo1, &QPlainTextEdit::textChanged, TestForm, [&] {
            if (afterFirstWrite && !silenced && TestForm->Run.ending() &&
                TestForm->Memo1->toPlainText().endsWith(QStringLiteral("Setpoint written -> OK")))
                silence();
        });
        QTimer cut;
        cut.setInterval(2);
        QObject::connect(&cut, &QTimer::timeout, [&] {
            if (!afterFirstWrite && !silenced && TestForm->Run.ending() &&
                TestForm->Run.doneStep() == TTestRun::DoneStep::LeaveTestMode)
                silence();
        });
        cut.start();
        rig.script->expectMessage(QStringLiteral("Unit still in test mode: register %1 not written").arg(registers))
            .expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(!TestForm->Run.passed());
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("Fehler"));
        const QString base = rig.resultFolder(QStringLiteral("KV243Q111234"), QStringLiteral("QZV 1H-L")) +
                             QStringLiteral("/KV243Q111234_QZV 1H-L_Result");
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".Txt")));
        const QStringList report = rig.fileLines(base + QStringLiteral(".Err"));
        const QString line =
            QStringLiteral("Unit still in test mode: register %1 not written at the end of the run").arg(registers);
        QVERIFY2(report.contains(line), qPrintable(report.join('\n')));
        QVERIFY(report.contains(QStringLiteral("Fehler")));
        QVERIFY(!report.contains(QStringLiteral("OK")));
    }

    // The done sequence of a passed run meets a write the unit acknowledges without keeping it (16 or 22 of test
    // mode) or refuses (108): that write is not made, so the unit does not pass and its report names the register;
    // every other write still goes out.
    void doneWriteNotMade_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("logged");
        QTest::newRow("16 := 0 acknowledged, not kept") << 16 << false << "Unit still in test mode: register 16"
                                                        << "Not written: 16 := 0 (the unit holds 9)";
        QTest::newRow("22 := 2 acknowledged, not kept") << 22 << false << "Unit still in test mode: register 22"
                                                        << "Not written: 22 := 2 (the unit holds 0)";
        QTest::newRow("108 := 0 refused") << 108 << true << "Unit outputs not released: register 108"
                                          << "Not written: 108 := 0 (refused, exception 2)";
    }
    void doneWriteNotMade()
    {
        QFETCH(int, reg);
        QFETCH(bool, refused);
        QFETCH(QString, told);
        QFETCH(QString, logged);
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.passSafetyTests();
        // Only the done sequence's write: the test-mode entry writes 16 too.
        bool faulted = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!faulted && TestForm->Run.ending()) {
                faulted = true;
                rig.controller.failRequests(
                    1, 6, reg, 1, refused ? sim::Fault::exception(sim::IllegalDataAddress) : sim::Fault::unstored());
            }
        });
        watch.start();
        const QString line = told + QStringLiteral(" not written at the end of the run");
        rig.script->expectMessage(line).expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(faulted);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QCOMPARE(TestForm->Run.notWrittenAtEnd(), QList<int>{reg});
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("Fehler"));
        const QStringList log = rig.runLog();
        QVERIFY2(log.contains(logged), qPrintable(log.join('\n')));
        const QString base = rig.resultFolder(QStringLiteral("KV243Q111234"), QStringLiteral("QZV 1H-L")) +
                             QStringLiteral("/KV243Q111234_QZV 1H-L_Result");
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".Txt")));
        const QStringList report = rig.fileLines(base + QStringLiteral(".Err"));
        QVERIFY2(report.contains(line), qPrintable(report.join('\n')));
        QVERIFY(!report.contains(QStringLiteral("OK")));
        // The other writes went out and hold, those after the one not made included.
        for (const auto &[r, value] : {std::pair{16, 0}, std::pair{22, 2}}) {
            if (r != reg)
                QCOMPARE(rig.controller.holding(1, r), quint16(value));
            else
                QVERIFY(rig.controller.holding(1, r) != quint16(value));
        }
        QCOMPARE(rig.writesTo(109).value(rig.writesTo(109).size() - 1, -1), 0);
    }

    // Test 3's store is test 3's: a store that fails ends the run in test 3 (no report before 33), and the pop-up
    // of test 3 is up before the factory reset's countdown.
    void setpointStoreFailsInTest3()
    {
        StationSimRig rig;
        rig.enableOnly({3, 49});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        bool failing = false; // every attempt of the store's 1 -> 449
        QObject::connect(TestForm->Memo1, &QPlainTextEdit::textChanged, TestForm, [&] {
            if (!failing && TestForm->Memo1->toPlainText().endsWith(QStringLiteral("Data Value= 1 Adr= 449"))) {
                failing = true;
                rig.controller.failRequests(1, 6, 449, 3, sim::Fault::exception(sim::ServerDeviceFailure));
            }
        });
        QString header;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (header.isEmpty() && FormClosedialog->isVisible())
                header =
                    TestForm->TestPopUpPanel->isHidden() ? QStringLiteral("-") : TestForm->PanelTest_header->text();
        });
        watch.start();
        rig.script->expectMessage(QStringLiteral("Fehler Schreiben zur Steuerung fehlgeschlagen"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 13);
        QVERIFY2(header.startsWith(QStringLiteral("Test3: ")), qPrintable(header));
        QCOMPARE(TestForm->UnitTestVar.Results[2], 2);
        QCOMPARE(TestForm->UnitTestVar.Results[48], 2);
        QVERIFY(!QDir(rig.root + QStringLiteral("Testreports")).exists());
    }

    // A write that fails in the test-mode entry ends the run with 13 and gives no report.
    void writeFailsInTestModeEntry()
    {
        StationSimRig rig;
        QVERIFY(rig.set("ControllerCodes", "UnlockValue", QStringLiteral("1111")));
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.script->expectMessage(QStringLiteral("Fehler Schreiben zur Steuerung fehlgeschlagen"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 13);
        QVERIFY(!QDir(rig.root + QStringLiteral("Testreports")).exists());
        QVERIFY(TestForm->PanelUserInput->isEnabled());
    }

    // The heating run fails its third check with a matching DIP switch: "Fehl punkt: 4"; halted there, test 40
    // is failed and the error report written; in a quick test under its own name.
    void heatingRunFailsAndIsHalted_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::newRow("full test") << false;
        QTest::newRow("quick test") << true;
    }
    void heatingRunFailsAndIsHalted()
    {
        QFETCH(bool, quick);
        StationSimRig rig;
        rig.enableOnly({17, 40}); // test 17 forces the outputs: the sensors stop falling
        QByteArray spec = testsupport::readFile(rig.specPath());
        spec.replace("P2=500\r\nP3=500\r\nP4=500\r\nP5=300\r\nP6=-1", "P2=9999\r\nP3=500\r\nP4=500\r\nP5=300\r\nP6=-1");
        QVERIFY(testsupport::writeFile(rig.specPath(), spec));
        const QString serial = QStringLiteral("KV243Q111234");
        const QString device = QStringLiteral("QZV 1H-L");
        const QString folder = rig.resultFolder(serial, device);
        const QString base = folder + QLatin1Char('/') + serial + QLatin1Char('_') + device + QStringLiteral("_Result");
        if (quick) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(testsupport::writeFile(base + QStringLiteral(".Err"), "earlier report\r\n"));
        }
        QVERIFY(rig.prepareUnit(serial, Moment, quick ? platform::Button::Yes : platform::Button::None));
        QCOMPARE(int(TestForm->UnitTestVar.QuickTest), quick ? 1 : 0);
        rig.controller.setHolding(1, 40, 1); // compressor model 1: DIP switch 2
        QTimer halt;
        halt.setInterval(10);
        QString shown;
        QObject::connect(&halt, &QTimer::timeout, [&] {
            if (TestForm->TestPanel_Result->text().startsWith(QStringLiteral("Fehl punkt"))) {
                halt.stop();
                shown = TestForm->TestPanel_Result->text();
                TestForm->ButTestHaltClick();
            }
        });
        halt.start();
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"))
            .expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(shown, QStringLiteral("Fehl punkt: 4"));
        QCOMPARE(TestForm->UnitTestVar.Results[114], 3);
        QCOMPARE(TestForm->FuDipValue, 2);
        QCOMPARE(TestForm->UnitTestVar.Results[39], 99);
        const QString report = base + (quick ? QStringLiteral("_quicktest.Err") : QStringLiteral(".Err"));
        const QStringList lines = rig.fileLines(report);
        QVERIFY2(lines.contains(QStringLiteral("Wärmepumpe Heizen    Fehler")), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(QStringLiteral("Fehler")));
        QVERIFY(QFileInfo::exists(
            base + (quick ? QStringLiteral("_quicktest_Err_datalog.csv") : QStringLiteral("_Err_datalog.csv"))));
        if (quick)
            QCOMPARE(rig.fileLines(base + QStringLiteral(".Err")), QStringList{QStringLiteral("earlier report")});
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("Fehler"));
    }

    // Differences that persist: three compares, about 20 s each, then 53.
    void setpointsThatDifferEndWith53()
    {
        StationSimRig rig;
        rig.enableOnly({3, 49});
        const QString endline = rig.root + QStringLiteral("setpoint/unit240_compressor1_Endline.csv");
        QByteArray file = testsupport::readFile(endline);
        file.replace(";215;150;300;", ";216;150;300;");
        QVERIFY(testsupport::writeFile(endline, file));
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), Moment));
        rig.script->expectMessage(QStringLiteral("Fehler Sollwerte stimmen nicht"))
            .expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QCOMPARE(TestForm->Run.failCode(), 53);
        QCOMPARE(TestForm->CompareTries, 3);
        QCOMPARE(rig.writesTo(449), (QList<int>{3, 1, 2, 2, 2}));
        QCOMPARE(TestForm->UnitTestVar.Results[48], 99);
        const QStringList compare = rig.systemLogFiles(QStringLiteral("CompareSetpoints_*.csv"));
        QCOMPARE(compare.size(), 1);
        const QStringList log = rig.fileLines(rig.root + QStringLiteral("log/systemlog/") + compare.first());
        QCOMPARE(log.filter(QStringLiteral("Result: False")).size(), 1);
        QVERIFY(log.filter(QStringLiteral("Result: False"))
                    .first()
                    .startsWith(QStringLiteral(
                        "setpktfileMadr: 1;setpktfileRawvalue: 216; Structnumber: 1304; Name Room temperature "
                        "setpoint; Datalogvalue: 215; Result: False;")));
    }
};

QTEST_MAIN(TestProductionEnd)
#include "test_productionend.moc"
