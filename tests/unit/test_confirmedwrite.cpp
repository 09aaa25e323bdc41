// The confirmed register write: attempts through the link's write slot, retries after completed poll cycles, what
// it logs, how it ends, and what the caller's policy refuses or gives up; with no window. The station's forwarding
// (its texts, LastWriteOk, FailOnWriteError) at the end.
#include "link/confirmedwrite.h"
#include "link/modbuspanel.h"
#include "platform/timer.h"
#include "support/fakehost.h"
#include "support/modbuspanel_testaccess.h"
#include "tools/testform.h"
#include "unit/modbuspanel_rig.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

const QString OneDevice = QStringLiteral("[Device A]\r\n"
                                         "Enable=true\r\n"
                                         "R1=2;3;0;2;G;\r\n"
                                         "W1=2;6;0;1;G;\r\n");

constexpr int ExceptionResult = 512 + 2;
constexpr int NoAnswerResult = 256;

// The program's write on a fake link and a fake host, whose cycle handler counts the wait down as the main window's
// does; the caller's policy logs into lines and records what it was told.
struct WriteRig
{
    explicit WriteRig(bool startPolling = true)
    {
        rig.panel->LoadProfile();
        QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone, &host.Write, [this] {
            cycleEnds << int(rig.control->log.size());
            host.Write.PollCycleDone();
            if (polling)
                TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
        });
        policy.Log = [this](const QString &Line) {
            lines << Line;
            if (onLine)
                onLine();
        };
        policy.Failed = [this] {
            ++failed;
            outcomeAtFailure = outcomes.isEmpty() ? -1 : int(outcomes.last());
        };
        policy.Outcome = [this](bool Ok) { outcomes << Ok; };
        polling = startPolling;
        if (startPolling)
            TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    }

    bool write(int value, int address) { return host.Write.Write(value, address, policy); }
    TConfirmedWrite &service() { return host.Write; }
    // The station on the same host, made when a test asks for it.
    TTestForm &station()
    {
        if (!form)
            form = std::make_unique<TTestForm>(&host);
        return *form;
    }

    QStringList memo() const { return lines; }
    QStringList stationMemo() const { return form->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList memoStartingWith(const QStringList &prefixes) const
    {
        QStringList found;
        for (const QString &line : memo())
            for (const QString &prefix : prefixes)
                if (line.startsWith(prefix)) {
                    found << line;
                    break;
                }
        return found;
    }
    QList<FakeTransaction> writes() const
    {
        QList<FakeTransaction> found;
        for (const FakeTransaction &t : rig.control->log)
            if (t.function == 6)
                found << t;
        return found;
    }
    // Function 6 gets no answer (or Result); reads succeed.
    void failWrites(std::function<void()> onWrite = {}, int Result = NoAnswerResult)
    {
        rig.control->answer = [onWrite, Result](const FakeTransaction &t) {
            FakeOutcome o;
            if (t.function == 6) {
                o.result = Result;
                if (onWrite)
                    onWrite();
            } else {
                for (int i = 0; i < t.memQty; ++i)
                    o.registers << 0;
            }
            return o;
        };
    }

    PanelRig rig{OneDevice};
    TFakeHost host{rig.panel.get()};
    bool &logging = host.FakeLogging;
    TConfirmedWrite::TPolicy policy;
    QStringList lines;
    std::function<void()> onLine; // after every line, as a window's textChanged would come
    int failed = 0;               // Failed calls
    int outcomeAtFailure = -2;    // the outcome as it stood when Failed came; -2 never came
    QList<bool> outcomes;         // every Outcome, in order
    bool polling = true;
    QList<int> cycleEnds; // transactions logged when each cycle completed
    std::unique_ptr<TTestForm> form;
};

} // namespace

