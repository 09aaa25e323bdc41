#pragma once
// A serial device held for one opener alone while its port is open: an exclusive advisory lock on the device
// itself, taken before the port opens and given up when it closes (or when the process ends). The serial library's
// own lock goes by the port's name and the Modbus library takes none, so a second program (or a second port of this
// one) given another name of the same device (its /dev path, its bare name, a link to it) would open it beside the
// first and read the first one's answers; this lock is met under every name.

#include <QString>

namespace platform {

class DeviceLock
{
public:
    enum class Result
    {
        Locked,    // held by us now
        Held,      // another opener holds the device
        NotLocked, // nothing there to lock (or no lock to be had): the port's own open decides
    };

    DeviceLock() = default;
    ~DeviceLock() { release(); }
    DeviceLock(const DeviceLock &) = delete;
    DeviceLock &operator=(const DeviceLock &) = delete;

    // Locks the device that device names (a path, or a bare name below /dev). A lock held already is released first.
    Result lock(const QString &device);
    void release();
    bool isLocked() const { return m_fd >= 0; }
    // After Held: who holds the device, "program (pid N)", or "another program" when that cannot be told.
    QString holder() const { return m_holder; }

    // The path a device name opens: a bare name is below /dev, as the serial library takes it.
    static QString devicePath(const QString &device);

private:
    int m_fd = -1;
    QString m_holder;
};

} // namespace platform
