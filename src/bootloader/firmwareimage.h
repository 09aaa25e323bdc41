#pragma once
// The firmware file as it is sent: read whole and checked once, when it is chosen, so that what goes to the target
// after the erase is the file as it was then. A file cut, replaced or unreadable later changes nothing sent, and a
// file that cannot be read whole is refused before the target has been touched.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace bootloader {

struct FirmwareImage
{
    QString path;
    QByteArray bytes;
    // Why the file cannot be sent, in the words the programming logs; empty when it can.
    QString problem;

    bool usable() const { return problem.isEmpty(); }

    static FirmwareImage read(const QString &path);
    // The same from a device already open for reading; its size() is what the whole file holds.
    static FirmwareImage read(QIODevice &file, const QString &path);
};

} // namespace bootloader
