// The done sequence against a simulated production unit that falls silent: a moment's silence is ridden out and the
// unit passes; a longer one leaves the station holding the unit (no next unit, bus actions refused with what is
// missing, the program's end asks) until the writes went out again, and the run stays failed.
#include "integration/station_sim_rig.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

namespace {

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QDateTime Moment(QDate(2025, 3, 14), QTime(9, 5, 7));
const QString Serial = QStringLiteral("KV243Q111234");

// Runs what once, as the done sequence's step comes (before it looks at the link); came tells it ran.
void atDoneStep(TTestRun::DoneStep Step, bool &came, std::function<void()> what)
{
    const QString line = QStringLiteral("Testdone state ") + QString::number(int(Step));
    QObject::connect(TestForm->Memo1, &QPlainTextEdit::textChanged, TestForm, [&came, line, what] {
        if (came || !TestForm->Run.ending() || !TestForm->Memo1->toPlainText().endsWith(line))
            return;
        came = true;
        what();
    });
}

// The unit silent until a poll read has timed out (true when the link then counts as lost), then for more
// requests.
bool silenceAMoment(StationSimRig &rig, int more)
{
    rig.controller.setFault(1, sim::Fault::silence());
    const bool lost = QTest::qWaitFor([] { return TestForm->LinkLost(); }, 30000);
    rig.controller.setFault(1, sim::Fault());
    rig.controller.failNext(1, more, sim::Fault::silence());
    return lost;
}

QString reportBase(const StationSimRig &rig)
{
    return rig.resultFolder(Serial, QStringLiteral("QZV 1H-L")) + QStringLiteral("/KV243Q111234_QZV 1H-L_Result");
}

} // namespace

