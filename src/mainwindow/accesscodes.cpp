#include "accesscodes.h"

#include "platform/inifile.h"

#include <QCryptographicHash>

namespace AccessCodes {

namespace {

const QString Section = QStringLiteral("PCToolAccess");
constexpr int DigestHexLength = 64;

bool splitEntry(const QString &entry, QByteArray &salt, QByteArray &digest)
{
    const QString text = entry.trimmed();
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QString hex = text.mid(colon + 1);
    if (hex.size() != DigestHexLength)
        return false;
    for (const QChar c : hex) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return false;
    }
    salt = text.left(colon).toUtf8();
    digest = QByteArray::fromHex(hex.toLatin1());
    return digest.size() == DigestHexLength / 2;
}

// Every byte is looked at whatever the first difference, so the time taken tells nothing about the code.
bool sameDigest(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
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

bool IsWellFormed(const QString &entry)
{
    QByteArray salt, digest;
    return splitEntry(entry, salt, digest);
}

bool Matches(const QString &entry, const QString &typed)
{
    QByteArray salt, digest;
    if (!splitEntry(entry, salt, digest))
        return false;
    QByteArray input = salt + typed.toUtf8();
    const QByteArray computed = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    input.fill('\0');
    return sameDigest(computed, digest);
}

TAccess Check(const QString &systemFile, const QString &typed, QStringList *problems)
{
    const platform::IniFile system(systemFile);
    TAccess found = TAccess::None;
    // Every entry is hashed, also after a match, so the time taken does not tell which code was typed.
    for (TAccess access : {TAccess::Factory, TAccess::Service, TAccess::MainWindow}) {
        const QString entry = system.readString(Section, KeyName(access));
        if (!IsWellFormed(entry)) {
            if (problems)
                *problems << QStringLiteral("[%1] %2 of %3 is missing or not salt:hash (SHA-256): it opens nothing.")
                                 .arg(Section, KeyName(access), systemFile);
            continue;
        }
        if (Matches(entry, typed) && found == TAccess::None)
            found = access;
    }
    return found;
}

} // namespace AccessCodes
