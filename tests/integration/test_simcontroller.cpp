// The simulated controller, seen through libmodbus as the program's RTU master sees it.
#include "rtu.h"
#include "simcontroller.h"
#include "unit600model.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <modbus/modbus.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using sim::Fault;
using sim::RegisterKind;
using sim::SimController;
using sim::Transaction;

// Both types become QTest data columns in faults_data, and QVariant can only hold them once they
// are declared metatypes.
Q_DECLARE_METATYPE(sim::Fault)
Q_DECLARE_METATYPE(sim::Transaction::Outcome)

namespace {

// The program's master: libmodbus RTU at 19200 8N1 on the slave side of the pty.
class Master
{
public:
    // Wraps one libmodbus RTU context on the pty path. The slave defaults to node 1 and the
    // response timeout to 300 ms; faults_data picks its delays below and above that bound.
    explicit Master(const QString &path, int slave = 1, int timeoutMs = 300)
    {
        m_ctx = modbus_new_rtu(path.toLocal8Bit().constData(), 19200, 'N', 8, 1);
        // When libmodbus rejects the arguments, m_ctx stays null and connected() reports false;
        // every test checks connected() before using the context.
        if (!m_ctx)
            return;
        modbus_set_slave(m_ctx, slave);
        // libmodbus takes the timeout as seconds plus microseconds, so 300 ms becomes 0 s and
        // 300000 µs.
        modbus_set_response_timeout(m_ctx, 0, uint32_t(timeoutMs) * 1000);
        m_connected = modbus_connect(m_ctx) == 0;
    }
    // Closing before freeing releases the pty descriptor; stopReleasesEverything counts open
    // descriptors and would see one left behind.
    ~Master()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    Master(const Master &) = delete;
    Master &operator=(const Master &) = delete;

    bool connected() const { return m_connected; }
    modbus_t *ctx() const { return m_ctx; }
    void setSlave(int slave) { modbus_set_slave(m_ctx, slave); }
    // Reopens the same context, so the slave and timeout settings carry over.
    bool reconnect()
    {
        modbus_close(m_ctx);
        m_connected = modbus_connect(m_ctx) == 0;
        return m_connected;
    }

    // Returns values only when libmodbus read exactly count registers; an error, a short reply or
    // an exception gives nullopt. When error is given it receives the errno libmodbus set, or 0 on
    // success. Function 4 reads input registers, any other value reads holding registers.
    std::optional<QVector<quint16>> read(int function, int start, int count, int *error = nullptr)
    {
        // At least one element, so data() points at storage even for a zero count; the vector is
        // trimmed back to count before it is returned.
        QVector<quint16> values(qMax(count, 1));
        const int rc = function == 4 ? modbus_read_input_registers(m_ctx, start, count, values.data())
                                     : modbus_read_registers(m_ctx, start, count, values.data());
        if (error)
            *error = rc < 0 ? errno : 0;
        if (rc != count)
            return std::nullopt;
        values.resize(count);
        return values;
    }
    // libmodbus returns the number of registers written, so 1 means success and the result is 0.
    // Otherwise errno carries the Modbus exception or transport error, which the tests compare
    // against the EMBX* constants.
    int writeSingle(int reg, quint16 value) { return modbus_write_register(m_ctx, reg, value) == 1 ? 0 : errno; }
    int writeMultiple(int start, const QVector<quint16> &values)
    {
        // Same convention as writeSingle: 0 when every value was written, else errno.
        return modbus_write_registers(m_ctx, start, int(values.size()), values.constData()) == values.size() ? 0
                                                                                                             : errno;
    }

    // The program's block operations: the remainder block first, then full blocks.
    std::optional<QVector<quint16>> readBlocks(int start, int count)
    {
        QVector<quint16> all;
        // Reads go in blocks of 64. For 2000 registers the rest is 16: one read of 16 at start,
        // then 31 reads of 64 from start + 16. Because the remainder sits at the front, the result
        // keeps register order. Any failing block turns the whole read into nullopt.
        const int rest = count % 64;
        if (rest > 0) {
            const auto part = read(3, start, rest);
            if (!part)
                return std::nullopt;
            all += *part;
        }
        for (int k = 0; k < count / 64; ++k) {
            const auto part = read(3, start + rest + 64 * k, 64);
            if (!part)
                return std::nullopt;
            all += *part;
        }
        return all;
    }
    int writeBlocks(int start, const QVector<quint16> &values)
    {
        const int count = int(values.size());
        // Writes go in blocks of 16. For 27 values the rest is 11: one write of 11 at start, then
        // one of 16 at start + 11. The first refused block returns its errno, and later blocks are
        // not sent.
        const int rest = count % 16;
        if (rest > 0) {
            if (const int error = writeMultiple(start, values.mid(0, rest)))
                return error;
        }
        for (int k = 0; k < count / 16; ++k) {
            if (const int error = writeMultiple(start + rest + 16 * k, values.mid(rest + 16 * k, 16)))
                return error;
        }
        return 0;
    }
    // Three writes in a fixed order: the unlock value to register 438, the area number to 180,
    // then 1 to 179. The sequence stops at the first refused write and returns its errno; 0 means
    // the transfer window is open.
    int unlock(quint16 unlockValue, int area)
    {
        if (const int error = writeSingle(438, unlockValue))
            return error;
        if (const int error = writeSingle(180, quint16(area)))
            return error;
        return writeSingle(179, 1);
    }
    // Leaves the window open after reading; protectedAreasFollowTheUnlockSequence confirms this
    // through transferOpen. Only protectedWrite ends with a commit.
    std::optional<QVector<quint16>> protectedRead(quint16 unlockValue, int start, int count, int area)
    {
        if (unlock(unlockValue, area) != 0)
            return std::nullopt;
        return readBlocks(start, count);
    }
    int protectedWrite(quint16 unlockValue, int start, const QVector<quint16> &values, int area)
    {
        if (const int error = unlock(unlockValue, area))
            return error;
        if (const int error = writeBlocks(start, values))
            return error;
        // Writing 2 to register 179 commits the window's writes to flash and closes the window;
        // transferOpen turns false after this.
        return writeSingle(179, 2);
    }

private:
    modbus_t *m_ctx = nullptr;
    bool m_connected = false;
};

// A bare file descriptor on the slave side, for bytes libmodbus would never send.
class RawPort
{
public:
    // Non-blocking, so receive can wait through poll against its own deadline. A failed open
    // leaves m_fd at -1 and isOpen false.
    explicit RawPort(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        // cfmakeraw turns off the terminal line discipline, so binary bytes pass unaltered, with
        // no echo or newline translation.
        if (m_fd >= 0 && ::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~RawPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawPort(const RawPort &) = delete;
    RawPort &operator=(const RawPort &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes)
    {
        // A partial write counts as failure.
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until expected bytes arrived or timeoutMs passed.
    QByteArray receive(int expected, int timeoutMs)
    {
        QByteArray in;
        QElapsedTimer clock;
        clock.start();
        // Each pass waits only for the time still left, so the call ends near timeoutMs even after
        // several chunks. A poll timeout or error ends the loop early. One read can bring more
        // than expected bytes, so callers compare the whole result. An empty result proves that
        // nothing was answered.
        while (in.size() < expected && clock.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - clock.elapsed())) <= 0)
                break;
            char chunk[300];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n > 0)
                in.append(chunk, int(n));
        }
        return in;
    }

private:
    int m_fd = -1;
};

