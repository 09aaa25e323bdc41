/*
 * Drives the Modbus panel through a scripted rig: each test builds a PanelRig from a profile text
 * and, optionally, system-file lines, then loads it. It moves polling forward in one of two ways:
 * by calling PollTimerTick by hand followed by settle(), or by enabling the poll timer and letting
 * the event loop run under QTRY_ macros or pumpFor. The fake control records every transaction in
 * its log, and its answer, hold/release and onStart hooks decide what the panel sees.
 * TModbusPanelTestAccess reaches the panel's timers, write-slot fields, ping mode and stop flag,
 * so a test can queue a write or a stop directly.
 */
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/filewriter.h"
#include "platform/led.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "support/modbuspanel_testaccess.h"
#include "unit/modbuspanel_rig.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstring>

namespace {

// Three reads A, B, C (MemStart 40001, 30011, 40021) and one write.
const QString ThreeReads = QStringLiteral("[Device A]\r\n"
                                          "Enable=true\r\n"
                                          "R1=1;3;0;2;Group A;\r\n"
                                          "R2=1;4;10;2;Group A;\r\n"
                                          "R3=1;3;20;2;Group A;\r\n"
                                          "W1=1;6;0;1;Group A;\r\n"
                                          "[Group A]\r\n"
                                          "K2=Second;;0;100;0;0;2;4;0;\r\n"
                                          "K1=First;;0;100;0;0;1;3;0;\r\n");

// Builds an outcome that sets only the result code, with every other field left at its default.
// Tests install it as the control's answer so that each transaction fails with that code.
FakeOutcome failWith(int result)
{
    FakeOutcome o;
    o.result = result;
    return o;
}

// Ticks by hand until the control has seen n transactions (the poll timer waits long in these rigs).
bool tickUntilLogged(PanelRig &rig, int n)
{
    // The guard caps the ticks at 4n+8, so a panel that stops sending cannot loop forever; for n =
    // 3 that allows at most 20 ticks. settle() after each tick lets the answer arrive before the
    // log size is checked again.
    for (int guard = 0; rig.control->log.size() < n && guard < 4 * n + 8; ++guard) {
        rig.panel->PollTimerTick();
        rig.settle();
    }
    // The check is exactly n, not at least n, so one extra transaction fails the caller's QVERIFY.
    return rig.control->log.size() == n;
}

// Runs the event loop for about ms milliseconds so that timers and queued signals get to fire. It
// is used where a test expects nothing to happen, because QTRY_ macros stop as soon as their
// condition holds.
void pumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Each processEvents call waits at most 5 ms, so the elapsed time is checked often and the
    // pump ends close to ms.
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// Qt Test runs each private slot as a test in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name, read there with QFETCH.
class TestModbusPanel : public QObject
{
    Q_OBJECT

private slots:
    void loadProfileBuildsDevicesListsAndGrids();
    void loadProfileStatusTexts();
    void loadProfileErrors_data();
    void loadProfileErrors();
    void cycleOrder();
    void singleRequest();
    void emptyPollList();
    void nodeMarks_data();
    void nodeMarks();
    void paddedAnswerCounts_data();
    void paddedAnswerCounts();
    void writeSlotPriorityAndPacing();
    void slotWriteThatCannotGoOut_data();
    void slotWriteThatCannotGoOut();
    void errorCharging_data();
    void errorCharging();
    void errorCountClampAndStatus();
    void failureDoesNotRestartCycle();
    void cycleResumedAfterAStopIsIncomplete();
    void readAnswersKeepTheirPositions();
    void failureWithoutDevice();
    void refusedFunctionCodes_data();
    void refusedFunctionCodes();
    void stopWhileBusy();
    void startWhileClosingKeepsPolling();
    void stopWithAnEmptyPollListClosesThePort();
    void stopRequestAtRearm();
    void ping_data();
    void ping();
    void pingWithoutAddress();
    void splitIdentification_data();
    void splitIdentification();
    void readSettings_data();
    void readSettings();
    void openPort_data();
    void openPort();
    void debugMemoLimit_data();
    void debugMemoLimit();
};

void TestModbusPanel::loadProfileBuildsDevicesListsAndGrids()
{
    // The profile mixes cases. Device A has reads, a write, keys that are not requests and an R2
    // without its final semicolon. Lower-case [device lower] and [Device no switch] are expected
    // to be dropped. Device B is switched off by ENABLE=0, and Device C has only its switch.
    PanelRig rig(QStringLiteral("[Device A]\r\n"
                                "Enable=true\r\n"
                                "R1=1;3;0;2;Group A;\r\n"
                                "W1=1;6;0;1;Group A;\r\n"
                                "x1=ignored\r\n"
                                "r2=lower case is no request\r\n"
                                "R2=1;4;10;2;Group A\r\n"
                                "[device lower]\r\n"
                                "Enable=true\r\n"
                                "R1=9;3;0;1;Group A;\r\n"
                                "[Device no switch]\r\n"
                                "R1=9;3;0;1;Group A;\r\n"
                                "[Device B]\r\n"
                                "ENABLE=0\r\n"
                                "R1=2;3;0;1;Group A;\r\n"
                                "[Device C]\r\n"
                                "Enable=true\r\n"
                                "[Group A]\r\n"
                                "K2=Second;;0;100;0;0;2;4;0;\r\n"
                                "K1=First;;0;100;0;0;1;3;0;\r\n"));
    rig.panel->LoadProfile();

    // Only three devices remain, in profile order A, B, C, so indexes 0 to 2 map to them below.
    QCOMPARE(rig.panel->Devices().Count(), 3);
    TMDevice *a = rig.device(0);
    TMDevice *b = rig.device(1);
    TMDevice *c = rig.device(2);
    QCOMPARE(a->Name, QStringLiteral("Device A"));
    QCOMPARE(b->Name, QStringLiteral("Device B"));
    QCOMPARE(c->Name, QStringLiteral("Device C"));
    QVERIFY(a->Enabled);
    QVERIFY(!b->Enabled);
    QVERIFY2(!c->Enabled, "a section with only its switch gives a disabled device");
    QVERIFY(c->ReadRequests.isEmpty() && c->WriteRequests.isEmpty());

    // Slots count R and W keys and the ignored keys alike; a value without its final ";" gets one.
    QCOMPARE(a->ReadRequests, QStringList({QStringLiteral("1;3;0;2;Group A;Device A;0;"),
                                           QStringLiteral("1;4;10;2;Group A;Device A;4;")}));
    // Counting from R1, the keys get slots R1 0, W1 1, x1 2, r2 3 and R2 4, which is why R2 ends
    // with "4;" and the write with "1;".
    QCOMPARE(a->WriteRequests, QStringList({QStringLiteral("1;6;0;1;Group A;Device A;1;")}));
    // The panel's poll and write lists hold exactly Device A's entries; disabled Device B adds
    // nothing to polling, though it still gets a grid.
    QCOMPARE(rig.panel->PollList(), a->ReadRequests);
    QCOMPARE(rig.panel->WriteList(), a->WriteRequests);
    // WriteIndexOfDevice gives 0 for Device A, whose write is first in WriteList, and -1 for
    // Device B, which has none.
    QCOMPARE(rig.panel->WriteIndexOfDevice(0), 0);
    QCOMPARE(rig.panel->WriteIndexOfDevice(1), -1);

    // One grid per read request, disabled devices too; rows sorted, row number first, key last.
    QCOMPARE(int(a->Grids.size()), 2);
    QCOMPARE(int(b->Grids.size()), 1);
    // cell takes column then row: column 0 is the row number, column 1 the name and column 10 the
    // key. K1 sorts into row 0 although K2 comes first in the group.
    const platform::StringGrid &grid = *a->Grids[0];
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.cell(0, 0), QStringLiteral("0"));
    QCOMPARE(grid.cell(1, 0), QStringLiteral("First"));
    QCOMPARE(grid.cell(10, 0), QStringLiteral("K1"));
    QCOMPARE(grid.cell(1, 1), QStringLiteral("Second"));
    QCOMPARE(b->Grids[0]->rowCount(), 2);