class TestConfirmedWrite : public QObject
{
    Q_OBJECT
private slots:
    void noAttemptWithoutLoggingOrLink_data();
    void noAttemptWithoutLoggingOrLink();
    void immediateSuccessLog_data();
    void immediateSuccessLog();
    void threeFailuresThenGivenUp();
    void refusalIsAnAnswerNotRetried();
    void stalledPollingGivesUpAfterSixteenWaits();
    void waitingOfBothRetriesCountsTogether();
    void leftoversOfAnEarlierWriteDoNotConfirm();
    void nestedCallIsRefused_data();
    void nestedCallIsRefused();
    void nestedCallDuringTheRetryWaitIsRefused();
    void slotTakenByAnotherWriteIsRetried();
    void policyRefusesBeforeAnything_data();
    void policyRefusesBeforeAnything();
    void programEndDuringAWaitGivesUp();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void controllerCodesNeverInTheLog_data();
    void controllerCodesNeverInTheLog();

    // the station's forwarding
    void stationWithoutProgram();
    void stationWriteTextAndOutcome_data();
    void stationWriteTextAndOutcome();
    void stationNestedCallIsRefused_data();
    void stationNestedCallIsRefused();
    void failOnWriteErrorEndsOnlyARunningTest_data();
    void failOnWriteErrorEndsOnlyARunningTest();
    void stationRunEndingRefusesAndSetpointWriterFollows();
};

void TestConfirmedWrite::noAttemptWithoutLoggingOrLink_data()
{
    QTest::addColumn<int>("setup");
    QTest::newRow("logging off") << 0;
    QTest::newRow("no link") << 1;
    QTest::newRow("caller let the link go") << 2;
}

void TestConfirmedWrite::noAttemptWithoutLoggingOrLink()
{
    QFETCH(int, setup);
    WriteRig w;
    if (setup == 0)
        w.logging = false;
    else if (setup == 1)
        w.host.FakeLink = nullptr;
    else
        w.policy.Link = [] { return static_cast<TModbusPanel *>(nullptr); };

    QVERIFY(!w.write(215, 120));
    QCOMPARE(w.memo(), QStringList{QStringLiteral("Error setpoint not written")});
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    // A final failure tells the caller, its outcome already set.
    QCOMPARE(w.failed, 1);
    QCOMPARE(w.outcomeAtFailure, 0);
    QVERIFY(!w.service().UnderWay());
    QVERIFY(w.rig.runCycles(1));
    QVERIFY(w.writes().isEmpty());
}

void TestConfirmedWrite::immediateSuccessLog_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("address");
    QTest::newRow("plain") << 215 << 120;
    QTest::newRow("negative goes out as 16 bits") << -200 << 121;
}

void TestConfirmedWrite::immediateSuccessLog()
{
    QFETCH(int, value);
    QFETCH(int, address);
    WriteRig w;

    QVERIFY(w.write(value, address));
    QCOMPARE(w.service().WriteAttempt, -1);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QCOMPARE(w.failed, 0);
    // True at the tick, then the write's own.
    QCOMPARE(w.outcomes, QList<bool>({true, true, true}));

    const QStringList lines = w.memo();
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("kick question first time "));
    QCOMPARE(lines[1], QStringLiteral("Data Value= %1 Adr= %2").arg(value).arg(address));
    QCOMPARE(lines[2], QStringLiteral("Result of Datawrite -> 0"));
    QCOMPARE(lines[3], QStringLiteral("function -> 6"));
    QVERIFY2(QRegularExpression(QStringLiteral("^wait write  \\d+$")).match(lines[4]).hasMatch(), qPrintable(lines[4]));
    QVERIFY2(QRegularExpression(QStringLiteral("^wait complete  \\d+$")).match(lines[5]).hasMatch(),
             qPrintable(lines[5]));
    QCOMPARE(lines[6], QStringLiteral("Setpoint written -> OK"));

    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].offset(), address);
    QCOMPARE(sent[0].registers.value(0), quint16(value));
}

void TestConfirmedWrite::threeFailuresThenGivenUp()
{
    WriteRig w;
    w.failWrites();

    QVERIFY(!w.write(5, 120));
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QCOMPARE(w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("Error")}),
             QStringList({QStringLiteral("kick question first time "), QStringLiteral("kick question Retry 1"),
                          QStringLiteral("kick question Retry 2"), QStringLiteral("Error setpoint not written")}));
    QVERIFY(!w.memo().contains(QStringLiteral("Setpoint written -> OK")));
    QCOMPARE(w.writes().size(), 3);
    QCOMPARE(w.failed, 1);
    QCOMPARE(w.outcomeAtFailure, 0);
    // Each retry comes only after two cycles completed since the failure before it. The cycle that held the failed
    // write counts when it completes after it, so the count is of completions, not of reads in between.
    const QList<FakeTransaction> log = w.rig.control->log;
    QList<int> writeAt;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].function == 6)
            writeAt << i;
    for (int k = 1; k < writeAt.size(); ++k) {
        int completed = 0;
        for (int end : w.cycleEnds)
            completed += end > writeAt[k - 1] && end <= writeAt[k];
        QVERIFY2(completed >= 2, "two cycles must complete between attempts");
    }
}

