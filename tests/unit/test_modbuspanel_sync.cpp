/*
 * Checks the panel's synchronous register calls against a fake Modbus control. Before each test,
 * init builds a fresh rig from the Devices profile; a test then calls one panel method and
 * compares the returned text with the transactions the fake logged (function, memory start,
 * quantity, registers, node). The fake's answer function decides each outcome: by default reads
 * echo their register offsets, and failNth makes one chosen transaction fail. The expectations
 * encode the splitting rule: reads go out in blocks of up to 64 registers and writes in blocks of
 * up to 16, and any shorter remainder block is sent first. Memory starts show register 0 as 40001
 * for holding registers and 30001 for input registers, and register 20000 as 60001.
 */
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "support/modbuspanel_testaccess.h"
#include "unit/modbuspanel_rig.h"

#include <QtTest>

namespace {

// Three devices: A on node 1 with a read and a write request, B whose read carries an address from
// which node 7 is expected, and C, disabled, with only a write request on node 9;
// nodeOfSelectedDevice relies on each of them.
const QString Devices = QStringLiteral("[Device A]\r\n"
                                       "Enable=true\r\n"
                                       "R1=1;3;0;2;G;\r\n"
                                       "W1=1;6;0;1;G;\r\n"
                                       "[Device B]\r\n"
                                       "Enable=true\r\n"
                                       "R1=WNU7;3;0;2;G;\r\n"
                                       "[Device C]\r\n"
                                       "Enable=false\r\n"
                                       "W1=9;6;0;1;G;\r\n");

using Blocks = QList<QPair<int, int>>; // (MemStart, MemQty) per transaction

// Keeps the log's order, so comparing the result also checks that the blocks went out in sequence.
Blocks blocksOf(const FakeModbusControl &control)
{
    Blocks blocks;
    for (const FakeTransaction &t : control.log)
        blocks << qMakePair(t.memStart, t.memQty);
    return blocks;
}

// For example, evenBlocks(40001, 3, 64) gives (40001,64), (40065,64), (40129,64).
Blocks evenBlocks(int start, int count, int size)
{
    Blocks blocks;
    for (int k = 0; k < count; ++k)
        blocks << qMakePair(start + size * k, size);
    return blocks;
}

// Builds the panel's value-list format, with each value followed by a semicolon: numbers(3, 5)
// gives "5;6;7;". It is used both as expected read text and as write input.
QString numbers(int count, int first = 0)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(first + i) + QLatin1Char(';');
    return text;
}

// Fails the n-th transaction (from 1) with result; the rest succeed with the fake's default answer.
std::function<FakeOutcome(const FakeTransaction &)> failNth(FakeModbusControl *control, int n, int result)
{
    return [control, n, result](const FakeTransaction &t) {
        FakeOutcome o;
        // During the n-th call the log holds n entries, because the fake logs a transaction before
        // asking for its answer.
        if (control->log.size() == n) {
            o.result = result;
            return o;
        }
        // Only reads (functions 3 and 4) get registers back, as the register offset plus the
        // index. Reading from register 10 therefore answers 10, 11, ..., and the panel's text can
        // be compared with numbers(quantity, reg).
        if (t.function == 3 || t.function == 4) {
            for (int i = 0; i < t.memQty; ++i)
                o.registers << quint16(t.offset() + i);
        }
        return o;
    };
}

} // namespace

class TestModbusPanelSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readHoldingBlocks_data();
    void readHoldingBlocks();
    void readFailureInThirdBlock();
    void readInputAndSignedValues();
    void writeSingle();
    void writeMultipleBlocks_data();
    void writeMultipleBlocks();
    void writeMultipleValueList();
    void writeMultipleFailureEndsIt();
    void protectedRead();
    void protectedWrite_data();
    void protectedWrite();
    void protectedWithoutUnlockValue_data();
    void protectedWithoutUnlockValue();
    void protectedRefusedBeforeUnlock();
    void nodeOfSelectedDevice_data();
    void nodeOfSelectedDevice();
    void noDeviceNoTraffic();
    void openAndCloseComm();

private:
    // Replaced in init before every test, so each test starts with an empty log and the fake's
    // default answer.
    std::unique_ptr<PanelRig> m_rig;
};

void TestModbusPanelSync::init()
{
    m_rig = std::make_unique<PanelRig>(Devices);
    // The profile is loaded before each test because the panel's calls need a device to address;
    // noDeviceNoTraffic shows what happens without one.
    m_rig->panel->LoadProfile();
}