// Test frames are written as hex without a CRC; this appends the RTU CRC, so requests and expected
// replies stay readable.
QByteArray frame(const QByteArray &hexWithoutCrc)
{
    return sim::rtu::withCrc(QByteArray::fromHex(hexWithoutCrc));
}

// Lists /proc/self/fd, so it works only on Linux. stopReleasesEverything compares two counts taken
// the same way, so any descriptor opened by the listing itself cancels out.
int openFdCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// One UTF-16 code unit per register, the form in which the flash areas hold text.
QVector<quint16> codes(const QString &text)
{
    QVector<quint16> out;
    for (QChar c : text)
        out.append(c.unicode());
    return out;
}

// True only when the file opened and every byte was written.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class TestSimController : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimController> startSim(quint32 seed = 1)
    {
        // Seed 1 by default makes the simulation's random behaviour repeat from run to run.
        auto sim = std::make_unique<SimController>(SimController::DefaultUnlockValue, seed);
        // Node 1 gets holding registers 0..39 holding 100 + n and input registers 0..15 holding
        // 200 + n. Every expected value follows from its address: holding 5 starts as 105, input
        // 14 as 214.
        sim->mapRegisters(1, RegisterKind::Holding, 0, 40);
        sim->mapRegisters(1, RegisterKind::Input, 0, 16);
        for (int reg = 0; reg < 40; ++reg)
            sim->setHolding(1, reg, quint16(100 + reg));
        for (int reg = 0; reg < 16; ++reg)
            sim->setInput(1, reg, quint16(200 + reg));
        QString error;
        // A failed start only warns; the test then fails at its next connected() check.
        if (!sim->start(&error))
            qWarning("%s", qPrintable(error));
        return sim;
    }