// The unit answers with an exception: asking again would get the same answer, so the write ends at once.
void TestConfirmedWrite::refusalIsAnAnswerNotRetried()
{
    WriteRig w;
    w.failWrites({}, ExceptionResult);

    QVERIFY(!w.write(5, 120));
    QCOMPARE(w.writes().size(), 1);
    QCOMPARE(w.service().LastResult(), ExceptionResult);
    QCOMPARE(
        w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("Write refused"), QStringLiteral("Error")}),
        QStringList({QStringLiteral("kick question first time "),
                     QStringLiteral("Write refused by the unit, exception 2"),
                     QStringLiteral("Error setpoint not written")}));
    QCOMPARE(w.failed, 1);
    QCOMPARE(w.outcomeAtFailure, 0);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
}

// A unit that stops answering after the first failure: no cycle completes, the waiting gives up.
void TestConfirmedWrite::stalledPollingGivesUpAfterSixteenWaits()
{
    WriteRig w;
    w.failWrites([&w] { w.polling = false; });

    QVERIFY(!w.write(5, 120));
    QCOMPARE(w.writes().size(), 1);
    QCOMPARE(w.service().WaitTicks, 16);
    const QStringList steps =
        w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("wait for"), QStringLiteral("Error")});
    QStringList expected{QStringLiteral("kick question first time ")};
    for (int i = 0; i < 16; ++i)
        expected << QStringLiteral("wait for on modbus cycle done");
    expected << QStringLiteral("Error setpoint not written");
    QCOMPARE(steps, expected);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QCOMPARE(w.failed, 1);
}

void TestConfirmedWrite::waitingOfBothRetriesCountsTogether()
{
    // Polling stalls after every failed write; after the tenth waiting tick two cycles complete, so Retry 1 runs.
    WriteRig w;
    w.failWrites([&w] { w.polling = false; });
    const QString waitLine = QStringLiteral("wait for on modbus cycle done");
    bool resumed = false;
    bool cyclesRan = false;
    w.onLine = [&] {
        if (resumed || w.memo().count(waitLine) < 10)
            return;
        resumed = true;
        // The retry timer is off while its tick logs, so no tick comes between these cycles and Retry 1.
        cyclesRan = w.rig.runCycles(2);
        w.polling = true;
        TModbusPanelTestAccess::PollTimer(*w.rig.panel)->setEnabled(true);
    };

    QVERIFY(!w.write(5, 120));
    QVERIFY(resumed);
    QVERIFY(cyclesRan);
    QCOMPARE(w.writes().size(), 2);
    QCOMPARE(w.service().WaitTicks, 16);
    QStringList expected{QStringLiteral("kick question first time ")};
    expected += QStringList(10, waitLine);
    expected << QStringLiteral("kick question Retry 1");
    expected += QStringList(6, waitLine);
    expected << QStringLiteral("Error setpoint not written");
    QCOMPARE(w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("wait for"), QStringLiteral("Error")}),
             expected);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
}

void TestConfirmedWrite::leftoversOfAnEarlierWriteDoNotConfirm()
{
    // Nothing polls, so the write is never taken; the last transaction was an earlier successful write.
    WriteRig w(false);
    TModbusPanelTestAccess::LastResult(*w.rig.panel) = 0;
    TModbusPanelTestAccess::LastFunction(*w.rig.panel) = 6;

    QVERIFY(!w.write(5, 120));
    QVERIFY(!w.memo().contains(QStringLiteral("Setpoint written -> OK")));
    QCOMPARE(w.rig.panel->WritePending(), quint8(0));
    QVERIFY(w.rig.runCycles(1));
    QVERIFY2(w.writes().isEmpty(), "a write given up must not go out later");
}

