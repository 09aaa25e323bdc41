#include "datalogcsv.h"

#include "helddatalog.h"
#include "platform/filewriter.h"
#include "platform/progress.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace DatalogCsv {

namespace {

// Longest decimal text of a 32-bit integer, sign included.
constexpr qsizetype MaxIntChars = 11;

char *putInt(char *p, int value)
{
    return std::to_chars(p, p + MaxIntChars, value).ptr;
}

// Register values are 16 bit: their texts, each with its ";", are made once per long save and copied as 8 bytes.
class ValueTexts
{
public:
    ValueTexts() : m_cells(65536)
    {
        for (int v = -32768; v < 32768; ++v) {
            Cell &cell = m_cells[std::size_t(v + 32768)];
            char *end = std::to_chars(cell.text, cell.text + sizeof cell.text, v).ptr;
            *end++ = ';';
            cell.size = quint8(end - cell.text);
        }
    }
    // Needs MaxIntChars + 1 bytes free at p.
    char *put(char *p, int value) const
    {
        const unsigned index = unsigned(value) + 32768u;
        if (index >= 65536u) {
            if (value != THeldDatalog::NoValue)
                p = putInt(p, value);
            *p++ = ';';
            return p;
        }
        const Cell &cell = m_cells[index];
        // The whole cell in one copy; its size byte lands past the text, where the next text goes.
        std::memcpy(p, &cell, sizeof cell);
        return p + cell.size;
    }

private:
    struct Cell
    {
        char text[7]; // "-32768;" at most
        quint8 size;
    };
    static_assert(sizeof(Cell) == 8 && sizeof(Cell) <= MaxIntChars + 1, "one copy per value");
    std::vector<Cell> m_cells;
};

// Dates and times are plain ASCII in the program's formats; anything else still goes through the code page.
char *putText(char *p, const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (chars[i].unicode() >= 0x80) {
            const QByteArray encoded = platform::encodeText(text);
            return std::copy(encoded.cbegin(), encoded.cend(), p);
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        *p++ = char(chars[i].unicode());
    return p;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Rows go through a reused buffer of about this size to the sink: a long run never needs its whole file in
// memory, and the buffer's pages stay mapped from chunk to chunk.
constexpr qsizetype ChunkBytes = qsizetype(1) << 20;

// The rows for the first rows held lines, then the trailer line, handed to sink(data, size) in chunks. False as
// soon as the sink refuses a chunk.
template <typename Sink>
bool produce(const THeldDatalog &held, int rows, const QByteArray &trailerBytes, Sink &&sink,
             platform::Progress *progress = nullptr)
{
    rows = std::clamp(rows, 0, held.LineCount());
    const int columns = held.ColumnCount();
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    char *base = chunk.data();
    qsizetype used = 0;
    // The table pays off from a few pages of values on.
    std::optional<ValueTexts> texts;
    if (qint64(rows) * columns >= 65536)
        texts.emplace();
    std::vector<int> values(std::size_t(columns) + 1);
    for (int i = 0; i < rows; ++i) {
        const QString date = held.LineDate(i);
        const QString time = held.LineTime(i);
        // Every character takes at most one byte in the code page.
        const qsizetype worst =
            MaxIntChars + date.size() + time.size() + 3 + qsizetype(columns) * (MaxIntChars + 1) + 2;
        if (used + worst > chunk.size()) {
            if (used > 0 && !sink(base, used))
                return false;
            if (progress && !progress->step(i))
                return false;
            used = 0;
            if (worst > chunk.size()) {
                chunk.resize(worst);
                base = chunk.data();
            }
        }
        char *p = base + used;
        p = putInt(p, i + 1);
        *p++ = ';';
        p = putText(p, date);
        *p++ = ';';
        p = putText(p, time);
        *p++ = ';';
        // Lines that come while a long save handles events may widen the held datalog: its rows stay as wide as
        // they began, but the line must find room.
        if (std::size_t(held.ColumnCount()) + 1 > values.size())
            values.resize(std::size_t(held.ColumnCount()) + 1);
        held.LineValues(i, values.data());
        if (texts) {
            for (int c = 0; c < columns; ++c)
                p = texts->put(p, values[std::size_t(c)]);
        } else {
            for (int c = 0; c < columns; ++c) {
                if (values[std::size_t(c)] != THeldDatalog::NoValue)
                    p = putInt(p, values[std::size_t(c)]);
                *p++ = ';';
            }
        }
        *p++ = '\r';
        *p++ = '\n';
        used = p - base;
    }
    if (used > 0 && !sink(base, used))
        return false;
    return sink(trailerBytes.constData(), trailerBytes.size()) && sink("\r\n", 2);
}

// Creates the file anew through fill; a missing folder is made first (one level). Written beside the old file and
// renamed over it, so a failed save leaves the old one whole.
template <typename Fill> bool replaceFile(const QString &fileName, QString *error, Fill &&fill)
{
    const QString native = QDir::toNativeSeparators(fileName);
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        setError(error, QStringLiteral("Cannot write %1: the folder %2 cannot be created")
                            .arg(native, QDir::toNativeSeparators(folder)));
        return false;
    }
    if (QFileInfo(fileName).isDir()) {
        setError(error, QStringLiteral("Cannot write %1: a folder of that name is in the way").arg(native));
        return false;
    }
    platform::FileWriter file(fileName);
    if (!file.open()) {
        setError(error, file.error());
        return false;
    }
    bool written = false;
    QString reason;
    try {
        written = fill(file) && file.commit();
        reason = file.error();
    } catch (const std::exception &e) {
        reason = QStringLiteral("Cannot write %1: %2").arg(native, QString::fromLocal8Bit(e.what()));
    }
    if (!written) {
        // A fill that stopped by itself (a cancel) leaves no reason of the writer's.
        setError(error, reason.isEmpty() ? QStringLiteral("Cannot write %1").arg(native) : reason);
        file.cancel();
    }
    return written;
}

} // namespace

QString HeaderTrailer(const QStringList &readRequests, const QString &profilePath)
{
    QString trailer = TrailerStart;
    for (const QString &record : readRequests)
        trailer += record;
    trailer += profilePath;
    trailer += QLatin1String("[HeaderEnd]");
    return trailer;
}

QByteArray Build(const THeldDatalog &held, int rows, const QString &trailer)
{
    QByteArray bytes;
    produce(held, rows, platform::encodeText(trailer), [&bytes](const char *data, qsizetype size) {
        if (bytes.capacity() < bytes.size() + size)
            bytes.reserve(std::max(bytes.capacity() * 2, bytes.size() + size));
        bytes.append(data, size);
        return true;
    });
    return bytes;
}

bool WriteFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    return replaceFile(fileName, error, [&bytes](platform::FileWriter &file) { return file.write(bytes); });
}

bool Save(const QString &fileName, const THeldDatalog &held, int rows, const QString &trailer, QString *error,
          platform::Progress *progress)
{
    const QByteArray trailerBytes = platform::encodeText(trailer);
    if (progress)
        progress->setMaximum(std::clamp(rows, 0, held.LineCount()));
    const bool saved = replaceFile(fileName, error, [&](platform::FileWriter &file) {
        return produce(
            held, rows, trailerBytes,
            [&file](const char *data, qsizetype size) {
                if (!file.write(data, size))
                    return false;
                // The disk starts on each chunk while the next one is made.
                file.startToDisk();
                return true;
            },
            progress);
    });
    if (!saved && progress && progress->cancelled())
        setError(
            error,
            QStringLiteral("Saving %1 was cancelled; nothing was written.").arg(QDir::toNativeSeparators(fileName)));
    return saved;
}

QString CsvFileName(const QString &chosen)
{
    // Windows does not tell ".CSV" from ".csv", so neither does the rule.
    if (chosen.contains(QLatin1String(".csv"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(".csv");
}

} // namespace DatalogCsv