class TestProductionPutBack : public QObject
{
    Q_OBJECT

private slots:
    // The unit stops answering right before a step of the done sequence, long enough for a poll read to time out
    // (the link counts as lost), and answers again a moment later: every write is made and the unit passes.
    void shortSilenceIsRiddenOut_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("more");
        QTest::newRow("outputs, one read more") << int(TTestRun::DoneStep::ReleaseOutputs) << 1;
        QTest::newRow("outputs, three requests more") << int(TTestRun::DoneStep::ReleaseOutputs) << 3;
        QTest::newRow("test mode, one read more") << int(TTestRun::DoneStep::LeaveTestMode) << 1;
        QTest::newRow("test mode, three requests more") << int(TTestRun::DoneStep::LeaveTestMode) << 3;
    }
    void shortSilenceIsRiddenOut()
    {
        QFETCH(int, step);
        QFETCH(int, more);
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        bool silenced = false, lost = false;
        atDoneStep(TTestRun::DoneStep(step), silenced, [&] { lost = silenceAMoment(rig, more); });
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(silenced);
        QVERIFY(lost);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY2(TestForm->Run.passed(), qPrintable(TestForm->NotWrittenText()));
        QVERIFY(TestForm->Run.kept().Empty());
        QCOMPARE(TestForm->label_OK->text(), QStringLiteral("OK"));
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
        QCOMPARE(rig.controller.holding(1, 108), quint16(0));
        QVERIFY(QFileInfo::exists(reportBase(rig) + QStringLiteral(".Txt")));
    }

    // The main window closed at test 22 and confirmed, the unit silent for a moment when the done sequence leaves
    // test mode: the program ends only after the unit is out of test mode.
    void closeAtTest22WithAMomentsSilence()
    {
        StationSimRig rig;
        rig.enableOnly({22});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        FormMain->show();
        TestForm->show();
        bool silenced = false, lost = false;
        atDoneStep(TTestRun::DoneStep::LeaveTestMode, silenced, [&] { lost = silenceAMoment(rig, 2); });
        QTimer closer;
        bool closed = false;
        closer.setInterval(2);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (!closed && TestForm->CurrentTest == 22 && TestForm->StepState == 1) {
                closed = true;
                FormMain->close();
            }
        });
        closer.start();
        rig.script
            ->answerQuestion(platform::Button::Yes, QStringLiteral("The controller test of KV243Q111234 is under way"))
            .expectMessage(QStringLiteral("Fehler Test abgebrochen"));
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return !FormMain->isVisible(); }, 120000));
        VERIFY_SCRIPT(rig);
        QVERIFY(closed);
        QVERIFY(silenced);
        QVERIFY(lost);
        QVERIFY(TestForm->Run.notWrittenAtEnd().isEmpty());
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
    }

    // Silent through the whole done sequence: each step's first write is tried (and not answered); the station keeps
    // the unit: the next unit does not start, a bus action is refused naming the missing writes, the program's end
    // asks (declined here). Once the unit answers the writes go out again and the operator is told; the run stays
    // failed with the registers named in its report, and the unit is out of test mode.
    void longSilenceKeepsTheUnitUntilItIsBack()
    {
        StationSimRig rig;
        rig.enableOnly({33});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        FormMain->show();
        TestForm->show();
        bool silenced = false;
        int silencedFrom = 0;
        atDoneStep(TTestRun::DoneStep::ReleaseOutputs, silenced, [&] {
            silencedFrom = rig.controller.nextTransactionNumber();
            rig.controller.setFault(1, sim::Fault::silence());
        });
        const QString owed = QStringLiteral("108 := 0, 109 := 0, 16 := 0, 22 := 2");
        rig.script
            ->expectMessage(QStringLiteral("Unit still in test mode: register 108, 109, 16, 22 not written at the end "
                                           "of the run. The station keeps the unit and sends %1 again")
                                .arg(owed))
            .expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(silenced);
        // Tried, not just marked: the first write of each step went out (and got no answer).
        QList<int> tried;
        for (const sim::Transaction &t : rig.controller.transactions()) {
            if (t.number >= silencedFrom && t.function == 6 && !tried.contains(t.start))
                tried << t.start;
        }
        QCOMPARE(tried, (QList<int>{108, 16}));
        QVERIFY(!TestForm->Run.passed());
        QCOMPARE(TestForm->Run.notWrittenAtEnd(), (QList<int>{108, 109, 16, 22}));
        QVERIFY(!TestForm->Run.kept().Empty());
        QVERIFY(FormMain->Logging);

        // The next unit does not start on it.
        TestForm->butStartTestClick();
        QVERIFY(!TestForm->Run.mayPrepare());
        QVERIFY(!TestForm->Run.prepared());
        // A bus action is refused with what is missing; logging goes on.
        rig.script->expectMessage(QStringLiteral("is not possible now: the production test of %1 holds the unit (the "
                                                 "unit is not put back: %2 not written).")
                                      .arg(Serial, owed));
        FormMain->TrafficButtonClick();
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(FormMain->Logging);
        // The program's end asks; declined, the program and the station go on.
        rig.script->answerQuestion(platform::Button::No,
                                   QStringLiteral("The unit of %1 is not put back: %2 not written.").arg(Serial, owed));
        FormMain->close();
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(FormMain->isVisible());
        QVERIFY(!TestForm->Run.kept().Empty());

        // Logging stopped meanwhile (the port went) may start again: it is what sends the writes again. The unit
        // answers again: the writes go out, and the operator is told.
        FormMain->StopLog(FormMain->TrafficButton);
        QVERIFY(!FormMain->Logging);
        rig.controller.setFault(1, sim::Fault());
        rig.script->answerQuestion(platform::Button::No, QStringLiteral("clear the graph"))
            .expectMessage(QStringLiteral("The unit of %1 is put back: %2 written.").arg(Serial, owed));
        FormMain->TrafficButtonClick();
        QVERIFY(QTest::qWaitFor([] { return TestForm->Run.kept().Empty(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return rig.script->pending() == 0; }, 30000));
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
        QCOMPARE(rig.controller.holding(1, 22), quint16(2));
        QCOMPARE(rig.controller.holding(1, 108), quint16(0));
        QCOMPARE(rig.controller.holding(1, 109), quint16(0));
        QVERIFY(QTest::qWaitFor([] { return !FormMain->Logging; }, 30000));
        // The run stays failed: its report names the registers.
        QVERIFY(!TestForm->Run.passed());
        QVERIFY(!QFileInfo::exists(reportBase(rig) + QStringLiteral(".Txt")));
        const QStringList report = rig.fileLines(reportBase(rig) + QStringLiteral(".Err"));
        QVERIFY2(report.contains(QStringLiteral(
                     "Unit still in test mode: register 108, 109, 16, 22 not written at the end of the run")),
                 qPrintable(report.join('\n')));
    }

    // A moment's silence during a test (the last poll unanswered when the test looks at its line): the test waits
    // for the unit instead of judging the silent unit's line or ending the run, passes on what the unit sends
    // again, and the run passes.
    void momentsSilenceDuringATestIsRiddenOut()
    {
        StationSimRig rig;
        rig.enableOnly({1, 2});
        QVERIFY(rig.prepareUnit(Serial, Moment));
        rig.passSafetyTests();
        TestForm->TestSpecs.TestThresholds[0] = QStringLiteral("7"); // test 1 waits until the unit is silent
        bool silenced = false, answers = false;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (TestForm->CurrentTest != 1 || answers)
                return;
            if (!silenced) {
                silenced = true;
                rig.controller.setFault(1, sim::Fault::silence());
            } else if (TestForm->LinkLost()) {
                // What the unit sends once it answers again passes test 1.
                TestForm->TestSpecs.TestThresholds[0] = QStringLiteral("130");
                rig.controller.setFault(1, sim::Fault());
                rig.controller.failNext(1, 2, sim::Fault::silence());
                answers = true;
            }
        });
        watch.start();
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(answers);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(TestForm->Run.passed());
        QCOMPARE(TestForm->UnitTestVar.Results[0], 1);
        QCOMPARE(TestForm->UnitTestVar.Results[1], 1);
    }

    // The port goes while the done sequence starts and comes back with another unit behind it (an adapter re-plugged):
    // the writes go to whatever answers, but the run does not pass and its report names the loss; the unit under
    // test is left as it was.
    void portBackWithAnotherUnitFailsTheRun()
    {
        sim::SimController other; // outlives the rig's windows
        StationSimRig rig;
        rig.enableOnly({33});
        const QString link = rig.root + QStringLiteral("ttyCOM1");
        QString error;
        QVERIFY2(rig.startWithController(&error), qPrintable(error));
        QVERIFY(QFile::link(rig.controller.portPath(), link));
        rig.set("SerialPorts", "COM1", link);
        QVERIFY(rig.connectAndLog());
        QVERIFY(rig.prepareNext(Serial, Moment));
        rig.passSafetyTests();
        bool swapped = false;
        atDoneStep(TTestRun::DoneStep::ReleaseOutputs, swapped, [&] {
            const int losses = FormMain->ModbusPanel->PortLosses();
            rig.controller.stop();
            QVERIFY(QTest::qWaitFor([&] { return FormMain->ModbusPanel->PortLosses() > losses; }, 30000));
            QVERIFY(QFile::remove(link));
            QString why;
            QVERIFY2(other.start(&why) && other.loadProfile(rig.profilePath(), &why), qPrintable(why));
            sim::Unit240Model::seed(other, 1);
            QVERIFY(QFile::link(other.portPath(), link));
        });
        rig.script->expectMessage(QStringLiteral("RM240 Test nicht durchgeführt"));
        QVERIFY(rig.runControllerTest());
        VERIFY_SCRIPT(rig);
        QVERIFY(swapped);
        QCOMPARE(TestForm->Run.failCode(), 0);
        QVERIFY(!TestForm->Run.passed());
        QVERIFY(TestForm->Run.kept().Empty());
        QCOMPARE(rig.controller.holding(1, 16), quint16(9));
        QVERIFY(!QFileInfo::exists(reportBase(rig) + QStringLiteral(".Txt")));
        const QStringList report = rig.fileLines(reportBase(rig) + QStringLiteral(".Err"));
        QVERIFY2(report.contains(QStringLiteral("Link lost during the run: the link lost the port and opened it "
                                                "again; the unit behind it may be another, the run does not pass")),
                 qPrintable(report.join('\n')));
    }
};

QTEST_MAIN(TestProductionPutBack)
#include "test_productionputback.moc"