void TestConfirmedWrite::nestedCallIsRefused_data()
{
    QTest::addColumn<bool>("outerSucceeds");
    QTest::newRow("outer succeeds") << true;
    QTest::newRow("outer fails") << false;
}

// A second write asked from inside the first one's wait (its attempt on the bus) is refused; the first goes on.
void TestConfirmedWrite::nestedCallIsRefused()
{
    QFETCH(bool, outerSucceeds);
    WriteRig w;
    if (!outerSucceeds)
        w.failWrites();
    QList<bool> nestedOk;
    int nestedFailed = 0;
    TConfirmedWrite::TPolicy nested;
    nested.Log = w.policy.Log;
    nested.Failed = [&nestedFailed] { ++nestedFailed; };
    w.rig.control->onStart = [&](const FakeTransaction &t) {
        if (t.function != 6)
            return;
        QVERIFY(w.service().UnderWay());
        nestedOk << w.service().Write(4660, 111, nested);
    };

    QCOMPARE(w.write(215, 120), outerSucceeds);
    const int attempts = outerSucceeds ? 1 : 3;
    QCOMPARE(nestedOk, QList<bool>(attempts, false));
    QCOMPARE(nestedFailed, 0);
    QCOMPARE(w.memoStartingWith({QStringLiteral("Write refused")}),
             QStringList(attempts, QStringLiteral("Write refused, another write is under way Value= **** Adr= 111")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), attempts);
    for (const FakeTransaction &t : sent) {
        QCOMPARE(t.offset(), 120);
        QCOMPARE(t.registers.value(0), quint16(215));
    }
    QCOMPARE(w.service().PendingValue, 215);
    QCOMPARE(w.service().PendingAddress, 120);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QVERIFY(!w.service().UnderWay());
    QCOMPARE(w.failed, outerSucceeds ? 0 : 1);
}

// Asked while the first write waits for cycles before its retry: refused, and the retry still writes the first.
void TestConfirmedWrite::nestedCallDuringTheRetryWaitIsRefused()
{
    WriteRig w;
    int writesSeen = 0;
    w.rig.control->answer = [&writesSeen](const FakeTransaction &t) {
        FakeOutcome o;
        if (t.function == 6 && ++writesSeen == 1)
            o.result = NoAnswerResult;
        for (int i = 0; t.function != 6 && i < t.memQty; ++i)
            o.registers << 0;
        return o;
    };
    // Polling stops with the failed write, so the retry has to wait; the first wait line asks the second write and
    // lets the cycles run again.
    w.rig.control->onStart = [&](const FakeTransaction &t) {
        if (t.function == 6 && writesSeen == 0)
            w.polling = false;
    };
    QList<bool> nestedOk;
    TConfirmedWrite::TPolicy nested;
    nested.Log = w.policy.Log;
    w.onLine = [&] {
        if (!nestedOk.isEmpty() || w.memo().last() != QLatin1String("wait for on modbus cycle done"))
            return;
        nestedOk << w.service().Write(4660, 111, nested);
        w.polling = true;
        TModbusPanelTestAccess::PollTimer(*w.rig.panel)->setEnabled(true);
    };

    QVERIFY(w.write(215, 120));
    QCOMPARE(nestedOk, QList<bool>{false});
    QCOMPARE(w.memoStartingWith({QStringLiteral("Write refused")}),
             QStringList{QStringLiteral("Write refused, another write is under way Value= **** Adr= 111")});
    QVERIFY(w.memo().contains(QStringLiteral("kick question Retry 1")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 2);
    for (const FakeTransaction &t : sent) {
        QCOMPARE(t.offset(), 120);
        QCOMPARE(t.registers.value(0), quint16(215));
    }
    QCOMPARE(w.failed, 0);
    QVERIFY(!w.service().UnderWay());
}

// A write of someone else (the write lock's) waits in the slot: the attempt is refused and told, the other write
// goes out as it was, and the retry writes this one.
void TestConfirmedWrite::slotTakenByAnotherWriteIsRetried()
{
    WriteRig w(false);
    TModbusPanel &panel = *w.rig.panel;
    TModbusPanelTestAccess::WriteIndex(panel) = 0;
    TModbusPanelTestAccess::WriteValue(panel) = 7;
    TModbusPanelTestAccess::WriteAddress(panel) = 10;
    TModbusPanelTestAccess::WritePending(panel) = 1;
    const QString refused = QStringLiteral("Write refused, another write is under way in the link");
    w.onLine = [&] {
        if (!w.polling && w.memo().contains(refused)) {
            w.polling = true;
            TModbusPanelTestAccess::PollTimer(panel)->setEnabled(true);
        }
    };

    QVERIFY(w.write(215, 120));
    QCOMPARE(w.memo().count(refused), 1);
    QVERIFY(w.memo().contains(QStringLiteral("kick question Retry 1")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].offset(), 10);
    QCOMPARE(sent[0].registers.value(0), quint16(7));
    QCOMPARE(sent[1].offset(), 120);
    QCOMPARE(sent[1].registers.value(0), quint16(215));
}

void TestConfirmedWrite::policyRefusesBeforeAnything_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("run ending") << "the run is ending" << 5 << 120
                                << "Write refused, the run is ending Value= 5 Adr= 120";
    QTest::newRow("program ends, secret value")
        << "the program ends" << 4660 << 438 << "Write refused, the program ends Value= **** Adr= 438";
    // The policy is asked before the range: its reason is the one told.
    QTest::newRow("before the range") << "the run is ending" << 70000 << 5
                                      << "Write refused, the run is ending Value= 70000 Adr= 5";
}

