// The device link on the real bus control, over a pseudo-terminal, against the simulated controller: the poll
// cycle, the write slot, the read slot and a write read back while polling, the ping, the block and protected
// operations, and how the link lives through every fault the controller can inject.
#include "integration/linkrig.h"
#include "link/modbuspanel.h"
#include "link/unitputback.h"
#include "platform/led.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"
#include "simcontroller.h"
#include "support/modbuspanel_testaccess.h"

#include <QSignalSpy>
#include <QTest>

using sim::Fault;
using sim::RegisterKind;
using sim::Transaction;

// Runs the panel's Modbus link through a LinkRig, which pairs it with the simulated controller,
// and checks every behaviour two ways: by what the panel and its device show, and by the
// controller's transaction log. Each log check starts from a transaction number taken just before
// the step, so traffic from setup or earlier cycles is left out. Most tests seed a generation of
// register values, start polling, run whole cycles, then change the values or inject a fault and
// run more cycles. Data-driven tests pair each slot with a _data table, and these three metatype
// declarations let those tables hold Fault, Transaction::Outcome and TMissed::TWhy.
// ScopedTimeScale puts real time back for tests whose waits would be outrun on the shortened
// scale.
Q_DECLARE_METATYPE(sim::Fault)
Q_DECLARE_METATYPE(sim::Transaction::Outcome)
Q_DECLARE_METATYPE(UnitPutBack::TMissed::TWhy)

namespace {

// Function, start and quantity of each logged transaction, flattened, for comparing against a table.
QList<int> shapes(const QVector<Transaction> &log)
{
    // Three ints go in per transaction, in log order, so one list comparison checks the count,
    // order and shape of all traffic at once. The functions are the standard Modbus codes used
    // here: 3 and 4 read holding and input registers, 6 writes one register, 16 writes several and
    // 17 asks for the identification.
    QList<int> list;
    for (const Transaction &t : log)
        list << t.function << t.start << t.quantity;
    return list;
}

// (start, quantity) of each block of register..register+quantity, blocks of size with the remainder first.
QList<int> blocksOf(int reg, int quantity, int size)
{
    // Example: blocksOf(10, 130, 64) gives rest 2, so the first pair is (10, 2), then (12, 64) and
    // (76, 64). When quantity divides evenly, as with 2048 by 64, there is no short block and the
    // list holds 32 full pairs.
    QList<int> list;
    const int rest = quantity % size;
    if (rest > 0)
        list << reg << rest;
    for (int k = 0; k < quantity / size; ++k)
        list << reg + rest + size * k << size;
    return list;
}

// Each value is shown as a signed 16-bit number and followed by ';', including the last one. This
// matches the text the panel returns for a read, such as "-2;" for one register that holds 0xFFFE.
QString payload(const QVector<quint16> &values)
{
    QString text;
    for (quint16 v : values)
        text += QString::number(qint16(v)) + QLatin1Char(';');
    return text;
}

// Uses the same signed form as payload but only puts ';' between items. This is the list format
// the panel's write operations take as input.
QString valueList(const QVector<quint16> &values)
{
    QStringList items;
    for (quint16 v : values)
        items << QString::number(qint16(v));
    return items.join(QLatin1Char(';'));
}

// Counts up from base, but every index with i % 7 == 2 is negated. For example, (4, 500) gives
// 500, 501, -502, 503. The values differ from one another and include negatives, so a misplaced
// block or lost sign handling shows up in a comparison.
QVector<quint16> distinctValues(int count, int base)
{
    QVector<quint16> values;
    for (int i = 0; i < count; ++i)
        values << quint16(i % 7 == 2 ? -(base + i) : base + i);
    return values;
}

QList<int> repeated(int value, int times)
{
    QList<int> list;
    for (int i = 0; i < times; ++i)
        list << value;
    return list;
}

// The time scale for one test, restored afterwards.
class ScopedTimeScale
{
public:
    // Saves the current scale before setting the new one, so the destructor can put it back even
    // when a QVERIFY returns early.
    explicit ScopedTimeScale(double scale) : m_saved(platform::timeScale()) { platform::setTimeScale(scale); }
    ~ScopedTimeScale() { platform::setTimeScale(m_saved); }

private:
    double m_saved;
};

} // namespace

// Qt Test runs every private slot as one test. A slot ending in _data fills the row table for the
// slot of the same name, and that slot reads each row's columns with QFETCH.
class TestModbusPanelLink : public QObject
{
    Q_OBJECT

private slots:
    void fullCycle();
    void writeSlot_data();
    void writeSlot();
    void readBackWhilePolling_data();
    void readBackWhilePolling();
    void ping_data();
    void ping();
    void blockReads_data();
    void blockReads();
    void blockReadFailureDropsEverything();
    void blockWrites_data();
    void blockWrites();
    void inputAndSingleRegister();
    void protectedBlocks_data();
    void protectedBlocks();
    void protectedBlocksWithoutUnlock_data();
    void protectedBlocksWithoutUnlock();
    void faultOnEveryRequest_data();
    void faultOnEveryRequest();
    void faultOnOneRequest_data();
    void faultOnOneRequest();
    void faultOnTheNthTransaction_data();
    void faultOnTheNthTransaction();
    void lateReplyIsNeverTakenForAnother_data();
    void lateReplyIsNeverTakenForAnother();
    void stopWhileBusy_data();
    void stopWhileBusy();
};

void TestModbusPanelLink::fullCycle()
{
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(1);
    // Taken before polling starts, so the log checked below covers only the cycles this test runs.
    const int first = rig.sim.nextTransactionNumber();
    QVERIFY(rig.startPolling());
    QCOMPARE(rig.status(), linkrig::CommOk);
    QVERIFY(rig.runCycles(2));

    // After the profile load the first cycle starts at position 1; the next one polls both requests.
    const QVector<Transaction> log = rig.transactionsFrom(first);
    // Function 4 at 0 for 16 registers is R2 and function 3 at 0 for 40 registers is R1. The two
    // cycles therefore give three transactions, and rig.results below holds one zero for each.
    QCOMPARE(shapes(log), QList<int>({4, 0, 16, 3, 0, 40, 4, 0, 16}));
    for (const Transaction &t : log) {
        QCOMPARE(t.node, 1);
        QCOMPARE(t.outcome, Transaction::Answered);
    }
    TMDevice *device = rig.device();
    QCOMPARE(device->Name, linkrig::Device);
    QCOMPARE(device->ReadAnswer(0), rig.holdingText());
    QCOMPARE(device->ReadAnswer(1), rig.inputText());
    // Both stored answers must come from the current cycle number, not only be present.
    QVERIFY(device->HasAllReadAnswers(rig.panel->CycleNumber()));
    QCOMPARE(device->ReadAnswersText(), rig.holdingText() + rig.inputText());
    QCOMPARE(device->ErrorCount, 0);
    QCOMPARE(rig.panel->LastResult(), 0);
    QCOMPARE(rig.results, repeated(0, 3));
    QCOMPARE(rig.status(), linkrig::CommOk);

    // What the controller holds now is what the next cycle shows.
    rig.seed(2);
    QVERIFY(rig.runCycles(1));
    QCOMPARE(device->ReadAnswer(0), rig.holdingText());
    QCOMPARE(device->ReadAnswer(1), rig.inputText());
    // Ties the check to generation 2 itself, so a device still showing generation 1 fails here
    // even if holdingText were wrong too.
    QVERIFY(device->ReadAnswer(0).startsWith(QStringLiteral("200;201;202;-203;")));
}

