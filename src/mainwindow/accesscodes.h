#pragma once
// The PC-tool window's access codes: settings of the system file's [PCToolAccess], each "salt:hash" where hash
// is the SHA-256 (hex) of the salt followed by the code in UTF-8. A typed text is hashed and compared with each in
// constant time; the codes themselves are never held, logged or shown. scripts/pctool-access-code makes an entry.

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

// The key of an access in [PCToolAccess].
QString KeyName(TAccess access);

// True when entry is "salt:hash" with a salt that is not empty and 64 hexadecimal digits.
bool IsWellFormed(const QString &entry);
// The digest comparison of one entry; false for an entry that is not well formed.
bool Matches(const QString &entry, const QString &typed);

// The access the typed text opens by the system file's entries (None when it opens nothing). An entry that is
// missing or not well formed matches nothing; problems gets one text for each such key.
TAccess Check(const QString &systemFile, const QString &typed, QStringList *problems = nullptr);

} // namespace AccessCodes