    // Name lookup here ignores case, and a miss returns the device count (3), not -1.
    QCOMPARE(rig.panel->DeviceIndexByName(QStringLiteral("device b")), 1);
    QCOMPARE(rig.panel->DeviceIndexByName(QStringLiteral("nobody")), 3);
    // NodeAddressOfDevice matches case exactly and returns -1 on a miss. It reads the node from
    // the device's read request (2 for Device B) and throws ListIndexError for Device C, which has
    // no read request.
    QCOMPARE(rig.panel->NodeAddressOfDevice(QStringLiteral("Device B")), 2);
    QCOMPARE(rig.panel->NodeAddressOfDevice(QStringLiteral("device b")), -1);
    QVERIFY_THROWS_EXCEPTION(AppTools::ListIndexError, rig.panel->NodeAddressOfDevice(QStringLiteral("Device C")));
    // After a load the poll index is 0, the poll timer's interval is 20 and the timer stays off
    // until something enables it.
    QCOMPARE(rig.panel->PollIndex(), 0);
    QCOMPARE(TModbusPanelTestAccess::PollTimer(*rig.panel)->Interval(), 20);
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanel::loadProfileStatusTexts()
{
    PanelRig rig(QStringLiteral("; nothing but a comment\r\n"));
    // ReadSettings runs first so the status labels are in place before LoadProfile sets a status
    // text.
    rig.panel->ReadSettings();
    rig.panel->LoadProfile();
    QCOMPARE(rig.status(), rigtext::EmptyFile);
    QCOMPARE(rig.panel->Devices().Count(), 0);

    // Loading a valid profile afterwards replaces the empty-file text with the closed-port text.
    testsupport::writeFile(rig.profileFile, "[Device A]\r\nEnable=1\r\nR1=1;3;0;1;G;\r\n[Group]\r\nK=x;\r\n");
    rig.panel->LoadProfile();
    QCOMPARE(rig.status(), rigtext::Closed);
}

void TestModbusPanel::loadProfileErrors_data()
{
    // Each row is a profile and an optional system-file line that make the second load throw
    // ConvertError, with the device and poll counts expected after that throw.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("comm");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("polls");

    const QString good = QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=1;3;5;1;G;\r\n");
    // Device B puts a read before its switch; Device A has already loaded, so one device and its
    // two reads remain.
    QTest::newRow("switch not first, request there")
        << good + QStringLiteral("[Device B]\r\nR1=1;3;0;1;G;\r\nEnable=true\r\n") << QString() << 1 << 2;
    QTest::newRow("switch not a switch") << good + QStringLiteral("[Device B]\r\nEnable=perhaps\r\nR1=1;3;0;1;G;\r\n")
                                         << QString() << 1 << 2;
    QTest::newRow("DelayBetween") << good << QStringLiteral("DelayBetween=fast") << 1 << 2;
    QTest::newRow("TimesBeforeNoCommError") << good << QStringLiteral("TimesBeforeNoCommError=") << 1 << 2;
}

void TestModbusPanel::loadProfileErrors()
{
    QFETCH(QString, profile);
    QFETCH(QString, comm);
    QFETCH(int, devices);
    QFETCH(int, polls);
    // Starts from a three-read profile so the counts after the failing load show the old lists
    // were replaced, not kept.
    PanelRig rig(QStringLiteral("[Device Old]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=1;3;1;1;G;\r\nR3=1;3;2;1;G;\r\n"));
    rig.panel->LoadProfile();
    QCOMPARE(rig.panel->PollRequestCount(), 3);

    testsupport::writeFile(rig.profileFile, profile.toUtf8());
    if (!comm.isEmpty())
        rig.writeSystemFile(comm, QStringLiteral("UnlockValue=4660\n"));
    try {
        rig.panel->LoadProfile();
        // Reaching this line means the load accepted bad input; every row must throw ConvertError
        // with a non-empty message.
        QFAIL("no conversion error");
    } catch (const AppTools::ConvertError &e) {
        QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
    }
    // What loaded is in place, never the previous profile's lists.
    QCOMPARE(rig.panel->Devices().Count(), devices);
    QCOMPARE(rig.panel->PollRequestCount(), polls);
    // The poll index is reset to 0 even though the load threw.
    QCOMPARE(rig.panel->PollIndex(), 0);
}

void TestModbusPanel::cycleOrder()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    QVERIFY(rig.runCycles(3));
    // After a load the first cycle starts at its second request; every later one at the first.
    QCOMPARE(rig.control->memStarts(), QList<int>({30011, 40021, 40001, 30011, 40021, 40001, 30011, 40021}));
    // cycleLogSizes {2, 5, 8} fits a first cycle of two requests and later cycles of three each, 8
    // transactions for three cycles.
    QCOMPARE(rig.cycleLogSizes, QList<int>({2, 5, 8}));
    TMDevice *a = rig.device(0);
    // Results keep profile order, not send order: position 0 is R1 at offset 0 although it is
    // polled last in each cycle, and each register's value here equals its offset.
    QCOMPARE(a->Results, QStringList({QStringLiteral("0;1;"), QStringLiteral("10;11;"), QStringLiteral("20;21;")}));
    QVERIFY(a->HasAllReadAnswers(rig.panel->CycleNumber()));
    QCOMPARE(rig.status(), rigtext::CommOk);
    // The status LED toggles once per transaction, so it is lit after an odd number of them.
    QVERIFY(rig.panel->StatusLed()->isActive() == (rig.control->log.size() % 2 == 1));
}

