// The text port on a pseudo-terminal: what a write reports and the code page on the wire.

#include "platform/serialcomm.h"
#include "ptyport.h"

#include <QElapsedTimer>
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
};

QTEST_GUILESS_MAIN(TestSerialComm)
#include "test_serialcomm.moc"
