#pragma once
// The PC-tool window's access codes: settings of the system file's [PCToolAccess], each
// "pbkdf2-sha256:<iterations>:<salt>:<key>" where key is PBKDF2-HMAC-SHA256 of the code in UTF-8 with that salt and
// that many iterations (salt and key hexadecimal, the key 32 bytes). The slow derivation makes a file that is read
// no quick dictionary look-up. A typed text is derived anew for each entry and compared in constant time; the
// codes themselves are never held, logged or shown. scripts/pctool-access-code makes an entry.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace AccessCodes {

// What a typed code opens, in the order the system file lists the keys.
enum class TAccess
{
    None,
    Factory,    // FactoryCode: the Factory page
    Service,    // ServiceCode: the Service page
    MainWindow, // MainWindowCode: the switch to the main window
};

// What an entry is.
enum class TEntryForm
{
    Derived,   // the form above, within its limits
    OldSha256, // "salt:hash", one salted SHA-256: refused, it has to be renewed
    Malformed, // anything else, an empty entry too
};

// The iteration count the script gives a new entry, and the counts an entry may carry: fewer is too weak, more
// would hold up the window for many seconds at each login.
constexpr int DefaultIterations = 100000;
constexpr int MinIterations = 1000;
constexpr int MaxIterations = 1000000;

// The key of an access in [PCToolAccess].
QString KeyName(TAccess access);

TEntryForm FormOf(const QString &entry);
// True when entry has the derived form.
bool IsWellFormed(const QString &entry);
// The comparison of one entry; false for an entry that is not well formed.
bool Matches(const QString &entry, const QString &typed);
// A new entry for code with a random salt (tests make their own entries with it).
QString MakeEntry(const QString &code, int iterations = DefaultIterations);

// One well-formed entry of the system file, split.
struct TKeyEntry
{
    TAccess Access = TAccess::None;
    int Iterations = 0;
    QByteArray Salt, Key;
};

// The well-formed entries of systemFile, in key order. An entry that is missing or not well formed is left out;
// problems gets one text for each such key. renew, when given, is set when an entry has the old SHA-256 form, so
// the caller can tell the user how to renew it.
QList<TKeyEntry> ReadEntries(const QString &systemFile, QStringList *problems = nullptr, bool *renew = nullptr);
// The access the UTF-8 code opens by these entries (None when it opens nothing). Every entry is derived, whatever
// matched, so the time taken does not tell which code was typed. It touches nothing but its arguments, so a worker
// thread may run it; code is wiped (all zero) before it returns.
TAccess Find(const QList<TKeyEntry> &entries, QByteArray &code);
// ReadEntries and Find in one, for the typed text.
TAccess Check(const QString &systemFile, const QString &typed, QStringList *problems = nullptr, bool *renew = nullptr);

// PBKDF2-HMAC-SHA256 of code, 32 bytes (libcrypto's; empty when it fails). Every copy of the code made on the way is
// wiped; code itself is the caller's to wipe.
QByteArray DeriveKey(const QByteArray &code, const QByteArray &salt, int iterations);
// Overwrites the bytes in place with zeros (the size stays).
void Wipe(QByteArray &bytes);

// The message that tells how to renew old entries of systemFile.
QString RenewMessage(const QString &systemFile);

} // namespace AccessCodes
