/*
 * Reads and writes INI files while keeping every byte outside the changed value. The file is split
 * into RawLine records of byte offsets and parsed into Section lists with a case-folded index, and
 * that cache is kept until the file's modification time or size changes. Every lookup goes through
 * load(), so it picks up changes made on disk. A write rereads the bytes on disk and then edits
 * one value, inserts one entry or appends one section. It writes the whole file through writeFile
 * and reparses its own result into the cache. The encoding is UTF-8 when the file starts with the
 * BOM, else Windows-1252.
 */
#include "inifile.h"

#include "filewriter.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// One line of the file as byte offsets, so that a write can replace exactly the bytes of one value.
struct RawLine
{
    enum Kind
    {
        Blank,
        Comment,
        Header,
        Entry,
        // A non-blank line that is no comment or header and holds no '=': the parser ignores it,
        // and writes keep it.
        Other
    };
    Kind kind = Blank;
    qsizetype start = 0;
    qsizetype contentEnd = 0; // before the line end
    qsizetype end = 0;        // after the line end
    qsizetype nameStart = 0;  // section name of a header, key of an entry
    qsizetype nameEnd = 0;
    // The value offsets mean something only for Entry lines; for other lines they stay 0.
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Searches only [from, to), so a '=' or ']' beyond the trimmed content is not found.
qsizetype indexIn(const QByteArray &bytes, char c, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (bytes.at(i) == c)
            return i;
    }
    return -1;
}

void classify(const QByteArray &bytes, RawLine &line)
{
    // s and t trim spaces and tabs at both ends; only these two count as blank.
    qsizetype s = line.start;
    qsizetype t = line.contentEnd;
    while (s < t && isBlank(bytes.at(s)))
        ++s;
    while (t > s && isBlank(bytes.at(t - 1)))
        --t;
    if (s == t) {
        line.kind = RawLine::Blank;
    } else if (bytes.at(s) == ';') {
        line.kind = RawLine::Comment;
    } else if (bytes.at(s) == '[') {
        line.kind = RawLine::Header;
        // A header without ']' takes the rest of the line as its name, so '[Main' names Main; text
        // after ']' is ignored.
        const qsizetype close = indexIn(bytes, ']', s + 1, t);
        line.nameStart = s + 1;
        line.nameEnd = close < 0 ? t : close;
    } else {
        // The first '=' splits key from value, so 'a=b=c' has key a and value b=c.
        const qsizetype eq = indexIn(bytes, '=', s, t);
        if (eq < 0) {
            line.kind = RawLine::Other;
            return;
        }
        line.kind = RawLine::Entry;
        line.nameStart = s;
        line.nameEnd = eq;
        line.valueStart = eq + 1;
        line.valueEnd = t;
    }
    // The value is trimmed here on the left only, because its right end is already t; a header's
    // value fields stay 0.
    while (line.nameStart < line.nameEnd && isBlank(bytes.at(line.nameStart)))
        ++line.nameStart;
    while (line.nameEnd > line.nameStart && isBlank(bytes.at(line.nameEnd - 1)))
        --line.nameEnd;
    while (line.valueStart < line.valueEnd && isBlank(bytes.at(line.valueStart)))
        ++line.valueStart;
}

// Lines end with CR LF, LF or a lone CR, the same rule the text reader uses.
QVector<RawLine> splitLines(const QByteArray &bytes, qsizetype from)
{
    QVector<RawLine> lines;
    const qsizetype n = bytes.size();
    qsizetype pos = from;
    while (pos < n) {
        RawLine line;
        line.start = pos;
        qsizetype e = pos;
        while (e < n && bytes.at(e) != '\r' && bytes.at(e) != '\n')
            ++e;
        line.contentEnd = e;
        // 'a\r\nb' gives one line ending at 3 and 'b' ending at 4; a last line without a line end
        // ends at the file's size.
        if (e < n)
            line.end = (bytes.at(e) == '\r' && e + 1 < n && bytes.at(e + 1) == '\n') ? e + 2 : e + 1;
        else
            line.end = n;
        classify(bytes, line);
        lines << line;
        pos = line.end;
    }
    return lines;
}

// Decodes pieces of one file in that file's encoding.
class PieceDecoder
{
public:
    // Only a leading UTF-8 BOM selects UTF-8; any other file, an empty one included, is read as
    // Windows-1252.
    explicit PieceDecoder(const QByteArray &bytes) : m_bytes(bytes), m_utf8(bytes.startsWith(Utf8Bom))
    {
        // Windows-1252 is one character per byte, so the whole file is decoded once and cut by byte offsets.
        if (!m_utf8)
            m_text = decodeWindows1252(bytes);
    }
    bool utf8() const { return m_utf8; }
    qsizetype bodyStart() const { return m_utf8 ? Utf8Bom.size() : 0; }
    QString piece(qsizetype from, qsizetype to) const
    {
        if (m_utf8)
            return QString::fromUtf8(m_bytes.constData() + from, to - from);
        // When the decoded text has one character per byte, byte offsets are character offsets;
        // otherwise the piece is decoded on its own.
        if (m_text.size() == m_bytes.size())
            return m_text.mid(from, to - from);
        return decodeWindows1252(m_bytes.mid(from, to - from));
    }
    QByteArray encode(const QString &text) const { return m_utf8 ? text.toUtf8() : encodeText(text); }

private:
    // A reference: the decoder must not outlive the byte array it was made from.
    const QByteArray &m_bytes;
    bool m_utf8;
    QString m_text;
};

