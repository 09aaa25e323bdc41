/*
 * Checks typed access codes against the PBKDF2 entries of the system file's section, and makes new
 * entries. splitEntry is the one parser: FormOf, Matches and ReadEntries accept only what it
 * accepts, and isOldEntry only recognises the old "salt:hash" form so callers can ask for a
 * renewal. Find and Matches derive a key from the typed code's UTF-8 bytes with DeriveKey, compare
 * it with sameKey, and wipe those bytes afterwards.
 */
#include "accesscodes.h"

#include "platform/inifile.h"

#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace AccessCodes {

namespace {

const QString Section = QStringLiteral("PCToolAccess");
const QString Scheme = QStringLiteral("pbkdf2-sha256");
const QString Script = QStringLiteral("scripts/pctool-access-code");
constexpr int KeyBytes = 32;
constexpr int MinSaltBytes = 8;
constexpr int NewSaltBytes = 16;

// A hex field needs a nonzero, even count of digits so that fromHex yields whole bytes; letters
// count in either case.
bool isHex(const QString &text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        const QChar l = c.toLower();
        if (!(l >= QLatin1Char('0') && l <= QLatin1Char('9')) && !(l >= QLatin1Char('a') && l <= QLatin1Char('f')))
            return false;
    }
    return true;
}

struct TEntry
{
    int Iterations = 0;
    QByteArray Salt, Key;
};

// Example: "pbkdf2-sha256:100000:<32 hex digits>:<64 hex digits>" gives 100000 iterations, a
// 16-byte salt and a 32-byte key. Another field count or scheme, an iteration count outside
// MinIterations..MaxIterations, a salt under 8 bytes or a key of any size but 32 fails.
bool splitEntry(const QString &entry, TEntry &parts)
{
    const QStringList fields = entry.trimmed().split(QLatin1Char(':'));
    if (fields.size() != 4 || fields.at(0) != Scheme)
        return false;
    bool ok = false;
    const int iterations = fields.at(1).toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations)
        return false;
    if (!isHex(fields.at(2)) || !isHex(fields.at(3)))
        return false;
    parts.Iterations = iterations;
    parts.Salt = QByteArray::fromHex(fields.at(2).toLatin1());
    parts.Key = QByteArray::fromHex(fields.at(3).toLatin1());
    return parts.Salt.size() >= MinSaltBytes && parts.Key.size() == KeyBytes;
}

// The old form has two fields: a non-empty first one and exactly 64 hex digits (32 bytes) in the
// second.
bool isOldEntry(const QString &entry)
{
    const QStringList fields = entry.trimmed().split(QLatin1Char(':'));
    return fields.size() == 2 && !fields.at(0).isEmpty() && fields.at(1).size() == 2 * KeyBytes && isHex(fields.at(1));
}

