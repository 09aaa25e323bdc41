// The value entry's rules: entered text to raw register value, range check, and handing the value to the link.
#include "link/modbuspanel.h"
#include "mainwindow/inputdialog.h"
#include "support/modbuspanel_testaccess.h"
#include "unit/modbuspanel_rig.h"

#include <QtTest>

namespace {

// Only decimals, offset, limits and type vary between the tests; name, register 120 and data index
// 3 stay fixed, and type "0" is the plain numeric row that the text rows 102 and 103 are set
// against.
ValueEntry::TEntryRow entryRow(const QString &decimals, const QString &offset, const QString &minimum,
                               const QString &maximum, const QString &type = QStringLiteral("0"))
{
    // Listed row: number, name, -, min, max, decimals, offset, register, data index, type.
    return ValueEntry::ReadEntryRow({QStringLiteral("0"), QStringLiteral("Setpoint"), QString(), minimum, maximum,
                                     decimals, offset, QStringLiteral("120"), QStringLiteral("3"), type});
}

// Device A has no write request; device B (node 2) has one.
const QString TwoDevices = QStringLiteral("[Device A]\r\n"
                                          "Enable=true\r\n"
                                          "R1=1;3;0;2;G;\r\n"
                                          "[Device B]\r\n"
                                          "Enable=true\r\n"
                                          "R1=2;3;0;2;G;\r\n"
                                          "W1=2;6;0;1;G;\r\n");

// Keeps only the function 6 (write single register) transactions from the fake link's log, in the
// order they were sent, so a test can count and inspect its writes without the read polls in
// between.
QList<FakeTransaction> writes(const PanelRig &rig)
{
    QList<FakeTransaction> found;
    for (const FakeTransaction &t : rig.control->log)
        if (t.function == 6)
            found << t;
    return found;
}

// The poll timer has to be enabled again after every finished cycle for polling to go on. The
// connection has no context object, so it lasts as long as the panel and keeps a reference to the
// rig. The second call starts the first cycle.
void keepPolling(PanelRig &rig)
{
    QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone,
                     [&rig] { TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true); });
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
}

} // namespace

// The first slot is data-driven and covers only the conversion of entered text to a register
// value. The others drive a loaded panel through the test access and the fake link, to see what a
// queued write does on the wire.
class TestValueEntry : public QObject
{
    Q_OBJECT
private slots:
    void entryToRawValue_data();
    void entryToRawValue();
    void rangeCheckLogLine();
    void textRowCharacters();
    void writeGoesToTheSelectedDevicesRequest();
    void deviceWithoutWriteRequestWritesNothing();
    void outOfRangeWritesNothing();
    void writeNotTakenIsWithdrawn();
    void failedWriteIsReported();
    void secondWriteIsRefused();
};

