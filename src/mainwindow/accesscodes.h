#pragma once
// The PC-tool window's access codes: settings of the system file's [PCToolAccess], each
// "pbkdf2-sha256:<iterations>:<salt>:<key>" where key is PBKDF2-HMAC-SHA256 of the code in UTF-8 with that salt and
// that many iterations (salt and key hexadecimal, the key 32 bytes). The slow derivation makes a file that is read
// no quick dictionary look-up. A typed text is derived anew for each entry and compared in constant time; the
// codes themselves are never held, logged or shown. scripts/pctool-access-code makes an entry.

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

// The access the typed text opens by the system file's entries (None when it opens nothing). An entry that is
// missing or not well formed matches nothing; problems gets one text for each such key. renew, when given, is set
// when an entry has the old SHA-256 form, so the caller can tell the user how to renew it.
TAccess Check(const QString &systemFile, const QString &typed, QStringList *problems = nullptr, bool *renew = nullptr);

// The message that tells how to renew old entries of systemFile.
QString RenewMessage(const QString &systemFile);

} // namespace AccessCodes