void TestModbusPanelLink::writeSlot_data()
{
    QTest::addColumn<int>("writeAddress");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    // WriteAddress -1 means the write goes to the register of the request the device is written
    // through, register 0 here. The other rows pick a register explicitly, including the last one
    // R1 polls (39). They also use values with the top bit set, which must come back unchanged as
    // quint16.
    QTest::newRow("the request's register") << -1 << 0 << 3;
    QTest::newRow("register chosen by WriteAddress") << 5 << 5 << 0xFFFF;
    QTest::newRow("last polled register") << 39 << 39 << 32768;
}

void TestModbusPanelLink::writeSlot()
{
    QFETCH(int, writeAddress);
    QFETCH(int, reg);
    QFETCH(int, value);
    // The write's caller judges by what the link shows right after the wait, before the paced next poll; on the
    // shortened time scale that poll could come first.
    const ScopedTimeScale realTime(1.0);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    // Set to a count the test never reaches, so the rig keeps polling while the write slot is
    // used. ArmPollTimer then starts the next poll.
    rig.stopAfter = 1 << 30;
    rig.panel->ArmPollTimer();

    const int first = rig.sim.nextTransactionNumber();
    TModbusPanel &panel = *rig.panel;
    // The private write fields are filled through the test access class. WritePending is set last
    // because it is the flag the poll loop takes the write from.
    TModbusPanelTestAccess::WriteValue(panel) = quint16(value);
    TModbusPanelTestAccess::WriteIndex(panel) = panel.WriteIndexOfDevice(panel.SelectedDevice());
    QCOMPARE(panel.WriteIndex(), 0);
    TModbusPanelTestAccess::WriteAddress(panel) = writeAddress;
    TModbusPanelTestAccess::WritePending(panel) = 1;
    // WaitWriteTaken returns once the link has cleared WritePending. WaitWriteComplete then waits
    // for the write's answer, after which the result, the written value and WriteAddress (reset to
    // -1) can be checked.
    panel.WaitWriteTaken();
    QCOMPARE(panel.WritePending(), quint8(0));
    panel.WaitWriteComplete();
    QCOMPARE(panel.WriteComplete(), quint8(1));
    QCOMPARE(panel.LastWrite().Result, 0);
    QCOMPARE(panel.LastWrite().Value, quint16(value));
    QCOMPARE(panel.WriteAddress(), -1);
    QCOMPARE(rig.sim.holding(1, reg), quint16(value));

    // Polling reads go on in between, so only function-6 transactions are counted. Exactly one
    // must have gone out, to the chosen register with the chosen value.
    QVector<Transaction> writes;
    for (const Transaction &t : rig.transactionsFrom(first)) {
        if (t.function == 6)
            writes << t;
    }
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].start, reg);
    QCOMPARE(writes[0].written, QVector<quint16>{quint16(value)});
    QCOMPARE(writes[0].outcome, Transaction::Answered);

    // The next full cycle shows the written value at its place; the write's answer took no read position.
    QVERIFY(rig.runCycles(2));
    TMDevice *device = rig.device();
    // Still two entries, one per request: the write's answer did not add a third read result.
    QCOMPARE(device->Results.size(), 2);
    // The field at the register's index in the semicolon-separated answer is the written value in
    // signed form. For example, 0xFFFF is shown as -1.
    QCOMPARE(device->ReadAnswer(0).split(QLatin1Char(';')).at(reg), QString::number(qint16(value)));
    QCOMPARE(device->ReadAnswer(0), rig.holdingText());
    QCOMPARE(device->ReadAnswer(1), rig.inputText());
}

void TestModbusPanelLink::readBackWhilePolling_data()
{
    // The columns give the unit's register, the Modbus function the fault hits, the fault, the
    // expected outcome, and whether a one-register read went out. An empty Fault() row runs
    // without injecting anything.
    QTest::addColumn<int>("reg"); // 5 is polled (R1: 0..39), 100 is not
    QTest::addColumn<int>("function");
    QTest::addColumn<Fault>("fault");          // on the next requests of that function at reg
    QTest::addColumn<int>("why");              // -1: written and held, else TMissed::TWhy
    QTest::addColumn<bool>("throughReadSlot"); // a one-register read of reg went out
    using W = UnitPutBack::TMissed::TWhy;
    QTest::newRow("polled, held: read back from the poll") << 5 << 6 << Fault() << -1 << false;
    QTest::newRow("not polled, held: read back through the read slot") << 100 << 6 << Fault() << -1 << true;
    QTest::newRow("polled, acknowledged, not stored") << 5 << 6 << Fault::unstored() << int(W::NotHeld) << false;
    QTest::newRow("not polled, acknowledged, not stored") << 100 << 6 << Fault::unstored() << int(W::NotHeld) << true;
    QTest::newRow("refused: nothing to read back") << 5 << 6 << Fault::exception(2) << int(W::Refused) << false;
    QTest::newRow("silent write") << 100 << 6 << Fault::silence() << int(W::Silent) << false;
    QTest::newRow("not polled, read back silent") << 100 << 3 << Fault::silence() << int(W::Silent) << true;
    QTest::newRow("not polled, read back refused") << 100 << 3 << Fault::exception(2) << int(W::Silent) << true;
}