void TestModbusPanel::singleRequest()
{
    // With a single read, the position after a load is already past the end.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;2;G;\r\n"));
    rig.panel->LoadProfile();
    QSignalSpy cycles(rig.panel.get(), &TModbusPanel::OnCycleDone);
    // The first tick therefore ends a cycle without sending, parks the index at 9999 and leaves
    // the timer off.
    rig.panel->PollTimerTick();
    QCOMPARE(cycles.count(), 1);
    QVERIFY(rig.control->log.isEmpty());
    QCOMPARE(rig.panel->PollIndex(), 9999);
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());

    // The second tick sends the one read.
    rig.panel->PollTimerTick();
    QCOMPARE(rig.control->log.size(), 1);
    QTRY_COMPARE(cycles.count(), 2); // the answer re-arms the timer, whose next tick ends the cycle
    // Ending the second cycle sends nothing more, and the answer sits at position 0.
    QCOMPARE(rig.control->log.size(), 1);
    QCOMPARE(rig.device(0)->Results, QStringList({QStringLiteral("0;1;")}));
}

void TestModbusPanel::emptyPollList()
{
    // A device with no read requests gives an empty poll list.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\n"));
    rig.panel->LoadProfile();
    QSignalSpy cycles(rig.panel.get(), &TModbusPanel::OnCycleDone);
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    // During 50 ms the timer, at interval 20, ticks several times, yet nothing is sent, no cycle
    // ends and the timer stays enabled.
    pumpFor(50);
    QCOMPARE(cycles.count(), 0);
    QVERIFY(rig.control->log.isEmpty());
    QVERIFY(TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanel::nodeMarks_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sent"); // empty: skipped

    const QString skipped;
    QTest::newRow("W mode 0") << "WNU5" << 0 << "5";
    QTest::newRow("W mode 1") << "WNU5" << 1 << skipped;
    QTest::newRow("W mode 2") << "WNU5" << 2 << "5";
    QTest::newRow("I mode 0") << "INU5" << 0 << "5";
    QTest::newRow("I mode 1") << "INU5" << 1 << "5";
    QTest::newRow("I mode 2") << "INU5" << 2 << skipped;
    QTest::newRow("WI mode 0") << "WINU5" << 0 << "5";
    QTest::newRow("WI mode 1") << "WINU5" << 1 << skipped;
    QTest::newRow("IW mode 2") << "IWNU5" << 2 << skipped;
    // NU with no mark is skipped even in mode 0, while an unknown mark is sent as the whole text
    // unchanged.
    QTest::newRow("empty mark") << "NU5" << 0 << skipped;
    QTest::newRow("other mark mode 0") << "XNU5" << 0 << "XNU5";
    QTest::newRow("other mark mode 1") << "XNU5" << 1 << "XNU5";
    QTest::newRow("plain") << "5" << 1 << "5";
    // Node 9999 is skipped, and so is "abc" in mode 2, while a plain number goes out in mode 1.
    QTest::newRow("9999") << "9999" << 0 << skipped;
    QTest::newRow("no NU") << "abc" << 2 << skipped;
}

void TestModbusPanel::nodeMarks()
{
    QFETCH(QString, node);
    QFETCH(int, mode);
    QFETCH(QString, sent);
    // R2 carries the node under test and reads two registers from offset 5, so a real answer is
    // "5;6;" at read position 1.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=%1;3;5;2;G;\r\n").arg(node));
    rig.panel->LoadProfile();
    rig.panel->SetPollMode(quint8(mode));
    rig.panel->PollTimerTick(); // position 1 after the load: R2
    rig.settle();
    if (sent.isEmpty()) {
        QVERIFY(rig.control->log.isEmpty());
        // A skipped read is padded with one "0;" per register, two here.
        QCOMPARE(rig.device(0)->ReadAnswer(1), QStringLiteral("0;0;"));
    } else {
        QCOMPARE(rig.control->log.size(), 1);
        QCOMPARE(rig.control->log[0].node, sent);
        bool number = false;
        // toInt only serves to set number, telling whether the node that was sent is an integer.
        sent.toInt(&number);
        // A node that is no number stays padded even if something answered it.
        QCOMPARE(rig.device(0)->ReadAnswer(1), number ? QStringLiteral("5;6;") : QStringLiteral("0;0;"));
    }
    QVERIFY2(rig.device(0)->ReadAnswer(0).isEmpty(), "the answer lands at its own read position");
}

void TestModbusPanel::paddedAnswerCounts_data()
{
    // Only the low byte of the quantity counts, and a low byte of 0 means 256. For example, 258 is
    // 0x102, giving 2 fields, and 256 is 0x100, giving 256.
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("fields");
    QTest::newRow("quantity 0 stands for 256") << 0 << 256;
    QTest::newRow("quantity 256") << 256 << 256;
    QTest::newRow("quantity 258 is its low byte") << 258 << 2;
}

// A skipped request keeps its place in the line with one "0;" per register its quantity stands for.
void TestModbusPanel::paddedAnswerCounts()
{
    QFETCH(int, qty);
    QFETCH(int, fields);
    // NU5 has an empty mark, which is skipped, so R2 is padded instead of sent.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=NU5;3;5;%1;G;\r\n").arg(qty));
    rig.panel->LoadProfile();
    rig.panel->PollTimerTick(); // position 1 after the load: R2
    rig.settle();
    QVERIFY(rig.control->log.isEmpty());
    QCOMPARE(rig.device(0)->ReadAnswer(1), QStringLiteral("0;").repeated(fields));
}

void TestModbusPanel::writeSlotPriorityAndPacing()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    // The timers as they stand when each transaction starts, i.e. the pacing that led to it.
    QList<QPair<int, int>> pacing;
    // onStart runs as each transaction starts, so pacing[i] belongs to log[i].
    rig.control->onStart = [&](const FakeTransaction &) {
        pacing << qMakePair(TModbusPanelTestAccess::PollTimer(*rig.panel)->Interval(),
                            TModbusPanelTestAccess::PayloadTimer(*rig.panel)->Interval());
    };
    // Re-enabling the poll timer at every cycle end keeps polling going for as long as the test
    // runs.
    QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone,
                     [&] { TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true); });
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    // Waiting for some reads first puts the write in the middle of a cycle.
    QTRY_VERIFY(rig.control->log.size() >= 4);

    // Queues a write of 1234 to register 7 through the first write request; WritePending is set
    // after the fields it announces.
    TModbusPanelTestAccess::WriteValue(*rig.panel) = 1234;
    TModbusPanelTestAccess::WriteIndex(*rig.panel) = 0;
    TModbusPanelTestAccess::WriteAddress(*rig.panel) = 7;
    TModbusPanelTestAccess::WritePending(*rig.panel) = 1;
    // The two waits return once the panel has taken and finished the write. The slot then shows
    // pending 0, complete 1, result 0 and the address reset to -1.
    rig.panel->WaitWriteTaken();
    rig.panel->WaitWriteComplete();
    QCOMPARE(rig.panel->WritePending(), quint8(0));
    QCOMPARE(rig.panel->WriteComplete(), quint8(1));
    QCOMPARE(rig.panel->LastWrite().Result, 0);
    QCOMPARE(rig.panel->LastWrite().Register, 7);
    QCOMPARE(rig.panel->LastWrite().Value, quint16(1234));
    QCOMPARE(rig.panel->WriteAddress(), -1);
    // The completion wait must end with its count below 2000.
    QVERIFY(rig.panel->WaitCompleteCount() < 2000);

    int w = -1;
    // Finds the last function-6 transaction, which must not be the first, since reads ran before
    // it.
    for (int i = 0; i < rig.control->log.size(); ++i) {
        if (rig.control->log[i].function == 6)
            w = i;
    }
    QVERIFY(w > 0);
    const FakeTransaction write = rig.control->log[w];
    // 40008 is the write request's 40001 (offset 0) plus the slot's register address 7.
    QCOMPARE(write.memStart, 40008);
    QCOMPARE(write.node, QStringLiteral("1"));
    QCOMPARE(write.registers.value(0), quint16(1234));

    // Back to the cycle where it was: the read after the write came 100 ms later with a 100 ms payload step,
    // the one after it at the usual pace.
    QTRY_VERIFY(rig.control->log.size() >= w + 3);
    const QList<int> order = {40001, 30011, 40021};
    const int before = int(order.indexOf(rig.control->log[w - 1].memStart));
    // The read after the write is the one that followed the read before it, so the write did not
    // move the cycle position.
    QCOMPARE(rig.control->log[w + 1].memStart, order[(before + 1) % 3]);
    QCOMPARE(pacing[w + 1], qMakePair(100, 100));
    QCOMPARE(pacing[w + 2], qMakePair(20, 10));
    // Results still hold three read answers, and the write's answer is kept apart in
    // LastWriteAnswer.
    QCOMPARE(rig.device(0)->Results.size(), 3);
    QCOMPARE(rig.device(0)->LastWriteAnswer, QStringLiteral("0;"));
}