void TestModbusPanelSync::readHoldingBlocks_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<QString>("text"); // expected when not the values themselves

    // Remainder first: 100 registers go as 36 then 64, so the second block starts at 40001 + 36 =
    // 40037.
    QTest::newRow("0,100") << 0 << 100 << Blocks({{40001, 36}, {40037, 64}}) << QString();
    QTest::newRow("0,64") << 0 << 64 << Blocks({{40001, 64}}) << QString();
    // Even a remainder of one is its own first block: 65 registers from register 10 become 1 at
    // 40011 and 64 at 40012.
    QTest::newRow("10,65") << 10 << 65 << Blocks({{40011, 1}, {40012, 64}}) << QString();
    // 2048 registers, 32 full blocks, is the largest quantity accepted.
    QTest::newRow("0,2048") << 0 << 2048 << evenBlocks(40001, 32, 64) << QString();
    // One register more is refused before any traffic, with exactly this text, trailing blank
    // included.
    QTest::newRow("0,2049") << 0 << 2049 << Blocks() << "_Error Quantity to large ";
    // A zero or negative quantity sends nothing and answers empty text.
    QTest::newRow("0,0") << 0 << 0 << Blocks() << "";
    QTest::newRow("negative") << 0 << -5 << Blocks() << "";
}

void TestModbusPanelSync::readHoldingBlocks()
{
    QFETCH(int, reg);
    QFETCH(int, quantity);
    QFETCH(Blocks, blocks);
    QFETCH(QString, text);
    const QString result = m_rig->panel->ReadHoldingRegisters(quint16(reg), quantity);
    QCOMPARE(blocksOf(*m_rig->control), blocks);
    for (const FakeTransaction &t : std::as_const(m_rig->control->log)) {
        QVERIFY(t.sync);
        QCOMPARE(t.function, 3);
    }
    // Without traffic the text column is expected; otherwise the default answer echoes offsets, so
    // the values read must be reg, reg + 1, and so on.
    QCOMPARE(result, blocks.isEmpty() ? text : numbers(quantity, reg));
}

void TestModbusPanelSync::readFailureInThirdBlock()
{
    m_rig->control->answer = failNth(m_rig->control, 3, 256);
    // 200 registers split as 8 + 64 + 64 + 64. The third block fails, the fourth is never sent,
    // and the answer is only the error code, without the values of the first two blocks.
    QCOMPARE(m_rig->panel->ReadHoldingRegisters(0, 200), QStringLiteral("_Error 256"));
    QCOMPARE(blocksOf(*m_rig->control), Blocks({{40001, 8}, {40009, 64}, {40073, 64}}));
}

void TestModbusPanelSync::readInputAndSignedValues()
{
    m_rig->control->answer = [](const FakeTransaction &) {
        FakeOutcome o;
        // These raw words are answered for any request, and the panel must render them as signed
        // 16-bit: 65535 as -1, 32768 as -32768.
        o.registers = {65535, 32768, 32767};
        return o;
    };
    QCOMPARE(m_rig->panel->ReadInputRegisters(5, 3), QStringLiteral("-1;-32768;32767;"));
    // Input registers use function 4 and count from 30001, so register 5 is 30006.
    QCOMPARE(blocksOf(*m_rig->control), Blocks({{30006, 3}}));
    QCOMPARE(m_rig->control->log[0].function, 4);
    QCOMPARE(m_rig->panel->ReadHoldingRegisters(0, 3), QStringLiteral("-1;-32768;32767;"));

    // A nonzero result in the outcome is reported as "_Error " followed by that code.
    m_rig->control->answer = [](const FakeTransaction &) { return FakeOutcome{768, {}, {}}; };
    QCOMPARE(m_rig->panel->ReadInputRegisters(5, 3), QStringLiteral("_Error 768"));
}

void TestModbusPanelSync::writeSingle()
{
    // -1 goes out as the 16-bit word 65535, and register 109 appears as memory start 40110 under
    // function 6.
    QCOMPARE(m_rig->panel->WriteSingleRegister(109, -1), QStringLiteral("Transaction OK"));
    const FakeTransaction t = m_rig->control->log.last();
    QCOMPARE(t.function, 6);
    QCOMPARE(t.memStart, 40110);
    QCOMPARE(t.memQty, 1);
    QCOMPARE(t.registers.value(0), quint16(65535));

    m_rig->control->answer = [](const FakeTransaction &) { return FakeOutcome{256, {}, {}}; };
    // A failed single write answers the error code instead of the OK text.
    QCOMPARE(m_rig->panel->WriteSingleRegister(109, 3), QStringLiteral("_Error 256"));
}