// The rows show raw = entered value scaled by 10^decimals, minus the offset. The limits are scaled
// the same way and both ends are included. For example, with 1 decimal, -20.0 gives -200 and is
// accepted, while -20.1 gives -201 and is refused. Code is 0 unless the text fails to parse.
void TestValueEntry::entryToRawValue_data()
{
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("written");

    QTest::newRow("one decimal") << "1"
                                 << "0"
                                 << "-20.0"
                                 << "40.0"
                                 << "0"
                                 << "21.5" << 0 << true << 215;
    QTest::newRow("maximum included") << "1"
                                      << "0"
                                      << "-20.0"
                                      << "40.0"
                                      << "0"
                                      << "40.0" << 0 << true << 400;
    QTest::newRow("above maximum") << "1"
                                   << "0"
                                   << "-20.0"
                                   << "40.0"
                                   << "0"
                                   << "40.1" << 0 << false << 0;
    QTest::newRow("minimum included") << "1"
                                      << "0"
                                      << "-20.0"
                                      << "40.0"
                                      << "0"
                                      << "-20" << 0 << true << -200;
    QTest::newRow("below minimum") << "1"
                                   << "0"
                                   << "-20.0"
                                   << "40.0"
                                   << "0"
                                   << "-20.1" << 0 << false << 0;
    // Offset -400 is taken off after scaling: 21.5 gives 215, and 215 - (-400) = 615. The limits
    // move with it, to 0+400 = 400 and 1000+400 = 1400, so 100.1 gives 1401 and is refused.
    QTest::newRow("offset taken off") << "1"
                                      << "-400"
                                      << "0.0"
                                      << "100.0"
                                      << "0"
                                      << "21.5" << 0 << true << 615;
    QTest::newRow("offset range") << "1"
                                  << "-400"
                                  << "0.0"
                                  << "100.0"
                                  << "0"
                                  << "100.1" << 0 << false << 0;
    // With -1 decimals the value is divided by 10 and truncated: 125 gives 12, and the maximum 200
    // becomes 20. So 209 still gives 20 and is accepted, while 210 gives 21 and is refused.
    QTest::newRow("negative decimals truncate") << "-1"
                                                << "0"
                                                << "0"
                                                << "200"
                                                << "0"
                                                << "125" << 0 << true << 12;
    QTest::newRow("negative decimals range") << "-1"
                                             << "0"
                                             << "0"
                                             << "200"
                                             << "0"
                                             << "209" << 0 << true << 20;
    QTest::newRow("negative decimals above") << "-1"
                                             << "0"
                                             << "0"
                                             << "200"
                                             << "0"
                                             << "210" << 0 << false << 0;
    QTest::newRow("comma mark") << "1"
                                << "0"
                                << "0.0"
                                << "100.0"
                                << "0"
                                << "12,5" << 0 << true << 125;
    // The code is the 1-based position of the first character the number parse stops at. "abc"
    // stops at 1 and "12x" stops at 3. Either way the entry is refused.
    QTest::newRow("not a number") << "1"
                                  << "0"
                                  << "0.0"
                                  << "100.0"
                                  << "0"
                                  << "abc" << 1 << false << 0;
    QTest::newRow("stops later") << "0"
                                 << "0"
                                 << "0"
                                 << "100"
                                 << "0"
                                 << "12x" << 3 << false << 0;
    // Unparsable decimals and offset are taken as 0, so "55" goes through unchanged.
    QTest::newRow("bad decimals count as 0") << "x"
                                             << "y"
                                             << "0"
                                             << "100"
                                             << "0"
                                             << "55" << 0 << true << 55;
    // Unparsable limits are also taken as 0, which leaves 0 as the only value in range; the next
    // row shows that 1 is refused.
    QTest::newRow("bad limits count as 0") << "0"
                                           << "0"
                                           << "low"
                                           << "high"
                                           << "0"
                                           << "0" << 0 << true << 0;
    QTest::newRow("bad limits refuse") << "0"
                                       << "0"
                                       << "low"
                                       << "high"
                                       << "0"
                                       << "1" << 0 << false << 0;
    // Type 102 packs two characters with the first in the low byte: 'A' 65 + 'B' 66 × 256 = 16961.
    // Type 103 puts the first character high: 65 × 256 + 66 = 16706.
    QTest::newRow("102 low byte first") << "0"
                                        << "0"
                                        << "0"
                                        << "65535"
                                        << "102"
                                        << "AB" << 0 << true << 16961;
    QTest::newRow("103 high byte first") << "0"
                                         << "0"
                                         << "0"
                                         << "65535"
                                         << "103"
                                         << "AB" << 0 << true << 16706;
    // No characters give 0. A single character fills only its own byte, so "A" under 102 gives 65.
    QTest::newRow("102 empty") << "0"
                               << "0"
                               << "0"
                               << "65535"
                               << "102"
                               << "" << 0 << true << 0;
    QTest::newRow("102 one character") << "0"
                                       << "0"
                                       << "0"
                                       << "65535"
                                       << "102"
                                       << "A" << 0 << true << 65;
    // Under 103 the character 127 counts as 0 in the high byte, which leaves only 'A' 65 in the
    // low byte.
    QTest::newRow("103 code 127 is 0") << "0"
                                       << "0"
                                       << "0"
                                       << "65535"
                                       << "103"
                                       << "\x7f"
                                          "A"
                                       << 0 << true << 65;
    // A range wider than a register must not let a value through that the link would cut to 16 bits.
    QTest::newRow("beyond 16 bits") << "0"
                                    << "0"
                                    << "0"
                                    << "100000"
                                    << "0"
                                    << "70000" << 0 << false << 0;
    // After the offset, 30000 - (-40000) = 70000. That passes the 0–100000 range but not the
    // 16-bit check, so it is refused like a plain 70000.
    QTest::newRow("offset beyond 16 bits") << "0"
                                           << "-40000"
                                           << "0"
                                           << "100000"
                                           << "0"
                                           << "30000" << 0 << false << 0;
    // 65535 is the largest value one register holds and is still accepted. Together with -200
    // above, both signed and unsigned 16-bit values pass.
    QTest::newRow("unsigned top") << "0"
                                  << "0"
                                  << "0"
                                  << "65535"
                                  << "0"
                                  << "65535" << 0 << true << 65535;
}