private slots:
    void readsAndWritesChangeTheMap()
    {
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());

        const auto holding = master.read(3, 2, 3);
        QVERIFY(holding);
        QCOMPARE(*holding, (QVector<quint16>{102, 103, 104}));
        const auto input = master.read(4, 14, 2);
        QVERIFY(input);
        QCOMPARE(*input, (QVector<quint16>{214, 215}));

        // 0xFFFF shows that the full unsigned 16-bit range reaches the map unchanged.
        QCOMPARE(master.writeSingle(5, 0xFFFF), 0);
        QCOMPARE(sim->holding(1, 5), quint16(0xFFFF));
        QCOMPARE(master.writeMultiple(37, {7, 8, 9}), 0);
        // Register 36 keeps its start value 136 while 37..39 take the written values, so the block
        // write touched exactly three registers.
        QCOMPARE(master.read(3, 36, 4).value(), (QVector<quint16>{136, 7, 8, 9}));

        // A value set from the test side is what the master reads next.
        sim->setInput(1, 3, 4242);
        QCOMPARE(master.read(4, 3, 1).value(), QVector<quint16>{4242});
    }

    // Each row gives an operation, a start, a count and the errno libmodbus should report.
    // libmodbus maps Modbus exception n to MODBUS_ENOBASE + n, so EMBXILADD is exception 2 and
    // EMBXILFUN is exception 1.
    void refusedRequests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("holding outside the map") << "read3" << 1000 << 1 << int(EMBXILADD);
        // 38 + 5 runs through register 42, past the last mapped holding register 39, so the read
        // is refused as a whole even though its first two registers exist.
        QTest::newRow("holding range running past the map") << "read3" << 38 << 5 << int(EMBXILADD);
        QTest::newRow("input outside the map") << "read4" << 16 << 1 << int(EMBXILADD);
        QTest::newRow("single write outside the map") << "write6" << 40 << 1 << int(EMBXILADD);
        // Registers 39 and 40: the first is mapped, the second is not, and the write must be
        // refused as a whole.
        QTest::newRow("block write partly outside the map") << "write16" << 39 << 2 << int(EMBXILADD);
        // The protected window at 20000 answers only after the unlock sequence; without it the
        // address counts as unmapped.
        QTest::newRow("protected window while locked") << "read3" << 20000 << 23 << int(EMBXILADD);
        QTest::newRow("coils are no function of this controller") << "coils" << 0 << 8 << int(EMBXILFUN);
    }
    void refusedRequests()
    {
        QFETCH(QString, operation);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, expected);
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());
        int error = 0;
        if (operation == QLatin1String("read3") || operation == QLatin1String("read4")) {
            QVERIFY(!master.read(operation == QLatin1String("read3") ? 3 : 4, start, count, &error));
        } else if (operation == QLatin1String("write6")) {
            error = master.writeSingle(start, 1);
        } else if (operation == QLatin1String("write16")) {
            error = master.writeMultiple(start, QVector<quint16>(count, 1));
        } else {
            // Master has no coil helper, so function 1 goes through the raw context, and errno is
            // read right after the failed call.
            quint8 bits[8];
            QCOMPARE(modbus_read_bits(master.ctx(), start, count, bits), -1);
            error = errno;
        }
        QCOMPARE(error, expected);
        // Register 39 still holds 139, so no refused request changed the map, including the block
        // write that was partly outside it.
        QCOMPARE(sim->holding(1, 39), quint16(139));
        const Transaction last = sim->transactions().last();
        QCOMPARE(last.outcome, Transaction::ExceptionReply);
        // The log keeps the raw exception code, which is the errno minus MODBUS_ENOBASE. injected
        // is false because the map refused the request, not a scheduled fault.
        QCOMPARE(last.exceptionCode, expected - MODBUS_ENOBASE);
        QVERIFY(!last.injected);
    }

    // Requests libmodbus refuses to build: sent as raw frames.
    void badQuantities_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // Each expected reply is the function code with its top bit set, followed by an exception
        // code, as Modbus RTU builds exception replies. A quantity of 0, or above the protocol's
        // 125 registers, gives exception 3.
        QTest::newRow("read of 0 registers") << QByteArray("0103000a0000") << QByteArray("018303");
        QTest::newRow("read of 126 registers") << QByteArray("01040000007e") << QByteArray("018403");
        // The frame declares two registers but a byte count of 2 with one value, so the fields
        // disagree and the answer is exception 3.
        QTest::newRow("block write count and byte count disagree")
            << QByteArray("011000000002020001") << QByteArray("019003");
        // Function 0x41 has no known length, so the controller finds the end of the frame only at
        // the silence after it, then answers exception 1.
        QTest::newRow("unknown function, length from the silent gap") << QByteArray("0141aabb") << QByteArray("01c101");
    }
    void badQuantities()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        auto sim = startSim();
        RawPort port(sim->portPath());
        QVERIFY(port.isOpen());
        QVERIFY(port.send(frame(request)));
        // An exception reply is always 5 bytes: address, function, code and two CRC bytes.
        QCOMPARE(port.receive(5, 1000).toHex(), frame(reply).toHex());
    }

    void reportSlaveIdCarriesTheIdentification()
    {
        auto sim = startSim();
        // Only node 2 gets this identification; node 1's reply below shows that it kept its own.
        sim->setIdentification(2, QByteArray::fromHex("0000000402070258"));
        Master master(sim->portPath());
        QVERIFY(master.connected());

        uint8_t bytes[32] = {};
        // Byte count 9: the server-id byte, then the 8 identification bytes.
        QCOMPARE(modbus_report_slave_id(master.ctx(), sizeof bytes, bytes), 9);
        QCOMPARE(bytes[0], uint8_t(1));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + 1), 8).toHex(), QByteArray("0000000401070258"));

        // After switching the addressed slave, the server-id byte follows the node number.
        master.setSlave(2);
        QCOMPARE(modbus_report_slave_id(master.ctx(), sizeof bytes, bytes), 9);
        QCOMPARE(bytes[0], uint8_t(2));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + 1), 8).toHex(), QByteArray("0000000402070258"));

        // Accepts upper- or lower-case hex and returns the raw bytes. Exactly 16 hex digits are
        // needed, so 15 digits or a non-hex character give an empty result.
        QCOMPARE(SimController::parseIdentification(QStringLiteral("0000000A0203001E")).toHex(),
                 QByteArray("0000000a0203001e"));
        QVERIFY(SimController::parseIdentification(QStringLiteral("0000000A0203001")).isEmpty());
        QVERIFY(SimController::parseIdentification(QStringLiteral("0000000A0203001G")).isEmpty());
    }

    // Columns: the fault for node 1's next transaction, the errno the master sees, the logged
    // outcome, and whether the write reached the register map despite the fault.
    void faults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("expected");
        QTest::addColumn<sim::Transaction::Outcome>("outcome");
        QTest::addColumn<bool>("executed");
        // Silence and exception faults stop the request before it runs, so register 7 keeps 107. A
        // corrupt CRC or a wrong slave address spoils only the answer, after the write was done.
        QTest::newRow("silence") << Fault::silence() << int(ETIMEDOUT) << Transaction::Silenced << false;
        QTest::newRow("exception 4") << Fault::exception(4) << int(EMBXSFAIL) << Transaction::ExceptionReply << false;
        QTest::newRow("exception 6") << Fault::exception(6) << int(EMBXSBUSY) << Transaction::ExceptionReply << false;
        QTest::newRow("corrupt crc") << Fault::corruptCrc() << int(EMBBADCRC) << Transaction::CorruptedCrc << true;
        QTest::newRow("wrong slave") << Fault::wrongSlave() << int(EMBBADSLAVE) << Transaction::WrongSlave << true;
        // 150 ms is below the master's 300 ms timeout, so the write succeeds late. 600 ms exceeds
        // it, so libmodbus reports ETIMEDOUT, yet the write was executed and is logged as
        // Answered.
        QTest::newRow("short delay") << Fault::delay(150) << 0 << Transaction::Answered << true;
        QTest::newRow("delay past the time-out")
            << Fault::delay(600) << int(ETIMEDOUT) << Transaction::Answered << true;
    }
    void faults()
    {
        QFETCH(Fault, fault);
        QFETCH(int, expected);
        QFETCH(sim::Transaction::Outcome, outcome);
        QFETCH(bool, executed);
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());

        sim->failNext(1, 1, fault);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(master.writeSingle(7, 777), expected);
        // Only a delayed write that succeeded is timed, proving the reply was held back at least
        // delayMs.
        if (fault.delayMs > 0 && expected == 0)
            QVERIFY2(clock.elapsed() >= fault.delayMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(sim->holding(1, 7), executed ? quint16(777) : quint16(107));

        const Transaction t = sim->transactions().last();
        QCOMPARE(t.outcome, outcome);
        QVERIFY(t.injected);
        QCOMPARE(t.function, 6);
        QCOMPARE(t.written, QVector<quint16>{777});
        // Every fault except silence still leaves reply bytes in the log.
        QCOMPARE(t.reply.isEmpty(), fault.kind == Fault::Silence);

        // Only a delay longer than the 300 ms timeout leaves a reply in flight. Without draining
        // it, the read below would parse this stale reply instead of its own.
        if (fault.delayMs > 300) {
            // The late answer comes after the master gave up; drop it once it is there, before going on.
            pollfd late{modbus_get_socket(master.ctx()), POLLIN, 0};
            // poll returning 1 shows the late reply did arrive within the delay plus a wide
            // margin; the flush then drops it.
            QCOMPARE(::poll(&late, 1, fault.delayMs + 10000), 1);
            modbus_flush(master.ctx());
        }
        // One transaction only: the next one is answered normally.
        QCOMPARE(master.read(3, 7, 1).value(), QVector<quint16>{executed ? quint16(777) : quint16(107)});
    }

    // Each schedule is checked through a string with '+' for a read that succeeded and '-' for one
    // that failed, in order. The 150 ms timeout keeps silent cases short.
    void faultSchedules()
    {
        auto sim = startSim();
        sim->addNode(2);
        // Node 2 gets four holding registers, so its reads of register 0 succeed whenever no fault
        // stands.
        sim->mapRegisters(2, RegisterKind::Holding, 0, 4, 22);
        Master master(sim->portPath(), 1, 150);
        QVERIFY(master.connected());
        auto outcomes = [&](int slave, int n) {
            master.setSlave(slave);
            QString text;
            for (int i = 0; i < n; ++i)
                text += master.read(3, 0, 1) ? QLatin1Char('+') : QLatin1Char('-');
            return text;
        };

        // Scheduled by absolute number: of the next four reads, only the third, numbered next + 2,
        // fails.
        sim->failTransaction(sim->nextTransactionNumber() + 2, Fault::exception(4));
        QCOMPARE(outcomes(1, 4), QStringLiteral("++-+"));

        // A count for node 1: its next two transactions fail and the two after them pass.
        sim->failNext(1, 2, Fault::exception(4));
        QCOMPARE(outcomes(1, 4), QStringLiteral("--++"));

        // A standing fault of node 2 leaves node 1 alone.
        sim->setFault(2, Fault::exception(4));
        QCOMPARE(outcomes(2, 2), QStringLiteral("--"));
        QCOMPARE(outcomes(1, 1), QStringLiteral("+"));
        // A default-constructed Fault removes node 2's standing fault.
        sim->setFault(2, Fault());
        QCOMPARE(outcomes(2, 1), QStringLiteral("+"));

        // The transaction number takes precedence over a next-n count, which then still applies afterwards.
        master.setSlave(1);
        sim->failNext(1, 1, Fault::exception(3));
        sim->failTransaction(sim->nextTransactionNumber(), Fault::exception(4));
        int error = 0;
        // The numbered fault (exception 4, EMBXSFAIL) hits first; the pending next-1 fault
        // (exception 3, EMBXILVAL) then takes the following read.
        QVERIFY(!master.read(3, 0, 1, &error) && error == EMBXSFAIL);
        QVERIFY(!master.read(3, 0, 1, &error) && error == EMBXILVAL);
        sim->failNext(1, 5, Fault::silence());
        // Clearing drops the five pending silences, so the next read passes.
        sim->clearFaults();
        QCOMPARE(outcomes(1, 1), QStringLiteral("+"));
    }

    void transactionLog()
    {
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());
        // Transaction numbers count across the whole simulation, so the test takes the current
        // number and works relative to it.
        const int first = sim->nextTransactionNumber();
        QVERIFY(master.read(4, 0, 16));
        QCOMPARE(master.writeMultiple(10, {1, 0xFFFE, 3}), 0);
        // Register 1000 is unmapped, so the third transaction is logged as an exception reply with
        // code 2.
        QCOMPARE(master.writeSingle(1000, 1), int(EMBXILADD));

        const QVector<Transaction> log = sim->transactions();
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].number, first);
        QCOMPARE(log[1].number, first + 1);
        QCOMPARE(log[0].node, 1);
        QCOMPARE(log[0].function, 4);
        QCOMPARE(log[0].start, 0);
        QCOMPARE(log[0].quantity, 16);
        QVERIFY(log[0].written.isEmpty());
        QCOMPARE(log[0].outcome, Transaction::Answered);
        // A reply with 16 registers carries 32 data bytes plus address, function, byte count and
        // two CRC bytes: 5 + 32.
        QCOMPARE(log[0].reply.size(), 5 + 32);
        QCOMPARE(log[1].function, 16);
        QCOMPARE(log[1].start, 10);
        QCOMPARE(log[1].quantity, 3);
        QCOMPARE(log[1].written, (QVector<quint16>{1, 0xFFFE, 3}));
        // The logged request is the exact frame on the line: node 1, function 16, start 10,
        // quantity 3, byte count 6, the three values, then the CRC.
        QCOMPARE(log[1].request, frame("0110000a000306"
                                       "0001fffe0003"));
        QCOMPARE(log[2].outcome, Transaction::ExceptionReply);
        QCOMPARE(log[2].exceptionCode, 2);
        // elapsedMs never decreases from one transaction to the next.
        QVERIFY(log[0].elapsedMs <= log[1].elapsedMs && log[1].elapsedMs <= log[2].elapsedMs);
        // describe prints written values as signed 16-bit numbers, so 0xFFFE appears as -2.
        QCOMPARE(sim::describe(log[1]),
                 QStringLiteral("#%1 node 1 fc 16 start 10 qty 3 values 1;-2;3 -> ok").arg(first + 1));

        // Numbers go on after the log is cleared, so a scheduled fault keeps its meaning.
        sim->clearTransactions();
        QVERIFY(master.read(3, 0, 1));
        QCOMPARE(sim->transactions().size(), 1);
        // Three transactions were logged before the clear, so the read after it is number first +
        // 3.
        QCOMPARE(sim->transactions().first().number, first + 3);
    }

    void otherAddressesAndBroadcast()
    {
        auto sim = startSim();
        sim->mapRegisters(2, RegisterKind::Holding, 0, 10);
        // No node 9 exists. The 150 ms timeout keeps the expected ETIMEDOUT quick, and the log
        // still records the request as NotServed.
        Master master(sim->portPath(), 9, 150);
        QVERIFY(master.connected());
        int error = 0;
        QVERIFY(!master.read(3, 0, 1, &error));
        QCOMPARE(error, int(ETIMEDOUT));
        QCOMPARE(sim->transactions().last().outcome, Transaction::NotServed);

        // A broadcast write reaches every node and gets no answer.
        RawPort port(sim->portPath());
        QVERIFY(port.isOpen());
        const int before = sim->transactionCount();
        // Address 0 is the Modbus broadcast address; this function 6 frame writes 99 to register
        // 3, which both nodes take.
        QVERIFY(port.send(frame("000600030063")));
        // No reply can signal that the broadcast was handled, so the test waits on the transaction
        // count before checking the registers.
        QVERIFY(sim->waitForTransactions(before + 1, 1000));
        QCOMPARE(port.receive(1, 200), QByteArray());
        QCOMPARE(sim->holding(1, 3), quint16(99));
        QCOMPARE(sim->holding(2, 3), quint16(99));
        QCOMPARE(sim->transactions().last().outcome, Transaction::Broadcast);
    }

    // Garbage before a request, or a torn frame followed by a silent gap, costs only the garbage.
    void resynchronises_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("pauseMs");
        // Prefix rows with a pause check frames that end at the silent gap rather than at a later
        // byte; rows without one glue the noise straight to the request.
        QTest::newRow("noise bytes glued to the request") << QByteArray::fromHex("ff00a5") << 0;
        QTest::newRow("noise that looks like a function") << QByteArray::fromHex("0141") << 0;
        QTest::newRow("torn request, then silence") << QByteArray::fromHex("010300") << 50;
        // A complete read frame whose last two bytes are not its CRC; it must be dropped without
        // an answer.
        QTest::newRow("request with a bad crc, then silence") << QByteArray::fromHex("0103000000014444") << 50;
    }
    void resynchronises()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(int, pauseMs);
        auto sim = startSim();
        RawPort port(sim->portPath());
        QVERIFY(port.isOpen());
        QVERIFY(port.send(prefix));
        if (pauseMs > 0) {
            QTest::qWait(pauseMs);
            // During the pause the torn or bad frame must have produced no reply.
            QCOMPARE(port.receive(1, 50), QByteArray());
        }
        QVERIFY(port.send(frame("010300020002")));
        // Holding registers 2 and 3 start as 102 and 103, 0x66 and 0x67. The reply is 9 bytes:
        // address, function, byte count 4, four data bytes and the CRC.
        QCOMPARE(port.receive(9, 1000).toHex(), frame("0103040066"
                                                      "0067")
                                                    .toHex());
        // At least the prefix was counted as discarded, and only the real request became a
        // transaction, so the noise never reached the log.
        QVERIFY(sim->discardedBytes() >= quint64(prefix.size()));
        QCOMPARE(sim->transactions().size(), 1);
    }

    void protectedAreasFollowTheUnlockSequence()
    {
        auto sim = startSim();
        const quint16 unlock = SimController::DefaultUnlockValue;
        Master master(sim->portPath());
        QVERIFY(master.connected());

        // ID number: 23 digit codes in area 6 at 20000.
        const auto id = master.protectedRead(unlock, 20000, 23, 6);
        QVERIFY(id);
        QString digits;
        for (quint16 c : *id)
            digits += QChar(c);
        QCOMPARE(digits, QStringLiteral("60002412431000421213021"));
        // The read left the window open; the protectedWrite below still runs its own unlock
        // sequence first.
        QVERIFY(sim->transferOpen(1));

        // Report block: 2000 registers at 20030 in blocks of 16, then the commit; the ID number stays.
        QVector<quint16> report(2000);
        for (int i = 0; i < report.size(); ++i)
            report[i] = quint16(i * 7 + 1);
        // 2000 values go out as 125 blocks of 16, followed by the commit.
        QCOMPARE(master.protectedWrite(unlock, 20030, report, 6), 0);
        QVERIFY(!sim->transferOpen(1));
        // Register 20030 lands at offset 30 of area 6, so the flash from index 30 must equal the
        // report, and offsets 0..22 must still hold the ID.
        QCOMPARE(sim->flashArea(1, 6).mid(30, 2000), report);
        QCOMPARE(sim->flashArea(1, 6).mid(0, 23), *id);
        QCOMPARE(master.protectedRead(unlock, 20030, 2000, 6).value(), report);

        // Hours snapshot: 27 registers in area 4, written as 11 + 16.
        QVector<quint16> hours;
        for (int i = 0; i < 27; ++i)
            hours.append(quint16(1000 + i));
        // Area 4 is a separate flash area, so writing its register 20000 leaves area 6's ID
        // intact, as the read that follows confirms.
        QCOMPARE(master.protectedWrite(unlock, 20000, hours, 4), 0);
        QCOMPARE(master.protectedRead(unlock, 20000, 27, 4).value(), hours);
        QCOMPARE(master.protectedRead(unlock, 20000, 23, 6).value(), *id);

        // After a commit the window is closed and locked again.
        QCOMPARE(master.writeSingle(179, 2), 0);
        int error = 0;
        // Opening a window without a fresh unlock value is refused with exception 4.
        QCOMPARE(master.writeSingle(179, 1), int(EMBXSFAIL));
        QCOMPARE(master.writeSingle(438, unlock), 0);
        // A commit straight after the unlock value, with no window opened, is refused too.
        QCOMPARE(master.writeSingle(179, 2), int(EMBXSFAIL));
        QVERIFY(!master.read(3, 20000, 1, &error));
        QCOMPARE(error, int(EMBXILADD));
        // Register 438 reads back as 0, not as the unlock value written to it.
        QCOMPARE(master.read(3, 438, 1).value(), QVector<quint16>{0});
    }

    void protectedFailures_data()
    {
        QTest::addColumn<int>("unlockValue");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("expected");
        // 4661 is not the default unlock value, and area 5 is not one of this controller's flash
        // areas; either one makes the sequence fail.
        QTest::newRow("wrong unlock value") << 4661 << 6 << int(EMBXSFAIL);
        QTest::newRow("no such area") << int(SimController::DefaultUnlockValue) << 5 << int(EMBXSFAIL);
    }
    void protectedFailures()
    {
        QFETCH(int, unlockValue);
        QFETCH(int, area);
        QFETCH(int, expected);
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());
        const QVector<quint16> before = sim->flashArea(1, 6);
        // unlock returns the errno of the first refused step, so the row states only the errno,
        // not which step refused.
        QCOMPARE(master.unlock(quint16(unlockValue), area), expected);
        // The block write that follows a failed unlock finds the window closed and changes nothing.
        QCOMPARE(master.writeMultiple(20000, {1, 2, 3}), int(EMBXILADD));
        // With no open window there is nothing to commit.
        QCOMPARE(master.writeSingle(179, 2), int(EMBXSFAIL));
        // Area 6 is compared as a whole with its state before the attempt.
        QCOMPARE(sim->flashArea(1, 6), before);
    }

    void unlockValueIsASetting()
    {
        // The constructor argument replaces the default unlock value. The node gets no register
        // map here, only its flash areas.
        SimController sim(0x1111);
        sim.addNode(1);
        QVERIFY(sim.start());
        Master master(sim.portPath());
        QVERIFY(master.connected());
        // The default value no longer opens anything.
        QCOMPARE(master.unlock(SimController::DefaultUnlockValue, 6), int(EMBXSFAIL));
        // Opens area 6 with the configured value and leaves the window open for the writes below.
        QVERIFY(master.protectedRead(0x1111, 20000, 23, 6));
        // Writes not yet committed stay out of the flash; a wrong unlock value drops them.
        QCOMPARE(master.writeMultiple(20000, {9, 9}), 0);
        // Writing 0, which is not the unlock value, to 438 ends the open transfer and discards the
        // two uncommitted writes, so area 6 still begins with the ID's first code.
        QCOMPARE(master.writeSingle(438, 0), 0);
        QVERIFY(!sim.transferOpen(1));
        QCOMPARE(sim.flashArea(1, 6).at(0), quint16('6'));
    }

    void sampleFlashReadsAsTheMaintenanceToolExpects()
    {
        // Without start: the flash areas can be read straight from the object, with no port.
        SimController sim;
        sim.addNode(1);
        // Report: fields of character codes separated by 1, a final 1.
        const QVector<quint16> area = sim.flashArea(1, 6).mid(30);
        QString text;
        for (quint16 v : area) {
            // 0xFFFF marks the end of the written part of the report.
            if (v == 0xFFFF)
                break;
            text += v == 1 ? QStringLiteral("|") : QString(QChar(v));
        }
        QCOMPARE(text.count(QLatin1Char('|')), 11);
        QVERIFY(text.startsWith(QStringLiteral("Demo Customer|")));
        QVERIFY(text.endsWith(QLatin1Char('|')));
        // Snapshot: 27 non-negative counters, each at most the live counter it was taken from.
        const QVector<quint16> snapshot = sim.flashArea(1, 4).mid(0, 27);
        // Only the first snapshot counter is compared with its live counter in register 476.
        QCOMPARE(sim.holding(1, 476) >= snapshot.at(0), true);
        for (quint16 v : snapshot)
            QVERIFY(qint16(v) >= 0);
        // The ID number in area 6 begins with the character codes of "6000".
        QCOMPARE(codes(QStringLiteral("6000")), sim.flashArea(1, 6).mid(0, 4));
    }

    void clockRegisters()
    {
        auto sim = startSim();
        Master master(sim->portPath());
        QVERIFY(master.connected());
        // The commissioning tool's order: hour, minute, weekday, day, month, year - 2000.
        const QVector<QPair<int, quint16>> writes = {{452, 23}, {451, 59}, {453, 2}, {454, 31}, {455, 12}, {456, 24}};
        for (const auto &w : writes)
            QCOMPARE(master.writeSingle(w.first, w.second), 0);
        // A year register of 24 reads as 2024, and the seconds start at 0.
        QCOMPARE(sim->clock(1), QDateTime(QDate(2024, 12, 31), QTime(23, 59)));

        // 90 seconds after 23:59:00 on 31 December 2024 is 00:00:30 on 1 January 2025. Minute and
        // hour drop to 0, the weekday moves from 2 to 3, day and month become 1 and the year
        // register 25; the seconds have no register.
        sim->stepLive(90);
        QCOMPARE(sim->clock(1), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 30)));
        QCOMPARE(master.read(3, 451, 6).value(), (QVector<quint16>{0, 0, 3, 1, 1, 25}));

        // A clock set to nonsense stands still.
        QCOMPARE(master.writeSingle(455, 13), 0);
        sim->stepLive(600);
        QVERIFY(!sim->clock(1).isValid());
        QCOMPARE(sim->holding(1, 451), quint16(0));
    }

    // Expected words are signed 16-bit numbers and are compared after casting the results to
    // qint16; a is the date word, b the state word.
    void errorLogWords_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("07:05 03/11 2024 error 12 on")
            << QDateTime(QDate(2024, 11, 3), QTime(7, 5)) << 12 << true << -20072 << 10905;
        QTest::newRow("09:30 03/11 2024 error 12 off")
            << QDateTime(QDate(2024, 11, 3), QTime(9, 30)) << 12 << false << -20072 << 14616;
        QTest::newRow("22:45 15/01 2025 error 5 on")
            << QDateTime(QDate(2025, 1, 15), QTime(22, 45)) << 5 << true << 6041 << -30581;
        // At 00:04 the minutes count as 00:00, and with error 0 switched off the state word is 0.
        QTest::newRow("minutes round down to 5")
            << QDateTime(QDate(2024, 1, 1), QTime(0, 4)) << 0 << false << 4248 << 0;
    }
    void errorLogWords()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, error);
        QFETCH(bool, on);
        QFETCH(int, a);
        QFETCH(int, b);
        QCOMPARE(int(qint16(SimController::errorLogDateWord(time.date()))), a);
        QCOMPARE(int(qint16(SimController::errorLogStateWord(time.time(), error, on))), b);
    }

    void errorLogBlock()
    {
        auto sim = startSim();
        // Register 302 is set first to show that declaring the log block clears it.
        sim->setHolding(1, 302, 5);
        // Three entries from 300: date words at 300..302 and state words at 303..305, so the block
        // spans six registers.
        sim->setErrorLogBlock(1, 300, 3);
        Master master(sim->portPath());
        QVERIFY(master.connected());
        QCOMPARE(master.read(3, 300, 6).value(), QVector<quint16>(6, 0));
        for (int day = 1; day <= 4; ++day)
            QVERIFY(sim->addErrorLogEntry(1, QDateTime(QDate(2024, 5, day), QTime(12, 0)), day, true));
        // A full log drops its oldest entry: days 2, 3, 4 remain, A words first.
        const QVector<quint16> words = master.read(3, 300, 6).value();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(words.at(i), SimController::errorLogDateWord(QDate(2024, 5, i + 2)));
            QCOMPARE(words.at(3 + i), SimController::errorLogStateWord(QTime(12, 0), i + 2, true));
        }
        // This simulation has no node 2, so the entry is refused.
        QVERIFY(!sim->addErrorLogEntry(2, QDateTime(QDate(2024, 5, 1), QTime(12, 0)), 1, true));
    }

    void profileSeedsTheRegisterMap()
    {
        SimController sim;
        QStringList warnings;
        QString error;
        // The sample directory comes from a build-time macro; error holds the reason when loading
        // fails.
        QVERIFY2(sim.loadProfile(QStringLiteral(KORVEL_SAMPLE_DIR "/profile/unit600_english.pls"), &error, &warnings),
                 qPrintable(error));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QCOMPARE(sim.nodes(), QList<int>{1});
        QVERIFY(sim.isMapped(1, RegisterKind::Holding, 0));
        QVERIFY(sim.isMapped(1, RegisterKind::Holding, 39));
        QVERIFY(!sim.isMapped(1, RegisterKind::Holding, 40));
        QVERIFY(sim.isMapped(1, RegisterKind::Input, 15));
        QVERIFY(!sim.isMapped(1, RegisterKind::Input, 16));
        // Register 579 lies beyond the 0..39 block, so the profile also maps the error log words
        // at 540 and 560.
        QVERIFY(sim.isMapped(1, RegisterKind::Holding, 579));
        QVERIFY(sim.addErrorLogEntry(1, QDateTime(QDate(2024, 11, 3), QTime(7, 5)), 12, true));
        // The first entry's date word lands at 540 and its state word at 560, equal to the first
        // errorLogWords row for the same time, error and state.
        QCOMPARE(qint16(sim.holding(1, 540)), qint16(-20072));
        QCOMPARE(qint16(sim.holding(1, 560)), qint16(10905));
    }

    void profileProblems_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<int>("warnings");
        // The first field of an R line names the node, so this profile serves nodes 3 and 5.
        QTest::newRow("marked addresses and two nodes")
            << QByteArray("[Device A]\r\nEnable=true\r\nR1=WNU3;3;0;4;G;\r\nR2=5;4;10;2;G;\r\n") << true
            << QStringList{"3", "5"} << 0;
        // Only a section with Enable counts as a device, so Device A's request is ignored and only
        // node 4 is served.
        QTest::newRow("section without Enable is no device")
            << QByteArray("[Device A]\r\nR1=3;3;0;4;G;\r\n[Device B]\r\nEnable=1\r\nR1=4;3;0;1;G;\r\n") << true
            << QStringList{"4"} << 0;
        // R1 has a non-numeric node, R2 too few fields, and R3 asks for function 1. Each gives one
        // warning, while R4 still maps node 2.
        QTest::newRow("bad requests are reported, good ones kept")
            << QByteArray(
                   "[Device A]\r\nEnable=true\r\nR1=x;3;0;4;G;\r\nR2=2;3;0\r\nR3=2;1;0;1;G;\r\nR4=2;3;0;2;G;\r\n")
            << true << QStringList{"2"} << 3;
        // Without a device section there is nothing to serve: loading fails and sets an error.
        QTest::newRow("no device at all") << QByteArray("[Setpoints]\r\nH000=a;;0;\r\n") << false << QStringList{} << 0;
    }
    void profileProblems()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, loads);
        QFETCH(QStringList, nodes);
        QFETCH(int, warnings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pls"));
        QVERIFY(writeText(path, profile));
        SimController sim;
        QString error;
        QStringList found;
        QCOMPARE(sim.loadProfile(path, &error, &found), loads);
        // error is set exactly when loading fails.
        QCOMPARE(error.isEmpty(), loads);
        QStringList served;
        for (int n : sim.nodes())
            served.append(QString::number(n));
        QCOMPARE(served, nodes);
        QCOMPARE(found.size(), warnings);
    }

    void registerFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        // Lines starting with '#' or ';' are comments and blank lines are skipped; a trailing ';'
        // and CRLF endings are accepted. -2 is stored as 0xFFFE, 0x10 is read as hex 16, and
        // function 16 targets holding registers.
        QTest::newRow("good") << QByteArray("# demo\n1;3;5;-2\n\n1;4;7;0x10;\n; comment\n2;16;1;65535\r\n")
                              << QString();
        // Messages name the line as ":n:" followed by the field that failed, which the test
        // matches as a substring.
        QTest::newRow("too few fields") << QByteArray("1;3;5;7\n1;3;5\n") << QStringLiteral(":2: expected");
        // 248 lies outside the slave addresses 1..247 that Modbus allows.
        QTest::newRow("node out of range") << QByteArray("248;3;5;7\n") << QStringLiteral(":1: node");
        QTest::newRow("coil function") << QByteArray("1;3;5;7\n1;1;5;7\n") << QStringLiteral(":2: function");
        // 65536 does not fit in 16 bits.
        QTest::newRow("value too large") << QByteArray("1;3;5;65536\n") << QStringLiteral(":1: value");
        QTest::newRow("register not a number") << QByteArray("1;3;x;1\n") << QStringLiteral(":1: register");
    }
    void registerFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        QVERIFY(writeText(path, text));
        SimController sim;
        // Preset so a refused file can be shown to apply nothing.
        sim.setHolding(1, 5, 1234);
        QString message;
        QCOMPARE(sim.loadRegisterFile(path, &message), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(sim.holding(1, 5), quint16(0xFFFE));
            QCOMPARE(sim.input(1, 7), quint16(16));
            QCOMPARE(sim.holding(2, 1), quint16(65535));
        } else {
            QVERIFY2(message.contains(error), qPrintable(message));
            // Nothing of a bad file is applied.
            QCOMPARE(sim.holding(1, 5), quint16(1234));
        }
        // A missing file fails too, and its message names the path.
        QVERIFY(!sim.loadRegisterFile(dir.filePath(QStringLiteral("missing.txt")), &message));
        QVERIFY(message.contains(QStringLiteral("missing.txt")));
    }

    void liveValuesAreDeterministic()
    {
        // Runs 200 steps of 3 and records five live registers per step. An input 0 value outside
        // 160..240 ends the run with an empty trace, which fails the non-empty check.
        auto run = [](quint32 seed) {
            SimController sim(SimController::DefaultUnlockValue, seed);
            sim.addDrift(1, RegisterKind::Input, 0, sim::Drift{200, 30, 120, 10});
            sim::Unit600Model::seed(sim, 2);
            sim.setLiveModel(2, std::make_shared<sim::Unit600Model>());
            QVector<quint16> trace;
            for (int i = 0; i < 200; ++i) {
                sim.stepLive(3);
                const qint16 v = qint16(sim.input(1, 0));
                if (v < 160 || v > 240)
                    return QVector<quint16>();
                trace << sim.input(1, 0) << sim.input(2, 0) << sim.input(2, 2) << sim.input(2, 4) << sim.input(2, 9);
            }
            return trace;
        };
        // The same seed must give the same trace and a different seed a different one, so all
        // randomness comes from the seed.
        const QVector<quint16> a = run(7);
        QVERIFY(!a.isEmpty());
        QCOMPARE(run(7), a);
        QVERIFY(run(8) != a);
    }

    void unit600Behaviour()
    {
        SimController sim;
        sim::Unit600Model::seed(sim, 1);
        auto model = std::make_shared<sim::Unit600Model>();
        sim.setLiveModel(1, model);
        // seed fills the holding registers with starting values. 542 and 562 equal the date and
        // state words of the third errorLogWords row: 15 January 2025, 22:45, error 5 on.
        QCOMPARE(sim.holding(1, 17), quint16(22091));
        QCOMPARE(qint16(sim.holding(1, 542)), qint16(6041));
        QCOMPARE(qint16(sim.holding(1, 562)), qint16(-30581));

        // 400 steps of 1.5 check every live value against its band at each step, not only at the
        // end.
        for (int i = 0; i < 400; ++i) {
            sim.stepLive(1.5);
            const qint16 supply = qint16(sim.input(1, 1));
            QVERIFY2(supply >= 160 && supply <= 280, qPrintable(QString::number(supply)));
            const qint16 outdoor = qint16(sim.input(1, 0));
            QVERIFY(outdoor >= 20 && outdoor <= 80);
            QVERIFY(qAbs(qint16(sim.input(1, 2)) - 220) <= 3);
            QVERIFY(qAbs(int(sim.input(1, 4)) - 1650) <= 20);
        }
        QCOMPARE(sim.input(1, 6), quint16(1)); // heating: outdoor below the setpoint
        // Only the low byte of input 12 is compared.
        QCOMPARE(sim.input(1, 12) & 0xFF, 0x27);

        sim.setHolding(1, 0, 0); // Off
        sim.stepLive(1);
        QCOMPARE(sim.input(1, 6), quint16(0));
        QCOMPARE(sim.input(1, 13), quint16(0));
        QCOMPARE(sim.input(1, 4), quint16(0));
        QCOMPARE(sim.input(1, 12) & 0xFF, 0);
        sim.setHolding(1, 0, 3); // Boost
        sim.stepLive(1);
        QCOMPARE(sim.input(1, 13), quint16(90));
        QCOMPARE(sim.input(1, 14), quint16(90));
        QVERIFY(sim.input(1, 12) & 0x08);
        QCOMPARE(sim.input(1, 15), quint16(130));
    }

    void liveThreadStepsByItself()
    {
        auto sim = startSim();
        sim->addDrift(1, RegisterKind::Input, 5, sim::Drift{0, 1000, 10, 0});
        // The live thread starts stepping by itself; the test waits for live time to pass 2.0
        // without stepping by hand.
        sim->setLiveRunning(true, 20, 10.0);
        QTRY_VERIFY_WITH_TIMEOUT(sim->liveTime() > 2.0, 5000);
        // Stopped, the time stands at once: no step of the thread comes after the call.
        sim->setLiveRunning(false);
        const double stopped = sim->liveTime();
        QTest::qWait(100);
        QCOMPARE(sim->liveTime(), stopped);
    }

    // An answer that falls due while the port is closed is lost, as on a real line: the next opener reads only
    // the answer to its own request.
    void closingThePortDropsWhatWasUnderway()
    {
        auto sim = startSim();
        {
            // A 50 ms timeout against a 200 ms delay makes the read fail with the reply still
            // pending when the scope ends and the master closes the port.
            Master master(sim->portPath(), 1, 50);
            QVERIFY(master.connected());
            sim->failNext(1, 1, Fault::delay(200));
            QVERIFY(!master.read(3, 0, 10));
        }
        // Waits past the 200 ms delay, so the reply falls due while nobody has the port open.
        QTest::qWait(300);
        Master again(sim->portPath());
        QVERIFY(again.connected());
        // Registers 20 and 21 hold 120 and 121; a leftover reply to the first ten-register read
        // would not match.
        QCOMPARE(again.read(3, 20, 2).value(), (QVector<quint16>{120, 121}));
        // Both requests are logged, the lost one included.
        QCOMPARE(sim->transactions().size(), 2);
    }

    void stopReleasesEverything()
    {
        // Counted before the simulation exists, so every descriptor it opens must be closed again
        // by the end.
        const int fdsBefore = openFdCount();
        {
            auto sim = startSim();
            // The timeout is 2000 ms, so a read that fails in under a second shows that the closed
            // port caused the failure, not the timeout.
            Master master(sim->portPath(), 1, 2000);
            QVERIFY(master.connected());
            QVERIFY(master.read(3, 0, 1));
            sim->stop();
            QVERIFY(sim->portPath().isEmpty());
            // The master side is gone: the program's next transaction fails at once instead of hanging.
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!master.read(3, 0, 1));
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            // A stopped simulation can start again and gets a new port path.
            QVERIFY(sim->start());
            QVERIFY(!sim->portPath().isEmpty());
        }
        // Five more start-and-destroy cycles; destroying a started SimController must release its
        // descriptors too.
        for (int i = 0; i < 5; ++i) {
            SimController sim;
            QVERIFY(sim.start());
        }
        QCOMPARE(openFdCount(), fdsBefore);
    }

    void executable_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // 70000 does not fit in 16 bits.
        QTest::newRow("unlock out of range") << QStringList{"--unlock", "70000"} << "--unlock";
        QTest::newRow("short identification") << QStringList{"--id", "0102"} << "--id";
        QTest::newRow("node 0") << QStringList{"--node", "0"} << "--node";
        QTest::newRow("missing register file") << QStringList{"--registers", "/nonexistent/r.txt"} << "r.txt";
        QTest::newRow("unknown model") << QStringList{"--model", "unit700"} << "unit700";
        QTest::newRow("stray argument") << QStringList{"extra"} << "extra";
    }
    // Bad arguments end the simulator with exit code 2 and a standard-error message that contains
    // the offending option or value.
    void executable()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess process;
        // The simulator's path comes from a build-time macro.
        process.start(QStringLiteral(KORVEL_SIM_EXE), arguments);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(process.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
    }

    void executableServesTheDemoUnit()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("demo/COM1"));
        QProcess process;
        process.start(QStringLiteral(KORVEL_SIM_EXE),
                      {"--profile", KORVEL_SAMPLE_DIR "/profile/unit600_english.pls", "--model", "unit600", "--link",
                       link, "--id", "0000000402070258", "--unlock", "4096", "--live", "--tick", "50"});
        QVERIFY(process.waitForStarted());
        QByteArray out;
        // Output may arrive in pieces, so standard output is collected across polls until the
        // "nodes:" line is there.
        QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains("nodes:"), 5000);
        QVERIFY2(out.contains("port: /dev/pts/"), out.constData());
        // --link creates a symbolic link to the pty, giving the master a stable path to open.
        QVERIFY(QFileInfo(link).isSymLink());
        {
            Master master(link);
            QVERIFY(master.connected());
            // Registers 0 and 1 come from the profile and the unit600 model.
            QCOMPARE(master.read(3, 0, 2).value(), (QVector<quint16>{2, 210}));
            uint8_t bytes[16] = {};
            QCOMPARE(modbus_report_slave_id(master.ctx(), sizeof bytes, bytes), 9);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + 1), 8).toHex(), QByteArray("0000000402070258"));
            QVERIFY(master.protectedRead(4096, 20000, 23, 6));
            // 560 is the profile's first state word; its value equals the state word of the first
            // errorLogWords row.
            QCOMPARE(qint16(master.read(3, 560, 1).value().at(0)), qint16(10905));
        }
        // terminate sends SIGTERM on Unix; the simulator must exit normally with code 0 and remove
        // its link.
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // exists follows the link and is false for a dangling one, so isSymLink checks that the
        // link itself is gone.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }
};

// Runs the tests under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestSimController)
#include "test_simcontroller.moc"