void TestModbusPanel::slotWriteThatCannotGoOut_data()
{
    // Three ways the slot write is refused without sending: its W mark in mode 1, a write request
    // whose function is not 6, and a write index past the only write request.
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");

    QTest::newRow("skipped by its mark") << "WNU1;6;0;1;G;" << 1 << 0;
    QTest::newRow("not function 6") << "1;3;0;1;G;" << 0 << 0;
    QTest::newRow("no such write request") << "1;6;0;1;G;" << 0 << 5;
}

void TestModbusPanel::slotWriteThatCannotGoOut()
{
    QFETCH(QString, write);
    QFETCH(int, mode);
    QFETCH(int, index);
    // The row's text becomes the one W1 request.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=1;3;5;1;G;\r\nW1=%1\r\n").arg(write));
    rig.panel->LoadProfile();
    rig.panel->SetPollMode(quint8(mode));
    QSignalSpy cycles(rig.panel.get(), &TModbusPanel::OnCycleDone);
    QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone,
                     [&] { TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true); });
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);

    TModbusPanelTestAccess::WriteValue(*rig.panel) = 99;
    TModbusPanelTestAccess::WriteIndex(*rig.panel) = index;
    TModbusPanelTestAccess::WriteAddress(*rig.panel) = 3;
    TModbusPanelTestAccess::WritePending(*rig.panel) = 1;
    rig.panel->WaitWriteTaken();
    rig.panel->WaitWriteComplete();
    QVERIFY(rig.panel->WaitCompleteCount() < 2000);
    QCOMPARE(rig.panel->WritePending(), quint8(0));
    QCOMPARE(rig.panel->WriteComplete(), quint8(1));
    // Judged from the write's own outcome: the next read may already have finished.
    QCOMPARE(rig.panel->LastWrite().Result, int(platform::ModbusControl::ResultRefused));
    QCOMPARE(rig.panel->LastWrite().Value, quint16(99));
    QCOMPARE(rig.panel->WriteAddress(), -1);
    // Only reads went out, so the refused write sent nothing on the bus.
    for (const FakeTransaction &t : std::as_const(rig.control->log))
        QCOMPARE(t.function, 3);
    const int seen = cycles.count();
    QTRY_VERIFY(cycles.count() > seen + 1); // the cycle goes on
}

void TestModbusPanel::errorCharging_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("charged");
    QTest::addColumn<QString>("statusText");

    // Result 256 charges the device that owns the failed request (index 1, Device2), while any
    // other code charges the first device. 1280 also switches the status to the no-communication
    // text.
    QTest::newRow("256 charges the request's device") << 256 << 1 << rigtext::CommOk;
    QTest::newRow("other code charges the first device") << 5 << 0 << rigtext::CommOk;
    QTest::newRow("1280 shows no communication") << 1280 << 0 << rigtext::NoComm;
}