// Names compare trimmed and case-folded, so [Main] and [ main ] are one section.
QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

bool parseHex(QStringView digits, quint32 &out)
{
    if (digits.isEmpty())
        return false;
    quint64 v = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + d;
        // Stops past 32 bits: eight F digits give 0xFFFFFFFF, and nine fail.
        if (v > 0xFFFFFFFFu)
            return false;
    }
    out = quint32(v);
    return true;
}

// Decimal with an optional sign, or hexadecimal after "0x" or "$". Hexadecimal is a 32-bit pattern, so
// "$FFFFFFFF" is -1; a decimal number outside the int range is not a number.
bool parseInteger(const QString &text, int &out)
{
    QStringView s(text);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == QLatin1Char('+') || s.front() == QLatin1Char('-'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || s.startsWith(QLatin1Char('$'))) {
        quint32 v;
        if (!parseHex(s.mid(s.front() == QLatin1Char('$') ? 1 : 2), v))
            return false;
        // The sign applies to the bit pattern: '-$1' gives -1, and '$FFFFFFFF' gives -1 through
        // the int conversion.
        out = int(negative ? 0u - v : v);
        return true;
    }
    if (s.isEmpty())
        return false;
    // The magnitude may reach 2147483648 only when negative, so -2147483648 is accepted and
    // 2147483648 is not.
    const qint64 limit = negative ? qint64(2147483648LL) : qint64(2147483647LL);
    qint64 v = 0;
    for (const QChar ch : s) {
        if (ch.unicode() < '0' || ch.unicode() > '9')
            return false;
        v = v * 10 + (ch.unicode() - '0');
        if (v > limit)
            return false;
    }
    out = int(negative ? -v : v);
    return true;
}

// Names and values that would change the file's structure when written.
QString invalidReason(const QString &section, const QString &key, const QString &value)
{
    const auto hasLineBreak = [](const QString &s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
    };
    // A ']' would end the header early, a '=' would split the key, and a key starting with ';' or
    // '[' would read back as a comment or a header.
    if (section.isEmpty() || section.contains(QLatin1Char(']')) || hasLineBreak(section))
        return QStringLiteral("invalid section name \"%1\"").arg(section);
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';')) ||
        key.startsWith(QLatin1Char('[')) || hasLineBreak(key))
        return QStringLiteral("invalid key name \"%1\"").arg(key);
    if (hasLineBreak(value))
        return QStringLiteral("value of %1 holds a line break").arg(key);
    return QString();
}

// The file's first line end sets the style of added lines; a file without one gets CR LF.
QByteArray lineEndOf(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n')
            return QByteArrayLiteral("\n");
        if (bytes.at(i) == '\r')
            return i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? QByteArrayLiteral("\r\n")
                                                                   : QByteArrayLiteral("\r");
    }
    return QByteArrayLiteral("\r\n");
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) {}