// The caller's refusal: one line, no attempt, no failure told, the timer never started.
void TestConfirmedWrite::policyRefusesBeforeAnything()
{
    QFETCH(QString, reason);
    QFETCH(int, value);
    QFETCH(int, address);
    QFETCH(QString, line);
    WriteRig w;
    int asked = 0;
    w.policy.Refuse = [&] {
        ++asked;
        return reason;
    };
    QVERIFY(!w.write(value, address));
    QCOMPARE(asked, 1);
    QCOMPARE(w.memo(), QStringList{line});
    QCOMPARE(w.outcomes, QList<bool>{false});
    QCOMPARE(w.failed, 0);
    QCOMPARE(w.service().WriteAttempt, -1);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QVERIFY(w.rig.runCycles(1));
    QVERIFY(w.writes().isEmpty());
}

// The program ends while a failed write waits for its retry: the next tick gives it up, no further attempt.
void TestConfirmedWrite::programEndDuringAWaitGivesUp()
{
    WriteRig w;
    w.failWrites([&w] { w.polling = false; }); // the retry then waits for cycles
    bool ending = false;
    w.policy.GiveUp = [&]() -> QString { return ending ? QStringLiteral("the program ends") : QString(); };
    w.onLine = [&] {
        if (w.memo().last() == QLatin1String("wait for on modbus cycle done"))
            ending = true;
    };

    QVERIFY(!w.write(5, 120));
    QCOMPARE(w.writes().size(), 1);
    QCOMPARE(w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("wait for"), QStringLiteral("Write"),
                                 QStringLiteral("Error")}),
             QStringList({QStringLiteral("kick question first time "), QStringLiteral("wait for on modbus cycle done"),
                          QStringLiteral("Write given up, the program ends"),
                          QStringLiteral("Error setpoint not written")}));
    // A give-up of the caller's own is not a failure told back to it.
    QCOMPARE(w.failed, 0);
    QCOMPARE(w.outcomes.last(), false);
    QCOMPARE(w.service().WriteAttempt, -1);
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    QVERIFY(!w.service().UnderWay());
    QVERIFY(w.rig.runCycles(3));
    QCOMPARE(w.writes().size(), 1);
}

void TestConfirmedWrite::outOfRangeIsRefused_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("address");
    QTest::newRow("negative register") << 5 << -5;
    QTest::newRow("register past 16 bits") << 5 << 65536;
    QTest::newRow("value past 16 bits") << 70000 << 5;
    QTest::newRow("value below a signed register") << -32769 << 5;
}

