/*
 * Writes a file by way of a temporary file beside the target. open() claims a fresh name with an
 * exclusive create, write() appends and counts every byte into m_written, and commit() flushes,
 * compares the size on disk with that count, closes, renames over the target and flushes the
 * folder. Any failure goes through fail(), which keeps the first message, closes the descriptor
 * and deletes the temporary file; after that, open, write and commit return false. Small
 * per-platform wrappers give the POSIX and Windows calls one shape. One process-wide planted fault
 * is checked at the create, write and sync steps.
 */
#include "filewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The planted fault: which step fails, the errno it reports, and how many matching steps still
// pass before it fires (1 means the next one fails).
struct Fault
{
    WriteFault kind = WriteFault::None;
    int errnum = 0;
    int remaining = 0;
};
// One for the whole process, so the nth count runs over every FileWriter and over createNewFile
// together.
Fault g_fault;

// The fault planted for this step, as an errno, or 0.
int plantedFault(WriteFault step)
{
    // A step of another kind never fails. With nth = 3, remaining goes 3→2→1 over the first two
    // matching steps, which pass; from the third on, remaining stays 1 and each returns errnum.
    if (g_fault.kind != step)
        return 0;
    // Like a full disk, the fault lasts once it has come, until the test takes it away.
    if (g_fault.remaining > 1) {
        --g_fault.remaining;
        return 0;
    }
    return g_fault.errnum;
}

QString reasonOf(int errnum)
{
    // Turns an errno into the system's text, decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QByteArray encoded(const QString &path)
{
    // File names reach the POSIX calls in the encoding Qt uses for file names.
    return QFile::encodeName(path);
}

#ifdef Q_OS_WIN
int openNew(const QString &path)
{
    // _O_EXCL makes the create fail with EEXIST when the name is taken, so no two writers share a
    // name; _O_BINARY keeps the bytes free of newline translation.
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
}
qint64 writeSome(int fd, const char *data, qint64 size)
{
    // _write takes an unsigned count, so one call writes at most 1 GiB; the loop in
    // FileWriter::write calls again for the rest.
    return ::_write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}
int syncFile(int fd)
{
    // _commit flushes the file's data to the disk, the Windows counterpart of fsync.
    return ::_commit(fd);
}
qint64 sizeOnDisk(int fd)
{
    struct _stat64 info = {};
    return ::_fstat64(fd, &info) == 0 ? qint64(info.st_size) : -1;
}
int closeFile(int fd)
{
    return ::_close(fd);
}
bool renameOver(const QString &from, const QString &to)
{
    // MOVEFILE_REPLACE_EXISTING lets the move go over the old target; MOVEFILE_WRITE_THROUGH
    // returns only once the move is on disk, so syncFolder has nothing left to do here.
    return ::MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
void syncFolder(const QString &) {}
#else
int openNew(const QString &path)
{
    int fd;
    // Retries when a signal interrupts the open; O_CLOEXEC keeps the descriptor out of child
    // processes, and the umask narrows 0666.
    do
        fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}
qint64 writeSome(int fd, const char *data, qint64 size)
{
    qint64 n;
    // Retries on EINTR only; a partial count is returned as is and the caller loops for the rest.
    do
        n = ::write(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    return n;
}
int syncFile(int fd)
{
    return ::fsync(fd);
}
qint64 sizeOnDisk(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
}
int closeFile(int fd)
{
    return ::close(fd);
}
bool renameOver(const QString &from, const QString &to)
{
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}
// The rename itself reaches the disk only with its folder.
void syncFolder(const QString &folder)
{
    // A folder that cannot be opened is left unsynced; the rename has already succeeded by then.
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#endif

// Makes each temporary name of this process different; it is atomic so writers on several threads
// draw distinct numbers.
std::atomic<unsigned> g_serial{0};

} // namespace

FileWriter::FileWriter(const QString &path) : m_path(path) {}

FileWriter::~FileWriter()
{
    cancel();
}

// Keeps the first error only, so a later failure does not overwrite the message of the step that
// broke. Every failure also drops the temporary file, leaving the target as it was.
bool FileWriter::fail(const QString &what, int errnum)
{
    if (!m_failed) {
        m_failed = true;
        const QString native = QDir::toNativeSeparators(m_path);
        m_error = errnum ? QStringLiteral("Cannot write %1: %2 (%3)").arg(native, what, reasonOf(errnum))
                         : QStringLiteral("Cannot write %1: %2").arg(native, what);
    }
    removeTemporary();
    return false;
}

// Closes first, because on Windows a file that is still open cannot be removed. commit() clears
// m_temporary after its rename, so this never deletes the new target.
void FileWriter::removeTemporary()
{
    if (m_fd >= 0) {
        closeFile(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}

bool FileWriter::open()
{
    // Calling it again opens nothing new: an open writer returns true and a failed one false.
    if (m_fd >= 0 || m_failed)
        return !m_failed;
    const QFileInfo target(m_path);
    if (m_path.isEmpty())
        return fail(QStringLiteral("no file name"), 0);
    if (target.isDir())
        return fail(QStringLiteral("a folder of that name is in the way"), 0);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder)), 0);
    if (const int planted = plantedFault(WriteFault::Create))
        return fail(QStringLiteral("the file cannot be created"), planted);
    // The name starts with a dot and carries the pid and a serial; for folder/app.ini, pid 4711
    // and serial 3 it is folder/.app.ini.4711-3.tmp. EEXIST only means the name is taken, so up to
    // 100 serials are tried.
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate = folder + QLatin1String("/.") + target.fileName() +
                                  QStringLiteral(".%1-%2.tmp").arg(QCoreApplication::applicationPid()).arg(++g_serial);
        const int fd = openNew(candidate);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = candidate;
#ifndef Q_OS_WIN
            // A file written anew keeps who may read it.
            struct stat old = {};
            // Only when the target exists; otherwise the new file keeps the mode that open and the
            // umask gave it. 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file type.
            if (::stat(encoded(m_path).constData(), &old) == 0)
                ::fchmod(fd, old.st_mode & 07777);
#endif
            return true;
        }
        // Any other error ends the attempt at once.
        if (errno != EEXIST)
            return fail(QStringLiteral("the file cannot be created"), errno);
    }
    return fail(QStringLiteral("no temporary name is free beside it"), EEXIST);
}