void TestModbusPanelSync::writeMultipleBlocks_data()
{
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("values");
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<QString>("text");

    // Registers from 20000 map to 60001 onward; 27 registers split as 11 then 16.
    QTest::newRow("20000,27") << 20000 << 27 << 27 << Blocks({{60001, 11}, {60012, 16}}) << "Succes";
    // 2000 is a multiple of 16, so there is no remainder block: 125 blocks of 16 from 60031.
    QTest::newRow("20030,2000") << 20030 << 2000 << 2000 << evenBlocks(60031, 125, 16) << "Succes";
    QTest::newRow("0,2049") << 0 << 2049 << 2049 << Blocks() << "_Error Quantity to large ";
    // Nothing to write still reports Succes, with no transaction.
    QTest::newRow("0,0") << 0 << 0 << 0 << Blocks() << "Succes";
    // Surplus values are ignored, and only the first three are written.
    QTest::newRow("more values than registers") << 0 << 3 << 5 << Blocks({{40001, 3}}) << "Succes";
    // Too few values are refused before any traffic, and the text names both counts.
    QTest::newRow("too few values") << 0 << 17 << 16 << Blocks() << "_Error Too few values 16 for 17 registers";
}

void TestModbusPanelSync::writeMultipleBlocks()
{
    QFETCH(int, reg);
    QFETCH(int, quantity);
    QFETCH(int, values);
    QFETCH(Blocks, blocks);
    QFETCH(QString, text);
    // Values start at 1000 so each block's registers can be checked against one running counter,
    // which proves that no value is skipped or reused across blocks.
    QCOMPARE(m_rig->panel->WriteMultipleRegisters(quint16(reg), quantity, numbers(values, 1000)), text);
    QCOMPARE(blocksOf(*m_rig->control), blocks);
    // Each block carries its own run of the values.
    int next = 1000;
    for (const FakeTransaction &t : std::as_const(m_rig->control->log)) {
        QCOMPARE(t.function, 16);
        for (int i = 0; i < t.memQty; ++i)
            QCOMPARE(int(t.registers.value(i)), next++);
    }
}

void TestModbusPanelSync::writeMultipleValueList()
{
    // Blanks separate and are skipped, a quoted value is read unquoted, an empty value and a non-number are 0.
    QCOMPARE(m_rig->panel->WriteMultipleRegisters(7, 6, QStringLiteral(" 1; 2 3;\"4\";;x;-1;")),
             QStringLiteral("Succes"));
    QCOMPARE(blocksOf(*m_rig->control), Blocks({{40008, 6}}));
    // The -1 is a seventh value and lies beyond the six registers written.
    QCOMPARE(m_rig->control->log[0].registers.mid(0, 6), QVector<quint16>({1, 2, 3, 4, 0, 0}));
    // Cleared so the next call's transaction is again at index 0.
    m_rig->control->log.clear();
    QCOMPARE(m_rig->panel->WriteMultipleRegisters(7, 2, QStringLiteral("-1;65535")), QStringLiteral("Succes"));
    // -1 and 65535 both become the word 65535.
    QCOMPARE(m_rig->control->log[0].registers.mid(0, 2), QVector<quint16>({65535, 65535}));
}

void TestModbusPanelSync::writeMultipleFailureEndsIt()
{
    m_rig->control->answer = failNth(m_rig->control, 2, 1280);
    QCOMPARE(m_rig->panel->WriteMultipleRegisters(0, 50, numbers(50)), QStringLiteral("_Error 1280"));
    // 50 registers split as 2 + 16 + 16 + 16; the second block fails and the remaining two are
    // never sent.
    QCOMPARE(blocksOf(*m_rig->control), Blocks({{40001, 2}, {40003, 16}}));
}