void TestValueEntry::entryToRawValue()
{
    QFETCH(QString, decimals);
    QFETCH(QString, offset);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(bool, accepted);
    QFETCH(int, written);

    // A single evaluation yields the parse code, the range decision, the raw value and the log
    // lines. The write value is compared only for accepted rows, because refused rows have no
    // meaningful raw value to check.
    const ValueEntry::TSendResult r =
        ValueEntry::EvaluateEntry(entryRow(decimals, offset, minimum, maximum, type), text);
    QCOMPARE(r.Code, code);
    QCOMPARE(r.Accepted, accepted);
    if (accepted)
        QCOMPARE(r.WriteValue, written);
}

void TestValueEntry::rangeCheckLogLine()
{
    // The log gives the compared value 615 and the scaled limits 400 and 1400, worked out as in
    // the offset rows of the data table.
    const ValueEntry::TSendResult r = ValueEntry::EvaluateEntry(entryRow("1", "-400", "0.0", "100.0"), "21.5");
    QCOMPARE(r.Log,
             QStringList({QStringLiteral("start Input write value"),
                          QStringLiteral("decimal: 1 Input value: 21.5 FloatValue: 21.5 sValue: 215 offset -400"),
                          QStringLiteral("End input value"), QStringLiteral("Start TestBlock"),
                          QStringLiteral("ComparedValue 615 Decimal: 1 Min: 400 Max: 1400 offset -400 Result True"),
                          QStringLiteral("End TestBlock")}));

    // CheckRange takes a raw value that is already scaled. Under -1 decimals the maximum 200
    // becomes 20, so 21 is out of range. Entry 1 of its log is the compare line, after the start
    // line.
    const ValueEntry::TRangeResult low = ValueEntry::CheckRange(entryRow("-1", "0", "0", "200"), 21);
    QVERIFY(!low.InRange);
    QCOMPARE(low.Log.at(1), QStringLiteral("ComparedValue 21 Decimal: -1 Min: 0 Max: 20 offset 0 Result False"));
}

// These conversions run the text-row packing in reverse. 16961 splits into low byte 65 'A' and
// high byte 66 'B', and the swap flag reverses the order. A zero byte is dropped, so 65 gives "A"
// and 0 gives an empty string. In CharsToValue, the first character 128 adds nothing to the low
// byte and 200 lands in the high byte.
void TestValueEntry::textRowCharacters()
{
    QCOMPARE(ValueEntry::ValueToChars(16961, false), QStringLiteral("AB"));
    QCOMPARE(ValueEntry::ValueToChars(16961, true), QStringLiteral("BA"));
    QCOMPARE(ValueEntry::ValueToChars(65, false), QStringLiteral("A"));
    QCOMPARE(ValueEntry::ValueToChars(0, false), QString());
    QCOMPARE(ValueEntry::CharsToValue(QString(QChar(128)) + QChar(200), false), 200 * 256);
}

// QueueWrite returns Written only after the polling loop has sent the write and the slot is empty
// again. That is why the write can be inspected right after the call. Register 120 is sent as
// 40121 (40001 + 120), and -200 goes out as its 16-bit two's complement, 65536 - 200 = 65336.
void TestValueEntry::writeGoesToTheSelectedDevicesRequest()
{
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    keepPolling(rig);
    rig.panel->SelectDevice(1); // list position 1 holds no write request: the device's own is position 0

    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, -200), ValueEntry::TWriteOutcome::Written);
    const QList<FakeTransaction> sent = writes(rig);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].node, QStringLiteral("2"));
    QCOMPARE(sent[0].memStart, 40121);
    QCOMPARE(sent[0].registers.value(0), quint16(65336));
    QCOMPARE(rig.panel->WritePending(), quint8(0));
}

// Device A's section has only a read line, so there is no write request for it. The call returns
// without filling the slot, and two full cycles send no write.
void TestValueEntry::deviceWithoutWriteRequestWritesNothing()
{
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    keepPolling(rig);
    rig.panel->SelectDevice(0);

    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, 5), ValueEntry::TWriteOutcome::NoWriteRequest);
    QCOMPARE(rig.panel->WritePending(), quint8(0));
    QVERIFY(rig.runCycles(2));
    QVERIFY(writes(rig).isEmpty());
}