bool FileWriter::write(const char *data, qint64 size)
{
    // Opens on the first write when open() was not called.
    if (m_failed || (m_fd < 0 && !open()))
        return false;
    while (size > 0) {
        if (const int planted = plantedFault(WriteFault::Write))
            return fail(QStringLiteral("writing failed after %1 bytes").arg(m_written), planted);
        // writeSome may take fewer bytes than asked; the loop advances past what was taken and
        // asks again for the rest.
        const qint64 n = writeSome(m_fd, data, size);
        if (n < 0)
            return fail(QStringLiteral("writing failed after %1 bytes").arg(m_written), errno);
        // A write that takes nothing would loop forever, so it is reported as a full disk.
        if (n == 0)
            return fail(QStringLiteral("writing stopped after %1 bytes").arg(m_written), ENOSPC);
        data += n;
        size -= n;
        m_written += n;
    }
    return true;
}

void FileWriter::startToDisk()
{
#ifdef __linux__
    // Hands over only the bytes written since the last call: with 4096 written and 1024 started,
    // the range of 3072 bytes from 1024 goes, and m_started becomes 4096. Elsewhere than Linux
    // this does nothing.
    if (m_fd >= 0 && !m_failed && m_written > m_started) {
        ::sync_file_range(m_fd, m_started, m_written - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
#endif
}

bool FileWriter::commit()
{
    if (m_failed || (m_fd < 0 && !open()))
        return false;
    if (const int planted = plantedFault(WriteFault::Sync))
        return fail(QStringLiteral("the data did not reach the disk"), planted);
    if (syncFile(m_fd) != 0)
        return fail(QStringLiteral("the data did not reach the disk"), errno);
    // Compares the size the file system reports with the bytes counted, catching a file that holds
    // less than was written.
    const qint64 onDisk = sizeOnDisk(m_fd);
    if (onDisk != m_written)
        return fail(QStringLiteral("the disk holds %1 of %2 bytes").arg(onDisk).arg(m_written), 0);
    // m_fd is cleared before the close, so fail() does not close the same descriptor a second time
    // when close fails.
    const int fd = m_fd;
    m_fd = -1;
    if (closeFile(fd) != 0)
        return fail(QStringLiteral("closing failed"), errno);
    // On failure, fail() removes the temporary file and the target stays as it was.
    if (!renameOver(m_temporary, m_path))
        return fail(QStringLiteral("the new file cannot replace the old one"), errno);
    // Cleared at once so that cancel() in the destructor leaves the new target alone.
    m_temporary.clear();
    // The folder flush is not checked: the data and the rename are done by then.
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void FileWriter::cancel()
{
    removeTemporary();
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    FileWriter writer(path);
    // Stops at the first false; error() then holds the message of the step that failed.
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.error();
    return false;
}

NewFile createNewFile(const QString &path, QString *error)
{
    // Shares the Create fault with FileWriter::open, so a planted create fault also fails here and
    // counts toward nth.
    if (const int planted = plantedFault(WriteFault::Create)) {
        if (error)
            *error = reasonOf(planted);
        return NewFile::Failed;
    }
    const int fd = openNew(path);
    if (fd < 0) {
        // errno is copied before reasonOf and the other calls can change it.
        const int errnum = errno;
        if (error)
            *error = reasonOf(errnum);
        return errnum == EEXIST ? NewFile::Exists : NewFile::Failed;
    }
    // Only the name is claimed; the empty file stays in place.
    closeFile(fd);
    return NewFile::Created;
}

bool canCreateFile(const QString &path, QString *error)
{
    if (createNewFile(path, error) != NewFile::Created)
        return false;
    // The probe file is removed again. A name that is taken already gives false, with the system's
    // text for EEXIST.
    QFile::remove(path);
    return true;
}

bool fileInUse(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    QFile file(path);
    // A file that cannot be opened for reading and writing counts as in use; this includes a
    // read-only file.
    if (!file.open(QIODevice::ReadWrite))
        return true;
    bool locked = false;
#ifdef Q_OS_UNIX
    // Other programs on POSIX only keep us out with locks; look at both kinds without holding one.
    const int fd = file.handle();
    // flock fails when another holder has the lock; a lock we get is dropped at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = true;
    else
        ::flock(fd, LOCK_UN);
    if (!locked) {
        // F_GETLK asks whether a write lock over the whole file (l_len 0 means to the end) would
        // conflict, and takes none. l_type comes back F_UNLCK when no lock is in the way.
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;
        if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
            locked = true;
    }
#endif
    file.close();
    return locked;
}

void injectWriteFault(WriteFault fault, int errnum, int nth)
{
    // An nth below 1 counts as 1, so the first step of that kind fails.
    g_fault = Fault{fault, errnum, std::max(nth, 1)};
}

void clearWriteFault()
{
    // A default Fault has kind None, which no step asks for, so nothing fails.
    g_fault = Fault();
}

} // namespace platform