void TestModbusPanelLink::readBackWhilePolling()
{
    QFETCH(int, reg);
    QFETCH(int, function);
    QFETCH(Fault, fault);
    QFETCH(int, why);
    QFETCH(bool, throughReadSlot);
    // The slots' waits count rounds of the event loop: on the shortened time scale a busy machine would outlast them.
    const ScopedTimeScale realTime(1.0);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(1);
    // Register 100 lies outside both polled requests. It gets a known value so the not-polled rows
    // have something to read back and compare.
    rig.sim.setHolding(1, 100, 4242);
    const int held = rig.sim.holding(1, reg);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    rig.stopAfter = 1 << 30;
    rig.panel->ArmPollTimer();
    TModbusPanel &panel = *rig.panel;
    // Faults are injected only after polling is up, so the initial cycles run clean.
    if (!fault.isNone())
        rig.sim.failRequests(1, function, reg, 100, fault);

    const int first = rig.sim.nextTransactionNumber();
    // The unit is built from four parts: a getter for the panel, request index 0, a writer and a
    // readiness check. The writer maps SlotWrite's outcome to an answer: Written and Failed both
    // report the LastWrite result, and any other outcome counts as no reply. The unit counts as
    // ready only while no stop is requested and the Modbus control is enabled.
    const UnitPutBack::TUnit unit = UnitPutBack::PolledUnit(
        [&] { return rig.panel.get(); }, 0,
        [&](const UnitPutBack::TWrite &w) {
            switch (panel.SlotWrite(0, w.Register, w.Value)) {
            case TModbusPanel::TSlotWriteOutcome::Written:
            case TModbusPanel::TSlotWriteOutcome::Failed:
                return UnitPutBack::TAnswer{panel.LastWrite().Result, QString()};
            default:
                return UnitPutBack::TAnswer{platform::ModbusControl::ResultNoReply, QString()};
            }
        },
        [&] { return TModbusPanelTestAccess::StopRequested(panel) == 0 && panel.ModbusControl()->Enabled(); });
    // Puts back one value, 777, at reg. When it is done, the result has no missed entries.
    // Otherwise the single missed entry says why and, for NotHeld, what the register held instead.
    const UnitPutBack::TResult result = UnitPutBack::Run({{reg, 777}}, unit);

    if (why < 0) {
        QVERIFY2(result.Done(), qPrintable(result.Text(&panel)));
    } else {
        QCOMPARE(result.Missed.size(), 1);
        QCOMPARE(int(result.Missed.first().Why), why);
        if (result.Missed.first().Why == UnitPutBack::TMissed::TWhy::NotHeld)
            QCOMPARE(result.Missed.first().Held, std::optional<int>(qint16(held)));
    }
    int slotReads = 0;
    int slotWrites = 0;
    for (const Transaction &t : rig.transactionsFrom(first)) {
        // Polling only reads 40 holding registers from 0 with function 3 and input registers with
        // function 4. A function-3 read of exactly one register at reg can therefore only come
        // from the read slot.
        slotReads += t.function == 3 && t.start == reg && t.quantity == 1;
        slotWrites += t.function == 6 && t.start == reg;
    }
    QCOMPARE(slotReads > 0, throughReadSlot);
    QVERIFY(slotWrites >= 1);
    // The register ends at 777 when the write was held, or when the fault hit only read-backs
    // (function 3). Otherwise it keeps its earlier value. For example, in the silent-write row
    // register 100 still holds 4242.
    QCOMPARE(rig.sim.holding(1, reg), quint16(why < 0 || function == 3 ? 777 : held));

    // The read slot on its own: the value the unit holds, or its failure's code and no value.
    if (reg == 100) {
        int code = -1;
        // SlotRead fills code in every case: 0 with a value on success, or the failure's result
        // with an empty optional.
        const std::optional<int> read = panel.SlotRead(0, reg, &code);
        if (function == 3 && !fault.isNone()) {
            QVERIFY(!read);
            // An exception reply gives 512 plus the exception code, here 514 for exception 2.
            // Silence gives the control's no-reply result.
            QCOMPARE(code, fault.kind == Fault::Silence ? platform::ModbusControl::ResultNoReply : 512 + 2);
        } else {
            QCOMPARE(read, std::optional<int>(qint16(rig.sim.holding(1, reg))));
            QCOMPARE(code, 0);
        }
    }
    // The poll went on meanwhile.
    QVERIFY(rig.runCycles(1));
    QCOMPARE(rig.device()->ReadAnswer(0), rig.holdingText());
}

void TestModbusPanelLink::ping_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("address");
    // The numbers column is what SplitIdentification yields from the ping result. It is empty when
    // the result is an error text.
    QTest::addColumn<QString>("identification"); // set in the controller; empty keeps its default
    QTest::addColumn<QString>("pingResult");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("requests"); // that reach the controller
    const auto row = [](const char *name, const char *adapter, const char *address, const char *identification,
                        const char *pingResult, const QStringList &numbers, int requests) {
        QTest::newRow(name) << QString::fromLatin1(adapter) << QString::fromLatin1(address)
                            << QString::fromLatin1(identification) << QString::fromLatin1(pingResult) << numbers
                            << requests;
    };
    // Requests counts transactions that reach the controller. A port that does not open sends
    // none. Node 7 is sent but not served.
    row("sample controller", "COM1", "1", "", "0000000401070258", {"4", "1", "7", "600"}, 1);
    row("other identification", "COM1", "1", "0000000A0203001E", "0000000A0203001E", {"10", "2", "3", "30"}, 1);
    row("node that does not answer", "COM1", "7", "", "Error 256", {}, 1);
    row("port that does not open", "COM2", "1", "", "Error 1280", {}, 0);
    // A port listed by its device path (no COM number) opens by that path.
    row("port named by its device path", "<pty>", "1", "", "0000000401070258", {"4", "1", "7", "600"}, 1);
}