// A negative offset would reach the request's own register, a wider value would go out cut.
void TestValueEntry::outOfRangeWritesNothing()
{
    // An address below 0 or above 65535, or a value that does not fit in 16 bits, is refused
    // before the slot is touched. Two cycles afterwards confirm that nothing went out.
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    keepPolling(rig);
    rig.panel->SelectDevice(1);

    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, -1, 5), ValueEntry::TWriteOutcome::OutOfRange);
    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 65536, 5), ValueEntry::TWriteOutcome::OutOfRange);
    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, 70000), ValueEntry::TWriteOutcome::OutOfRange);
    QCOMPARE(rig.panel->WritePending(), quint8(0));
    QVERIFY(rig.runCycles(2));
    QVERIFY(writes(rig).isEmpty());
}

// Without keepPolling no cycle ever picks up the write, so QueueWrite gives up with NotTaken and
// clears the slot. The cycles run afterwards check that the write does not go out late.
void TestValueEntry::writeNotTakenIsWithdrawn()
{
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    rig.panel->SelectDevice(1); // nothing polls: the write is never taken

    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, 5), ValueEntry::TWriteOutcome::NotTaken);
    QCOMPARE(rig.panel->WritePending(), quint8(0));
    QVERIFY(rig.runCycles(2));
    QVERIFY2(writes(rig).isEmpty(), "a withdrawn write must not go out later");
}

// The fake link fails every write with result 514, and answers each read with memQty zero
// registers so that polling continues normally. The failure code must come back through LastWrite.
void TestValueEntry::failedWriteIsReported()
{
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    rig.control->answer = [](const FakeTransaction &t) {
        FakeOutcome o;
        if (t.function == 6)
            o.result = 512 + 2;
        else
            for (int i = 0; i < t.memQty; ++i)
                o.registers << 0;
        return o;
    };
    keepPolling(rig);
    rig.panel->SelectDevice(1);

    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, 5), ValueEntry::TWriteOutcome::Failed);
    QCOMPARE(rig.panel->LastWrite().Result, 514);
}

// One slot: a write that waits in it, or whose answer is still due, is neither replaced nor taken for another.
void TestValueEntry::secondWriteIsRefused()
{
    // The test access fills the single write slot directly, the way another writer would. Busy
    // must leave its value, address and pending flag exactly as they were set.
    PanelRig rig(TwoDevices);
    rig.panel->LoadProfile();
    rig.panel->SelectDevice(1);
    // The write lock's write, waiting for the next poll tick.
    TModbusPanelTestAccess::WriteIndex(*rig.panel) = 0;
    TModbusPanelTestAccess::WriteValue(*rig.panel) = 7;
    TModbusPanelTestAccess::WriteAddress(*rig.panel) = 10;
    TModbusPanelTestAccess::WritePending(*rig.panel) = 1;
    QCOMPARE(ValueEntry::QueueWrite(*rig.panel, 120, 5), ValueEntry::TWriteOutcome::Busy);
    QCOMPARE(rig.panel->WriteValue(), quint16(7));
    QCOMPARE(rig.panel->WriteAddress(), 10);
    QCOMPARE(rig.panel->WritePending(), quint8(1));

    // Once it is on the wire, until its answer (a tool's timer trying from inside the wait).
    QList<ValueEntry::TWriteOutcome> nested;
    // This hook runs while the slot's own write is on the wire, so the nested QueueWrite sees a
    // write whose answer is still due. It must be refused rather than replace or follow that
    // write.
    rig.control->onStart = [&](const FakeTransaction &t) {
        if (t.function == 6)
            nested << ValueEntry::QueueWrite(*rig.panel, 121, 6);
    };
    keepPolling(rig);
    QVERIFY(rig.runCycles(2));
    QCOMPARE(nested, QList<ValueEntry::TWriteOutcome>{ValueEntry::TWriteOutcome::Busy});
    // Only the slot's original write went out, at address 10 sent as 40011 with value 7. Once its
    // answer has come in, no write is left under way.
    const QList<FakeTransaction> sent = writes(rig);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].memStart, 40011);
    QCOMPARE(sent[0].registers.value(0), quint16(7));
    QVERIFY(!rig.panel->WriteUnderWay());
}

QTEST_MAIN(TestValueEntry)
#include "test_valueentry.moc"
