/*
 * Builds the list of serial port names from the system file's [SerialPorts] section followed by
 * the machine's own ports, maps a name to the device it opens, turns a CommAdapter setting into a
 * COM name, and tells whether two device names stand for one port. SerialPortNames and
 * ResolveSerialPort read the same section through IniFile; SameSerialDevice compares the
 * identities deviceIdentity derives, which on POSIX come from stat.
 */
#include "serialports.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace platform {

namespace {
const QString kSection = QStringLiteral("SerialPorts");
}

QStringList SerialPortNames(const QString &systemFile)
{
    QStringList names;
    QStringList mappedDevices;
    if (!systemFile.isEmpty()) {
        const IniFile ini(systemFile);
        for (const QString &line : ini.readSectionValues(kSection)) {
            // A line without '=' gives eq of -1, so both the name and the mapped device become the
            // whole trimmed line.
            const int eq = line.indexOf(QLatin1Char('='));
            const QString name = line.left(eq).trimmed();
            // Keys are kept once, compared without case; the first one in the file wins.
            if (name.isEmpty() || names.contains(name, Qt::CaseInsensitive))
                continue;
            names << name;
            mappedDevices << line.mid(eq + 1).trimmed();
        }
    }
    QStringList found;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        found << info.systemLocation();
    std::sort(found.begin(), found.end());
    for (const QString &device : found) {
        // A found device is left out when some key already maps to that exact path or a key is the
        // path itself.
        if (!mappedDevices.contains(device) && !names.contains(device))
            names << device;
    }
    return names;
}

QString ResolveSerialPort(const QString &name, const QString &systemFile)
{
    const QString trimmed = name.trimmed();
    if (!systemFile.isEmpty()) {
        const IniFile ini(systemFile);
        const QString device = ini.readString(kSection, trimmed);
        // An empty value, or no entry at all, falls back to the trimmed name.
        if (!device.isEmpty())
            return device;
    }
    return trimmed;
}

QString AdapterPortName(const QString &commAdapter)
{
    const QString trimmed = commAdapter.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    QString digits;
    // Digits are gathered from anywhere in the text: "COM01" gives "01", hence 1 and "COM1". Too
    // many digits make toInt fail, which gives an empty name.
    for (const QChar c : trimmed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok && number > 0 ? QStringLiteral("COM%1").arg(number) : QString();
}

namespace {

// What a device stands for, to compare two names of it: /dev/serial/by-id/... and /dev/ttyUSB0 give the same.
QString deviceIdentity(const QString &device)
{
    QString path = device.trimmed();
#ifdef Q_OS_WIN
    // Drops the "\\.\" prefix and upper-cases, so "\\.\com3" and "COM3" compare equal.
    if (path.startsWith(QLatin1String("\\\\.\\")))
        path = path.mid(4);
    return path.toUpper();
#else
    // A bare name such as "ttyUSB0" is looked up under /dev when that file exists there.
    if (!path.isEmpty() && !QDir::isAbsolutePath(path) && QFileInfo::exists(QStringLiteral("/dev/") + path))
        path = QStringLiteral("/dev/") + path;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        // Character devices compare by device number, so a /dev/serial/by-id link and its
        // /dev/ttyUSB0 target match; other files compare by filesystem and inode.
        if (S_ISCHR(info.st_mode))
            return QStringLiteral("device %1").arg(quint64(info.st_rdev));
        return QStringLiteral("file %1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
    }
    // A path that cannot be stat'ed compares by its cleaned absolute form.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#endif
}

} // namespace

bool SameSerialDevice(const QString &deviceA, const QString &deviceB)
{
    // An empty name matches nothing, not even another empty name.
    if (deviceA.trimmed().isEmpty() || deviceB.trimmed().isEmpty())
        return false;
    return deviceIdentity(deviceA) == deviceIdentity(deviceB);
}

} // namespace platform