void TestModbusPanelLink::ping()
{
    QFETCH(QString, adapter);
    QFETCH(QString, address);
    QFETCH(QString, identification);
    QFETCH(QString, pingResult);
    QFETCH(QStringList, numbers);
    QFETCH(int, requests);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    if (!identification.isEmpty())
        rig.sim.setIdentification(1, sim::SimController::parseIdentification(identification));
    const int first = rig.sim.nextTransactionNumber();

    TModbusPanel &panel = *rig.panel;
    // OnPingTestDone marks the end of each ping. OnCycleDone must stay silent, because a ping is
    // not a poll cycle.
    QSignalSpy done(&panel, &TModbusPanel::OnPingTestDone);
    QSignalSpy cycles(&panel, &TModbusPanel::OnCycleDone);
    // The steps below start a ping by hand: set the address, pick the adapter, open the port,
    // select ping mode, enable the poll timer and clear any stop request. The poll timer then runs
    // the ping instead of a cycle. "<pty>" is replaced by the simulator's own port path.
    panel.SetPingAddress(address);
    TModbusPanelTestAccess::CommPort(panel).CommAdapter =
        adapter == QLatin1String("<pty>") ? rig.sim.portPath() : adapter;
    TModbusPanelTestAccess::OpenPort(panel);
    TModbusPanelTestAccess::PingMode(panel) = 1;
    TModbusPanelTestAccess::PollTimer(panel)->setEnabled(true);
    TModbusPanelTestAccess::StopRequested(panel) = 0;
    // Waits up to ten seconds for one completion, since the ping passes through the event loop and
    // the pseudo-terminal.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);

    QCOMPARE(panel.PingResult(), pingResult);
    QStringList split;
    TModbusPanel::SplitIdentification(split, panel.PingResult());
    QCOMPARE(split, numbers);
    // A ping re-arms nothing, counts nothing and stores nothing.
    QVERIFY(!TModbusPanelTestAccess::PollTimer(panel)->Enabled());
    QVERIFY(!TModbusPanelTestAccess::PayloadTimer(panel)->Enabled());
    QCOMPARE(cycles.count(), 0);
    QCOMPARE(rig.device()->ErrorCount, 0);
    QVERIFY(rig.device()->Results.isEmpty());

    const QVector<Transaction> log = rig.transactionsFrom(first);
    QCOMPARE(log.size(), requests);
    if (requests > 0) {
        QCOMPARE(log[0].function, 17);
        QCOMPARE(log[0].node, address.toInt());
        // Only node 1 answers. The request to node 7 is logged as not served.
        QCOMPARE(log[0].outcome, address == QLatin1String("1") ? Transaction::Answered : Transaction::NotServed);
    }
    // The next ping on the same port works the same way.
    if (pingResult.startsWith(QLatin1String("0"))) {
        TModbusPanelTestAccess::PollTimer(panel)->setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        QCOMPARE(panel.PingResult(), pingResult);
    }
}

void TestModbusPanelLink::blockReads_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QList<int>>("blocks"); // start, quantity of each function-3 transaction
    QTest::addColumn<QString>("text");      // empty: the registers' payload
    // Reads go out in blocks of at most 64 registers, with the short remainder first. For example,
    // 100 registers become 36 + 64. 2048 is the largest accepted count; 2049 is refused before
    // anything is sent, and 0 sends nothing and returns an empty text.
    QTest::newRow("100 from 0") << 0 << 100 << QList<int>{0, 36, 36, 64} << "";
    QTest::newRow("64 from 0") << 0 << 64 << QList<int>{0, 64} << "";
    QTest::newRow("130 from 10") << 10 << 130 << QList<int>{10, 2, 12, 64, 76, 64} << "";
    QTest::newRow("2048 from 0") << 0 << 2048 << blocksOf(0, 2048, 64) << "";
    QTest::newRow("2049 is too many") << 0 << 2049 << QList<int>() << "_Error Quantity to large ";
    QTest::newRow("none") << 0 << 0 << QList<int>() << "";
}

void TestModbusPanelLink::blockReads()
{
    QFETCH(int, reg);
    QFETCH(int, quantity);
    QFETCH(QList<int>, blocks);
    QFETCH(QString, text);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    // Seeds more registers than the largest accepted read, so the 2048-register row reads known
    // values throughout.
    for (int r = 0; r < 2100; ++r)
        rig.sim.setHolding(1, r, linkrig::holdingSeed(3, r));
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const int first = rig.sim.nextTransactionNumber();

    const QString result = rig.panel->ReadHoldingRegisters(quint16(reg), quantity);
    const QVector<Transaction> log = rig.transactionsFrom(first);
    QList<int> expected;
    // Turns the table's (start, quantity) pairs into the function-3 shapes the log should show.
    for (int i = 0; i + 1 < blocks.size(); i += 2)
        expected << 3 << blocks[i] << blocks[i + 1];
    QCOMPARE(shapes(log), expected);
    for (const Transaction &t : log)
        QCOMPARE(t.outcome, Transaction::Answered);
    // When no block is expected, the returned text is compared as given: the error text, or empty
    // for zero registers.
    if (!blocks.isEmpty())
        QCOMPARE(result, rig.holdingText(reg, quantity));
    else
        QCOMPARE(result, text);
}

void TestModbusPanelLink::blockReadFailureDropsEverything()
{
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.sim.mapRegisters(1, RegisterKind::Holding, 0, 200);
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const int first = rig.sim.nextTransactionNumber();
    // 138 registers split into 10 + 64 + 64, and the third block is made to fail with exception 4.
    // The whole read then returns only the error text: the 74 registers already received are not
    // returned.
    rig.sim.failTransaction(first + 2, Fault::exception(sim::ServerDeviceFailure));

    QCOMPARE(rig.panel->ReadHoldingRegisters(0, 138), QStringLiteral("_Error 516"));
    const QVector<Transaction> log = rig.transactionsFrom(first);
    QCOMPARE(shapes(log), QList<int>({3, 0, 10, 3, 10, 64, 3, 74, 64}));
    QCOMPARE(log.last().outcome, Transaction::ExceptionReply);
}

void TestModbusPanelLink::blockWrites_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("values"); // how many values the list holds
    QTest::addColumn<QList<int>>("blocks");
    QTest::addColumn<QString>("text"); // the result, or how it begins
    // Writes go out in blocks of at most 16 registers, with the remainder first: 40 becomes 8 + 16
    // + 16. A list shorter than the quantity, or a quantity over 2048, sends nothing.
    QTest::newRow("40 at 1000") << 1000 << 40 << 40 << QList<int>{1000, 8, 1008, 16, 1024, 16} << "Succes";
    QTest::newRow("32 at 1000") << 1000 << 32 << 32 << QList<int>{1000, 16, 1016, 16} << "Succes";
    QTest::newRow("5 at 1000") << 1000 << 5 << 5 << QList<int>{1000, 5} << "Succes";
    QTest::newRow("too few values") << 1000 << 40 << 39 << QList<int>() << "_Error";
    QTest::newRow("2049 is too many") << 1000 << 2049 << 2049 << QList<int>() << "_Error Quantity to large ";
}

