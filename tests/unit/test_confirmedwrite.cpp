// The confirmed register write: attempts through the link's write slot, retries after completed poll cycles, what
// it logs, and how it ends.
#include "link/modbuspanel.h"
#include "platform/timer.h"
#include "tools/testform.h"
#include "unit/modbuspanel_rig.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString OneDevice = QStringLiteral("[Device A]\r\n"
                                         "Enable=true\r\n"
                                         "R1=2;3;0;2;G;\r\n"
                                         "W1=2;6;0;1;G;\r\n");

constexpr int ExceptionResult = 512 + 2;

// A test window on a fake link whose cycle handler counts the wait down as the main window's does.
struct WriteRig
{
    explicit WriteRig(bool startPolling = true)
    {
        rig.panel->LoadProfile();
        form.LinkSource = [this] { return rig.panel.get(); };
        form.LoggingSource = [this] { return logging; };
        QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone, &form, [this] {
            cycleEnds << int(rig.control->log.size());
            form.PollCycleDone();
            if (polling)
                rig.panel->PollTimer->setEnabled(true);
        });
        polling = startPolling;
        if (startPolling)
            rig.panel->PollTimer->setEnabled(true);
    }

    QStringList memo() const { return form.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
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
    // Function 6 fails with an exception answer; reads succeed.
    void failWrites(std::function<void()> onWrite = {})
    {
        rig.control->answer = [onWrite](const FakeTransaction &t) {
            FakeOutcome o;
            if (t.function == 6) {
                o.result = ExceptionResult;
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
    TTestForm form;
    bool logging = true;
    bool polling = true;
    QList<int> cycleEnds; // transactions logged when each cycle completed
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
    void stalledPollingGivesUpAfterSixteenWaits();
    void waitingOfBothRetriesCountsTogether();
    void leftoversOfAnEarlierWriteDoNotConfirm();
    void nestedCallIsRefused_data();
    void nestedCallIsRefused();
    void slotTakenByAnotherWriteIsRetried();
    void failOnWriteErrorEndsOnlyARunningTest_data();
    void failOnWriteErrorEndsOnlyARunningTest();
    void outOfRangeIsRefused_data();
    void outOfRangeIsRefused();
    void controllerCodesNeverInTheLog_data();
    void controllerCodesNeverInTheLog();
};

void TestConfirmedWrite::noAttemptWithoutLoggingOrLink_data()
{
    QTest::addColumn<int>("setup");
    QTest::newRow("logging off") << 0;
    QTest::newRow("no link") << 1;
    QTest::newRow("no main window") << 2;
}

void TestConfirmedWrite::noAttemptWithoutLoggingOrLink()
{
    QFETCH(int, setup);
    WriteRig w;
    if (setup == 0) {
        w.logging = false;
    } else if (setup == 1) {
        w.form.LinkSource = [] { return static_cast<TModbusPanel *>(nullptr); };
    } else {
        w.form.LinkSource = nullptr;
        w.form.LoggingSource = nullptr;
    }
    w.form.LastWriteOk = 1;

    QCOMPARE(w.form.WriteRegisterConfirmed(215, 120), QStringLiteral("Data written Value= 215 Adr= 120"));
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QCOMPARE(w.memo(), QStringList{QStringLiteral("Error setpoint not written")});
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());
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

    const QString text = w.form.WriteRegisterConfirmed(value, address);
    QCOMPARE(text, QStringLiteral("Data written Value= %1 Adr= %2").arg(value).arg(address));
    QCOMPARE(w.form.LastWriteOk, quint8(1));
    QCOMPARE(w.form.WriteAttempt, -1);
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());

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

    w.form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());
    QCOMPARE(w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("Error")}),
             QStringList({QStringLiteral("kick question first time "), QStringLiteral("kick question Retry 1"),
                          QStringLiteral("kick question Retry 2"), QStringLiteral("Error setpoint not written")}));
    QVERIFY(!w.memo().contains(QStringLiteral("Setpoint written -> OK")));
    QCOMPARE(w.writes().size(), 3);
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

