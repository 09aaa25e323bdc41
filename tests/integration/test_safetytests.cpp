// The station's EC and HV tests against the simulated safety tester behind the test spec file's tester port (COM3),
// both models, under the time scale: result blocks, labels, pass flags, the port and the buttons afterwards, and what
// the tester received.

#include "platform/devicelock.h"
#include "tester_rig.h"
#include "tools/testreport.h"

#include <QScopeGuard>

class TestSafetyTests : public QObject
{
    Q_OBJECT

private slots:
    void fullPass_data() { addModelRows(true); }

    // The PX2400 reads back "3.00" for the test spec file's "0003": compared as numbers, it matches.
    void fullPass()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        TesterRig rig(model);
        TTestForm *f = rig.open(Sim::modelName(model));
        QVERIFY(f);
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.block(), hv ? HvPassBlock : EcPassBlock);
        QCOMPARE(hv ? f->UnitTestVar.HvPassed : f->UnitTestVar.EcPassed, 1);
        QCOMPARE(hv ? f->UnitTestVar.EcPassed : f->UnitTestVar.HvPassed, 0);
        // The unit keeps the outcome for its report's verdict.
        QCOMPARE(f->SafetyOutcome(hv ? TTestForm::TSafetyTest::Hv : TTestForm::TSafetyTest::Ec),
                 TSafetyOutcome::Passed);
        QCOMPARE((hv ? f->Label_HV_test_result : f->Label_EC_test_result)->text(),
                 hv ? QStringLiteral("HV Test bestanden") : QStringLiteral("EC Test bestanden"));
        QCOMPARE((hv ? f->Label_OK_HV : f->Label_OK_EC)->text(), QStringLiteral("OK"));
        QVERIFY(rig.idleAfterwards());
        QCOMPARE(rig.tester.commands(), passCommands(model, hv));
        QCOMPARE(rig.startInterval, 1000);
        QCOMPARE(rig.trace(hv).first(), QStringLiteral("***** %1 ******").arg(Sim::modelName(model)));
        QVERIFY(rig.trace(hv).contains(QStringLiteral("Test OK...")));
        QVERIFY(!rig.trace(hv).contains(QStringLiteral("Try one more time")));

        // The other test after it keeps the first one's passed label.
        QVERIFY(rig.run(!hv));
        QCOMPARE((hv ? f->Label_OK_HV : f->Label_OK_EC)->text(), QStringLiteral("OK"));
        QCOMPARE(f->UnitTestVar.EcPassed + f->UnitTestVar.HvPassed, 2);
        QCOMPARE(rig.block().mid(EcPassBlock.size()), hv ? EcPassBlock : HvPassBlock);
    }

    void identificationMustBeTheModelExactly_data()
    {
        QTest::addColumn<QString>("ident");
        QTest::addColumn<bool>("silent");
        QTest::newRow("short") << "PX24" << false;
        QTest::newRow("letter case") << "px2400,SIM,1" << false;
        QTest::newRow("no answer") << "" << true;
    }

    void identificationMustBeTheModelExactly()
    {
        QFETCH(QString, ident);
        QFETCH(bool, silent);
        TesterRig rig(Sim::Model::PX2400);
        Sim::Faults faults;
        faults.identification = ident;
        faults.silent = silent;
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(QStringLiteral("PX2400")));
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(false));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->pending(), 0);
        rig.expectFailed(false);
        QCOMPARE(rig.tester.commands(), QStringList{"*IDN?"});
        QVERIFY(rig.block().isEmpty());
    }

    void vt6610ReadBackInAnotherFormFailsAtOnce()
    {
        TesterRig rig(Sim::Model::VT6610);
        QVERIFY(rig.open(QStringLiteral("VT6610"), {{"V9", "3"}})); // the tester answers "0003"
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        QCOMPARE(rig.tester.commands().count(QStringLiteral("CONF:HA:DEF")), 1);
        QVERIFY(!rig.tester.commands().contains(QStringLiteral("*STA?")));
        QVERIFY(rig.trace(true).contains(QStringLiteral("0003")));
    }

    void px2400ReadBackDifferingFourTimesFails()
    {
        TesterRig rig(Sim::Model::PX2400);
        Sim::Faults faults;
        faults.mangledReadBacks = 4;
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(QStringLiteral("PX2400")));
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        QCOMPARE(rig.trace(true).count(QStringLiteral("Try one more time")), 3);
        QCOMPARE(rig.tester.commands().count(QStringLiteral("CONF:H5:DEF")), 4);
        QCOMPARE(TestForm->HvConfigTries, 4);
        QVERIFY(!rig.tester.commands().contains(QStringLiteral("MEAS:H5")));
    }

    void px2400ReadBackMatchingAfterRepeatsGoesOn()
    {
        TesterRig rig(Sim::Model::PX2400);
        Sim::Faults faults;
        faults.mangledReadBacks = 3;
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(QStringLiteral("PX2400")));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.trace(true).count(QStringLiteral("Try one more time")), 3);
        QCOMPARE(TestForm->UnitTestVar.HvPassed, 1);
        QCOMPARE(TestForm->HvConfigTries, 0);
    }

    // The ready check after the configuration (the status 200 there): every test but the PX2400's HV test fails at
    // once, before it measures.
    void testerNotReadyFails_data() { addModelRows(false); }

    void testerNotReadyFails()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.idleStatus = 200;
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(Sim::modelName(model)));
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(hv);
        QCOMPARE(rig.tester.commands().count(QStringLiteral("*STA?")), 1);
        QVERIFY(!rig.tester.commands().contains(hv ? QStringLiteral("MEAS:HA") : QStringLiteral("MEAS:PW")));
        QVERIFY(rig.block().isEmpty());
    }

    // A PX2400 that is not ready after matching read-backs is configured again and again: each match starts the
    // count of repeats anew, so the test never fails on its own. The halt's done sequence stops it.
    void px2400NotReadyConfiguresAgainUntilHalted()
    {
        TesterRig rig(Sim::Model::PX2400);
        Sim::Faults faults;
        faults.idleStatus = 200;
        rig.tester.setFaults(faults);
        TTestForm *f = rig.open(QStringLiteral("PX2400"));
        QVERIFY(f);
        QVERIFY(!rig.run(true, 40)); // still running after 40 ticks
        VERIFY_SCRIPT(rig);
        QVERIFY(f->HvState >= 3 && f->HvState <= 6);
        QVERIFY(rig.trace(true).count(QStringLiteral("Try one more time")) >= 8);
        QVERIFY(rig.tester.commands().count(QStringLiteral("CONF:H5:DEF")) >= 9);
        QVERIFY(!rig.tester.commands().contains(QStringLiteral("MEAS:H5")));
        QVERIFY(f->HvConfigTries <= 1);
        QVERIFY(f->VaComm1->isOpen());
        QVERIFY(!f->Button_EC_TEST->isEnabled() && !f->Button_HV_TEST->isEnabled() && !f->Button_TEST->isEnabled());

        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        f->ButTestHaltClick();
        QVERIFY(QTest::qWaitFor([f] { return !f->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->HvState, 0);
        QCOMPARE(f->UnitTestVar.HvPassed, 0);
        QVERIFY(!f->Timer_HV_test->Enabled() && !f->Timer_EC_test->Enabled());
        QVERIFY(!f->VaComm1->isOpen());
        QCOMPARE(f->VrProgressBar_HV_test->value(), 0);
        QVERIFY(rig.block().isEmpty());
        // No step after the halt: the tester hears nothing more.
        const int heard = int(rig.tester.commands().size());
        emit f->Timer_HV_test->OnTimer();
        QCOMPARE(rig.tester.commands().size(), heard);
    }

    // The halt during the status poll of a running HV test stops it as well, and takes back an EC pass.
    void haltStopsARunningHvTest()
    {
        TesterRig rig(Sim::Model::VT6610);
        Sim::Faults faults;
        faults.hvScript = {64};
        rig.tester.setFaults(faults);
        TTestForm *f = rig.open(QStringLiteral("VT6610"));
        QVERIFY(f);
        QVERIFY(rig.run(false));
        QCOMPARE(f->UnitTestVar.EcPassed, 1);
        QVERIFY(!rig.run(true, 14));
        QVERIFY(f->HvState == 8 || f->HvState == 9);
        QVERIFY(f->VrProgressBar_HV_test->value() > 0);
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        f->ButTestHaltClick();
        QVERIFY(QTest::qWaitFor([f] { return !f->TestRunning(); }, 60000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->HvState, 0);
        QCOMPARE(f->UnitTestVar.HvPassed + f->UnitTestVar.EcPassed, 0);
        QCOMPARE(f->SafetyOutcome(TTestForm::TSafetyTest::Hv), TSafetyOutcome::Undecided); // it never decided
        QVERIFY(!f->Timer_HV_test->Enabled() && !f->VaComm1->isOpen());
        QCOMPARE(f->VrProgressBar_HV_test->value(), 0);
        QVERIFY(!rig.tester.commands().contains(QStringLiteral("READ:HA:VOLT?")));
    }

    void statusThatNeverEndsTimesOut()
    {
        TesterRig rig(Sim::Model::VT6610);
        Sim::Faults faults;
        faults.ecScript = {64};
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(QStringLiteral("VT6610")));
        QVERIFY(rig.run(false));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(false);
        const QStringList commands = rig.tester.commands();
        QCOMPARE(commands.mid(commands.indexOf(QStringLiteral("MEAS:PW")) + 1), repeated("*STA?", 31));
        const QStringList trace = rig.trace(false);
        QCOMPARE(trace.count(QStringLiteral("Wait for test...")), 31);
        QCOMPARE(trace.count(QStringLiteral("Time out...")), 1);
        QVERIFY(rig.block().isEmpty());
    }

    void testerErrorReadsTheValuesAndFails()
    {
        TesterRig rig(Sim::Model::PX2400);
        Sim::Faults faults;
        faults.hvScript = {64, 200};
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(QStringLiteral("PX2400")));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        QVERIFY(rig.trace(true).contains(QStringLiteral("Fehler...")));
        QCOMPARE(rig.tester.commands().mid(rig.tester.commands().size() - 4),
                 QStringList({"READ:H5:VOLT?", "READ:H5:CURR?", "*CLS", "*RST"}));
        const QStringList block = rig.block();
        QCOMPARE(block.size(), HvPassBlock.size());
        QCOMPARE(block.at(10), HvPassBlock.at(10)); // the values read as in a pass
        QCOMPARE(block.last(), QStringLiteral("Hochspannungsprüfung NICHT bestanden"));
    }

    // Every comparison is strict; a reading that is not a plain number does not pass.
    void readingsAtTheLimitsFail_data()
    {
        QTest::addColumn<bool>("hv");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("value");
        const struct
        {
            const char *name;
            bool hv;
            const char *reading;
            const char *value;
        } rows[] = {{"HV U = Umax", true, "hvVoltage", "1600"},
                    {"HV U = Umin", true, "hvVoltage", "1400"},
                    {"HV I 12mA", true, "hvCurrent", "12mA"},
                    {"EC I = set current", false, "ecCurrent", "10.00"},
                    {"EC R = Rmax", false, "ecResistance", "100"}};
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.hv << QString(r.reading) << QString(r.value);
    }

    void readingsAtTheLimitsFail()
    {
        QFETCH(bool, hv);
        QFETCH(QString, reading);
        QFETCH(QString, value);
        TesterRig rig(Sim::Model::VT6610);
        Sim::Readings readings;
        QHash<QString, QString *> fields{{"hvVoltage", &readings.hvVoltage},
                                         {"hvCurrent", &readings.hvCurrent},
                                         {"ecCurrent", &readings.ecCurrent},
                                         {"ecResistance", &readings.ecResistance}};
        *fields.value(reading) = value;
        rig.tester.setReadings(readings);
        QVERIFY(rig.open(QStringLiteral("VT6610")));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(hv);
        QCOMPARE(TestForm->SafetyOutcome(hv ? TTestForm::TSafetyTest::Hv : TTestForm::TSafetyTest::Ec),
                 TSafetyOutcome::Failed);
        QVERIFY(rig.block().join('\n').contains(value));
        QCOMPARE(rig.block().last(), hv ? QStringLiteral("Hochspannungsprüfung NICHT bestanden")
                                        : QStringLiteral("Schutzleiterprüfung NICHT bestanden"));
    }

    // The blocks go into the saved report with the memo, and a failed safety test makes it the failed report.
    void blocksInTheSavedReport()
    {
        TesterRig rig(Sim::Model::PX2400);
        Sim::Readings readings;
        readings.hvVoltage = QStringLiteral("1600");
        rig.tester.setReadings(readings);
        TTestForm *f = rig.open(QStringLiteral("PX2400"));
        QVERIFY(f);
        QVERIFY(rig.run(false));
        QVERIFY(rig.run(true));
        rig.script->expectMessage(f->TestSpecs.Test_Not_Done_string);
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        const QStringList lines = rig.fileLines(f->ResultFolder() + QLatin1Char('/') +
                                                TestReport::FileNames(f->ResultBaseName(), true, false).Report);
        const int ec = int(lines.indexOf(EcPassBlock.at(7)));
        QVERIFY2(ec > 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.mid(ec - 7, EcPassBlock.size()), EcPassBlock);
        QVERIFY(lines.contains(HvPassBlock.at(7)));
        QVERIFY(lines.count(QStringLiteral("Hochspannungsprüfung NICHT bestanden")) >= 1);
        QCOMPARE(f->label_OK->text(), QStringLiteral("Fehler"));
    }

    // An answer that pauses inside (longer than the 100 ms of quiet) and one with CR before each LF read right.
    void answerFormsReadRight_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<bool>("hv");
        QTest::addColumn<QString>("split");
        QTest::addColumn<bool>("crlf");
        QTest::newRow("VT6610 HV read-back split") << Sim::Model::VT6610 << true << "CONF:HA:VOLT?" << false;
        QTest::newRow("PX2400 EC reading split") << Sim::Model::PX2400 << false << "READ:PW:CURR?" << false;
        QTest::newRow("VT6610 HV CR LF") << Sim::Model::VT6610 << true << "" << true;
    }

    void answerFormsReadRight()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        QFETCH(QString, split);
        QFETCH(bool, crlf);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.splitAnswerTo = split;
        faults.splitPauseMs = platform::scaledMs(300);
        faults.crBeforeLf = crlf;
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(Sim::modelName(model)));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.block(), hv ? HvPassBlock : EcPassBlock);
        QCOMPARE(hv ? TestForm->UnitTestVar.HvPassed : TestForm->UnitTestVar.EcPassed, 1);
    }

    // Status answers 1.5 ticks late while the tester measures, the tester answering in order: a status must never
    // be read as a reading. The limits are chosen so that a status read in place of the first reading turns the
    // decision round (EC: R = 128 < Rmax 300 although the unit has 400; HV: U = 128 within 100..200 although the
    // unit has 1502). Each decision is the one the true values give, or the test ends without one.
    void lateStatusAnswersNeverDecide_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<bool>("hv");
        QTest::addColumn<bool>("pass");
        for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
            for (bool hv : {false, true}) {
                for (bool pass : {true, false}) {
                    QTest::newRow(
                        qPrintable(Sim::modelName(model) + (hv ? " HV" : " EC") + (pass ? " passing" : " failing")))
                        << model << hv << pass;
                }
            }
        }
    }
    void lateStatusAnswersNeverDecide()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        QFETCH(bool, pass);
        // The test's own timer runs: at a tenth of the time a busy machine still answers within a tick.
        const double scale = platform::timeScale();
        platform::setTimeScale(0.1);
        const auto restore = qScopeGuard([scale] { platform::setTimeScale(scale); });
        TesterRig rig(model);
        Sim::Faults faults;
        faults.lateStatusMs = platform::scaledMs(1500);
        rig.tester.setFaults(faults);
        Sim::Readings readings;
        QHash<QString, QString> limits;
        if (!pass && !hv) {
            readings.ecResistance = QStringLiteral("400");
            limits = {{"E11", "300"}};
        } else if (!pass) {
            limits = {{"V11", "9999"}, {"V12", "100"}, {"V13", "200"}};
        }
        rig.tester.setReadings(readings);
        TTestForm *f = rig.open(Sim::modelName(model), limits);
        QVERIFY(f);
        QVERIFY(rig.runOnItsOwn(hv));
        // A test without a decision may have told "COM Fehler!"; nothing else is shown.
        for (const QString &shown : rig.script->shownTexts())
            QCOMPARE(shown, QStringLiteral("COM Fehler!"));
        const TSafetyOutcome outcome = f->SafetyOutcome(hv ? TTestForm::TSafetyTest::Hv : TTestForm::TSafetyTest::Ec);
        const QString trace = rig.trace(hv).join('\n');
        QVERIFY2(outcome == (pass ? TSafetyOutcome::Passed : TSafetyOutcome::Failed) ||
                     outcome == TSafetyOutcome::Undecided,
                 qPrintable(trace));
        if (outcome != TSafetyOutcome::Undecided) {
            // The block shows what the tester measured, each reading in its place.
            const QString block = rig.block().join('\n');
            QVERIFY2(block.contains(hv     ? QStringLiteral("Uist  =  1502.00 V")
                                    : pass ? QStringLiteral("Rist  =  45.00 mOhm")
                                           : QStringLiteral("Rist  =  400 mOhm")),
                     qPrintable(block));
        } else {
            QVERIFY(rig.block().isEmpty()); // no block without a decision
        }
    }

    // A line the tester sent before a query is no answer to it: dropped, and the trace says so. Here an unasked
    // "128" right after the measurement starts would otherwise end the status poll at once as "test OK".
    void answerBeforeTheQueryIsDropped_data() { addModelRows(true); }
    void answerBeforeTheQueryIsDropped()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.strayAfter = hv ? (model == Sim::Model::PX2400 ? "MEAS:H5" : "MEAS:HA") : "MEAS:PW";
        faults.strayLine = QStringLiteral("128");
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(Sim::modelName(model)));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.block(), hv ? HvPassBlock : EcPassBlock);
        const QStringList trace = rig.trace(hv);
        const int dropped = int(trace.indexOf(QStringLiteral("Dropped, came before the command:")));
        QVERIFY2(dropped > 0, qPrintable(trace.join('\n')));
        QCOMPARE(trace.at(dropped + 1), QStringLiteral("128"));
        // The poll read the tester's own statuses: wait, press the key, test OK.
        QCOMPARE(trace.count(QStringLiteral("Wait for test...")), 1);
        QVERIFY(trace.contains(hv ? QStringLiteral("Press 2X taste...") : QStringLiteral("Press taste...")));
        const QStringList commands = rig.tester.commands();
        QCOMPARE(commands.mid(commands.indexOf(faults.strayAfter) + 1, 3), repeated("*STA?", 3));
    }

    // A reading that never comes is no value to judge: "COM Fehler!", no block, no decision.
    void readingThatDoesNotComeIsAnError_data() { addModelRows(true); }
    void readingThatDoesNotComeIsAnError()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.unanswered = hv ? (model == Sim::Model::PX2400 ? "READ:H5:CURR?" : "READ:HA:CURR?") : "READ:PW:VOLT?";
        rig.tester.setFaults(faults);
        TTestForm *f = rig.open(Sim::modelName(model));
        QVERIFY(f);
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        rig.expectComError(hv);
        QVERIFY(rig.trace(hv).contains(hv ? QStringLiteral("Readings incomplete: 1 of 2 lines")
                                          : QStringLiteral("Readings incomplete: 2 of 3 lines")));
    }

    // The report's verdict takes the last run of each test since the unit was prepared: a decided pass of both
    // passes it, a re-run that ended without a decision fails it, and every block stays in the report.
    void verdictTakesTheLastRunOfEachTest_data()
    {
        QTest::addColumn<QStringList>("runs"); // "EC pass", "HV fail", "HV com error", "EC time out"
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QStringList>("named"); // lines of the saved report
        QTest::newRow("HV failed, then passed")
            << QStringList{"EC pass", "HV fail", "HV pass"} << true
            << QStringList{"Hochspannungsprüfung NICHT bestanden", "Hochspannungsprüfung bestanden",
                           "Schutzleiterprüfung bestanden"};
        QTest::newRow("HV passed, then a COM error")
            << QStringList{"EC pass", "HV pass", "HV com error"} << false
            << QStringList{"Hochspannungsprüfung bestanden", "Hochspannungsprüfung NICHT bestanden",
                           "HV test ended without a decision: COM Fehler!"};
        QTest::newRow("EC timed out") << QStringList{"EC time out", "HV pass"} << false
                                      << QStringList{"Schutzleiterprüfung NICHT bestanden",
                                                     "EC test ended without a decision: Time out..."};
        QTest::newRow("HV never ran") << QStringList{"EC pass"} << false
                                      << QStringList{"Schutzleiterprüfung bestanden", "HV Test nicht durchgeführt"};
        QTest::newRow("nothing ran") << QStringList{} << false
                                     << QStringList{"EC Test nicht durchgeführt", "HV Test nicht durchgeführt"};
    }
    void verdictTakesTheLastRunOfEachTest()
    {
        QFETCH(QStringList, runs);
        QFETCH(bool, passed);
        QFETCH(QStringList, named);
        TesterRig rig(Sim::Model::VT6610);
        TTestForm *f = rig.open(QStringLiteral("VT6610"));
        QVERIFY(f);
        for (const QString &run : runs) {
            const bool hv = run.startsWith(QLatin1String("HV"));
            Sim::Faults faults;
            Sim::Readings readings;
            faults.silent = run.endsWith(QLatin1String("com error"));
            if (run.endsWith(QLatin1String("time out")))
                faults.ecScript = {64};
            if (run.endsWith(QLatin1String("fail")))
                readings.hvVoltage = QStringLiteral("1600");
            rig.tester.setFaults(faults);
            rig.tester.setReadings(readings);
            if (faults.silent)
                rig.script->expectMessage(QStringLiteral("COM Fehler!"));
            QVERIFY2(rig.run(hv), qPrintable(run));
        }
        if (!passed)
            rig.script->expectMessage(f->TestSpecs.Test_Not_Done_string);
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->label_OK->text(), passed ? QStringLiteral("OK") : QStringLiteral("Fehler"));
        const QString report =
            f->ResultFolder() + QLatin1Char('/') + TestReport::FileNames(f->ResultBaseName(), !passed, false).Report;
        const QStringList lines = rig.fileLines(report);
        QVERIFY2(!lines.isEmpty(), qPrintable(report));
        for (const QString &line : named)
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n---\n") + lines.join('\n')));
        // One block per run that decided.
        QCOMPARE(lines.filter(QStringLiteral("Datum:    ")).size(),
                 runs.size() - runs.filter("error").size() - runs.filter("time out").size());
    }

    void portThatDoesNotOpenFails()
    {
        TesterRig rig(Sim::Model::VT6610);
        QVERIFY(rig.open(QStringLiteral("VT6610")));
        rig.set("SerialPorts", "COM3", rig.missingPort(3));
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        QVERIFY(rig.trace(true).contains(QStringLiteral("TX Fehler: Port 3")));
        QVERIFY(rig.tester.commands().isEmpty());
        QVERIFY(!TestForm->TesterWriteOk);
    }

    // Another opener holds the tester's device (here under its bare name): the test is refused the port, the trace
    // names who holds it, and nothing reaches the tester.
    void portHeldByAnotherOpenerFails()
    {
        TesterRig rig(Sim::Model::VT6610);
        QVERIFY(rig.open(QStringLiteral("VT6610")));
        QVERIFY(rig.tester.portPath().startsWith(QLatin1String("/dev/")));
        platform::DeviceLock other;
        QCOMPARE(other.lock(rig.tester.portPath().mid(5)), platform::DeviceLock::Result::Locked);
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        const QString held = QStringLiteral("%1 is in use by test_safetytests (pid %2)")
                                 .arg(rig.tester.portPath())
                                 .arg(QCoreApplication::applicationPid());
        QVERIFY2(rig.trace(true).contains(held), qPrintable(rig.trace(true).join('\n')));
        QVERIFY(rig.trace(true).contains(QStringLiteral("TX Fehler: Port 3")));
        QVERIFY(rig.tester.commands().isEmpty());
        QCOMPARE(rig.tester.bytesHandled(), 0);
    }

    void unknownModelFailsAtOnce()
    {
        TesterRig rig(Sim::Model::VT6610);
        rig.script->expectMessage(QStringLiteral("TestDevice \"HT100\""));
        QVERIFY(rig.open(QStringLiteral("HT100")));
        QVERIFY(rig.run(false));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(false);
        QVERIFY(rig.tester.commands().isEmpty());
    }

    void limitThatIsNoNumberFailsAtOnce()
    {
        TesterRig rig(Sim::Model::VT6610);
        rig.script->expectMessage(QStringLiteral("Umax"));
        QVERIFY(rig.open(QStringLiteral("VT6610"), {{"V13", "1.6kV"}}));
        QVERIFY(rig.run(true));
        VERIFY_SCRIPT(rig);
        rig.expectFailed(true);
        QVERIFY(rig.tester.commands().isEmpty());
        // The other test's limits are fine.
        QVERIFY(rig.run(false));
        QCOMPARE(TestForm->UnitTestVar.EcPassed, 1);
    }
};

QTEST_MAIN(TestSafetyTests)
#include "test_safetytests.moc"
