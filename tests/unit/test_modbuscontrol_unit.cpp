// The Modbus control without a peer: the identification view, requests it refuses, a port it cannot open, and the
// rule that a started transaction never completes inside the start.
#include "platform/modbuscontrol.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using platform::ModbusControl;

namespace {

// A pseudo-terminal nobody answers on: enough to open a port.
class Pty
{
public:
    // m_path is set only when opening, granting and unlocking the pseudo-terminal all succeed. The
    // tests check for an empty path before using it.
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~Pty()
    {
        // Closing the master ends the pseudo-terminal with the object.
        if (m_master >= 0)
            ::close(m_master);
    }
    QString path() const { return m_path; }

private:
    // -1 marks a master that was never opened, so the destructor closes nothing.
    int m_master = -1;
    QString m_path;
};

// A read of 2 registers from 40001 on node 1 passes every check in refusedRequests, so on a port
// that is not open it ends with 1280.
void prepareRead(ModbusControl &mb)
{
    mb.Function_ = 3;
    mb.MemQty = 2;
    mb.MemStart = QStringLiteral("40001");
    mb.NodeAddress = QStringLiteral("1");
}

// Opens up requestRegisters and setOutcome, so the tests can set an answer and read back the
// registers to send without any peer.
class OutcomeControl : public ModbusControl
{
public:
    using ModbusControl::requestRegisters;
    using ModbusControl::setOutcome;
};

} // namespace

