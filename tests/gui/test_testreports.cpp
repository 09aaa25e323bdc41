// The station's reports and the end of a run in the running program, without a controller: the report files of a
// unit, the safety tests' part in the verdict, the manual save, printing, the working files, the compare's missing
// files, the graph clears of the controller test, and the done sequence of a run halted at a given test.
#include "gui/station_rig.h"
#include "mainwindow/formmain.h"
#include "mainwindow/loadsetpoints.h"
#include "platform/timer.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QString Serial = QStringLiteral("KV242Q311234");
const QString Device = QStringLiteral("QZV 3 -L");
const QString Base = Serial + QStringLiteral("_") + Device + QStringLiteral("_Result");
const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));

class ReportRig : public StationRig
{
public:
    // A prepared unit whose controller test left these states, after its EC and HV tests passed unless told.
    TTestForm *prepared(const QList<int> &failed = {}, bool safetyPassed = true)
    {
        TTestForm *f = open();
        if (!f)
            return nullptr;
        f->Clock = [] { return Moment; };
        enter(Serial, Device);
        f->butStartTestClick();
        for (int t = 1; t <= 50; ++t)
            f->UnitTestVar.Results[size_t(t - 1)] = failed.contains(t) ? 99 : 1;
        f->UnitTestVar.RemoteDeviceId = QStringLiteral("RM240-0042AB.remote.devices.example.com");
        if (safetyPassed) {
            f->SetSafetyOutcome(TTestForm::TSafetyTest::Ec, true);
            f->SetSafetyOutcome(TTestForm::TSafetyTest::Hv, true);
        }
        return f;
    }
    QString folder() const { return root + QStringLiteral("Testreports/") + Serial + QStringLiteral("_") + Device; }
    QString file(const QString &suffix) const { return folder() + QStringLiteral("/") + Base + suffix; }
    // Runs the done sequence of a run ended with code at test, without a link.
    bool endRunAt(int test, int code)
    {
        TestForm->Run.start();
        TestForm->SelectTest(test);
        TestForm->FinishTest(code);
        return QTest::qWaitFor([] { return !TestForm->TestRunning(); }, 10000);
    }
};

} // namespace