void TestConfirmedWrite::stalledPollingGivesUpAfterSixteenWaits()
{
    WriteRig w;
    w.failWrites([&w] { w.polling = false; });

    w.form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QCOMPARE(w.writes().size(), 1);
    QCOMPARE(w.form.WaitTicks, 16);
    const QStringList steps =
        w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("wait for"), QStringLiteral("Error")});
    QStringList expected{QStringLiteral("kick question first time ")};
    for (int i = 0; i < 16; ++i)
        expected << QStringLiteral("wait for on modbus cycle done");
    expected << QStringLiteral("Error setpoint not written");
    QCOMPARE(steps, expected);
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());
}

void TestConfirmedWrite::waitingOfBothRetriesCountsTogether()
{
    // Polling stalls after every failed write; after the tenth waiting tick two cycles complete, so Retry 1 runs.
    WriteRig w;
    w.failWrites([&w] { w.polling = false; });
    const QString waitLine = QStringLiteral("wait for on modbus cycle done");
    bool resumed = false;
    bool cyclesRan = false;
    QObject::connect(w.form.Memo1, &QPlainTextEdit::textChanged, &w.form, [&] {
        if (resumed || w.memo().count(waitLine) < 10)
            return;
        resumed = true;
        // The retry timer is off while its tick logs, so no tick comes between these cycles and Retry 1.
        cyclesRan = w.rig.runCycles(2);
        w.polling = true;
        w.rig.panel->PollTimer->setEnabled(true);
    });

    w.form.WriteRegisterConfirmed(5, 120);
    QVERIFY(resumed);
    QVERIFY(cyclesRan);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QCOMPARE(w.writes().size(), 2);
    QCOMPARE(w.form.WaitTicks, 16);
    QStringList expected{QStringLiteral("kick question first time ")};
    expected += QStringList(10, waitLine);
    expected << QStringLiteral("kick question Retry 1");
    expected += QStringList(6, waitLine);
    expected << QStringLiteral("Error setpoint not written");
    QCOMPARE(w.memoStartingWith({QStringLiteral("kick question"), QStringLiteral("wait for"), QStringLiteral("Error")}),
             expected);
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());
}

void TestConfirmedWrite::leftoversOfAnEarlierWriteDoNotConfirm()
{
    // Nothing polls, so the write is never taken; the last transaction was an earlier successful write.
    WriteRig w(false);
    w.rig.panel->LastResult = 0;
    w.rig.panel->LastFunction = 6;

    w.form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QVERIFY(!w.memo().contains(QStringLiteral("Setpoint written -> OK")));
    QCOMPARE(w.rig.panel->WritePending, quint8(0));
    QVERIFY(w.rig.runCycles(1));
    QVERIFY2(w.writes().isEmpty(), "a write given up must not go out later");
}

void TestConfirmedWrite::nestedCallIsRefused_data()
{
    QTest::addColumn<bool>("outerSucceeds");
    QTest::newRow("outer succeeds") << true;
    QTest::newRow("outer fails") << false;
}

void TestConfirmedWrite::nestedCallIsRefused()
{
    QFETCH(bool, outerSucceeds);
    WriteRig w;
    if (!outerSucceeds)
        w.failWrites();
    QStringList nestedTexts;
    QList<quint8> nestedOk;
    w.rig.control->onStart = [&](const FakeTransaction &t) {
        if (t.function != 6)
            return;
        nestedTexts << w.form.WriteRegisterConfirmed(4660, 111);
        nestedOk << w.form.LastWriteOk;
    };

    w.form.WriteRegisterConfirmed(215, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(outerSucceeds ? 1 : 0));
    const int attempts = outerSucceeds ? 1 : 3;
    QCOMPARE(nestedTexts, QStringList(attempts, QStringLiteral("Data written Value= **** Adr= 111")));
    QCOMPARE(nestedOk, QList<quint8>(attempts, 0));
    QCOMPARE(w.memoStartingWith({QStringLiteral("Write refused")}),
             QStringList(attempts, QStringLiteral("Write refused, another write is under way Value= **** Adr= 111")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), attempts);
    for (const FakeTransaction &t : sent) {
        QCOMPARE(t.offset(), 120);
        QCOMPARE(t.registers.value(0), quint16(215));
    }
    QCOMPARE(w.form.PendingValue, 215);
    QCOMPARE(w.form.PendingAddress, 120);
    QVERIFY(!w.form.TimerRetryControllerWrite->Enabled());
}