class TestModbusControlUnit : public QObject
{
    Q_OBJECT
private slots:
    // The view starts with the number of bytes after the first one, then lists every byte as an
    // unsigned value. For example, one byte 05 gives {0, 5}, and an empty report gives an empty
    // view.
    void answerBytesView_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QVector<int>>("view");
        QTest::newRow("server id and 8 identification bytes")
            << QByteArray::fromHex("010000000401070258")
            << QVector<int>{8, 0x01, 0x00, 0x00, 0x00, 0x04, 0x01, 0x07, 0x02, 0x58};
        QTest::newRow("server id only") << QByteArray::fromHex("05") << QVector<int>{0, 5};
        QTest::newRow("no bytes") << QByteArray() << QVector<int>{};
        QTest::newRow("high bytes stay unsigned") << QByteArray::fromHex("FF80") << QVector<int>{1, 0xFF, 0x80};
    }
    void answerBytesView()
    {
        QFETCH(QByteArray, report);
        QFETCH(QVector<int>, view);
        QCOMPARE(ModbusControl::AnswerBytesView(report), view);
    }

    // The link reads bytes 2 to b + 1 (b = byte 0) as the identification text.
    void identificationOfThePingExample()
    {
        OutcomeControl mb;
        // The arguments here are the result code, the result text, the answer registers and the
        // raw answer bytes.
        mb.setOutcome(0, QStringLiteral("Transaction OK"), {}, QByteArray::fromHex("070000000A0203001E"));
        QString text;
        // AnswerByte indexes the view, so AnswerByte(0) is 8, the count of bytes after the first.
        // The loop therefore takes indexes 2 to 9, which are the eight bytes after 07.
        for (int i = 2; i <= mb.AnswerByte(0) + 1; ++i)
            text += QStringLiteral("%1").arg(mb.AnswerByte(i), 2, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(text, QStringLiteral("0000000A0203001E"));
        QCOMPARE(mb.AnswerByte(1), 7);
        QCOMPARE(mb.AnswerByte(10), 0);
        // An index outside the view gives 0.
        QCOMPARE(mb.AnswerByte(-1), 0);
    }

    void answerAndRequestRegisters()
    {
        OutcomeControl mb;
        mb.setOutcome(0, QString(), {1, 65535}, {});
        QCOMPARE(mb.AnswerRegister(0), 1);
        QCOMPARE(mb.AnswerRegister(1), 65535);
        // A register index outside the answer gives 0.
        QCOMPARE(mb.AnswerRegister(2), 0);
        QCOMPARE(mb.AnswerRegister(-1), 0);
        // Only the low 16 bits are kept: -1 is stored as 0xFFFF and 0x12345 as 0x2345.
        mb.SetRequestRegister(0, -1);
        // Putting at index 2 grows the request to three registers and leaves index 1 at 0.
        mb.PutRegister(2, 0x12345);
        mb.PutRegister(-1, 7);
        // Indexes -1 and 100000 change nothing, so the request stays three registers long.
        mb.PutRegister(100000, 7);
        QCOMPARE(mb.requestRegisters(), (QVector<quint16>{0xFFFF, 0, 0x2345}));
    }

    void refusedRequests_data()
    {
        // 1024 marks a request refused before any port is used. 1280 marks a request that passed
        // the checks but met a port that is not open.
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("expected");
        // The rows accept node 1 to 247. Functions 3, 6 and 16 start from 40001 and function 4
        // from 30001. The rows accept starts up to 105536, reads of 1 to 125 registers, writes of
        // up to 123, and spaces around the start and the node.
        QTest::newRow("node not a number") << 3 << 1 << "40001"
                                           << "x1" << 1024;
        QTest::newRow("node empty") << 3 << 1 << "40001"
                                    << "" << 1024;
        QTest::newRow("broadcast node") << 6 << 1 << "40001"
                                        << "0" << 1024;
        QTest::newRow("node above 247") << 3 << 1 << "40001"
                                        << "248" << 1024;
        QTest::newRow("holding start below base") << 3 << 1 << "40000"
                                                  << "1" << 1024;
        QTest::newRow("input start below base") << 4 << 1 << "30000"
                                                << "1" << 1024;
        QTest::newRow("input base used for holding") << 3 << 1 << "30001"
                                                     << "1" << 1024;
        QTest::newRow("start not a number") << 3 << 1 << "4000l"
                                            << "1" << 1024;
        QTest::newRow("start beyond last register") << 6 << 1 << "105537"
                                                    << "1" << 1024;
        QTest::newRow("read runs past last register") << 3 << 2 << "105536"
                                                      << "1" << 1024;
        QTest::newRow("function 5") << 5 << 1 << "40001"
                                    << "1" << 1024;
        QTest::newRow("function 0") << 0 << 1 << "40001"
                                    << "1" << 1024;
        QTest::newRow("read of 0 registers") << 3 << 0 << "40001"
                                             << "1" << 1024;
        QTest::newRow("read of 126 registers") << 4 << 126 << "30001"
                                               << "1" << 1024;
        QTest::newRow("write of 124 registers") << 16 << 124 << "40001"
                                                << "1" << 1024;
        QTest::newRow("valid read, closed port") << 3 << 125 << " 40001 "
                                                 << " 1 " << 1280;
        QTest::newRow("valid write, closed port") << 16 << 123 << "40001"
                                                  << "247" << 1280;
        QTest::newRow("valid ping, closed port") << 17 << 1 << "30001"
                                                 << "1" << 1280;
        QTest::newRow("read ending on last register, closed port") << 3 << 2 << "105535"
                                                                   << "1" << 1280;
        QTest::newRow("write of last register, closed port") << 6 << 1 << "105536"
                                                             << "1" << 1280;
    }
    // Started: completes later through OnComplete, never inside the start. Run: done on return, without OnComplete.
    void refusedRequests()
    {
        QFETCH(int, function);
        QFETCH(int, qty);
        QFETCH(QString, start);
        QFETCH(QString, node);
        QFETCH(int, expected);

        OutcomeControl mb;
        mb.Function_ = function;
        mb.MemQty = qty;
        mb.MemStart = start;
        mb.NodeAddress = node;
        QVector<int> results;
        // With a direct connection the lambda runs inside the emit itself. So the empty results
        // right after StartTransaction prove that nothing was emitted during the start.
        connect(
            &mb, &ModbusControl::OnComplete, &mb, [&](int r) { results << r; }, Qt::DirectConnection);

        mb.StartTransaction();
        QVERIFY(results.isEmpty());
        QVERIFY(mb.Busy());
        // QTRY_COMPARE keeps processing events, which is when the deferred completion is
        // delivered.
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first(), expected);
        QCOMPARE(mb.Result(), expected);
        QVERIFY(!mb.Busy());
        QVERIFY2(mb.ResultString().contains(QLatin1String("Error")), qPrintable(mb.ResultString()));

        // The outcome is reset first, so the compare after RunTransaction proves that the run set
        // the code again.
        mb.setOutcome(0, QString(), {}, {});
        mb.RunTransaction();
        QCOMPARE(mb.Result(), expected);
        QVERIFY2(mb.ResultString().contains(QLatin1String("Error")), qPrintable(mb.ResultString()));
        // Processing events here shows that RunTransaction queued no late OnComplete.
        QCoreApplication::processEvents();
        QCOMPARE(results.size(), 1);
    }

    // Each start gets its own completion; the one refused for being busy does not end the one under way.
    void startWhileBusyIsRefusedLater()
    {
        ModbusControl mb;
        prepareRead(mb);
        QSignalSpy spy(&mb, &ModbusControl::OnComplete);
        mb.StartTransaction();
        // The second start is refused while the first is still pending.
        mb.StartTransaction();
        QCOMPARE(spy.count(), 0);
        // RunTransaction is expected to report 1024 while that start is pending.
        mb.RunTransaction();
        QCOMPARE(mb.Result(), 1024);
        QTRY_COMPARE(spy.count(), 2);
        // The completions arrive in the order of the starts: the first start's 1280 comes before
        // the refusal's 1024.
        QCOMPARE(spy.at(0).at(0).toInt(), 1280);
        QCOMPARE(spy.at(1).at(0).toInt(), 1024);
        QVERIFY(!mb.Busy());
    }

    void closingDropsTheCompletionOfAStartedTransaction()
    {
        ModbusControl mb;
        prepareRead(mb);
        QSignalSpy spy(&mb, &ModbusControl::OnComplete);
        mb.StartTransaction();
        // Disabling clears Busy at once, and the pending completion is never delivered, as the 50
        // ms wait shows.
        mb.setEnabled(false);
        QVERIFY(!mb.Busy());
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
        // The control is usable again at once.
        mb.StartTransaction();
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.count(), 1);
    }

    void destroyedWithACompletionPending()
    {
        auto *mb = new ModbusControl;
        prepareRead(*mb);
        int completions = 0;
        // The lambda has no context object, so it would run on any emission. A count of 0
        // therefore means nothing was emitted after the delete.
        connect(mb, &ModbusControl::OnComplete, [&completions] { ++completions; });
        mb->StartTransaction();
        delete mb;
        QCoreApplication::processEvents();
        QCOMPARE(completions, 0);
    }

    void openErrors_data()
    {
        // CommSettings has the form baud,parity,data bits,stop bits. Each bad row names the part
        // that fails, and a TimeoutTrans of 0 is refused as well.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("message");
        QTest::newRow("three fields") << "19200,N,8" << 1000 << "not of the form";
        QTest::newRow("empty") << "" << 1000 << "not of the form";
        QTest::newRow("odd baud rate") << "19201,N,8,1" << 1000 << "baud";
        QTest::newRow("baud not a number") << "fast,N,8,1" << 1000 << "baud";
        QTest::newRow("parity X") << "19200,X,8,1" << 1000 << "parity";
        QTest::newRow("9 data bits") << "19200,N,9,1" << 1000 << "data bits";
        QTest::newRow("3 stop bits") << "19200,N,8,3" << 1000 << "stop bits";
        QTest::newRow("no timeout") << "19200,N,8,1" << 0 << "TimeoutTrans";
    }
    void openErrors()
    {
        QFETCH(QString, settings);
        QFETCH(int, timeout);
        QFETCH(QString, message);
        Pty pty;
        QVERIFY(!pty.path().isEmpty());
        ModbusControl mb;
        mb.AdapterName = pty.path();
        mb.CommSettings = settings;
        mb.TimeoutTrans = timeout;
        // Enabling tries to open the port, and the reason it fails is kept in OpenError.
        mb.setEnabled(true);
        QVERIFY2(mb.OpenError().contains(message), qPrintable(mb.OpenError()));
        prepareRead(mb);
        // A run after a failed open ends with 1280, and its result text carries the open error.
        mb.RunTransaction();
        QCOMPARE(mb.Result(), 1280);
        QVERIFY2(mb.ResultString().contains(QLatin1String("Error")), qPrintable(mb.ResultString()));
        QVERIFY2(mb.ResultString().contains(message), qPrintable(mb.ResultString()));

        QSignalSpy spy(&mb, &ModbusControl::OnComplete);
        // A started transaction gets the same 1280, delivered later through OnComplete.
        mb.StartTransaction();
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.at(0).at(0).toInt(), 1280);

        // Put right and enabled again, it opens.
        mb.CommSettings = QStringLiteral("19200,N,8,1");
        mb.TimeoutTrans = 100;
        // Enabling again with valid settings opens the pty and clears OpenError, and disabling
        // leaves it clear.
        mb.setEnabled(true);
        QCOMPARE(mb.OpenError(), QString());
        mb.setEnabled(false);
        QCOMPARE(mb.OpenError(), QString());
    }

    // How a port name becomes a device: the system file's map, a bare name under /dev, a path as it is.
    void portNames_data()
    {
        QTest::addColumn<QString>("adapterName");
        QTest::addColumn<int>("adapter");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("opens");
        // An empty AdapterName falls back to Adapter, read as COM7. "$pty" stands for the pty's
        // full path, and "$bare" for that path without its leading /dev/.
        QTest::newRow("COM number mapped by the system file") << "" << 7 << true << true;
        QTest::newRow("adapter name mapped by the system file") << "COM7" << 0 << true << true;
        QTest::newRow("unmapped COM number") << "" << 7 << false << false;
        QTest::newRow("device path") << "$pty" << 0 << false << true;
        QTest::newRow("bare name under /dev") << "$bare" << 0 << false << true;
        QTest::newRow("missing device") << "/nonexistent/ttyS99" << 0 << false << false;
    }
    void portNames()
    {
        QFETCH(QString, adapterName);
        QFETCH(int, adapter);
        QFETCH(bool, mapped);
        QFETCH(bool, opens);
        Pty pty;
        QVERIFY(!pty.path().isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString systemFile = dir.filePath(QStringLiteral("system.ini"));
        // Unmapped rows write an empty system file, so the lookup finds no COM7 entry.
        const QByteArray map = mapped ? "[SerialPorts]\r\nCOM7=" + pty.path().toLocal8Bit() + "\r\n" : QByteArray();
        QVERIFY(testsupport::writeFile(systemFile, map));

        ModbusControl mb;
        mb.SystemFile = systemFile;
        mb.Adapter = adapter;
        mb.AdapterName = QString(adapterName)
                             .replace(QLatin1String("$pty"), pty.path())
                             .replace(QLatin1String("$bare"), pty.path().mid(5));
        // Lower-case parity and 2 stop bits are accepted.
        mb.CommSettings = QStringLiteral("19200,e,8,2");
        mb.setEnabled(true);
        // The control counts as enabled even when the port failed to open.
        QVERIFY(mb.Enabled());
        QCOMPARE(mb.OpenError().isEmpty(), opens);
        if (!opens) {
            QVERIFY2(mb.OpenError().contains(QLatin1String("cannot open")), qPrintable(mb.OpenError()));
            return;
        }
        // Nobody answers on the pty.
        mb.TimeoutTrans = 50;
        mb.setEnabled(true);
        prepareRead(mb);
        mb.RunTransaction();
        // 256 is the code this test expects when the port opens but nothing answers within
        // TimeoutTrans.
        QCOMPARE(mb.Result(), 256);
        QVERIFY2(mb.ResultString().contains(QLatin1String("Error")), qPrintable(mb.ResultString()));
    }
};

QTEST_MAIN(TestModbusControlUnit)
#include "test_modbuscontrol_unit.moc"
