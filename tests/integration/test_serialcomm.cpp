// The text port on a pseudo-terminal: what a write reports, the code page on the wire, and a port that goes away
// under it (the peer's side closed, as when a USB adapter is pulled).

#include "platform/serialcomm.h"
#include "platform/timer.h"
#include "ptyport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <poll.h>
#include <unistd.h>

namespace {
QByteArray readFor(int fd, int ms)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
    }
    return got;
}
} // namespace

class TestSerialComm : public QObject
{
    Q_OBJECT
private slots:
    void closedPortWritesNothing()
    {
        platform::SerialComm comm;
        QCOMPARE(comm.writeText(QStringLiteral("*IDN?\n")), 0);
        QCOMPARE(comm.writeBytes(QByteArray("x")), 0);
        QVERIFY(comm.waitWritten(10));
    }

    void writesReportTheirCountInTheWindowsCodePage()
    {
        QString slave, error;
        const int master = sim::openPtyMaster(slave, &error);
        QVERIFY2(master >= 0, qPrintable(error));
        platform::SerialComm comm;
        comm.setDeviceName(slave);
        QVERIFY2(comm.open(), qPrintable(comm.errorString()));
        QCOMPARE(comm.writeText(QStringLiteral("Gr\u00FC\u00DFe \u20AC\n")), 8);
        QVERIFY(comm.waitWritten(2000));
        comm.close();
        QCOMPARE(readFor(master, 300), QByteArray("Gr\xFC\xDF"
                                                  "e \x80\n"));

        QVERIFY(comm.open());
        const QByteArray answer("\x80 ok\n");
        sim::writeAllNonBlocking(master, answer, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(comm.bufferedCount(), 5, 3000);
        QCOMPARE(comm.readAllText(), QStringLiteral("\u20AC ok\n"));

        // The text read ends at a first NUL; what came after it is read with it and dropped.
        sim::writeAllNonBlocking(master, QByteArray("U=1\0junk", 9), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(comm.bufferedCount(), 9, 3000);
        QCOMPARE(comm.readText(), QStringLiteral("U=1"));
        QCOMPARE(comm.bufferedCount(), 0);
        ::close(master);
    }

    // A write into a port whose other side is gone fails, closes the port and says so once; the port is tried again
    // no sooner than a second later (scaled), and opens again once a device is behind its name.
    void aLostPortIsClosedAndReopenedAtMostOnceASecond()
    {
        platform::setTimeScale(0.2); // a second is 200 ms
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("COM2"));
        QString slave, error;
        const int master = sim::openPtyMaster(slave, &error);
        QVERIFY2(master >= 0, qPrintable(error));
        QVERIFY(QFile::link(slave, link));
        platform::SerialComm comm;
        QSignalSpy lost(&comm, &platform::SerialComm::portLost);
        comm.setDeviceName(link);
        QVERIFY2(comm.open(), qPrintable(comm.errorString()));
        QCOMPARE(comm.writeText(QStringLiteral("VAL:PWR?\r\n")), 10);
        QVERIFY(comm.waitWritten(2000));
        const qint64 written = comm.writtenCount();

        // As a pulled adapter: the device and its name go (a freed pty number is soon someone else's).
        ::close(master);
        QVERIFY(QFile::remove(link));
        QTRY_VERIFY_WITH_TIMEOUT(comm.writeText(QStringLiteral("VAL:PWR?\r\n")) == 0 && comm.isLost(), 5000);
        QVERIFY(!comm.isOpen());
        QCOMPARE(lost.count(), 1);
        QVERIFY(!comm.lostReason().isEmpty());
        QCOMPARE(comm.writtenCount(), written); // nothing counted as sent
        QCOMPARE(comm.writeText(QStringLiteral("ma0\r")), 0);

        // Right after the loss no attempt is made; then one try, which fails, and none again right after it.
        const int opens = comm.openCount();
        QVERIFY(!comm.reopenIfLost());
        QCOMPARE(comm.openCount(), opens);
        const auto tryAgain = [&] {
            comm.reopenIfLost();
            return comm.openCount() > opens;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tryAgain(), 5000);
        QVERIFY(comm.isLost());
        const int tried = comm.openCount();
        QVERIFY(!comm.reopenIfLost());
        QCOMPARE(comm.openCount(), tried);
        QCOMPARE(lost.count(), 1);

        // A device behind the name again: the next due try opens it.
        const int again = sim::openPtyMaster(slave, &error);
        QVERIFY2(again >= 0, qPrintable(error));
        QVERIFY(QFile::link(slave, link));
        QTRY_VERIFY_WITH_TIMEOUT(comm.reopenIfLost(), 5000);
        QVERIFY(!comm.isLost());
        QCOMPARE(comm.writeText(QStringLiteral("ok\n")), 3);
        QVERIFY(comm.waitWritten(2000));
        QCOMPARE(readFor(again, 300), QByteArray("ok\n"));
        comm.close();
        ::close(again);
        platform::setTimeScale(1.0);
    }

    // A closed port is no lost one: it is not opened behind the caller's back.
    void aClosedPortStaysClosed()
    {
        platform::SerialComm comm;
        QVERIFY(!comm.reopenIfLost());
        QCOMPARE(comm.openCount(), 0);
        QVERIFY(!comm.isLost());
    }
};

QTEST_GUILESS_MAIN(TestSerialComm)
#include "test_serialcomm.moc"