void TestModbusPanel::errorCharging()
{
    QFETCH(int, result);
    QFETCH(int, charged);
    QFETCH(QString, statusText);
    // Device1's read is at position 0 and Device2's reads at 1 and 2, so the first request sent is
    // Device2's.
    PanelRig rig(QStringLiteral("[Device1]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\n"
                                "[Device2]\r\nEnable=true\r\nR1=2;3;0;1;G;\r\nR2=2;3;1;1;G;\r\n"),
                 QStringLiteral("DelayBetween=100000"));
    rig.panel->LoadProfile();
    // Opening the port sets the comm-ok text before any failure comes in.
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    QCOMPARE(rig.status(), rigtext::CommOk);
    rig.control->answer = [result](const FakeTransaction &) { return failWith(result); };
    QVERIFY(tickUntilLogged(rig, 1)); // position 1: Device2's first read
    QCOMPARE(rig.control->log[0].node, QStringLiteral("2"));
    QCOMPARE(rig.device(charged)->ErrorCount, 1);
    QCOMPARE(rig.device(1 - charged)->ErrorCount, 0);
    QCOMPARE(rig.status(), statusText);
    QCOMPARE(rig.panel->LastResult(), result);
    // The failed read stores no answer, and the poll timer is enabled again afterwards.
    QVERIFY(rig.device(1)->Results.isEmpty());
    QVERIFY(TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanel::errorCountClampAndStatus()
{
    // With every read failing with 256, ErrorCount climbs to 3 and stays there. The status keeps
    // the comm-ok text through the third failure and names the device from the fourth on.
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;1;G;\r\nR2=1;3;1;1;G;\r\n"),
                 QStringLiteral("DelayBetween=100000"));
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    rig.control->answer = [](const FakeTransaction &) { return failWith(256); };
    QVERIFY(tickUntilLogged(rig, 3));
    QCOMPARE(rig.device(0)->ErrorCount, 3);
    QCOMPARE(rig.status(), rigtext::CommOk);
    QVERIFY(tickUntilLogged(rig, 4));
    QCOMPARE(rig.status(), rigtext::ErrorDevice + QStringLiteral(" Device A"));
    QCOMPARE(rig.device(0)->ErrorCount, 3);
    QVERIFY(tickUntilLogged(rig, 5));
    QCOMPARE(rig.device(0)->ErrorCount, 3);

    // Clearing the answer hook brings back successful answers, and one success resets the count
    // and the status.
    rig.control->answer = nullptr;
    QVERIFY(tickUntilLogged(rig, 6));
    QCOMPARE(rig.device(0)->ErrorCount, 0);
    QCOMPARE(rig.status(), rigtext::CommOk);
}

void TestModbusPanel::failureDoesNotRestartCycle()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    // B answers in the first cycle only.
    int polledB = 0;
    // polledB counts B's polls: from the second one on, B fails with 256, while the other reads
    // answer offset plus index for each register.
    rig.control->answer = [&polledB](const FakeTransaction &t) {
        FakeOutcome o;
        if (t.memStart == 30011 && ++polledB > 1)
            return failWith(256);
        for (int i = 0; i < t.memQty; ++i)
            o.registers << quint16(t.offset() + i);
        return o;
    };
    QVERIFY(rig.runCycles(3));
    // The send order matches a run without failures, so a failed read neither restarts nor shifts
    // the cycle.
    QCOMPARE(rig.control->memStarts(), QList<int>({30011, 40021, 40001, 30011, 40021, 40001, 30011, 40021}));
    TMDevice *a = rig.device(0);
    QCOMPARE(a->ReadAnswer(0), QStringLiteral("0;1;"));
    QCOMPARE(a->ReadAnswer(2), QStringLiteral("20;21;"));
    // B's last answer is kept, but it is not this cycle's: the device is not complete.
    QCOMPARE(a->ReadAnswer(1), QStringLiteral("10;11;"));
    // HasAllReadAnswers checks answers against the cycle number, so B's kept answer from cycle one
    // does not count.
    QVERIFY(!a->HasAllReadAnswers(rig.panel->CycleNumber()));
    // ReadFailure keeps the last failure code, 256.
    QCOMPARE(a->ReadFailure(), 256);
    QCOMPARE(a->ErrorCount, 0); // the next success of the device clears it
}

// Stopped part-way, the cycle goes on where it was at the next start; the answers from before the stop are of
// another time, so that cycle is not complete. The one after it is.
void TestModbusPanel::cycleResumedAfterAStopIsIncomplete()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    // Two completed cycles leave every answer current before the stop.
    QVERIFY(rig.runCycles(2));
    TMDevice *a = rig.device(0);
    QVERIFY(a->HasAllReadAnswers(rig.panel->CycleNumber()));
    rig.panel->PollTimerTick(); // ends the cycle
    rig.panel->PollTimerTick(); // the first request of the next one
    rig.settle();
    // ClosePort is called with StopRequested set, and the poll index reads 0 afterwards.
    TModbusPanelTestAccess::StopRequested(*rig.panel) = 1;
    rig.panel->ClosePort();
    QCOMPARE(rig.panel->PollIndex(), 0);

    TModbusPanelTestAccess::OpenPort(*rig.panel);
    QList<bool> complete;
    QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone,
                     [&] { complete << a->HasAllReadAnswers(rig.panel->CycleNumber()); });
    QVERIFY(rig.runCycles(2));
    QCOMPARE(complete, QList<bool>({false, true}));
    // No failure was recorded, so the incomplete cycle comes only from answers of an earlier time.
    QCOMPARE(a->ReadFailure(), 0);
}

void TestModbusPanel::readAnswersKeepTheirPositions()
{
    PanelRig rig(QStringLiteral("[Device A]\r\nEnable=true\r\nR1=1;3;0;2;G;\r\nW1=1;6;0;1;G;\r\nR2=1;3;10;2;G;\r\n"));
    rig.panel->LoadProfile();
    // W1 between R1 and R2 takes slot 1, so R2's entry ends with slot 2.
    QCOMPARE(rig.panel->PollList().last(), QStringLiteral("1;3;10;2;G;Device A;2;"));
    QVERIFY(rig.runCycles(1));
    TMDevice *a = rig.device(0);
    // The first cycle answered only R2: it sits at read position 1, position 0 waits for R1.
    QCOMPARE(a->Results, QStringList({QString(), QStringLiteral("10;11;")}));
    QVERIFY(!a->HasAllReadAnswers(rig.panel->CycleNumber()));

    // Queues a write through the first write request and ticks once to send it.
    TModbusPanelTestAccess::WriteValue(*rig.panel) = 5;
    TModbusPanelTestAccess::WriteIndex(*rig.panel) = 0;
    TModbusPanelTestAccess::WritePending(*rig.panel) = 1;
    rig.panel->PollTimerTick();
    rig.settle();
    QVERIFY(std::any_of(rig.control->log.begin(), rig.control->log.end(),
                        [](const FakeTransaction &t) { return t.function == 6; }));
    // The write adds no read position; there are still two.
    QCOMPARE(a->Results.size(), 2);

    QVERIFY(rig.runCycles(1));
    QVERIFY(a->HasAllReadAnswers(rig.panel->CycleNumber()));
    // ReadAnswersText joins the answers in position order, and a position past the end gives an
    // empty string.
    QCOMPARE(a->ReadAnswersText(), QStringLiteral("0;1;10;11;"));
    QCOMPARE(a->ReadAnswer(2), QString());
}