// Every byte is looked at whatever the first difference, so the time taken tells nothing about the code.
bool sameKey(const QByteArray &a, const QByteArray &b)
{
    // Keys of different sizes, such as the empty key of a failed derivation, count as different
    // without any comparison.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

QString KeyName(TAccess access)
{
    switch (access) {
    case TAccess::Factory:
        return QStringLiteral("FactoryCode");
    case TAccess::Service:
        return QStringLiteral("ServiceCode");
    case TAccess::MainWindow:
        return QStringLiteral("MainWindowCode");
    case TAccess::None:
        break;
    }
    return QString();
}

// The derived form is tried first, so an entry is OldSha256 only when splitEntry rejects it.
TEntryForm FormOf(const QString &entry)
{
    TEntry parts;
    if (splitEntry(entry, parts))
        return TEntryForm::Derived;
    return isOldEntry(entry) ? TEntryForm::OldSha256 : TEntryForm::Malformed;
}

bool IsWellFormed(const QString &entry)
{
    return FormOf(entry) == TEntryForm::Derived;
}

bool Matches(const QString &entry, const QString &typed)
{
    TEntry parts;
    if (!splitEntry(entry, parts))
        return false;
    // The typed text's UTF-8 bytes are wiped as soon as the derived key has been compared.
    QByteArray code = typed.toUtf8();
    const bool same = sameKey(DeriveKey(code, parts.Salt, parts.Iterations), parts.Key);
    Wipe(code);
    return same;
}

QString MakeEntry(const QString &code, int iterations)
{
    QByteArray salt(NewSaltBytes, '\0');
    // Each new entry gets its own 16 random bytes from the system generator, so the same code
    // gives a different entry each time.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    QByteArray bytes = code.toUtf8();
    const QByteArray key = DeriveKey(bytes, salt, iterations);
    Wipe(bytes);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

QList<TKeyEntry> ReadEntries(const QString &systemFile, QStringList *problems, bool *renew)
{
    const platform::IniFile system(systemFile);
    QList<TKeyEntry> entries;
    if (renew)
        *renew = false;
    // Keys are read in this fixed order, which is the order of the returned entries and of the
    // problem texts.
    for (TAccess access : {TAccess::Factory, TAccess::Service, TAccess::MainWindow}) {
        const QString entry = system.readString(Section, KeyName(access));
        TEntry parts;
        if (splitEntry(entry, parts)) {
            entries.append(TKeyEntry{access, parts.Iterations, parts.Salt, parts.Key});
            continue;
        }
        // An old entry sets renew and gets its own text; it is not added, so it opens nothing.
        if (isOldEntry(entry)) {
            if (renew)
                *renew = true;
            if (problems)
                *problems << QStringLiteral("[%1] %2 of %3 is an old SHA-256 entry and opens nothing: renew it "
                                            "with %4.")
                                 .arg(Section, KeyName(access), systemFile, Script);
            continue;
        }
        // Anything neither derived nor old is reported as missing or malformed.
        if (problems)
            *problems << QStringLiteral("[%1] %2 of %3 is missing or not %4:iterations:salt:key: it opens nothing.")
                             .arg(Section, KeyName(access), systemFile, Scheme);
    }
    return entries;
}

TAccess Find(const QList<TKeyEntry> &entries, QByteArray &code)
{
    TAccess found = TAccess::None;
    // The loop never stops at a match: every entry is derived, and only the first match in key
    // order is kept, so a code that matches both Factory and Service opens Factory.
    for (const TKeyEntry &entry : entries) {
        if (sameKey(DeriveKey(code, entry.Salt, entry.Iterations), entry.Key) && found == TAccess::None)
            found = entry.Access;
    }
    Wipe(code);
    return found;
}

TAccess Check(const QString &systemFile, const QString &typed, QStringList *problems, bool *renew)
{
    const QList<TKeyEntry> entries = ReadEntries(systemFile, problems, renew);
    QByteArray code = typed.toUtf8();
    return Find(entries, code);
}

QByteArray DeriveKey(const QByteArray &code, const QByteArray &salt, int iterations)
{
    // libcrypto keeps its copies of the code (the HMAC key blocks) in its own contexts and cleanses them when it
    // frees them; the code's bytes are only read here.
    QByteArray key(KeyBytes, '\0');
    // libcrypto takes the sizes as int; a return of 1 means the key was derived.
    const int ok = PKCS5_PBKDF2_HMAC(code.constData(), int(code.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                     iterations, EVP_sha256(), KeyBytes, reinterpret_cast<unsigned char *>(key.data()));
    // A failed derivation gives no key, which matches no entry.
    return ok == 1 ? key : QByteArray();
}

void Wipe(QByteArray &bytes)
{
    // An empty array has no bytes to clear.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

QString RenewMessage(const QString &systemFile)
{
    return QStringLiteral("The access codes in [%1] of %2 are stored in an old form that is no longer accepted. "
                          "Make new entries with %3 and replace the lines in the system file.")
        .arg(Section, systemFile, Script);
}

} // namespace AccessCodes
