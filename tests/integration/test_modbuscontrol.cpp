// The Modbus control against the simulated controller over a real pseudo-terminal: the five functions, every
// injected fault and its result code, and the threading rules of started and synchronous transactions.
#include "platform/modbuscontrol.h"
#include "simcontroller.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using platform::ModbusControl;
using sim::Fault;
using sim::RegisterKind;
using sim::SimController;
using sim::Transaction;

// Registers Fault with Qt's meta-type system so data-table columns and QFETCH can carry it; Mode
// below is registered the same way.
Q_DECLARE_METATYPE(sim::Fault)

enum class Mode
{
    // Started drives StartTransaction and waits for OnComplete on the event loop; Run drives the
    // blocking RunTransaction and reads Result().
    Started,
    Run
};
Q_DECLARE_METATYPE(Mode)

namespace {

// Runs the prepared transaction either way and returns its result; a started one must complete exactly once.
int transact(ModbusControl &mb, Mode mode)
{
    // In Run mode the blocking call alone must produce the outcome, so the result comes straight
    // from Result() and no signal is watched.
    if (mode == Mode::Run) {
        mb.RunTransaction();
        return mb.Result();
    }
    // The spy exists before the call so nothing is missed; a nonzero count right after
    // StartTransaction means OnComplete fired inside the call, which is treated as failure because
    // completion must come later from the event loop.
    QSignalSpy spy(&mb, &ModbusControl::OnComplete);
    mb.StartTransaction();
    if (spy.count() != 0 || !spy.wait(5000)) {
        qWarning("no single OnComplete");
        return -1;
    }
    // After the first emission it waits 20 more so that a duplicate OnComplete would be counted;
    // -1 marks either breach and never equals an expected result code.
    QTest::qWait(20);
    if (spy.count() != 1) {
        qWarning("OnComplete came %d times", int(spy.count()));
        return -1;
    }
    // The returned result is the signal's own argument, not Result().
    return spy.at(0).at(0).toInt();
}

// Sets the four properties a transaction reads; the node defaults to "1", the only node whose
// registers init maps.
void prepare(ModbusControl &mb, int function, const QString &start, int qty, const QString &node = QStringLiteral("1"))
{
    mb.Function_ = function;
    mb.MemStart = start;
    mb.MemQty = qty;
    mb.NodeAddress = node;
}

// Joins answer bytes 2 through AnswerByte(0)+1 as upper-case two-digit hex; with AnswerByte(0)
// equal to 8 it reads bytes 2 to 9 and yields 16 hex digits.
QString identificationText(const ModbusControl &mb)
{
    QString text;
    for (int i = 2; i <= mb.AnswerByte(0) + 1; ++i)
        text += QStringLiteral("%1").arg(mb.AnswerByte(i), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

// Each test gets a fresh simulator and control from init, and cleanup destroys both, so faults and
// written registers never carry over between tests.
class TestModbusControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimController> sim;
    std::unique_ptr<ModbusControl> mb;

    // Shortcut for data functions whose only column is the mode.
    void addModes() { QTest::addColumn<Mode>("mode"); }

private slots:
    // Node 1 gets holding and input registers 0 to 99, the control opens the simulator's
    // pseudo-terminal with a TimeoutTrans of 300, and the test stops at once if OpenError is not
    // empty.
    void init()
    {
        sim = std::make_unique<SimController>();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        sim->addNode(1);
        sim->mapRegisters(1, RegisterKind::Holding, 0, 100);
        sim->mapRegisters(1, RegisterKind::Input, 0, 100);
        mb = std::make_unique<ModbusControl>();
        mb->AdapterName = sim->portPath();
        mb->CommSettings = QStringLiteral("19200,N,8,1");
        mb->TimeoutTrans = 300;
        mb->setEnabled(true);
        QCOMPARE(mb->OpenError(), QString());
    }
    void cleanup()
    {
        mb.reset();
        sim.reset();
    }

    // Start addresses carry the kind in their leading digit and are one-based: 40011 reaches
    // holding offset 10 and 30021 input offset 20, as the transaction log checks.
    void reads_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("offset");
        for (const Mode mode : {Mode::Started, Mode::Run}) {
            const char *m = mode == Mode::Started ? "started" : "run";
            QTest::addRow("%s holding", m) << mode << 3 << "40011" << 10;
            QTest::addRow("%s input", m) << mode << 4 << "30021" << 20;
        }
    }
    void reads()
    {
        QFETCH(Mode, mode);
        QFETCH(int, function);
        QFETCH(QString, start);
        QFETCH(int, offset);
        // 0xFFFF and 0 are included so that the full 16-bit range and zero come back unchanged.
        const QVector<quint16> values{0x1234, 0xFFFF, 0, 7};
        for (int i = 0; i < values.size(); ++i)
            function == 3 ? sim->setHolding(1, offset + i, values[i]) : sim->setInput(1, offset + i, values[i]);

        prepare(*mb, function, start, values.size());
        QCOMPARE(transact(*mb, mode), 0);
        QCOMPARE(mb->Result(), 0);
        QVERIFY2(!mb->ResultString().contains(QLatin1String("error"), Qt::CaseInsensitive),
                 qPrintable(mb->ResultString()));
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(mb->AnswerRegister(i), int(values[i]));
        // The register just past the quantity read must be 0, so the answer holds nothing beyond
        // what was asked.
        QCOMPARE(mb->AnswerRegister(values.size()), 0);

        // The simulator log proves that exactly one request went out, with the expected function,
        // zero-based offset and quantity.
        const QVector<Transaction> log = sim->transactions();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].function, function);
        QCOMPARE(log[0].start, offset);
        QCOMPARE(log[0].quantity, int(values.size()));
    }

    void writes_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QVector<int>>("request");
        QTest::addColumn<QVector<quint16>>("written");
        for (const Mode mode : {Mode::Started, Mode::Run}) {
            const char *m = mode == Mode::Started ? "started" : "run";
            // Function 6 sends request register 0 only, whatever MemQty says.
            QTest::addRow("%s single", m) << mode << 6 << 3 << QVector<int>{-2, 5, 6} << QVector<quint16>{0xFFFE};
            // The 99 at request index 3 lies past the quantity of 3 and must not be sent.
            QTest::addRow("%s multiple", m)
                << mode << 16 << 3 << QVector<int>{1, 65535, 3, 99} << QVector<quint16>{1, 65535, 3};
            QTest::addRow("%s multiple, unset registers are 0", m)
                << mode << 16 << 3 << QVector<int>{9} << QVector<quint16>{9, 0, 0};
        }
    }
    void writes()
    {
        QFETCH(Mode, mode);
        QFETCH(int, function);
        QFETCH(int, qty);
        QFETCH(QVector<int>, request);
        QFETCH(QVector<quint16>, written);
        // Offsets 30 to 33 are preloaded with 0x5555 so that the check after the write catches any
        // register written past the expected count.
        for (int i = 0; i < 4; ++i)
            sim->setHolding(1, 30 + i, 0x5555);
        for (int i = 0; i < request.size(); ++i)
            i == 0 ? mb->SetRequestRegister(0, request[0]) : mb->PutRegister(i, request[i]);

        // 40031 addresses holding offset 30.
        prepare(*mb, function, QStringLiteral("40031"), qty);
        QCOMPARE(transact(*mb, mode), 0);
        QVERIFY2(!mb->ResultString().contains(QLatin1String("error"), Qt::CaseInsensitive),
                 qPrintable(mb->ResultString()));
        for (int i = 0; i < written.size(); ++i)
            QCOMPARE(sim->holding(1, 30 + i), written[i]);
        QCOMPARE(sim->holding(1, 30 + written.size()), quint16(0x5555));
        const QVector<Transaction> log = sim->transactions();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].function, function);
        QCOMPARE(log[0].start, 30);
        QCOMPARE(log[0].written, written);
    }

    void identification_data()
    {
        addModes();
        QTest::newRow("started") << Mode::Started;
        QTest::newRow("run") << Mode::Run;
    }
    void identification()
    {
        QFETCH(Mode, mode);
        // Node 12 gets no register maps; it is queried for identification only.
        sim->addNode(12);
        sim->setIdentification(12, SimController::parseIdentification(QStringLiteral("0000000A0203001E")));
        prepare(*mb, 17, QStringLiteral("30001"), 1, QStringLiteral("12"));
        QCOMPARE(transact(*mb, mode), 0);
        // Byte 0 is the count of identification bytes, 8 for the 16 hex digits given, and byte 1
        // equals the node address 12.
        QCOMPARE(mb->AnswerByte(0), 8);
        QCOMPARE(mb->AnswerByte(1), 12);
        QCOMPARE(identificationText(*mb), QStringLiteral("0000000A0203001E"));
        QCOMPARE(sim->transactions().value(0).function, 17);
    }

    void faults_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("settleMs"); // how long a late answer may still come
        for (const Mode mode : {Mode::Started, Mode::Run}) {
            const char *m = mode == Mode::Started ? "started" : "run";
            // The exception rows expect 512 plus the exception number; a delay of 500 overruns the
            // timeout and yields the same code as silence, while a delay of 50 still succeeds.
            QTest::addRow("%s silence", m) << mode << Fault::silence() << 256 << 0;
            QTest::addRow("%s late answer", m) << mode << Fault::delay(500) << 256 << 400;
            QTest::addRow("%s illegal function", m) << mode << Fault::exception(1) << 513 << 0;
            QTest::addRow("%s illegal data address", m) << mode << Fault::exception(2) << 514 << 0;
            QTest::addRow("%s device failure", m) << mode << Fault::exception(4) << 516 << 0;
            QTest::addRow("%s bad CRC", m) << mode << Fault::corruptCrc() << 768 << 0;
            QTest::addRow("%s wrong slave", m) << mode << Fault::wrongSlave() << 768 << 0;
            QTest::addRow("%s short delay", m) << mode << Fault::delay(50) << 0 << 0;
        }
    }
    // Each fault gives its code, the answer holds nothing, and the next transaction is not spoilt by leftovers.
    void faults()
    {
        QFETCH(Mode, mode);
        QFETCH(Fault, fault);
        QFETCH(int, expected);
        QFETCH(int, settleMs);
        // A first good read fills the answer with 111 so that a failed transaction can be seen to
        // clear it.
        sim->setHolding(1, 0, 111);
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        QCOMPARE(transact(*mb, Mode::Run), 0);
        QCOMPARE(mb->AnswerRegister(0), 111);

        // The fault is armed for the next exchange only; the follow-up read below must succeed
        // without it.
        sim->failNext(1, 1, fault);
        QCOMPARE(transact(*mb, mode), expected);
        QCOMPARE(mb->Result(), expected);
        const bool ok = expected == 0;
        // Unlike the read and write tests, this check is case-sensitive and requires "Error"
        // exactly when the code is nonzero.
        QCOMPARE(mb->ResultString().contains(QLatin1String("Error")), !ok);
        QCOMPARE(mb->AnswerRegister(0), ok ? 111 : 0);

        // For the late-answer row the wait lets the stray reply reach the control first, so a
        // stale frame taken as the next answer would show up as 111 instead of 222.
        QTest::qWait(settleMs);
        sim->setHolding(1, 0, 222);
        QCOMPARE(transact(*mb, mode), 0);
        QCOMPARE(mb->AnswerRegister(0), 222);
    }

    void peerGoneIsALineError()
    {
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        // Stopping the simulator after the port opened leaves the request without a peer, and the
        // result is 1280, the same code an unopenable port gives.
        sim->stop();
        QCOMPARE(transact(*mb, Mode::Started), 1280);
        QVERIFY2(mb->ResultString().contains(QLatin1String("Error")), qPrintable(mb->ResultString()));
    }

    void unopenablePort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("settings");
        QTest::newRow("no such device") << "/nonexistent/ttyS9"
                                        << "19200,N,8,1";
        // An empty name here means the live simulator port is reused, so only the
        // semicolon-separated settings can make the open fail.
        QTest::newRow("bad settings") << ""
                                      << "19200;N;8;1";
    }
    void unopenablePort()
    {
        QFETCH(QString, name);
        QFETCH(QString, settings);
        // A local control keeps the one from init untouched.
        ModbusControl other;
        other.AdapterName = name.isEmpty() ? sim->portPath() : name;
        other.CommSettings = settings;
        other.setEnabled(true);
        QVERIFY(!other.OpenError().isEmpty());
        prepare(other, 3, QStringLiteral("40001"), 1);
        // Both modes report 1280, the result text includes the open error, and the simulator never
        // sees a request.
        QCOMPARE(transact(other, Mode::Started), 1280);
        QVERIFY2(other.ResultString().contains(other.OpenError()), qPrintable(other.ResultString()));
        QCOMPARE(transact(other, Mode::Run), 1280);
        QCOMPARE(sim->transactionCount(), 0);
    }

    // The outcome is in place when OnComplete arrives, and the start made while busy never reaches the line.
    void startWhileBusy()
    {
        sim->setHolding(1, 5, 55);
        // The delay keeps the first transaction in flight while the second start is made.
        sim->failNext(1, 1, Fault::delay(200));
        prepare(*mb, 3, QStringLiteral("40006"), 1);
        QVector<int> results;
        QVector<int> answers;
        // The slot reads the answer inside the signal, which proves the outcome is stored before
        // OnComplete is emitted.
        connect(mb.get(), &ModbusControl::OnComplete, this, [&](int r) {
            results << r;
            answers << mb->AnswerRegister(0);
        });
        mb->StartTransaction();
        QVERIFY(mb->Busy());
        mb->StartTransaction();
        // Even the rejected start reports only later, from the event loop.
        QVERIFY(results.isEmpty());
        QTRY_COMPARE(results.size(), 2);
        // The rejection, 1024, arrives before the first transaction's success, and only one
        // request ever reaches the simulator.
        QCOMPARE(results, (QVector<int>{1024, 0}));
        QCOMPARE(answers.last(), 55);
        QVERIFY(!mb->Busy());
        QCOMPARE(mb->Result(), 0);
        QCOMPARE(sim->transactionCount(), 1);
    }

    void disableDuringATransaction()
    {
        sim->failNext(1, 1, Fault::delay(200));
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        QSignalSpy spy(mb.get(), &ModbusControl::OnComplete);
        mb->StartTransaction();
        // Waiting until the simulator has the request makes the disable hit a transaction in
        // progress.
        QVERIFY(sim->waitForTransactions(1, 2000));
        mb->setEnabled(false);
        QVERIFY(!mb->Busy());
        // The wait outlasts the delay of 200, so a late completion would be counted; none may
        // arrive after the disable.
        QTest::qWait(400);
        QCOMPARE(spy.count(), 0);

        // Opened again, the port works as before.
        mb->setEnabled(true);
        QCOMPARE(transact(*mb, Mode::Started), 0);
        mb->ReleasePort();
        QCOMPARE(transact(*mb, Mode::Run), 0); // still enabled: release leaves an open control alone
        mb->setEnabled(false);
        // Only once the control is disabled does ReleasePort leave it unable to transact, giving
        // 1280.
        mb->ReleasePort();
        QCOMPARE(transact(*mb, Mode::Run), 1280);
    }

    // There are no assertions: the test passes if destroying the control while its answer is
    // delayed causes no crash during the wait.
    void destroyedDuringATransaction()
    {
        sim->failNext(1, 1, Fault::delay(200));
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        mb->StartTransaction();
        QVERIFY(sim->waitForTransactions(1, 2000));
        mb.reset();
        QTest::qWait(300);
    }

    void runTransactionHandlesNoEvents()
    {
        sim->setHolding(1, 0, 4321);
        sim->failNext(1, 1, Fault::delay(50));
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        QSignalSpy spy(mb.get(), &ModbusControl::OnComplete);
        bool timerRan = false;
        // A zero-delay timer queued before the blocking call shows that RunTransaction does not
        // run the caller's event loop.
        QTimer::singleShot(0, this, [&timerRan] { timerRan = true; });
        mb->RunTransaction();
        QVERIFY(!timerRan);
        QCOMPARE(mb->Result(), 0);
        QCOMPARE(mb->AnswerRegister(0), 4321);
        // The timer fires only once the test yields, and RunTransaction never emits OnComplete.
        QTRY_VERIFY(timerRan);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);
    }

    // Opening an open port again takes its new properties.
    void reenableTakesNewTimeout()
    {
        // Re-enabling with 100 after 5000 must shorten the timeout: a silent node then times out
        // well under 2500.
        mb->TimeoutTrans = 5000;
        mb->setEnabled(true);
        mb->TimeoutTrans = 100;
        mb->setEnabled(true);
        QCOMPARE(mb->OpenError(), QString());
        // This fault stays in force until it is reset with a default Fault below.
        sim->setFault(1, Fault::silence());
        prepare(*mb, 3, QStringLiteral("40001"), 1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(transact(*mb, Mode::Run), 256);
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        sim->setFault(1, Fault());

        // New line settings applied through another setEnabled still leave the port working.
        mb->CommSettings = QStringLiteral("9600,E,8,1");
        mb->setEnabled(true);
        QCOMPARE(mb->OpenError(), QString());
        QCOMPARE(transact(*mb, Mode::Run), 0);
    }
};

QTEST_MAIN(TestModbusControl)
#include "test_modbuscontrol.moc"
