#include "devicelock.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif
#endif

namespace platform {

namespace {

const QString kSomeone = QStringLiteral("another program");

#ifdef Q_OS_LINUX
QString programOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray all = cmdline.readAll();
        const QString first = QString::fromLocal8Bit(all.left(all.indexOf('\0')));
        if (!first.isEmpty())
            return QFileInfo(first).fileName();
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll().trimmed());
    return QString();
}

// The kernel's table of locks names the process that took each one and the file it is on.
QString holderOf(const QString &path)
{
    struct stat st = {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return kSomeone;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return kSomeone;
    const QString node = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE pid maj:min:inode start end"; a waiter's line has "->" after the number.
        if (f.size() < 6 || f.at(1) != "FLOCK")
            continue;
        if (QString::fromLatin1(f.at(5)).compare(node, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qint64 pid = f.at(4).toLongLong(&ok);
        if (!ok || pid <= 0)
            return kSomeone;
        const QString program = programOf(pid);
        return program.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                                 : QStringLiteral("%1 (pid %2)").arg(program).arg(pid);
    }
    return kSomeone;
}
#else
QString holderOf(const QString &)
{
    return kSomeone;
}
#endif

} // namespace

QString DeviceLock::devicePath(const QString &device)
{
#ifdef Q_OS_UNIX
    if (!device.isEmpty() && !device.startsWith(QLatin1Char('/')) && !device.startsWith(QLatin1String("./")) &&
        !device.startsWith(QLatin1String("../")))
        return QStringLiteral("/dev/") + device;
#endif
    return device;
}

DeviceLock::Result DeviceLock::lock(const QString &device)
{
    release();
    m_holder.clear();
#ifdef Q_OS_UNIX
    const QString path = devicePath(device);
    if (path.isEmpty())
        return Result::NotLocked;
    // No controlling terminal and no wait for a modem line: this descriptor only carries the lock. Not inherited: a
    // program this one starts must not keep the device held after its port has closed.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EBUSY) // EBUSY: opened exclusively by another program
            return Result::NotLocked;
        m_holder = holderOf(path);
        return Result::Held;
    }
    // A lock of the open device, not of its name: every path to the device meets it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (!held)
            return Result::NotLocked;
        m_holder = holderOf(path);
        return Result::Held;
    }
    m_fd = fd;
    return Result::Locked;
#else
    // Windows opens a COM port for one program only.
    Q_UNUSED(device);
    return Result::NotLocked;
#endif
}

void DeviceLock::release()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

} // namespace platform
