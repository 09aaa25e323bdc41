#pragma once
// A serial device held for this loader alone while its port is open: an exclusive advisory lock on the device
// itself, taken before the port opens. The serial library's own lock goes by the port's name, so a second loader
// given another name of the same device (its /dev path, a link to it) would open it beside the first and read the
// first one's responses; this lock is met under every name.

#include <QString>

namespace bootloader {

class PortLock
{
public:
    enum class Result
    {
        Locked,    // held by us now
        Held,      // another program holds the device
        NotLocked, // nothing there to lock (or no lock to be had): the port's own open decides
    };

    PortLock() = default;
    ~PortLock() { release(); }
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

    // Locks the device that device names (a path, or a bare name below /dev). A lock held already is released first.
    Result lock(const QString &device);
    void release();
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace bootloader