void TestModbusPanel::failureWithoutDevice()
{
    // Requests of a device nobody has, and a profile without any device: failures are charged to nobody.
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    // ClearPollList and AddPollRequest replace the loaded list with two requests naming a device
    // that does not exist.
    rig.panel->ClearPollList();
    rig.panel->AddPollRequest(QStringLiteral("1;3;0;1;G;Nobody;0;"));
    rig.panel->AddPollRequest(QStringLiteral("1;3;5;1;G;Nobody;1;"));
    rig.control->answer = [](const FakeTransaction &) { return failWith(256); };
    QVERIFY(rig.runCycles(2));
    // Two cycles send three requests, because the first cycle after a load starts at position 1 (1
    // + 2).
    QCOMPARE(rig.control->log.size(), 3);
    // The failures were not charged to Device A.
    QCOMPARE(rig.device(0)->ErrorCount, 0);

    // A profile with only a group leaves no device, so requests for Device A now also name a
    // device nobody has.
    testsupport::writeFile(rig.profileFile, "[Group]\r\nK=x;\r\n");
    rig.panel->LoadProfile();
    QCOMPARE(rig.panel->Devices().Count(), 0);
    rig.panel->AddPollRequest(QStringLiteral("1;3;0;1;G;Device A;0;"));
    rig.panel->AddPollRequest(QStringLiteral("1;3;5;1;G;Device A;1;"));
    rig.control->answer = [](const FakeTransaction &) { return failWith(5); };
    QVERIFY(rig.runCycles(2));
    // Three more transactions, six in all.
    QCOMPARE(rig.control->log.size(), 6);
    rig.control->answer = nullptr;
    QVERIFY(rig.runCycles(1)); // answers for a device nobody has are not stored, and nothing breaks
    // The debug memo notes each such failure with the device name taken from the request.
    QVERIFY(rig.panel->DebugMemo().contains(QStringLiteral("Failure charged to no device -> Device A")));
}

void TestModbusPanel::refusedFunctionCodes_data()
{
    QTest::addColumn<QString>("function");
    // Codes 16 and 5, a non-number and an empty field are each refused as a read function.
    QTest::newRow("16") << "16";
    QTest::newRow("5") << "5";
    QTest::newRow("not a number") << "x";
    QTest::newRow("empty") << "";
}

void TestModbusPanel::refusedFunctionCodes()
{
    QFETCH(QString, function);
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    rig.panel->ClearPollList();
    rig.panel->AddPollRequest(QStringLiteral("1;3;0;1;G;Device A;0;"));
    rig.panel->AddPollRequest(QStringLiteral("1;%1;0;1;G;Device A;1;").arg(function));
    QVERIFY(rig.runCycles(3));
    // The refused request is never sent. The first cycle starts at it and sends nothing, and the
    // next two send only R1, two transactions in all.
    QCOMPARE(rig.control->log.size(), 2);
    for (const FakeTransaction &t : std::as_const(rig.control->log))
        QCOMPARE(t.function, 3);
    // The memo line ends with the function field exactly as written, empty included.
    QVERIFY(rig.panel->DebugMemo().contains(QStringLiteral("Request refused, function code -> ") + function));
}

void TestModbusPanel::stopWhileBusy()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    QVERIFY(rig.control->isOpen());
    // hold keeps the fake's transaction open, so the control stays busy until release().
    rig.control->hold = true;
    rig.panel->PollTimerTick();
    QVERIFY(rig.control->Busy());

    QStringList texts;
    QObject::connect(rig.panel.get(), &TModbusPanel::StatusTextChanged, [&](const QString &t) { texts << t; });
    // Releases the held transaction about 300 ms later, while ClosePort is still waiting.
    QTimer::singleShot(platform::scaledMs(300), rig.control, [&] { rig.control->release(); });
    TModbusPanelTestAccess::StopRequested(*rig.panel) = 1;
    // ClosePort waits out the busy control; the first status text is the waiting text and the last
    // is the closed text.
    rig.panel->ClosePort();

    QVERIFY(texts.size() >= 2);
    QCOMPARE(texts.first(), rigtext::Waiting);
    QCOMPARE(texts.last(), rigtext::Closed);
    QVERIFY(!rig.control->isOpen());
    // The last enable call turns the control off, and release was called at least once. The stop
    // flag is cleared, the LED is off and all three timers are stopped.
    QCOMPARE(rig.control->enabledCalls.last(), false);
    QVERIFY(rig.control->releaseCalls >= 1);
    QCOMPARE(TModbusPanelTestAccess::StopRequested(*rig.panel), quint8(0));
    QVERIFY(!rig.panel->StatusLed()->isActive());
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled() &&
            !TModbusPanelTestAccess::PayloadTimer(*rig.panel)->Enabled() &&
            !TModbusPanelTestAccess::StopTimer(*rig.panel)->Enabled());
    // The answer that came in while we waited is kept.
    QCOMPARE(rig.device(0)->ReadAnswer(1), QStringLiteral("10;11;"));
    // No transaction is sent after the close.
    pumpFor(50);
    QCOMPARE(rig.control->log.size(), 1);
}

void TestModbusPanel::startWhileClosingKeepsPolling()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    rig.control->hold = true;
    rig.panel->PollTimerTick();
    QVERIFY(rig.control->Busy());
    // Logging starts again while the port waits to close for the reply under way.
    QTimer::singleShot(platform::scaledMs(200), rig.panel.get(),
                       [&] { TModbusPanelTestAccess::StopRequested(*rig.panel) = 0; });
    // The reply is released only after the stop flag was cleared at 200 ms, so ClosePort returns
    // with the port still open.
    QTimer::singleShot(platform::scaledMs(400), rig.control, [&] { rig.control->release(); });
    TModbusPanelTestAccess::StopRequested(*rig.panel) = 1;
    rig.panel->ClosePort();
    QVERIFY(rig.control->isOpen());
    const int sent = int(rig.control->log.size());
    // Polling goes on after the withdrawn stop.
    QTRY_VERIFY(rig.control->log.size() > sent);
}

void TestModbusPanel::stopWithAnEmptyPollListClosesThePort()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    rig.panel->ClearPollList();
    // With an empty poll list the running timer sends nothing and the port stays open.
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    pumpFor(30);
    QVERIFY(rig.control->isOpen());
    // Setting StopRequested alone, without ClosePort, is enough for the running panel to close the
    // port and clear the flag.
    TModbusPanelTestAccess::StopRequested(*rig.panel) = 1;
    QTRY_VERIFY(!rig.control->isOpen());
    QCOMPARE(TModbusPanelTestAccess::StopRequested(*rig.panel), quint8(0));
    QVERIFY(rig.control->log.isEmpty());
}