// A register or value a 16-bit register cannot take goes nowhere: not cut, not to the request's own register.
void TestConfirmedWrite::outOfRangeIsRefused()
{
    QFETCH(int, value);
    QFETCH(int, address);
    WriteRig w;
    QVERIFY(!w.write(value, address));
    QVERIFY(w.writes().isEmpty());
    QCOMPARE(
        w.memo(),
        QStringList(
            {QStringLiteral("Write refused, register or value out of range Value= %1 Adr= %2").arg(value).arg(address),
             QStringLiteral("Error setpoint not written")}));
    QVERIFY(!w.service().UnderWay());
    QCOMPARE(w.failed, 0);
}

void TestConfirmedWrite::controllerCodesNeverInTheLog_data()
{
    QTest::addColumn<int>("address");
    QTest::newRow("unlock") << 438;
    QTest::newRow("override 109") << 109;
    QTest::newRow("override 111") << 111;
}

void TestConfirmedWrite::controllerCodesNeverInTheLog()
{
    QFETCH(int, address);
    WriteRig w;

    QVERIFY(w.write(4660, address));
    QCOMPARE(w.service().ShownValue(4660, address), QStringLiteral("****"));
    QVERIFY(w.memo().contains(QStringLiteral("Data Value= **** Adr= %1").arg(address)));
    QVERIFY(!w.memo().join(QLatin1Char('\n')).contains(QStringLiteral("4660")));
    QVERIFY(!w.rig.panel->DebugMemo().join(QLatin1Char('\n')).contains(QStringLiteral("4660")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].registers.value(0), quint16(4660));
}

// ---- the station's forwarding

// No program behind the station: no link, no write, the failure in its run log.
void TestConfirmedWrite::stationWithoutProgram()
{
    TTestForm form;
    form.LastWriteOk = 1;
    QCOMPARE(form.WriteRegisterConfirmed(215, 120), QStringLiteral("Data written Value= 215 Adr= 120"));
    QCOMPARE(form.LastWriteOk, quint8(0));
    QCOMPARE(form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList{QStringLiteral("Error setpoint not written")});
    QVERIFY(!form.WriteUnderWay());
}

void TestConfirmedWrite::stationWriteTextAndOutcome_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << 215 << 120 << true << "Data written Value= 215 Adr= 120";
    QTest::newRow("unlock") << 4660 << 438 << true << "Data written Value= **** Adr= 438";
    QTest::newRow("override 109") << 4660 << 109 << true << "Data written Value= **** Adr= 109";
    QTest::newRow("logging off") << 215 << 120 << false << "Data written Value= 215 Adr= 120";
}

// The station's write: the program's one with the station's lines in its run log; the text never tells the outcome.
void TestConfirmedWrite::stationWriteTextAndOutcome()
{
    QFETCH(int, value);
    QFETCH(int, address);
    QFETCH(bool, logging);
    QFETCH(QString, text);
    WriteRig w;
    w.logging = logging;
    TTestForm &form = w.station();
    form.LastWriteOk = logging ? 0 : 1;

    QCOMPARE(form.WriteRegisterConfirmed(value, address), text);
    QCOMPARE(form.LastWriteOk, quint8(logging ? 1 : 0));
    QVERIFY(!form.WriteUnderWay());
    QVERIFY(!w.service().TimerRetryControllerWrite->Enabled());
    const QStringList lines = w.stationMemo();
    if (!logging) {
        QCOMPARE(lines, QStringList{QStringLiteral("Error setpoint not written")});
        QVERIFY(w.writes().isEmpty());
        return;
    }
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("kick question first time "));
    QCOMPARE(lines[1], QStringLiteral("Data Value= %1 Adr= %2").arg(text.section(QLatin1Char(' '), 3, 3)).arg(address));
    QCOMPARE(lines[6], QStringLiteral("Setpoint written -> OK"));
    QVERIFY(!form.Memo1->toPlainText().contains(QStringLiteral("4660")));
    QCOMPARE(w.writes().size(), 1);
    QCOMPARE(w.writes()[0].registers.value(0), quint16(value));
}

void TestConfirmedWrite::stationNestedCallIsRefused_data()
{
    QTest::addColumn<bool>("outerSucceeds");
    QTest::newRow("outer succeeds") << true;
    QTest::newRow("outer fails") << false;
}