void TestModbusPanelLink::blockWrites()
{
    QFETCH(int, reg);
    QFETCH(int, quantity);
    QFETCH(int, values);
    QFETCH(QList<int>, blocks);
    QFETCH(QString, text);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    // The last argument fills the mapped registers with 7. Registers left untouched therefore
    // still read 7 afterwards.
    rig.sim.mapRegisters(1, RegisterKind::Holding, 1000, 2100, 7);
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const int first = rig.sim.nextTransactionNumber();
    const QVector<quint16> list = distinctValues(values, 500);

    const QString result = rig.panel->WriteMultipleRegisters(quint16(reg), quantity, valueList(list));
    QVERIFY2(result.startsWith(text), qPrintable(result));
    const QVector<Transaction> log = rig.transactionsFrom(first);
    QList<int> expected;
    for (int i = 0; i + 1 < blocks.size(); i += 2)
        expected << 16 << blocks[i] << blocks[i + 1];
    QCOMPARE(shapes(log), expected);

    QVector<quint16> held;
    for (int r = reg; r < reg + values; ++r)
        held << rig.sim.holding(1, r);
    // In the refused cases none of the listed registers changed, even though the list held values
    // for them.
    if (blocks.isEmpty()) {
        QCOMPARE(held, QVector<quint16>(values, 7)); // nothing written
        return;
    }
    QCOMPARE(result, QStringLiteral("Succes"));
    QCOMPARE(held, list);
    for (int i = 0; i < log.size(); ++i)
        QCOMPARE(log[i].written, list.mid(log[i].start - reg, log[i].quantity));
}

void TestModbusPanelLink::inputAndSingleRegister()
{
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(4);
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const int first = rig.sim.nextTransactionNumber();

    QCOMPARE(rig.panel->ReadInputRegisters(0, 16), rig.inputText());
    QCOMPARE(rig.panel->ReadInputRegisters(3, 2), rig.inputText(3, 2));
    // -2 goes out as its 16-bit two's complement 0xFFFE, and a one-register read returns it in
    // signed form again.
    const QString written = rig.panel->WriteSingleRegister(3, -2);
    QVERIFY2(!written.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(written));
    QCOMPARE(rig.sim.holding(1, 3), quint16(0xFFFE));
    QCOMPARE(rig.panel->ReadHoldingRegisters(3, 1), QStringLiteral("-2;"));
    // Registers the controller does not have give its exception, as a result text.
    QCOMPARE(rig.panel->ReadInputRegisters(100, 2), QStringLiteral("_Error 514"));
    QCOMPARE(rig.panel->WriteSingleRegister(5000, 1), QStringLiteral("_Error 514"));

    const QVector<Transaction> log = rig.transactionsFrom(first);
    // Six transactions in call order: two input reads, the write, the holding read-back, and the
    // two calls the controller refused with exception 2.
    QCOMPARE(shapes(log), QList<int>({4, 0, 16, 4, 3, 2, 6, 3, 1, 3, 3, 1, 4, 100, 2, 6, 5000, 1}));
    QCOMPARE(log[2].written, QVector<quint16>{0xFFFE});
    // The synchronous operations raise no completion and leave the cycle alone.
    QCOMPARE(rig.results, QList<int>());
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanelLink::protectedBlocks_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("area");
    QTest::addColumn<QList<int>>("writeBlocks");
    QTest::addColumn<QList<int>>("readBlocks");
    // Protected writes use blocks of up to 16 registers and protected reads blocks of up to 64,
    // both with the remainder first. For example, 2000 registers make 125 write blocks, and one
    // read block of 16 followed by 31 of 64.
    QTest::newRow("operating hours, area 4")
        << 20000 << 27 << 4 << QList<int>{20000, 11, 20011, 16} << QList<int>{20000, 27};
    QTest::newRow("ID number, area 6") << 20000 << 23 << 6 << QList<int>{20000, 7, 20007, 16} << QList<int>{20000, 23};
    QTest::newRow("service report, area 6")
        << 20030 << 2000 << 6 << blocksOf(20030, 2000, 16) << blocksOf(20030, 2000, 64);
}

void TestModbusPanelLink::protectedBlocks()
{
    QFETCH(int, reg);
    QFETCH(int, quantity);
    QFETCH(int, area);
    QFETCH(QList<int>, writeBlocks);
    QFETCH(QList<int>, readBlocks);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const QVector<quint16> before = rig.sim.flashArea(1, area);
    QCOMPARE(before.size(), sim::SimController::FlashWindowSize);
    const QVector<quint16> values = distinctValues(quantity, 1000);
    const quint16 unlock = rig.sim.unlockValue();
    // Position of reg within the area's flash window, used below to place the written values in
    // the expected copy.
    const int offset = reg - sim::SimController::FlashWindowStart;

    int first = rig.sim.nextTransactionNumber();
    QCOMPARE(rig.panel->ProtectedWriteBlock(quint16(reg), quantity, quint16(area), valueList(values)),
             QStringLiteral("Succes"));
    QVector<Transaction> log = rig.transactionsFrom(first);
    // Every protected operation starts with three single writes: the unlock value to 438, the area
    // to 180, and 1 to 179. A write ends with 2 to 179, which closes the transfer again.
    QList<int> expected{6, 438, 1, 6, 180, 1, 6, 179, 1};
    for (int i = 0; i + 1 < writeBlocks.size(); i += 2)
        expected << 16 << writeBlocks[i] << writeBlocks[i + 1];
    expected << 6 << 179 << 1;
    QCOMPARE(shapes(log), expected);
    QCOMPARE(log[0].written, QVector<quint16>{unlock});
    QCOMPARE(log[1].written, QVector<quint16>{quint16(area)});
    QCOMPARE(log[2].written, QVector<quint16>{1});
    QCOMPARE(log.last().written, QVector<quint16>{2});
    for (const Transaction &t : log) {
        QCOMPARE(t.outcome, Transaction::Answered);
        if (t.function == 16)
            QCOMPARE(t.written, values.mid(t.start - reg, t.quantity));
    }
    // Outside the written range, the flash area must keep exactly what it held before.
    QVector<quint16> after = before;
    std::copy(values.begin(), values.end(), after.begin() + offset);
    QCOMPARE(rig.sim.flashArea(1, area), after);
    QVERIFY(!rig.sim.transferOpen(1));

    first = rig.sim.nextTransactionNumber();
    // The read goes through the same preamble, so it returns the values just written, in payload
    // form.
    QCOMPARE(rig.panel->ProtectedReadBlock(quint16(reg), quantity, quint16(area)), payload(values));
    log = rig.transactionsFrom(first);
    expected = {6, 438, 1, 6, 180, 1, 6, 179, 1};
    for (int i = 0; i + 1 < readBlocks.size(); i += 2)
        expected << 3 << readBlocks[i] << readBlocks[i + 1];
    QCOMPARE(shapes(log), expected);
    QCOMPARE(log[0].written, QVector<quint16>{unlock});
    // A read does not close the transfer again.
    QVERIFY(rig.sim.transferOpen(1));
}