void TestModbusPanel::stopRequestAtRearm()
{
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    TModbusPanelTestAccess::OpenPort(*rig.panel);
    // Each cycle end re-arms the poll timer through ArmPollTimer. A stop requested while cycles
    // run must close the port, clear the flag and show the closed text.
    QObject::connect(rig.panel.get(), &TModbusPanel::OnCycleDone, [&] { rig.panel->ArmPollTimer(); });
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    QTRY_VERIFY(rig.control->log.size() >= 2);
    TModbusPanelTestAccess::StopRequested(*rig.panel) = 1;
    QTRY_COMPARE(TModbusPanelTestAccess::StopRequested(*rig.panel), quint8(0));
    QVERIFY(!rig.control->isOpen());
    QCOMPARE(rig.status(), rigtext::Closed);
    const int sent = int(rig.control->log.size());
    // Afterwards nothing is sent and the poll timer stays off.
    pumpFor(50);
    QCOMPARE(rig.control->log.size(), sent);
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanel::ping_data()
{
    // With result 0, the ping result is the identification as upper-case hex; a failure such as
    // 256 gives "Error 256".
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("pingResult");
    QTest::newRow("answer") << 0 << "0000000A0203001E";
    QTest::newRow("no reply") << 256 << "Error 256";
}

void TestModbusPanel::ping()
{
    QFETCH(int, result);
    QFETCH(QString, pingResult);
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    // The expected ping text is the report without its first byte.
    rig.control->answer = [result](const FakeTransaction &) {
        FakeOutcome o;
        o.result = result;
        if (result == 0)
            o.reportBytes = QByteArray::fromHex("010000000A0203001E"); // server id, then the identification
        return o;
    };
    QSignalSpy done(rig.panel.get(), &TModbusPanel::OnPingTestDone);
    rig.panel->SetPingAddress(QStringLiteral("5"));
    // Ping mode plus the pending flag makes the next poll tick send one function-17 transaction to
    // the ping address, with MemStart 30001 and quantity 1.
    TModbusPanelTestAccess::PingMode(*rig.panel) = 1;
    TModbusPanelTestAccess::WritePending(*rig.panel) = 1; // a ping has the bus to itself
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(rig.panel->PingResult(), pingResult);
    QCOMPARE(rig.control->log.size(), 1);
    const FakeTransaction t = rig.control->log[0];
    QCOMPARE(t.function, 17);
    QCOMPARE(t.node, QStringLiteral("5"));
    QCOMPARE(t.memStart, 30001);
    QCOMPARE(t.memQty, 1);
    // Nothing is re-armed, counted or stored.
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled() &&
            !TModbusPanelTestAccess::PayloadTimer(*rig.panel)->Enabled());
    pumpFor(30);
    QCOMPARE(done.count(), 1);
    QCOMPARE(rig.control->log.size(), 1);
    QCOMPARE(rig.device(0)->ErrorCount, 0);
    QVERIFY(rig.device(0)->Results.isEmpty());
    // WritePending stays 1 after the ping.
    QCOMPARE(rig.panel->WritePending(), quint8(1));

    QStringList numbers;
    TModbusPanel::SplitIdentification(numbers, rig.panel->PingResult());
    // A successful ping result splits into four numbers, and the error text gives none.
    QCOMPARE(numbers.size(), result == 0 ? 4 : 0);
}

void TestModbusPanel::pingWithoutAddress()
{
    // In ping mode with no address set, nothing is sent and OnPingTestDone never fires.
    PanelRig rig(ThreeReads);
    rig.panel->LoadProfile();
    QSignalSpy done(rig.panel.get(), &TModbusPanel::OnPingTestDone);
    TModbusPanelTestAccess::PingMode(*rig.panel) = 1;
    TModbusPanelTestAccess::PollTimer(*rig.panel)->setEnabled(true);
    pumpFor(50);
    QVERIFY(rig.control->log.isEmpty());
    QCOMPARE(done.count(), 0);
}

void TestModbusPanel::splitIdentification_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("numbers");
    // A 16-digit hex text splits into four numbers, with the first part read as signed. A part
    // that is not hex gives 0 while the others are still read, lower case included. Fewer digits
    // or other text give an empty list.
    QTest::newRow("example") << "0000000A0203001E" << QStringList({"10", "2", "3", "30"});
    QTest::newRow("demo unit") << "0000000401070258" << QStringList({"4", "1", "7", "600"});
    QTest::newRow("first part signed") << "FFFFFFFF00000000" << QStringList({"-1", "0", "0", "0"});
    QTest::newRow("part not hexadecimal") << "0000000G0203001e" << QStringList({"0", "2", "3", "30"});
    QTest::newRow("15 digits") << "0000000A0203001" << QStringList();
    QTest::newRow("error text") << "Error 256" << QStringList();
}

void TestModbusPanel::splitIdentification()
{
    QFETCH(QString, text);
    QFETCH(QStringList, numbers);
    // The list starts non-empty to show that SplitIdentification replaces its content, even with
    // nothing.
    QStringList list = {QStringLiteral("stale")};
    TModbusPanel::SplitIdentification(list, text);
    QCOMPARE(list, numbers);
}

void TestModbusPanel::readSettings_data()
{
    QTest::addColumn<QString>("comm");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("debugEnable");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("labelsRead");

    // Switches accept TRUE, 0 and numbers such as 2. DebugEnable is read before Enabled, and both
    // before the labels: a bad Enabled throws after DebugEnable became true, while a bad
    // DebugEnable leaves everything unset.
    QTest::newRow("switches in any form") << "DebugEnable=TRUE\nEnabled=0" << false << true << false << true;
    QTest::newRow("numbers") << "DebugEnable=0\nEnabled=2" << false << false << true << true;
    QTest::newRow("DebugEnable missing") << "DebugEnable=<missing>" << true << false << false << false;
    QTest::newRow("DebugEnable no switch") << "DebugEnable=yes" << true << false << false << false;
    QTest::newRow("Enabled no switch") << "DebugEnable=true\nEnabled=on" << true << true << false << false;
}