void IniFile::load() const
{
    const QFileInfo info(m_fileName);
    const bool exists = info.isFile();
    // A missing file has a null stamp and size -1, and that state is cached until the file
    // appears.
    const QDateTime stamp = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    // Reparses only when the stamp or size differs from the last load.
    if (m_loaded && stamp == m_loadedStamp && size == m_loadedSize)
        return;
    QByteArray bytes;
    if (exists) {
        QFile file(m_fileName);
        // An unreadable file reads like a missing one: every lookup gives its default.
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    parse(bytes);
    m_loadedStamp = stamp;
    m_loadedSize = size;
    m_loaded = true;
}

void IniFile::parse(const QByteArray &bytes) const
{
    m_sections.clear();
    m_sectionIndex.clear();
    const PieceDecoder decoder(bytes);
    Section *current = nullptr;
    // Entries before the first header are dropped, since current is still null.
    for (const RawLine &line : splitLines(bytes, decoder.bodyStart())) {
        if (line.kind == RawLine::Header) {
            const QString name = decoder.piece(line.nameStart, line.nameEnd);
            const QString key = folded(name);
            int index = m_sectionIndex.value(key, -1);
            // A repeated header joins the first section of that name, and its entries are appended
            // there.
            if (index < 0) {
                index = int(m_sections.size());
                m_sectionIndex.insert(key, index);
                m_sections.append(Section{name, {}, {}});
            }
            current = &m_sections[index];
        } else if (line.kind == RawLine::Entry && current) {
            const QString key = decoder.piece(line.nameStart, line.nameEnd);
            const QString foldedKey = folded(key);
            // Duplicate keys are all kept in entries, and readSection lists each, but lookups find
            // the first.
            if (!current->firstEntry.contains(foldedKey))
                current->firstEntry.insert(foldedKey, int(current->entries.size()));
            current->entries.append(Entry{key, decoder.piece(line.valueStart, line.valueEnd)});
        }
    }
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    load();
    const int index = m_sectionIndex.value(folded(section), -1);
    return index < 0 ? nullptr : &m_sections.at(index);
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const int index = s->firstEntry.value(folded(key), -1);
    return index < 0 ? nullptr : &s->entries.at(index);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Entry *e = findEntry(section, key);
    int value;
    // A value that is not a number gives def, as a missing one does.
    return e && parseInteger(e->value, value) ? value : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const Entry *e = findEntry(section, key);
    int value;
    // Any non-zero number is true; text such as 'true' is not a number and gives def.
    return e && parseInteger(e->value, value) ? value != 0 : def;
}

QStringList IniFile::readSections() const
{
    load();
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = findSection(section)) {
        keys.reserve(s->entries.size());
        for (const Entry &e : s->entries)
            keys << e.key;
    }
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList lines;
    if (const Section *s = findSection(section)) {
        lines.reserve(s->entries.size());
        for (const Entry &e : s->entries)
            lines << e.key + QLatin1Char('=') + e.value;
    }
    return lines;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names are trimmed before the check, matching how parse() reads them back.
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    const QString reason = invalidReason(sectionName, keyName, value);
    m_lastError.clear();
    if (!reason.isEmpty()) {
        m_lastError = QStringLiteral("Cannot write %1: %2, nothing written").arg(m_fileName, reason);
        qWarning("%s", qPrintable(m_lastError));
        return false;
    }

    // Always from the bytes on disk, never from the cache, so a change made by someone else is not undone.
    QByteArray bytes;
    const bool exists = QFileInfo(m_fileName).exists();
    if (exists) {
        QFile file(m_fileName);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // A file that exists but cannot be read is not overwritten, since its content would be
        // lost.
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            m_lastError = QStringLiteral("Cannot write %1: it cannot be read (%2)").arg(m_fileName, file.errorString());
            return false;
        }
    }

    const PieceDecoder decoder(bytes);
    const QVector<RawLine> lines = splitLines(bytes, decoder.bodyStart());
    const QString wantedSection = folded(sectionName);
    const QString wantedKey = folded(keyName);

    // The first matching key anywhere in the section (all its occurrences), else the end of its first occurrence.
    int header = -1;
    int lastNonBlank = -1;
    int found = -1;
    bool inSection = false;
    bool inFirst = false;
    // The loop ends at the first match. inFirst marks only the section's first header, and
    // lastNonBlank follows its last non-blank line, so a new key goes after the section's content
    // and before the blank lines that part it from the next section.
    for (int i = 0; i < lines.size() && found < 0; ++i) {
        const RawLine &line = lines.at(i);
        if (line.kind == RawLine::Header) {
            inSection = folded(decoder.piece(line.nameStart, line.nameEnd)) == wantedSection;
            inFirst = inSection && header < 0;
            if (inFirst) {
                header = i;
                lastNonBlank = i;
            }
            continue;
        }
        if (inFirst && line.kind != RawLine::Blank)
            lastNonBlank = i;
        if (inSection && line.kind == RawLine::Entry &&
            folded(decoder.piece(line.nameStart, line.nameEnd)) == wantedKey)
            found = i;
    }

    const QByteArray eol = lineEndOf(bytes, decoder.bodyStart());
    const QByteArray entryLine = decoder.encode(keyName) + '=' + decoder.encode(value);
    QByteArray result = bytes;
    if (found >= 0) {
        const RawLine &line = lines.at(found);
        // Only the value's bytes change: '  Speed = 9600' written as 19200 becomes '  Speed =
        // 19200', with spacing and key case kept.
        result.replace(line.valueStart, line.valueEnd - line.valueStart, decoder.encode(value));
    } else if (header >= 0) {
        const RawLine &line = lines.at(lastNonBlank);
        // When that line is the file's last and lacks a line end, one is added before the new
        // entry.
        const QByteArray separator = line.end == line.contentEnd ? eol : QByteArray();
        result.insert(line.end, separator + entryLine + eol);
    } else {
        // A new section goes at the end, after a line end when the file's last line lacks one.
        if (bytes.size() > decoder.bodyStart() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
            result += eol;
        result += '[' + decoder.encode(sectionName) + ']' + eol + entryLine + eol;
    }

    // An unchanged value writes nothing, so the file's stamp stays; a missing file is still
    // created.
    if (exists && result == bytes)
        return true;
    QString error;
    if (!writeFile(m_fileName, result, &error)) {
        m_lastError = error;
        qWarning("%s: cannot write: %s", qPrintable(m_fileName), qPrintable(error));
        return false;
    }
    // The cache takes the written bytes and the new stamp and size, so the next read does not
    // reload the file.
    parse(result);
    const QFileInfo info(m_fileName);
    m_loadedStamp = info.lastModified();
    m_loadedSize = info.size();
    m_loaded = true;
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace platform