// A write of someone else (the write lock's) waits in the slot: the attempt is refused and told, the other write
// goes out as it was, and the retry writes this one.
void TestConfirmedWrite::slotTakenByAnotherWriteIsRetried()
{
    WriteRig w(false);
    TModbusPanel &panel = *w.rig.panel;
    panel.WriteIndex = 0;
    panel.WriteValue = 7;
    panel.WriteAddress = 10;
    panel.WritePending = 1;
    const QString refused = QStringLiteral("Write refused, another write is under way in the link");
    QObject::connect(w.form.Memo1, &QPlainTextEdit::textChanged, &w.form, [&] {
        if (!w.polling && w.memo().contains(refused)) {
            w.polling = true;
            panel.PollTimer->setEnabled(true);
        }
    });

    w.form.WriteRegisterConfirmed(215, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(1));
    QCOMPARE(w.memo().count(refused), 1);
    QVERIFY(w.memo().contains(QStringLiteral("kick question Retry 1")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].offset(), 10);
    QCOMPARE(sent[0].registers.value(0), quint16(7));
    QCOMPARE(sent[1].offset(), 120);
    QCOMPARE(sent[1].registers.value(0), quint16(215));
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
    if (running) {
        w.form.Run.prepare();
        w.form.Run.start();
    }
    w.form.FailOnWriteError = quint8(failOnError);
    // The cycle timer only shows here whether the write stopped it: its tick, due within the write on a busy
    // machine, would stop it too.
    QObject::disconnect(w.form.Timer_CycleLoop, nullptr, &w.form, nullptr);
    w.form.Timer_CycleLoop->setEnabled(true);

    w.form.WriteRegisterConfirmed(5, 120);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QCOMPARE(w.form.Run.failCode(), failCode);
    // Ending the run stops its cycle and starts the done sequence; a run that carries on keeps its cycle.
    QCOMPARE(w.form.Run.ending(), failCode == 13);
    QCOMPARE(w.form.Run.running(), running && failCode != 13);
    QCOMPARE(w.form.Timer_CycleLoop->Enabled(), failCode != 13);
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
    w.form.WriteRegisterConfirmed(value, address);
    QCOMPARE(w.form.LastWriteOk, quint8(0));
    QVERIFY(w.writes().isEmpty());
    QVERIFY(w.memo().contains(QStringLiteral("Error setpoint not written")));
    QVERIFY(!w.form.WriteUnderWay());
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

    const QString text = w.form.WriteRegisterConfirmed(4660, address);
    QCOMPARE(text, QStringLiteral("Data written Value= **** Adr= %1").arg(address));
    QCOMPARE(w.form.LastWriteOk, quint8(1));
    QVERIFY(w.memo().contains(QStringLiteral("Data Value= **** Adr= %1").arg(address)));
    QVERIFY(!w.form.Memo1->toPlainText().contains(QStringLiteral("4660")));
    QVERIFY(!w.rig.panel->DebugMemo.join(QLatin1Char('\n')).contains(QStringLiteral("4660")));
    const QList<FakeTransaction> sent = w.writes();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].registers.value(0), quint16(4660));
}

QTEST_MAIN(TestConfirmedWrite)
#include "test_confirmedwrite.moc"
