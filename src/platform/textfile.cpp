#include "textfile.h"

#include "filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {

const char kCodecName[] = "windows-1252";

// 0x80-0x9F are where Windows-1252 differs from Latin-1. The five unassigned bytes map to the C1 controls of the
// same number, so every byte survives a read and a write.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t tableChar(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte);
}

QString tableDecode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes)
        *out++ = QChar(tableChar(uchar(c)));
    return text;
}

int tableByte(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == ch)
            return 0x80 + i;
    }
    return -1;
}

QByteArray tableEncode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A character outside the code page is one "?", even when it takes a surrogate pair.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int b = ch.isSurrogate() ? -1 : tableByte(ch.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

// The system codec is used only when it agrees with the code page on every byte both ways; otherwise the table.
bool codecUsable()
{
    static const bool usable = [] {
        QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
        QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
        if (!decoder.isValid() || !encoder.isValid())
            return false;
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString expected = tableDecode(all);
        const QString decoded = decoder.decode(all);
        const QByteArray encoded = encoder.encode(expected);
        return decoded == expected && encoded == all && !decoder.hasError() && !encoder.hasError();
    }();
    return usable;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFile(path, bytes, error);
}

QByteArray joinLines(const QStringList &lines, bool utf8)
{
    QString text;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return utf8 ? text.toUtf8() : encodeText(text);
}

} // namespace

QString decodeWindows1252(const QByteArray &bytes)
{
    if (!codecUsable())
        return tableDecode(bytes);
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Bom))
        return QString::fromUtf8(bytes.constData() + Utf8Bom.size(), bytes.size() - Utf8Bom.size());
    return decodeWindows1252(bytes);
}

QByteArray encodeText(const QString &text)
{
    if (codecUsable()) {
        QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        // The codec writes its own substitute for a missing character and drops lone surrogates; one byte per
        // character and no error means neither happened.
        if (!encoder.hasError() && bytes.size() == text.size())
            return bytes;
    }
    return tableEncode(text);
}

bool readTextFile(const QString &path, QString &text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(nativePath(path), file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(nativePath(path), file.errorString()));
        return false;
    }
    text = decodeText(bytes);
    return true;
}

bool readTextLines(const QString &path, QStringList &lines, QString *error)
{
    QString text;
    if (!readTextFile(path, text, error))
        return false;
    lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start);
        if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return true;
}

bool writeTextLines(const QString &path, const QStringList &lines, QString *error)
{
    return replaceFile(path, joinLines(lines, false), error);
}

bool writeTextFile(const QString &path, const QString &text, QString *error)
{
    return replaceFile(path, encodeText(text), error);
}

bool appendTextLines(const QString &path, const QStringList &lines, QString *error)
{
    // Appended by writing the file anew, so a failure leaves the older lines whole.
    QByteArray bytes;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, QStringLiteral("Cannot write %1: %2").arg(nativePath(path), file.errorString()));
            return false;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            setError(error, QStringLiteral("Cannot write %1: %2").arg(nativePath(path), file.errorString()));
            return false;
        }
    }
    // Appending keeps the file's own encoding, and never glues the first new line onto an unfinished last one.
    const bool utf8 = bytes.startsWith(Utf8Bom);
    if (bytes.size() > (utf8 ? Utf8Bom.size() : 0) && !lines.isEmpty() && !bytes.endsWith('\n') &&
        !bytes.endsWith('\r'))
        bytes += "\r\n";
    bytes += joinLines(lines, utf8);
    return writeFile(path, bytes, error);
}

QString claimNewFileName(const QString &base, const QString &extension, const QString &own)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base + extension : base + QStringLiteral("_%1").arg(n) + extension;
        if (!own.isEmpty() && name == own)
            return name;
        if (QFileInfo::exists(name))
            continue;
        // An exclusive create fails on a file that came meanwhile: the next number is tried.
        const NewFile made = createNewFile(name);
        if (made == NewFile::Created)
            return name;
        if (made == NewFile::Exists || QFileInfo::exists(name))
            continue;
        return name;
    }
}

void releaseFileName(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        QFile::remove(path);
}

} // namespace platform