class TestTestReports : public QObject
{
    Q_OBJECT

private slots:
    void passedUnit()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        LoadSetpoints->ResultLines = QStringList{QStringLiteral("Name: BValue: 2 WriteResult: -> OK"),
                                                 QStringLiteral("Name: AValue: 1 WriteResult: -> OK")};
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("12;-5;");
        FormMain->BuildDatalogLine();
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->label_OK->text(), QStringLiteral("OK"));
        QVERIFY(!f->but_PrintReport->isHidden());
        const QStringList report = rig.fileLines(rig.file(QStringLiteral(".Txt")));
        QCOMPARE(report, rig.reportMemo());
        QVERIFY(report.contains(QStringLiteral("0 Name: AValue: 1 ")));
        QCOMPARE(report.indexOf(QStringLiteral("0 Name: AValue: 1 ")) + 1,
                 report.indexOf(QStringLiteral("1 Name: BValue: 2 ")));
        QCOMPARE(report.mid(report.size() - 6),
                 QStringList({QString(), QStringLiteral("Nabto DeviceID : RM240-0042AB.remote.devices.example.com"),
                              QString(), QString(), QString(),
                              QStringLiteral("Gespeichert in:") + rig.folder() + QStringLiteral("/") + Base}));
        const QStringList datalog = rig.fileLines(rig.file(QStringLiteral("_datalog.csv")));
        QCOMPARE(datalog.size(), 2);
        QVERIFY(datalog.first().endsWith(QStringLiteral(";12;-5;;")));
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 1); // the datalog file leaves the line count
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral(".Err"))));
    }

    void failedUnitNames_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("datalog");
        QTest::newRow("full test") << false << ".Err"
                                   << "_Err_datalog.csv";
        QTest::newRow("quick test") << true << "_quicktest.Err"
                                    << "_quicktest_Err_datalog.csv";
    }
    void failedUnitNames()
    {
        QFETCH(bool, quick);
        QFETCH(QString, report);
        QFETCH(QString, datalog);
        ReportRig rig;
        TTestForm *f = rig.prepared({40});
        QVERIFY(f);
        f->UnitTestVar.QuickTest = quick ? 1 : 0;
        rig.script->expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->label_OK->text(), QStringLiteral("Fehler"));
        QVERIFY(rig.fileLines(rig.file(report)).contains(QStringLiteral("Wärmepumpe Heizen    Fehler")));
        QVERIFY(QFileInfo::exists(rig.file(datalog)));
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral(".Txt"))));
    }

    // With a tester in the test spec file a unit passes only when the last run of its EC and of its HV test both
    // passed; without one a failed safety test fails it and one that never ran does not.
    void safetyTestsInTheVerdict_data()
    {
        QTest::addColumn<bool>("tester");
        QTest::addColumn<int>("ec"); // 0 not run, 1 passed, 2 failed, 3 COM error
        QTest::addColumn<int>("hv");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("EC failed") << true << 2 << 1 << ".Err" << QStringList{"Schutzleiterprüfung NICHT bestanden"};
        QTest::newRow("HV failed") << true << 1 << 2 << ".Err" << QStringList{"Hochspannungsprüfung NICHT bestanden"};
        QTest::newRow("both passed") << true << 1 << 1 << ".Txt" << QStringList();
        QTest::newRow("never ran") << true << 0 << 0 << ".Err"
                                   << QStringList{"EC Test nicht durchgeführt", "HV Test nicht durchgeführt"};
        QTest::newRow("HV COM error") << true << 1 << 3 << ".Err"
                                      << QStringList{"Hochspannungsprüfung NICHT bestanden",
                                                     "HV test ended without a decision: COM Fehler!"};
        QTest::newRow("no tester, never ran") << false << 0 << 0 << ".Txt" << QStringList();
        QTest::newRow("no tester, EC failed")
            << false << 2 << 0 << ".Err" << QStringList{"Schutzleiterprüfung NICHT bestanden"};
    }
    void safetyTestsInTheVerdict()
    {
        QFETCH(bool, tester);
        QFETCH(int, ec);
        QFETCH(int, hv);
        QFETCH(QString, report);
        QFETCH(QStringList, named);
        ReportRig rig;
        if (!tester) {
            platform::IniFile spec(rig.specPath());
            spec.writeString(QStringLiteral("ExternalTestDevices"), QStringLiteral("CommAdapter"), QString());
            spec.writeString(QStringLiteral("ExternalTestDevices"), QStringLiteral("TestDevice"), QString());
        }
        TTestForm *f = rig.prepared({}, false);
        QVERIFY(f);
        QCOMPARE(f->TesterNamed, tester);
        const struct
        {
            int outcome;
            TTestForm::TSafetyTest test;
        } safety[] = {{ec, TTestForm::TSafetyTest::Ec}, {hv, TTestForm::TSafetyTest::Hv}};
        for (const auto &s : safety) {
            if (s.outcome == 3)
                f->SetSafetyUndecided(s.test, QStringLiteral("COM Fehler!"));
            else if (s.outcome)
                f->SetSafetyOutcome(s.test, s.outcome == 1);
        }
        const bool failed = report == QLatin1String(".Err");
        if (failed)
            rig.script->expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        const QStringList lines = rig.fileLines(rig.file(report));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(f->label_OK->text(), failed ? QStringLiteral("Fehler") : QStringLiteral("OK"));
        for (const QString &line : named)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // A new unit starts with no outcome.
        f->PrepareNewTest();
        QCOMPARE(f->SafetyOutcome(TTestForm::TSafetyTest::Ec), TSafetyOutcome::NotRun);
        QCOMPARE(f->SafetyOutcome(TTestForm::TSafetyTest::Hv), TSafetyOutcome::NotRun);
    }

    // No result folder can be made: told, then the operator may save the report by hand (no datalog then).
    void manualSave_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("saved by hand") << true;
        QTest::newRow("cancelled") << false;
    }
    void manualSave()
    {
        QFETCH(bool, picked);
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        // The start found the folder could be made; by the end of the run it cannot.
        QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("Testreports"), "a file, not a folder"));
        const QString manual = rig.root + QStringLiteral("elsewhere/report.txt");
        QVERIFY(QDir().mkpath(rig.root + QStringLiteral("elsewhere")));
        rig.script->expectMessage(QStringLiteral("Err folder name is incorrect ") + rig.folder());
        rig.script->answerSaveFile(picked ? manual : QString());
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        QVERIFY(rig.script->shown().last().askBeforeReplace);
        QCOMPARE(QFileInfo::exists(manual), picked);
        if (picked) {
            const QStringList lines = rig.fileLines(manual);
            QCOMPARE(lines, rig.reportMemo());
            QCOMPARE(lines.last(), QStringLiteral("Gespeichert in:") + rig.folder() + QStringLiteral("/") + manual);
        }
        QVERIFY(QDir(rig.root + QStringLiteral("elsewhere")).entryList({QStringLiteral("*.csv")}).isEmpty());
    }

    // [Report] line 1 "TRUE" prints a passed unit's report at once; cancelled, the station is still ready.
    void autoPrintCancelled()
    {
        ReportRig rig;
        QByteArray spec = testsupport::readFile(rig.specPath());
        spec.replace("AutoPrint=FALSE", "AutoPrint=true");
        QVERIFY(testsupport::writeFile(rig.specPath(), spec));
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        rig.script->answerPrint(QString());
        f->BuildReport();
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->shown().size(), 1);
        QCOMPARE(f->Memo_EC_HV_test->toPlainText(), QString());
        QVERIFY(f->PanelUserInput->isEnabled());
        QVERIFY(f->PanelTestModeEnable->isHidden());
        QVERIFY(f->but_PrintReport->isHidden());
        QCOMPARE(f->Edit_serienummer->text(), QString());
        QVERIFY(!f->UnitPrepared());
        QVERIFY(QFileInfo::exists(rig.file(QStringLiteral(".Txt"))));
    }

    // Printed to a PDF file, the report's text is the memo's.
    void printedPdfHoldsTheMemo()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        f->BuildReport();
        for (int i = 0; i < 60; ++i)
            f->Memo_EC_HV_test->appendPlainText(QStringLiteral("filler line %1 for a second page").arg(i));
        const QStringList memo = rig.reportMemo();
        const QString pdf = rig.root + QStringLiteral("report.pdf");
        rig.script->answerPrint(pdf);
        f->but_PrintReport->click();
        VERIFY_SCRIPT(rig);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        QStringList printed = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY(printed.filter(QStringLiteral("\f")).size() >= 1); // more than one page
        // The same text, line breaks and the blanks of the layout aside (a line wider than the page goes on below).
        const auto bare = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            return text;
        };
        QCOMPARE(bare(printed.join(QString())), bare(memo.join(QString())));
        QCOMPARE(f->Memo_EC_HV_test->toPlainText(), QString()); // printing empties the memo
    }

    void resultListFile()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        f->ClearMeasurements();
        f->SelectTest(41);
        f->UnitTestVar.Results[114] = 1;
        f->UnitTestVar.Results[51] = 2080;
        f->UnitTestVar.Results[72] = 2700;
        f->UnitTestVar.Results[93] = 300;
        f->SaveResultList();
        const QByteArray bytes =
            testsupport::readFile(rig.root + QStringLiteral("log/systemlog/Resultlist_14-03-2025090507.txt"));
        QVERIFY(bytes.startsWith("Test nummer T41\r\nNumber of test with succes 1\r\n"
                                 "Testpunkt 0 ->  pre measument 2080 post measument  2700 Threshold 300\r\n"
                                 "Testpunkt 1 ->  pre measument 0 post measument  0 Threshold 0\r\n"));
        QVERIFY(bytes.endsWith("Testpunkt 20 ->  pre measument 0 post measument  0 Threshold 0\r\n"));
        // Without the folder it is left out.
        QVERIFY(QDir(rig.root + QStringLiteral("log/systemlog")).removeRecursively());
        f->SaveResultList();
        QVERIFY(!QDir(rig.root + QStringLiteral("log/systemlog")).exists());
    }

    void compareWithoutItsFiles_data()
    {
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file loaded") << "" << true << "File is empty";
        QTest::newRow("no _Endline file") << "setpoint/x.csv" << true << "setpoint/x_Endline.csv does not exist";
        QTest::newRow("no datalog line") << "setpoint/unit240_P.csv" << false << "";
    }
    void compareWithoutItsFiles()
    {
        QFETCH(QString, loaded);
        QFETCH(bool, line);
        QFETCH(QString, message);
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        LoadSetpoints->LoadedFile = loaded.isEmpty() ? QString() : rig.root + loaded;
        if (line)
            f->DatalogLines << QStringLiteral("0;14-03-2025;09:05:07;1;");
        if (!message.isEmpty())
            rig.script->expectMessage(message);
        QCOMPARE(f->CompareSetpointsWithFile(), 99999);
        VERIFY_SCRIPT(rig);
        if (!line)
            QVERIFY(f->Memo1->toPlainText().contains(QStringLiteral("no datalog line")));
        QCOMPARE(QDir(rig.root + QStringLiteral("log/systemlog"))
                     .entryList({QStringLiteral("CompareSetpoints_14-03-2025090507.csv")})
                     .size(),
                 1);
    }

    // Tests 33 and 49 clear the graph: the lines held before go to a partial file, none is lost.
    void graphClearsKeepTheHeldLines_data()
    {
        QTest::addColumn<int>("test");
        QTest::newRow("33") << 33;
        QTest::newRow("49") << 49;
    }
    void graphClearsKeepTheHeldLines()
    {
        QFETCH(int, test);
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("7;");
        for (int i = 0; i < 4; ++i)
            FormMain->BuildDatalogLine();
        f->Run.start();
        f->SelectTest(test);
        f->Timer_CycleLoopTimer();
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 0);
        const QDir userlog(rig.root + QStringLiteral("log/userlog"));
        const QStringList partial = userlog.entryList({QStringLiteral("datalog*partial*.csv")}, QDir::Files);
        QCOMPARE(partial.size(), 1);
        QCOMPARE(rig.fileLines(userlog.filePath(partial.first())).size(), 5);
    }

    // A tick that comes while a step is in its confirmed write waits until the step has returned.
    void noStepInsideAnother()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        f->Run.start();
        f->SelectTest(49);
        int nested = 0;
        QObject::connect(f->Memo1, &QPlainTextEdit::textChanged, f, [&] {
            if (nested == 0 && f->Memo1->toPlainText().endsWith(QStringLiteral("Error setpoint not written"))) {
                ++nested;
                f->Timer_CycleLoopTimer(); // the cycle's tick, from inside the step's write
            }
        });
        f->Timer_CycleLoopTimer();
        QCOMPARE(nested, 1);
        QCOMPARE(f->StepState, 1);
        QCOMPARE(f->Memo1->toPlainText().count(QStringLiteral("Error setpoint not written")), 1);
        QVERIFY(f->Timer_CycleLoop->Enabled()); // the waiting tick comes next
    }

    // The end of a run halted at a given test: only tests 1..50 have states, only from test 33 on is a failed run
    // reported, and then always as failed.
    void haltedAt_data()
    {
        QTest::addColumn<int>("test");
        QTest::addColumn<bool>("report");
        QTest::newRow("before 33") << 20 << false;
        QTest::newRow("the test-mode entry") << 70 << false;
        QTest::newRow("at 33") << 33 << true;
        QTest::newRow("at 40") << 40 << true;
        QTest::newRow("an entry beyond 50") << 60 << true;
    }
    void haltedAt()
    {
        QFETCH(int, test);
        QFETCH(bool, report);
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        f->Memo_EC_HV_test->appendPlainText(QStringLiteral("tester block"));
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        if (report)
            rig.script->expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.endRunAt(test, 16));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->CurrentTest, 0);
        QVERIFY(f->PanelUserInput->isEnabled());
        QVERIFY(f->PanelTestModeEnable->isHidden());
        QVERIFY(f->ButTestHalt->isHidden());
        QVERIFY(f->TestPopUpPanel->isHidden());
        QCOMPARE(QFileInfo::exists(rig.file(QStringLiteral(".Err"))), report);
        QVERIFY(!QFileInfo::exists(rig.file(QStringLiteral(".Txt"))));
        QCOMPARE(f->UnitTestVar.Results[39], test == 40 ? 99 : 1);
        if (test <= 50)
            QCOMPARE(f->UnitTestVar.Results[size_t(test - 1)], report ? 99 : 1);
        const QStringList memo = rig.reportMemo();
        // The memo starts again from the head lines: the tester's block is gone.
        QCOMPARE(memo.mid(0, 3), f->TestSpecs.ReportHead);
        QVERIFY(!memo.contains(QStringLiteral("tester block")));
        if (!report)
            QCOMPARE(memo, f->TestSpecs.ReportHead);
        QCOMPARE(f->UnitTestVar.Results[59], 0); // no state for an entry beyond 50
        QVERIFY(QFileInfo::exists(rig.root + QStringLiteral("log/systemlog/statemachinelog_14-03-2025090507.txt")));
    }

    // A passed unit waits for its printout: its controller test does not run again, no safety test starts and no
    // next unit is prepared over it, whichever handler is called; the printout lets it go.
    void passedUnitWaitsForItsPrintout()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        QVERIFY(rig.endRunAt(50, 0));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->Run.phase(), TTestRun::Phase::Ended);
        const QByteArray report = testsupport::readFile(rig.file(QStringLiteral(".Txt")));
        QVERIFY(!report.isEmpty());
        f->Button_TESTClick();
        f->Button_EC_TESTClick();
        f->Button_HV_TESTClick();
        f->butStartTestClick();
        f->PrepareNewTest();
        VERIFY_SCRIPT(rig);
        QVERIFY(!f->TestRunning());
        QCOMPARE(f->Run.phase(), TTestRun::Phase::Ended);
        QCOMPARE(f->EcState + f->HvState, 0);
        QVERIFY(!f->but_PrintReport->isHidden());
        QVERIFY(rig.runLog().contains(QStringLiteral(
            "Start refused: no unit is prepared, a run is under way or its report waits to be printed")));
        QCOMPARE(testsupport::readFile(rig.file(QStringLiteral(".Txt"))), report);
        rig.script->answerPrint(QString());
        f->but_PrintReport->click();
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->Run.phase(), TTestRun::Phase::Idle);
        rig.enter(QStringLiteral("KV242Q315678"), Device);
        f->butStartTestClick();
        QVERIFY(f->UnitPrepared());
    }

    // The next unit's report holds its own lines alone: nothing of a halted unit before it, not its remote id, not
    // the setpoint file its compare would use.
    void nextUnitStartsClean()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        LoadSetpoints->LoadedFile = rig.root + QStringLiteral("setpoint/unit240_compressor3.csv");
        LoadSetpoints->ResultLines = QStringList{QStringLiteral("Name: AValue: 1 WriteResult: -> OK")};
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"))
            .expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.endRunAt(40, 16));
        QVERIFY(rig.reportMemo().join('\n').contains(Serial));
        const QString next = QStringLiteral("KV242Q315678");
        rig.enter(next, Device);
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(f->UnitPrepared());
        QCOMPARE(rig.reportMemo(), f->TestSpecs.ReportHead);
        QVERIFY(f->UnitTestVar.RemoteDeviceId.isEmpty());
        QVERIFY(LoadSetpoints->LoadedFile.isEmpty());
        QVERIFY(LoadSetpoints->ResultLines.isEmpty());
        for (int t = 1; t <= 50; ++t)
            f->UnitTestVar.Results[size_t(t - 1)] = 1;
        f->SetSafetyOutcome(TTestForm::TSafetyTest::Ec, true);
        f->SetSafetyOutcome(TTestForm::TSafetyTest::Hv, true);
        QVERIFY(rig.endRunAt(50, 0));
        VERIFY_SCRIPT(rig);
        const QStringList report =
            rig.fileLines(rig.root + QStringLiteral("Testreports/") + next + QStringLiteral("_") + Device +
                          QStringLiteral("/") + next + QStringLiteral("_") + Device + QStringLiteral("_Result.Txt"));
        QCOMPARE(report.mid(0, 3), f->TestSpecs.ReportHead);
        QVERIFY(!report.join('\n').contains(Serial));
        QVERIFY(!report.join('\n').contains(QStringLiteral("Fehler")));
        QVERIFY(report.contains(QStringLiteral("Nabto DeviceID : ")));
    }

    // A controller test started without an identified device is halted at once; the writer's results of an
    // earlier run are emptied first.
    void startWithoutDevice()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared();
        QVERIFY(f);
        LoadSetpoints->ResultLines = QStringList{QStringLiteral("Name: old WriteResult: -> OK")};
        rig.script->expectMessage(rig.comportMessage(3)); // the start's scan finds no unit
        rig.script->expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        f->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([f] { return !f->TestRunning(); }, 10000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->Run.failCode(), 16);
        QVERIFY(LoadSetpoints->ResultLines.isEmpty());
        QVERIFY(!QFileInfo::exists(rig.folder()));
    }

    void countFailures()
    {
        ReportRig rig;
        TTestForm *f = rig.prepared({5, 40});
        QVERIFY(f);
        QCOMPARE(f->CountFailures(), 2);
        QCOMPARE(f->label_OK->text(), QStringLiteral("Fehler"));
        f->UnitTestVar.Results[4] = 1;
        f->UnitTestVar.Results[39] = 1;
        f->UnitTestVar.Results[50] = 99; // not one of the tests 1..50
        QCOMPARE(f->CountFailures(), 0);
        QCOMPARE(f->label_OK->text(), QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestTestReports)
#include "test_testreports.moc"