// A call refused inside the station's write sets LastWriteOk to 0; the outer write's outcome is its own.
void TestConfirmedWrite::stationNestedCallIsRefused()
{
    QFETCH(bool, outerSucceeds);
    WriteRig w;
    if (!outerSucceeds)
        w.failWrites();
    TTestForm &form = w.station();
    QStringList nestedTexts;
    QList<quint8> nestedOk;
    w.rig.control->onStart = [&](const FakeTransaction &t) {
        if (t.function != 6)
            return;
        nestedTexts << form.WriteRegisterConfirmed(4660, 111);
        nestedOk << form.LastWriteOk;
    };

    form.WriteRegisterConfirmed(215, 120);
    QCOMPARE(form.LastWriteOk, quint8(outerSucceeds ? 1 : 0));
    const int attempts = outerSucceeds ? 1 : 3;
    QCOMPARE(nestedTexts, QStringList(attempts, QStringLiteral("Data written Value= **** Adr= 111")));
    QCOMPARE(nestedOk, QList<quint8>(attempts, 0));
    QStringList refused;
    for (const QString &line : w.stationMemo())
        if (line.startsWith(QLatin1String("Write refused")))
            refused << line;
    QCOMPARE(refused,
             QStringList(attempts, QStringLiteral("Write refused, another write is under way Value= **** Adr= 111")));
    QCOMPARE(w.writes().size(), attempts);
}

void TestConfirmedWrite::failOnWriteErrorEndsOnlyARunningTest_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("failOnError");
    QTest::addColumn<int>("failCode");
    QTest::newRow("run ended") << true << 1 << 13;
    QTest::newRow("no run") << false << 1 << 0;
    QTest::newRow("run carries on") << true << 0 << 0;
}

void TestConfirmedWrite::failOnWriteErrorEndsOnlyARunningTest()
{
    QFETCH(bool, running);
    QFETCH(int, failOnError);
    QFETCH(int, failCode);
    WriteRig w;
    w.logging = false;
    TTestForm &form = w.station();
    if (running) {
        form.Run.prepare();
        form.Run.start();
    }
    form.FailOnWriteError = quint8(failOnError);
    // The cycle timer only shows here whether the write stopped it: its tick, due within the write on a busy
    // machine, would stop it too.
    QObject::disconnect(form.Timer_CycleLoop, nullptr, &form, nullptr);
    form.Timer_CycleLoop->setEnabled(true);

    form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(form.LastWriteOk, quint8(0));
    QCOMPARE(form.Run.failCode(), failCode);
    // Ending the run stops its cycle and starts the done sequence; a run that carries on keeps its cycle.
    QCOMPARE(form.Run.ending(), failCode == 13);
    QCOMPARE(form.Run.running(), running && failCode != 13);
    QCOMPARE(form.Timer_CycleLoop->Enabled(), failCode != 13);
}

// Once a run is ending the station refuses a step's write, and so does the program's policy it gave the setpoint-file
// writer, in the station's run log; the done sequence's own write goes out.
void TestConfirmedWrite::stationRunEndingRefusesAndSetpointWriterFollows()
{
    WriteRig w;
    TTestForm &form = w.station();
    QObject::disconnect(form.Timer_CycleLoop, nullptr, &form, nullptr);
    QObject::disconnect(form.TimerTestDone, nullptr, &form, nullptr);
    form.Run.prepare();
    form.Run.start();
    form.FinishTest(RunFail::Halted);
    QVERIFY(form.Run.ending());
    form.Memo1->clear();

    form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(form.LastWriteOk, quint8(0));
    QVERIFY(!w.service().Write(6, 121, w.service().ProgramPolicy));
    QCOMPARE(w.stationMemo(), QStringList({QStringLiteral("Write refused, the run is ending Value= 5 Adr= 120"),
                                           QStringLiteral("Write refused, the run is ending Value= 6 Adr= 121")}));
    QVERIFY(w.writes().isEmpty());
    form.Run.setDoneWrite(true);
    form.WriteRegisterConfirmed(0, 16);
    form.Run.setDoneWrite(false);
    QCOMPARE(form.LastWriteOk, quint8(1));
    QCOMPARE(w.writes().size(), 1);
}

QTEST_MAIN(TestConfirmedWrite)
#include "test_confirmedwrite.moc"
