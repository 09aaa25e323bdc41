#pragma once
// The one way the programs write a file. The bytes go to a temporary file beside the target; every write is
// checked, then the flush to the disk and the size the disk holds, and only then is the temporary file renamed over
// the target. On any failure the temporary file goes, the older file stays byte for byte, and the error names the
// file and what failed. QSaveFile is not used: Debian's Qt 6.4 commits a 0-byte file on a full disk and says true.

#include <QByteArray>
#include <QString>

namespace platform {

class FileWriter
{
public:
    explicit FileWriter(const QString &path);
    ~FileWriter(); // not committed: the temporary file goes, the target stays as it was
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Creates the temporary file. False with error() set when it cannot be made.
    bool open();
    // Appends bytes; false with error() set on any short or failed write, and every later call fails too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Asks the disk to start on what was written so far, so the final flush has little left to wait for. Only a
    // start: commit() still checks that all of it reached the disk.
    void startToDisk();
    // Flush to the disk, size check, rename over the target. False with error() set; the target then stays.
    bool commit();
    // Stops without touching the target.
    void cancel();

    QString error() const { return m_error; }
    qint64 written() const { return m_written; }

private:
    bool fail(const QString &what, int errnum);
    void removeTemporary();

    QString m_path;
    QString m_temporary;
    QString m_error;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_started = 0;
    bool m_failed = false;
};

// The whole file in one go through FileWriter. False with error set ("Cannot write <file>: <reason>").
bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Makes an empty file that no one else has (exclusive create): the way a free name is claimed.
enum class NewFile
{
    Created,
    Exists,
    Failed,
};
NewFile createNewFile(const QString &path, QString *error = nullptr);

// Whether a new file could be made at path now: made and removed again. False with error set to why not.
bool canCreateFile(const QString &path, QString *error = nullptr);

// Whether another program has the file: false when it does not exist; true when it cannot be opened for
// reading and writing or another program holds a lock on it. Opens it for a moment and writes nothing.
bool fileInUse(const QString &path);

// Tests only: writes fail as on a full disk or in a read-only folder, where a test cannot make either (a test run
// as root writes into any folder). From the nth step of that kind on (counted over every FileWriter of the
// process), every such step fails until clearWriteFault().
enum class WriteFault
{
    None,
    Create, // the temporary file cannot be made
    Write,  // the nth write (counted from 1) fails
    Sync,   // the flush to the disk fails
};
void injectWriteFault(WriteFault fault, int errnum, int nth = 1);
void clearWriteFault();

} // namespace platform
