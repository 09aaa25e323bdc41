#include "portlock.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace bootloader {

PortLock::Result PortLock::lock(const QString &device)
{
    release();
#ifdef Q_OS_UNIX
    // The serial library's rule for a bare name.
    const QString path = device.startsWith(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
    // No controlling terminal and no wait for a modem line: this descriptor only carries the lock.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY ? Result::Held : Result::NotLocked; // EBUSY: opened exclusively by another program
    // A lock of the open device, not of its name: every path to the device meets it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::Held : Result::NotLocked;
    }
    m_fd = fd;
    return Result::Locked;
#else
    // Windows opens a COM port for one program only.
    Q_UNUSED(device);
    return Result::NotLocked;
#endif
}

void PortLock::release()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

} // namespace bootloader
