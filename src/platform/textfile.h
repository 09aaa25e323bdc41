#pragma once
// Every text file of the system is Windows-1252 with CR LF line ends; a UTF-8 BOM marks a UTF-8 file.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Bytes of a system text file to text: UTF-8 when the bytes start with a UTF-8 BOM, else Windows-1252.
QString decodeText(const QByteArray &bytes);
// The UTF-8 byte order mark a text file may start with.
inline const QByteArray Utf8Bom("\xEF\xBB\xBF");
// Text to Windows-1252 bytes; a character the code page lacks becomes "?".
QByteArray encodeText(const QString &text);
// Windows-1252 bytes to text, without looking for a BOM: for pieces of a file whose encoding is already known.
QString decodeWindows1252(const QByteArray &bytes);

// Whole file as text. False (and error set) when the file cannot be read.
bool readTextFile(const QString &path, QString &text, QString *error = nullptr);
// The file's lines without their line ends (CR LF, LF or a lone CR); a final line end adds no empty line.
bool readTextLines(const QString &path, QStringList &lines, QString *error = nullptr);

// Writes each line followed by CR LF, replacing the file. False (and error set) on failure.
bool writeTextLines(const QString &path, const QStringList &lines, QString *error = nullptr);
// Writes the text as it stands (no line end added), replacing the file.
bool writeTextFile(const QString &path, const QString &text, QString *error = nullptr);
// Appends each line followed by CR LF, creating the file when it is missing.
bool appendTextLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// A name for a new file that no file has: base + extension, else the first free of base + "_2" + extension, "_3" ...
// The file is created empty at once, so a second program choosing in the same second takes the next number. own is a
// file the caller wrote itself and may write again (a datalog renewing its partial file): it is given back as it is.
// Where nothing can be created (a folder that cannot be written) the first name no file has is given, and the
// caller's write tells why it fails.
QString claimNewFileName(const QString &base, const QString &extension, const QString &own = QString());
// A claimed name whose write failed: its empty file goes again, so it takes no name from a later file.
void releaseFileName(const QString &path);

} // namespace platform
