#pragma once
// Serial port names as the system lists them ("COM3"), and what device each name opens.

#include <QString>
#include <QStringList>

namespace platform {

// The [SerialPorts] keys of the system file, in file order, then every port the machine has that the section
// does not already map, in a stable order (their device paths). A missing file or section just gives fewer names.
QStringList SerialPortNames(const QString &systemFile);
// The device a port name opens: the [SerialPorts] value for the name (case-insensitive), a path as it is, or the
// name itself for the serial library to resolve.
QString ResolveSerialPort(const QString &name, const QString &systemFile);
// The port name a CommAdapter setting stands for: "COM" + the number its digits make ("1", "COM01" and "COM 1" all
// name COM1), or a device path as it is. Empty when it names no port (no digits, or 0).
QString AdapterPortName(const QString &commAdapter);
// Whether two devices (as ResolveSerialPort gives them) are one port: the same character device (its device
// number), the same file (a link and its target), or, for a device that is not there, the same path.
bool SameSerialDevice(const QString &deviceA, const QString &deviceB);

} // namespace platform
