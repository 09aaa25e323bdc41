// One serial device, one opener: Korvel's Modbus link and the text ports (meters, tester, Senlo) lock the device
// itself, so a second program is refused under any name of it, is told who holds it, and sends nothing.
// The second program is this executable started again as a holder.
#include "platform/devicelock.h"
#include "platform/modbuscontrol.h"
#include "platform/serialcomm.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

using platform::DeviceLock;
using platform::ModbusControl;
using platform::SerialComm;

namespace {

// Opens the device the way the given opener of the program does; empty when it opened, else why not.
struct Opener
{
    SerialComm serial;
    ModbusControl modbus;

    QString open(const QString &kind, const QString &name)
    {
        if (kind == QLatin1String("serial")) {
            serial.setDeviceName(name);
            serial.setBaudRate(9600);
            if (serial.open())
                return QString();
            // A refused port takes no bytes.
            return serial.writeText(QStringLiteral("x")) == 0 ? serial.errorString()
                                                              : QStringLiteral("refused, yet it wrote");
        }
        modbus.AdapterName = name;
        modbus.CommSettings = QStringLiteral("19200,N,8,1");
        modbus.TimeoutTrans = 50;
        modbus.setEnabled(true);
        if (modbus.OpenError().isEmpty())
            return QString();
        // The link polls on: the request is refused here and never reaches the line.
        modbus.Function_ = 3;
        modbus.MemStart = QStringLiteral("40001");
        modbus.NodeAddress = QStringLiteral("1");
        modbus.RunTransaction();
        return modbus.Result() == ModbusControl::ResultPortError ? modbus.OpenError()
                                                                 : QStringLiteral("refused, yet it sent");
    }
};

// The holder program: opens NAME with the opener KIND, says "held" or "refused <why>", and keeps the device until
// its input ends (or it is killed).
int holdDevice(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Opener opener;
    const QString why = opener.open(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::cout << (why.isEmpty() ? std::string("held") : "refused " + why.toStdString()) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

struct Pty
{
    int master = -1;
    QString path;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    // Bytes that reached the line since the last call.
    int received() const
    {
        char buf[256];
        int total = 0;
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return total;
            total += int(n);
        }
    }
};

struct Holder
{
    QProcess process;
    QString said;
    bool start(const QString &kind, const QString &name)
    {
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), kind, name});
        if (!process.waitForStarted(30000))
            return false;
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(30000))
                return false;
        }
        said = QString::fromLocal8Bit(process.readLine()).trimmed();
        return true;
    }
    void end()
    {
        process.closeWriteChannel();
        process.waitForFinished(30000);
    }
    ~Holder()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
};

const QString kProgram = QStringLiteral("test_devicelock");

} // namespace

class TestDeviceLock : public QObject
{
    Q_OBJECT
private slots:
    void bareNameIsBelowDev()
    {
        QCOMPARE(DeviceLock::devicePath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(DeviceLock::devicePath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(DeviceLock::devicePath(QStringLiteral("./ttyX")), QStringLiteral("./ttyX"));
    }

    // Each opener of each program meets the other's lock, whichever of the device's three names each was given.
    void secondProgramRefused_data()
    {
        QTest::addColumn<QString>("holderKind");
        QTest::addColumn<QString>("holderName");
        QTest::addColumn<QString>("secondKind");
        QTest::addColumn<QString>("secondName");
        QTest::newRow("port by path, link by bare name") << "serial"
                                                         << "path"
                                                         << "modbus"
                                                         << "bare";
        QTest::newRow("port by link, link by path") << "serial"
                                                    << "symlink"
                                                    << "modbus"
                                                    << "path";
        QTest::newRow("link by bare name, port by link") << "modbus"
                                                         << "bare"
                                                         << "serial"
                                                         << "symlink";
        QTest::newRow("link by path, port by bare name") << "modbus"
                                                         << "path"
                                                         << "serial"
                                                         << "bare";
        QTest::newRow("link by link, link by bare name") << "modbus"
                                                         << "symlink"
                                                         << "modbus"
                                                         << "bare";
        QTest::newRow("port by bare name, port by path") << "serial"
                                                         << "bare"
                                                         << "serial"
                                                         << "path";
    }
    void secondProgramRefused()
    {
        QFETCH(QString, holderKind);
        QFETCH(QString, holderName);
        QFETCH(QString, secondKind);
        QFETCH(QString, secondName);
        Pty pty;
        QVERIFY(pty.path.startsWith(QLatin1String("/dev/")));
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyLINK"));
        QVERIFY(QFile::link(pty.path, link));
        const auto nameOf = [&](const QString &which) {
            return which == QLatin1String("path") ? pty.path : which == QLatin1String("bare") ? pty.path.mid(5) : link;
        };

        // The other program holds the device; this one is refused, told who, and sends nothing.
        {
            Holder holder;
            QVERIFY(holder.start(holderKind, nameOf(holderName)));
            QCOMPARE(holder.said, QStringLiteral("held"));
            Opener second;
            const QString why = second.open(secondKind, nameOf(secondName));
            const QString who = QStringLiteral("%1 (pid %2)").arg(kProgram).arg(holder.process.processId());
            QVERIFY2(why.contains(QStringLiteral("in use by ") + who), qPrintable(why));
            QCOMPARE(pty.received(), 0);
            // Killed, it lets go of the device: the next open takes it.
            holder.process.kill();
            QVERIFY(holder.process.waitForFinished(30000));
            QCOMPARE(second.open(secondKind, nameOf(secondName)), QString());
        }

        // And the other way round: this program holds, the other is refused and names this one.
        Opener first;
        QCOMPARE(first.open(secondKind, nameOf(secondName)), QString());
        Holder other;
        QVERIFY(other.start(holderKind, nameOf(holderName)));
        QVERIFY2(other.said.startsWith(QLatin1String("refused ")), qPrintable(other.said));
        QVERIFY2(other.said.contains(
                     QStringLiteral("in use by %1 (pid %2)").arg(kProgram).arg(QCoreApplication::applicationPid())),
                 qPrintable(other.said));
        other.end();
        QCOMPARE(pty.received(), 0);
    }

    // Within one program too: a second port on the device is refused, and a port closed lets go of it.
    void closeLetsGo()
    {
        Pty pty;
        Opener a, b;
        QCOMPARE(a.open(QStringLiteral("modbus"), pty.path), QString());
        QVERIFY(b.open(QStringLiteral("serial"), pty.path.mid(5)).contains(QStringLiteral("in use by ")));
        QCOMPARE(b.serial.errorKind(), SerialComm::OpenError::Held);
        a.modbus.setEnabled(false);
        QCOMPARE(b.open(QStringLiteral("serial"), pty.path.mid(5)), QString());
        QVERIFY(!a.open(QStringLiteral("modbus"), pty.path).isEmpty());
        b.serial.close();
        QCOMPARE(a.open(QStringLiteral("modbus"), pty.path), QString());
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0)
        return holdDevice(argc, argv);
    QCoreApplication app(argc, argv);
    TestDeviceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_devicelock.moc"