void TestModbusPanelSync::protectedRead()
{
    // A protected read is three single writes followed by the read: the unlock value at 40439, the
    // area argument 4 at 40181, 1 at 40180, and finally the 27 registers from 60001.
    QCOMPARE(m_rig->panel->ProtectedReadBlock(20000, 27, 4), numbers(27, 20000));
    const QList<FakeTransaction> &log = m_rig->control->log;
    QCOMPARE(log.size(), 4);
    // Expected (memory start, value) of the three single writes, in order; the first value is the
    // unlock value, which is checked below to stay out of the memo.
    const QList<QPair<int, int>> writes = {{40439, 4660}, {40181, 4}, {40180, 1}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(log[i].function, 6);
        QCOMPARE(qMakePair(log[i].memStart, int(log[i].registers.value(0))), writes[i]);
    }
    QCOMPARE(qMakePair(log[3].memStart, log[3].memQty), qMakePair(60001, 27));
    // Register 179 is not written back after a read; the unlock value is never logged in the clear.
    QVERIFY(m_rig->panel->DebugMemo().join(QLatin1Char('\n')).contains(QLatin1String("****")));
    QVERIFY(!m_rig->panel->DebugMemo().join(QLatin1Char('\n')).contains(QLatin1String("4660")));

    m_rig->control->log.clear();
    // When the first write fails, nothing after it is sent; the error text is only checked for its
    // _Error prefix.
    m_rig->control->answer = failNth(m_rig->control, 1, 256);
    const QString failed = m_rig->panel->ProtectedReadBlock(20000, 27, 4);
    QVERIFY2(failed.contains(QLatin1String("_Error")), qPrintable(failed));
    QCOMPARE(m_rig->control->log.size(), 1);
}

void TestModbusPanelSync::protectedWrite_data()
{
    QTest::addColumn<int>("failing"); // transaction that fails (from 1), 0 = none
    QTest::addColumn<QString>("text");
    QTest::newRow("all steps succeed") << 0 << "Succes";
    QTest::newRow("unlock value") << 1 << "_Error";
    QTest::newRow("area") << 2 << "_Error";
    QTest::newRow("open transfer") << 3 << "_Error";
    QTest::newRow("second data block") << 5 << "_Error";
    QTest::newRow("commit") << 6 << "_Error";
}

void TestModbusPanelSync::protectedWrite()
{
    QFETCH(int, failing);
    QFETCH(QString, text);
    if (failing)
        m_rig->control->answer = failNth(m_rig->control, failing, 256);
    QCOMPARE(m_rig->panel->ProtectedWriteBlock(20000, 27, 4, numbers(27)), text);
    const QList<FakeTransaction> &log = m_rig->control->log;
    // The full sequence: unlock value, area, open transfer with 1 at 40180, the 27 values as 11
    // then 16 from 60001, and the commit, which writes 2 to 40180.
    const QList<QPair<int, int>> expected = {{40439, 1}, {40181, 1}, {40180, 1}, {60001, 11}, {60012, 16}, {40180, 1}};
    // A failure at step n leaves exactly n transactions: nothing after the failing one is sent,
    // not even the commit.
    QCOMPARE(log.size(), failing ? failing : 6);
    for (int i = 0; i < log.size(); ++i)
        QCOMPARE(qMakePair(log[i].memStart, log[i].memQty), expected[i]);
    if (!failing) {
        QCOMPARE(int(log[5].registers.value(0)), 2); // commit
        QCOMPARE(log[3].function, 16);
    }
}

void TestModbusPanelSync::protectedWithoutUnlockValue_data()
{
    QTest::addColumn<QString>("codes");
    QTest::newRow("missing") << "";
    QTest::newRow("not a number") << "UnlockValue=abc\n";
    QTest::newRow("not 16 bit") << "UnlockValue=70000\n";
}

void TestModbusPanelSync::protectedWithoutUnlockValue()
{
    QFETCH(QString, codes);
    // Replaces the rig's system file with the row's unlock setting; none of the rows leaves a
    // usable 16-bit unlock value.
    m_rig->writeSystemFile(QString(), codes);
    const QString read = m_rig->panel->ProtectedReadBlock(20000, 23, 6);
    QVERIFY2(read.contains(QLatin1String("_Error")), qPrintable(read));
    QCOMPARE(m_rig->panel->ProtectedWriteBlock(20000, 23, 6, numbers(23)), QStringLiteral("_Error"));
    // Both calls stop before their first write, and the memo names the setting at fault.
    QVERIFY(m_rig->control->log.isEmpty());
    QVERIFY(m_rig->panel->DebugMemo().join(QLatin1Char('\n')).contains(QLatin1String("UnlockValue")));
}

