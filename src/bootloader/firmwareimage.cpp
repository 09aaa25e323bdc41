/*
 * Loads a firmware file's bytes into a FirmwareImage. On failure, the image gets a problem text
 * instead of bytes. The path overload opens the file and hands it to the device overload, which
 * reads it in chunks and rejects an empty result or any mismatch with the size taken before
 * reading.
 */
#include "firmwareimage.h"

#include <QFile>

namespace bootloader {

FirmwareImage FirmwareImage::read(const QString &path)
{
    QFile file(path);
    // An empty path or a failed open returns an image with only the path and the problem set.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        FirmwareImage image;
        image.path = path;
        image.problem = QStringLiteral("File ") + path + QStringLiteral(" not found");
        return image;
    }
    return read(file, path);
}

FirmwareImage FirmwareImage::read(QIODevice &file, const QString &path)
{
    FirmwareImage image;
    image.path = path;
    // Taken before reading so it can be compared with what was actually read. For example, a
    // reported size of 10000 with 8192 bytes read gives "only 8192 of its 10000 bytes".
    const qint64 size = file.size();
    QByteArray bytes;
    // Read to the end, never trusting one read call to return everything it could.
    char chunk[4096];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            image.problem = QStringLiteral("Error accessing file ") + path + QStringLiteral(": ") + file.errorString();
            return image;
        }
        if (got == 0)
            break;
        bytes.append(chunk, int(got));
    }
    // An empty file counts as a failure as well, even though its size matches.
    if (bytes.isEmpty()) {
        image.problem = QStringLiteral("Error accessing file ") + path;
        return image;
    }
    // A file that changed while it was read is neither the old one nor the new one.
    if (bytes.size() < size) {
        image.problem = QStringLiteral("Error accessing file %1: only %2 of its %3 bytes could be read")
                            .arg(path)
                            .arg(bytes.size())
                            .arg(size);
        return image;
    }
    if (bytes.size() > size) {
        image.problem = QStringLiteral("Error accessing file %1: it grew from %2 to %3 bytes while it was read")
                            .arg(path)
                            .arg(size)
                            .arg(bytes.size());
        return image;
    }
    image.bytes = bytes;
    return image;
}

} // namespace bootloader