void TestModbusPanelLink::protectedBlocksWithoutUnlock_data()
{
    QTest::addColumn<QString>("unlockValue"); // [ControllerCodes] UnlockValue
    QTest::addColumn<QList<int>>("traffic");  // of the write; the read sends the same
    // With a wrong unlock value the preamble is sent and then refused. With no value or a
    // non-numeric one, nothing is sent at all. In every case the write and the read send the same
    // traffic.
    QTest::newRow("wrong value") << "1111" << QList<int>{6, 438, 1, 6, 180, 1, 6, 179, 1};
    QTest::newRow("no value") << "" << QList<int>();
    QTest::newRow("not a number") << "unlock" << QList<int>();
}

void TestModbusPanelLink::protectedBlocksWithoutUnlock()
{
    QFETCH(QString, unlockValue);
    QFETCH(QList<int>, traffic);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.setUnlockValue(unlockValue);
    QCOMPARE(rig.panel->OpenComm(), QStringLiteral("_Succes"));
    const QVector<quint16> before = rig.sim.flashArea(1, 4);
    const QVector<quint16> values = distinctValues(27, 1000);

    int first = rig.sim.nextTransactionNumber();
    // Each unlock case returns exactly "_Error" for the write. The read below only has to contain
    // "_Error".
    QCOMPARE(rig.panel->ProtectedWriteBlock(20000, 27, 4, valueList(values)), QStringLiteral("_Error"));
    QVector<Transaction> log = rig.transactionsFrom(first);
    QCOMPARE(shapes(log), traffic);
    if (!log.isEmpty()) {
        // The controller refuses to open the transfer after a wrong unlock value.
        QCOMPARE(log.last().outcome, Transaction::ExceptionReply);
        QCOMPARE(log.last().exceptionCode, int(sim::ServerDeviceFailure));
    }
    // The refused write left the flash area unchanged.
    QCOMPARE(rig.sim.flashArea(1, 4), before);

    first = rig.sim.nextTransactionNumber();
    const QString read = rig.panel->ProtectedReadBlock(20000, 27, 4);
    QVERIFY2(read.contains(QLatin1String("_Error")), qPrintable(read));
    log = rig.transactionsFrom(first);
    QCOMPARE(shapes(log), traffic);
}

void TestModbusPanelLink::faultOnEveryRequest_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<Transaction::Outcome>("outcome");
    // Silence, corrupt CRC and wrong slave have their own result codes. An exception reply gives
    // 512 plus its code.
    QTest::newRow("silence") << Fault::silence() << 256 << Transaction::Silenced;
    QTest::newRow("exception 2") << Fault::exception(sim::IllegalDataAddress) << 514 << Transaction::ExceptionReply;
    QTest::newRow("exception 4") << Fault::exception(sim::ServerDeviceFailure) << 516 << Transaction::ExceptionReply;
    QTest::newRow("corrupt CRC") << Fault::corruptCrc() << 768 << Transaction::CorruptedCrc;
    QTest::newRow("wrong slave") << Fault::wrongSlave() << 768 << Transaction::WrongSlave;
}

void TestModbusPanelLink::faultOnEveryRequest()
{
    QFETCH(Fault, fault);
    QFETCH(int, result);
    QFETCH(Transaction::Outcome, outcome);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    TMDevice *device = rig.device();
    const QString r1 = device->ReadAnswer(0);
    const QString r2 = device->ReadAnswer(1);
    QCOMPARE(r1, rig.holdingText());

    // The controller has new values, but every answer of it now fails.
    rig.seed(2);
    rig.sim.setFault(1, fault);
    // Results and error counts are cleared so they cover only the faulted cycles.
    rig.results.clear();
    rig.errorCounts.clear();
    const int first = rig.sim.nextTransactionNumber();
    QVERIFY(rig.runCycles(3));

    // Every cycle still completes, each request failing once per cycle; the count stops at
    // TimesBeforeNoCommError (3 in the sample) and the device is named.
    QCOMPARE(rig.results, repeated(result, 6));
    QCOMPARE(rig.errorCounts, QList<int>({1, 2, 3, 3, 3, 3}));
    QCOMPARE(device->ErrorCount, 3);
    QCOMPARE(rig.status(), linkrig::ErrorDevice + QLatin1Char(' ') + linkrig::Device);
    QCOMPARE(rig.panel->LastResult(), result);
    const QVector<Transaction> log = rig.transactionsFrom(first);
    // The order is R1 then R2 in each cycle, and every answer was changed by the injected fault.
    QCOMPARE(shapes(log), QList<int>({3, 0, 40, 4, 0, 16, 3, 0, 40, 4, 0, 16, 3, 0, 40, 4, 0, 16}));
    for (const Transaction &t : log) {
        QVERIFY(t.injected);
        QCOMPARE(t.outcome, outcome);
    }
    // A failed transaction stores nothing.
    QCOMPARE(device->ReadAnswer(0), r1);
    QCOMPARE(device->ReadAnswer(1), r2);

    rig.sim.setFault(1, Fault());
    // One clean cycle restores everything: both answers carry generation 2, the count is back to 0
    // and the status shows communication is OK.
    QVERIFY(rig.runCycles(1));
    QCOMPARE(device->ReadAnswer(0), rig.holdingText());
    QCOMPARE(device->ReadAnswer(1), rig.inputText());
    QCOMPARE(device->ErrorCount, 0);
    QCOMPARE(rig.status(), linkrig::CommOk);
    QCOMPARE(rig.panel->LastResult(), 0);
}

void TestModbusPanelLink::faultOnOneRequest_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("commLines");
    const int timeout = linkrig::TimeoutMs;
    QTest::newRow("silence") << Fault::silence() << 256 << QStringList();
    QTest::newRow("exception 3") << Fault::exception(sim::IllegalDataValue) << 515 << QStringList();
    QTest::newRow("corrupt CRC") << Fault::corruptCrc() << 768 << QStringList();
    QTest::newRow("wrong slave") << Fault::wrongSlave() << 768 << QStringList();
    // The slow-in-time row waits half the time-out and succeeds. The late row waits one and a half
    // time-outs, so it fails as silence.
    QTest::newRow("slow reply in time") << Fault::delay(timeout / 2) << 0 << QStringList();
    // The late reply comes in before the next request goes out (DelayBetween 300 ms on any time scale).
    QTest::newRow("delay beyond TimeOuttrans")
        << Fault::delay(timeout * 3 / 2) << 256
        << QStringList{QStringLiteral("DelayBetween=%1").arg(qRound(300 / platform::timeScale()))};
}