void TestModbusPanelSync::protectedRefusedBeforeUnlock()
{
    // 26 values for 27 registers, and a quantity of 2049 registers, are both refused before the
    // unlock value is written, so no transaction reaches the fake.
    QCOMPARE(m_rig->panel->ProtectedWriteBlock(20000, 27, 4, numbers(26)), QStringLiteral("_Error"));
    QCOMPARE(m_rig->panel->ProtectedWriteBlock(20000, 2049, 4, numbers(2049)), QStringLiteral("_Error"));
    QCOMPARE(m_rig->panel->ProtectedReadBlock(20000, 2049, 4), QStringLiteral("_Error Quantity to large "));
    QVERIFY(m_rig->control->log.isEmpty());
}

void TestModbusPanelSync::nodeOfSelectedDevice_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("node");
    QTest::newRow("first") << 0 << "1";
    QTest::newRow("marked address") << 1 << "7";
    QTest::newRow("only a write request") << 2 << "9";
    // No selection and an index past the three devices both fall back to the first device, node 1.
    QTest::newRow("none selected") << -1 << "1";
    QTest::newRow("beyond the list") << 3 << "1";
}

void TestModbusPanelSync::nodeOfSelectedDevice()
{
    QFETCH(int, selected);
    QFETCH(QString, node);
    m_rig->panel->SelectDevice(selected);
    m_rig->control->NodeAddress = QStringLiteral("NU5"); // what a skipped poll leaves behind
    m_rig->panel->ReadHoldingRegisters(0, 1);
    m_rig->panel->ReadInputRegisters(0, 1);
    m_rig->panel->WriteSingleRegister(0, 1);
    m_rig->panel->WriteMultipleRegisters(0, 1, QStringLiteral("1;"));
    // Each of the four calls sends exactly one transaction, and each must carry the selected
    // device's node rather than the control's current NodeAddress.
    QCOMPARE(m_rig->control->log.size(), 4);
    for (const FakeTransaction &t : std::as_const(m_rig->control->log))
        QCOMPARE(t.node, node);
}

void TestModbusPanelSync::noDeviceNoTraffic()
{
    // The profile's only section is not a device, so every call answers an error and nothing is
    // sent.
    PanelRig rig(QStringLiteral("[Group]\r\nK=x;\r\n"));
    rig.panel->LoadProfile();
    QVERIFY(rig.panel->ReadHoldingRegisters(0, 10).contains(QLatin1String("_Error")));
    QVERIFY(rig.panel->WriteSingleRegister(0, 1).contains(QLatin1String("_Error")));
    QVERIFY(rig.panel->WriteMultipleRegisters(0, 2, QStringLiteral("1;2;")).contains(QLatin1String("_Error")));
    QVERIFY(rig.panel->ProtectedReadBlock(0, 2, 4).contains(QLatin1String("_Error")));
    QVERIFY(rig.control->log.isEmpty());
}

void TestModbusPanelSync::openAndCloseComm()
{
    // Set by hand so the check below shows that OpenComm clears a pending stop.
    TModbusPanelTestAccess::StopRequested(*m_rig->panel) = 1;
    QCOMPARE(m_rig->panel->OpenComm(), QStringLiteral("_Succes"));
    QCOMPARE(TModbusPanelTestAccess::StopRequested(*m_rig->panel), quint8(0));
    QVERIFY(m_rig->control->isOpen());
    // Opening the port does not start polling.
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*m_rig->panel)->Enabled());
    QCOMPARE(m_rig->panel->CloseComm(), QStringLiteral("_Succes"));
    QVERIFY(!m_rig->control->isOpen());
    QCOMPARE(TModbusPanelTestAccess::StopRequested(*m_rig->panel), quint8(0));
    // After CloseComm the rig's status shows the closed text.
    QCOMPARE(m_rig->status(), rigtext::Closed);

    // With COM0 as the adapter, OpenComm still reports success but leaves the control closed.
    m_rig->writeSystemFile(QStringLiteral("CommAdapter=COM0"), QString());
    QCOMPARE(m_rig->panel->OpenComm(), QStringLiteral("_Succes"));
    QVERIFY(!m_rig->control->isOpen());

    m_rig->writeSystemFile(QStringLiteral("CommAdapter=none"), QString());
    // An adapter setting of none makes OpenComm throw ConvertError instead of answering.
    QVERIFY_THROWS_EXCEPTION(AppTools::ConvertError, m_rig->panel->OpenComm());
}

QTEST_MAIN(TestModbusPanelSync)
#include "test_modbuspanel_sync.moc"