void TestModbusPanel::readSettings()
{
    QFETCH(QString, comm);
    QFETCH(bool, fails);
    QFETCH(bool, debugEnable);
    QFETCH(bool, enabled);
    QFETCH(bool, labelsRead);
    // Commsettings and DataMode keep the defaults checked below in every row, even after a throw.
    PanelRig rig(ThreeReads, comm);
    bool thrown = false;
    try {
        rig.panel->ReadSettings();
    } catch (const AppTools::ConvertError &) {
        thrown = true;
    }
    QCOMPARE(thrown, fails);
    QCOMPARE(rig.panel->DebugEnable(), debugEnable);
    QCOMPARE(rig.panel->CommPort().Enabled, enabled);
    QCOMPARE(rig.panel->CommPort().Commsettings, QStringLiteral("19200,N,8,1"));
    QCOMPARE(rig.panel->CommPort().DataMode, QStringLiteral("RTU"));
    QCOMPARE(rig.panel->Labels().LabelPortCommOk.isEmpty(), !labelsRead);
    if (labelsRead)
        QCOMPARE(rig.panel->Labels().LabelPortEmptyFile, rigtext::EmptyFile);
}

void TestModbusPanel::openPort_data()
{
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("opened");   // adapter number, 0 = nothing opened
    QTest::addColumn<QString>("port"); // the port name the control opens

    QTest::newRow("COM3") << "COM3"
                          << "500" << false << 3 << "COM3";
    // Every form is the port its digits make.
    QTest::newRow("digits alone") << "1"
                                  << "500" << false << 1 << "COM1";
    QTest::newRow("leading zero") << "COM01"
                                  << "500" << false << 1 << "COM1";
    QTest::newRow("blank inside") << "COM 1"
                                  << "500" << false << 1 << "COM1";
    // A device path has no adapter number, so opened is 0, but the path reaches the control
    // unchanged.
    QTest::newRow("device path") << "/dev/ttyUSB0"
                                 << "500" << false << 0 << "/dev/ttyUSB0";
    // COM0 gives adapter 0, which opens nothing and does not throw, even with a time-out that is
    // not a number.
    QTest::newRow("COM0 opens nothing") << "COM0"
                                        << "x" << false << 0 << "";
    // No digits at all, or a time-out that is not a number, throws ConvertError and opens nothing.
    QTest::newRow("no digits") << ""
                               << "500" << true << 0 << "";
    QTest::newRow("time-out not a number") << "COM3"
                                           << "5s" << true << 0 << "";
}

void TestModbusPanel::openPort()
{
    QFETCH(QString, adapter);
    QFETCH(QString, timeout);
    QFETCH(bool, fails);
    QFETCH(int, opened);
    QFETCH(QString, port);
    PanelRig rig(ThreeReads,
                 QStringLiteral("CommAdapter=%1\nTimeOuttrans=%2\nCommsettings=9600,E,8,1").arg(adapter, timeout));
    // ReadSettings loads the comm keys that OpenPort uses.
    rig.panel->ReadSettings();
    bool thrown = false;
    try {
        TModbusPanelTestAccess::OpenPort(*rig.panel);
    } catch (const AppTools::ConvertError &) {
        thrown = true;
    }
    QCOMPARE(thrown, fails);
    QCOMPARE(rig.control->isOpen(), !port.isEmpty());
    // When nothing opens, the control is never enabled and no status text is set.
    if (port.isEmpty()) {
        QVERIFY(rig.control->enabledCalls.isEmpty());
        QVERIFY(rig.status().isEmpty());
        return;
    }
    // An opened port hands the adapter number, name, system file, comm settings and time-out to
    // the control, shows comm-ok and leaves the poll timer off.
    QCOMPARE(rig.control->Adapter, opened);
    QCOMPARE(rig.control->AdapterName, port);
    QCOMPARE(rig.control->SystemFile, rig.systemFile);
    QCOMPARE(rig.control->CommSettings, QStringLiteral("9600,E,8,1"));
    QCOMPARE(rig.control->TimeoutTrans, timeout.toInt());
    QCOMPARE(rig.status(), rigtext::CommOk);
    QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.panel)->Enabled());
}

void TestModbusPanel::debugMemoLimit_data()
{
    QTest::addColumn<bool>("debugEnable");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("saved") << true << false;
    QTest::newRow("not saved") << false << false;
    QTest::newRow("saved on a full disk") << true << true;
}

void TestModbusPanel::debugMemoLimit()
{
    QFETCH(bool, debugEnable);
    QFETCH(bool, fullDisk);
    PanelRig rig(ThreeReads, debugEnable ? QStringLiteral("DebugEnable=true") : QString());
    rig.panel->LoadProfile();
    // Fills the memo past 100000 lines so the next tick's logging reaches the limit; reserve only
    // avoids repeated reallocation.
    TModbusPanelTestAccess::DebugMemo(*rig.panel).reserve(100010);
    for (int i = 0; i < 100001; ++i)
        TModbusPanelTestAccess::DebugMemo(*rig.panel).append(QStringLiteral("line"));
    // Writes fail with ENOSPC until clearWriteFault, which runs right after the tick so later file
    // checks are unaffected.
    if (fullDisk)
        platform::injectWriteFault(platform::WriteFault::Write, ENOSPC);
    rig.panel->PollTimerTick();
    rig.settle();
    platform::clearWriteFault();
    // Past the limit, the memo is cut to fewer than 100 lines, and no filler line remains.
    QVERIFY(rig.panel->DebugMemo().size() < 100);
    QVERIFY(!rig.panel->DebugMemo().contains(QStringLiteral("line")));
    const QStringList logs =
        QDir(rig.root + QStringLiteral("log/systemlog")).entryList({QStringLiteral("*debug.log")}, QDir::Files);
    // Lines that could not be kept are not lost without a word: the memo's next log says so.
    if (fullDisk) {
        QVERIFY(logs.isEmpty());
        QVERIFY(
            rig.panel->DebugMemo().value(0).startsWith(QStringLiteral("Debug lines before this one were not saved: ")));
        // The note carries the system error text for ENOSPC.
        QVERIFY(rig.panel->DebugMemo().value(0).contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        return;
    }
    // Only with DebugEnable is the memo saved, to one *debug.log file that begins with the filler
    // and holds more than 100001 lines.
    QCOMPARE(logs.size(), debugEnable ? 1 : 0);
    if (debugEnable) {
        QStringList lines;
        QVERIFY(platform::readTextLines(rig.root + QStringLiteral("log/systemlog/") + logs.first(), lines));
        QVERIFY(lines.size() > 100001);
        QCOMPARE(lines.first(), QStringLiteral("line"));
    }
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestModbusPanel)
#include "test_modbuspanel.moc"