void TestModbusPanelLink::faultOnOneRequest()
{
    QFETCH(Fault, fault);
    QFETCH(int, result);
    QFETCH(QStringList, commLines);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp(commLines, &error), qPrintable(error));
    rig.seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    TMDevice *device = rig.device();
    const QString r1 = device->ReadAnswer(0);

    // From now on the first request (R1) of every cycle fails; R2 gets new values every cycle.
    rig.seedHolding(2);
    int generation = 2;
    rig.seedInput(generation);
    // failNext hits only the next request, the first of the cycle. onCycle arms it again after
    // each cycle and gives the input registers a new generation.
    rig.sim.failNext(1, 1, fault);
    QStringList arrived, sent;
    rig.onCycle = [&] {
        // Records the input answer the device holds after each cycle next to the values the
        // controller held, then moves the controller to the next generation.
        arrived << device->ReadAnswer(1);
        sent << rig.inputText();
        rig.seedInput(++generation);
        rig.sim.failNext(1, 1, fault);
    };
    rig.results.clear();
    rig.errorCounts.clear();
    const int first = rig.sim.nextTransactionNumber();
    QVERIFY(rig.runCycles(3));
    rig.onCycle = nullptr;

    QCOMPARE(arrived, sent);
    // Results alternate: R1 gets the fault's code, or 0 when the reply is slow but in time, and R2
    // gets 0.
    QCOMPARE(rig.results, QList<int>({result, 0, result, 0, result, 0}));
    // Each failure is counted afresh: the other request's success in between cleared the count.
    QCOMPARE(rig.errorCounts, result == 0 ? QList<int>() : QList<int>({1, 1, 1}));
    // A failed R1 keeps the generation-1 answer from before the faults. A slow but successful R1
    // shows generation 2.
    QCOMPARE(device->ReadAnswer(0), result == 0 ? rig.holdingText() : r1);
    QCOMPARE(rig.status(), linkrig::CommOk);
    const QVector<Transaction> log = rig.transactionsFrom(first);
    QCOMPARE(shapes(log), QList<int>({3, 0, 40, 4, 0, 16, 3, 0, 40, 4, 0, 16, 3, 0, 40, 4, 0, 16}));
    // Only the holding reads of R1 were faulted. The input reads of R2 came through untouched.
    for (const Transaction &t : log)
        QCOMPARE(t.injected, t.function == 3);

    rig.sim.clearFaults();
    QVERIFY(rig.runCycles(1));
    QCOMPARE(device->ReadAnswer(0), rig.holdingText());
    QCOMPARE(device->ReadAnswer(1), rig.inputText());
    QCOMPARE(device->ErrorCount, 0);
}

void TestModbusPanelLink::faultOnTheNthTransaction_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("nth"); // counted from the first transaction of the faulted run
    // nth counts from 0. Index 2 is R1 of the second cycle, 3 is R2 of the second cycle and 4 is
    // R1 of the third.
    QTest::newRow("silence, third") << Fault::silence() << 256 << 2;
    QTest::newRow("exception 1, fourth") << Fault::exception(sim::IllegalFunction) << 513 << 3;
    QTest::newRow("corrupt CRC, fifth") << Fault::corruptCrc() << 768 << 4;
}

void TestModbusPanelLink::faultOnTheNthTransaction()
{
    QFETCH(Fault, fault);
    QFETCH(int, result);
    QFETCH(int, nth);
    LinkRig rig;
    QString error;
    QVERIFY2(rig.setUp({}, &error), qPrintable(error));
    rig.seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));

    rig.seed(2);
    rig.results.clear();
    rig.errorCounts.clear();
    const int first = rig.sim.nextTransactionNumber();
    rig.sim.failTransaction(first + nth, fault);
    QVERIFY(rig.runCycles(3));

    QList<int> results = repeated(0, 6);
    // Only the faulted transaction shows the fault's code. The other five are 0.
    results[nth] = result;
    QCOMPARE(rig.results, results);
    // A single failure is counted once, and the next success clears it again.
    QCOMPARE(rig.errorCounts, QList<int>{1});
    const QVector<Transaction> log = rig.transactionsFrom(first);
    QCOMPARE(log.size(), 6);
    for (int i = 0; i < log.size(); ++i)
        QCOMPARE(log[i].injected, i == nth);
    // The failed request is polled again in the next cycle; everything is right at the end.
    QCOMPARE(rig.device()->ReadAnswer(0), rig.holdingText());
    QCOMPARE(rig.device()->ReadAnswer(1), rig.inputText());
    QCOMPARE(rig.device()->ErrorCount, 0);
    QCOMPARE(rig.status(), linkrig::CommOk);
}

void TestModbusPanelLink::lateReplyIsNeverTakenForAnother_data()
{
    QTest::addColumn<QString>("profile"); // empty: the sample's
    QTest::addColumn<QString>("firstKind");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("lateMs"); // after the time-out
    // A profile where both requests read 16 input registers with function 4, one at 0 and one at
    // 16. A late reply to the first then has the same function and size as the second request's
    // answer.
    const QString sameShape = QStringLiteral("[Device Unit 1]\r\n"
                                             "Enable=true\r\n"
                                             "R1=1;4;0;16;Unit 1 Measurements;\r\n"
                                             "R2=1;4;16;16;Unit 1 Measurements;\r\n"
                                             "[Unit 1 Measurements]\r\n"
                                             "I000=Outdoor temperature;;-400;600;1;0;43;2;1;\r\n");
    // The reply to the first request comes after its time-out, while the second one waits for its answer.
    QTest::newRow("other function") << QString() << "holding" << linkrig::TimeoutMs << linkrig::TimeoutMs / 2;
    QTest::newRow("same function and size") << sameShape << "input" << linkrig::TimeoutMs << linkrig::TimeoutMs / 2;
    QTest::newRow("same shape, 500 ms time-out, 400 ms late") << sameShape << "input" << 500 << 400;
}

void TestModbusPanelLink::lateReplyIsNeverTakenForAnother()
{
    QFETCH(QString, profile);
    QFETCH(QString, firstKind);
    QFETCH(int, timeoutMs);
    QFETCH(int, lateMs);
    LinkRig rig;
    QString error;
    // The time-out is set first, because both the reply delay and the late margin are measured
    // against it.
    QVERIFY2(rig.setUp({QStringLiteral("TimeOuttrans=%1").arg(timeoutMs)}, &error), qPrintable(error));
    if (!profile.isEmpty()) {
        QVERIFY(testsupport::writeFile(rig.profileFile, profile.toUtf8()));
        QVERIFY_THROWS_NO_EXCEPTION(rig.panel->LoadProfile());
        // The second profile reads input registers 0 to 31, so they are mapped on the controller.
        rig.sim.mapRegisters(1, RegisterKind::Input, 0, 32);
    }
    const bool holdingFirst = firstKind == QLatin1String("holding");
    const auto firstText = [&] { return holdingFirst ? rig.holdingText() : rig.inputText(0, 16); };
    const auto secondText = [&] { return holdingFirst ? rig.inputText() : rig.inputText(16, 16); };
    const auto seed = [&](int generation) {
        rig.seedHolding(generation);
        for (int reg = 0; reg < 32; ++reg)
            rig.sim.setInput(1, reg, linkrig::inputSeed(generation, reg));
    };
    seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    TMDevice *device = rig.device();
    const QString first1 = firstText();
    const QString second1 = secondText();
    QCOMPARE(device->ReadAnswer(0), first1);
    QCOMPARE(device->ReadAnswer(1), second1);

    seed(2);
    rig.results.clear();
    // The first request's reply comes lateMs after its time-out, while the second request is still
    // waiting for its own answer.
    rig.sim.failNext(1, 1, Fault::delay(timeoutMs + lateMs));
    QVERIFY(rig.runCycles(1));
    // The first request timed out and kept its old answer.
    QCOMPARE(rig.results.value(0), 256);
    QCOMPARE(device->ReadAnswer(0), first1);
    // Whatever the second request got, it is its own answer or none: never the first request's registers.
    const QString second = device->ReadAnswer(1);
    // Both the old and the new generation are accepted, because the second request may lose its
    // own answer to the cleanup after the late reply.
    const bool ownOrNone = second == second1 || second == secondText();
    const int secondResult = rig.results.value(1);

    // And once the controller answers in time again, every request has its own registers.
    QVERIFY(rig.runCycles(2));
    const bool recovered = device->ReadAnswer(0) == firstText() && device->ReadAnswer(1) == secondText();
    // Both conditions are checked in one assertion, so a failure reports what the second request
    // got and what both requests held afterwards.
    QVERIFY2(ownOrNone && recovered,
             qPrintable(QStringLiteral("in the faulted cycle the second request got result %1 and holds %2; two "
                                       "cycles later the first holds %3 and the second %4")
                            .arg(secondResult)
                            .arg(second, device->ReadAnswer(0), device->ReadAnswer(1))));
    QCOMPARE(device->ErrorCount, 0);
}

void TestModbusPanelLink::stopWhileBusy_data()
{
    QTest::addColumn<bool>("closeComm"); // CloseComm at once, else logging stop's StopRequested
    QTest::newRow("CloseComm while busy") << true;
    QTest::newRow("stop request while busy") << false;
}

void TestModbusPanelLink::stopWhileBusy()
{
    QFETCH(bool, closeComm);
    LinkRig rig;
    QString error;
    // A 400 ms time-out with a 200 ms reply delay keeps the control busy long enough to stop it
    // mid-request, while the reply still counts as in time.
    QVERIFY2(rig.setUp({QStringLiteral("TimeOuttrans=400")}, &error), qPrintable(error));
    rig.seed(1);
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    TModbusPanel &panel = *rig.panel;

    // The next request (R1) is answered late, yet in time.
    rig.seed(2);
    rig.sim.failNext(1, 1, Fault::delay(200));
    rig.stopAfter = 1 << 30;
    const int logged = rig.sim.transactionCount();
    panel.ArmPollTimer();
    // Waits until a request is in flight and the controller has logged it. Busy must still be
    // true, since the delayed reply has not come back yet.
    QTRY_VERIFY_WITH_TIMEOUT(panel.ModbusControl()->Busy(), 10000);
    QVERIFY(rig.sim.waitForTransactions(logged + 1, 5000));
    QVERIFY(panel.ModbusControl()->Busy());
    // Cleared so the checks below see only the status texts the stop produces.
    rig.statusTexts.clear();

    if (closeComm) {
        // CloseComm returns at once with "_Succes" after showing the waiting text. The other path
        // sets StopRequested and waits until the link clears the flag itself.
        QCOMPARE(panel.CloseComm(), QStringLiteral("_Succes"));
        QVERIFY(rig.statusTexts.size() >= 2);
        QCOMPARE(rig.statusTexts.first(), linkrig::Waiting);
    } else {
        TModbusPanelTestAccess::StopRequested(panel) = 1;
        QTRY_COMPARE_WITH_TIMEOUT(TModbusPanelTestAccess::StopRequested(panel), quint8(0), 10000);
    }
    // Either path ends with the status closed, the control disabled, the LED off and all three
    // timers stopped.
    QCOMPARE(rig.statusTexts.last(), linkrig::Closed);
    QCOMPARE(rig.status(), linkrig::Closed);
    QCOMPARE(TModbusPanelTestAccess::StopRequested(panel), quint8(0));
    QVERIFY(!panel.ModbusControl()->Enabled());
    QVERIFY(!panel.StatusLed()->isActive());
    QVERIFY(!TModbusPanelTestAccess::PollTimer(panel)->Enabled());
    QVERIFY(!TModbusPanelTestAccess::PayloadTimer(panel)->Enabled());
    QVERIFY(!TModbusPanelTestAccess::StopTimer(panel)->Enabled());
    // The answer that came in while the port was closing is kept.
    QCOMPARE(rig.device()->ReadAnswer(0), rig.holdingText());
    QCOMPARE(rig.transactionsFrom(0).last().delayMs, 200);
    const int count = rig.sim.transactionCount();
    // No new transactions appear after 50 ms, so nothing is still being sent after the stop.
    QTest::qWait(50);
    QCOMPARE(rig.sim.transactionCount(), count);

    // Logging starts again on the same port.
    rig.seed(3);
    // The same rig and port start polling again and run full cycles with generation 3.
    QVERIFY(rig.startPolling());
    QVERIFY(rig.runCycles(2));
    QCOMPARE(rig.device()->ReadAnswer(0), rig.holdingText());
    QCOMPARE(rig.device()->ReadAnswer(1), rig.inputText());
}

QTEST_MAIN(TestModbusPanelLink)
#include "test_modbuspanel_link.moc"
