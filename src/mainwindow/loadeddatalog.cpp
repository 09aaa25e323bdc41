/*
 * Reads datalog CSV files in fixed-size pieces, as UTF-8 when a file starts with a BOM and as
 * Windows-1252 otherwise. Each data line's fields go to the caller's sample function, and only its
 * date and time are kept. TShortTexts stores those texts compactly: a Latin-1 text of up to 11
 * characters fits in a 12-byte cell, and any other text goes to a hash keyed by its index.
 * readFile holds each line back until the next line end is found, so that a file's last line can
 * be checked for the trailer start before it is taken as data. A file that cannot be opened or
 * read is recorded in Errors, its lines are dropped and the read goes on with the next file; only
 * a step that returns false stops the whole read.
 */
#include "loadeddatalog.h"

#include "datalogcsv.h"
#include "link/apptools.h"
#include "platform/progress.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

QString cannotRead(const QString &file, const QString &reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(file), reason);
}

} // namespace

// ---- TShortTexts

void TShortTexts::append(QStringView text)
{
    Cell cell;
    const qsizetype n = text.size();
    // Fits only when there are at most 11 characters, all below 0x100; a 12-character text, or one
    // with any wider character, goes apart.
    bool inCell = n <= CellChars;
    for (qsizetype i = 0; inCell && i < n; ++i) {
        const char16_t ch = text[i].unicode();
        inCell = ch < 0x100;
        // A wide character is still copied, truncated, but the cell is then marked Apart, so those
        // bytes are never read.
        cell.text[i] = char(ch);
    }
    if (inCell) {
        cell.size = std::uint8_t(n);
    } else {
        cell.size = Apart;
        // size() is still the new cell's index here, because the cell is pushed only afterwards.
        m_apart.insert(size(), text.toString());
    }
    m_cells.push_back(cell);
}

QString TShortTexts::value(qsizetype index) const
{
    if (index < 0 || index >= size())
        return QString();
    const Cell &cell = m_cells[std::size_t(index)];
    if (cell.size == Apart)
        return m_apart.value(index);
    return QString::fromLatin1(cell.text, cell.size);
}

void TShortTexts::clear()
{
    // Swapped out, so a large file's memory goes back at once.
    std::vector<Cell>().swap(m_cells);
    m_apart.clear();
}

void TShortTexts::truncate(qsizetype count)
{
    if (count >= size())
        return;
    // Hash entries of the dropped cells are removed, so they are not counted in MemoryBytes and
    // are not left behind for indices that are used again later.
    for (qsizetype i = std::max<qsizetype>(count, 0); i < size(); ++i) {
        if (m_cells[std::size_t(i)].size == Apart)
            m_apart.remove(i);
    }
    m_cells.resize(std::size_t(std::max<qsizetype>(count, 0)));
}

std::size_t TShortTexts::MemoryBytes() const
{
    // Counts capacity, so reserved but unused cells are included. Each apart text is estimated as
    // its key, a QString and 2 bytes per UTF-16 unit.
    std::size_t bytes = m_cells.capacity() * sizeof(Cell);
    for (auto it = m_apart.cbegin(); it != m_apart.cend(); ++it)
        bytes += sizeof(qsizetype) + sizeof(QString) + std::size_t(it.value().size()) * 2;
    return bytes;
}

// ---- TLoadedDatalog

qint64 TLoadedDatalog::CountLines(const QStringList &files, platform::Progress &progress)
{
    return CountLines(files, [&progress](qint64 done) { return progress.step(done); });
}

qint64 TLoadedDatalog::CountLines(const QStringList &files, const StepFn &step)
{
    qint64 lines = 0;
    const qint64 piece = DefaultPieceBytes;
    QByteArray buffer(piece, Qt::Uninitialized);
    for (const QString &name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue; // the read tells why
        qint64 got = 0;
        // Raw bytes are counted, so the encoding does not matter; a line ended by CR alone is not
        // counted. step(0) only gives a chance to cancel.
        while ((got = file.read(buffer.data(), piece)) > 0) {
            lines += std::count(buffer.constData(), buffer.constData() + got, '\n');
            if (!step(0))
                return lines;
        }
        // Added once for every file that opens, whether or not it ends with a line end.
        ++lines; // a last line without a line end
    }
    return lines;
}

bool TLoadedDatalog::Read(const QStringList &files, qint64 expectedLines, platform::Progress &progress,
                          const SampleFn &sample)
{
    const StepFn step = [&progress](qint64 done) { return progress.step(done); };
    return Read(files, expectedLines, step, sample);
}

bool TLoadedDatalog::Read(const QStringList &files, qint64 expectedLines, const StepFn &step, const SampleFn &sample)
{
    // Reserves only the date and time cells; the sample function keeps its own storage.
    Dates.reserve(expectedLines);
    Times.reserve(expectedLines);
    for (const QString &file : files) {
        if (!readFile(file, step, sample))
            return false;
    }
    return true;
}

void TLoadedDatalog::TakeLines(const QStringList &lines, const SampleFn &sample)
{
    Dates.reserve(Dates.size() + lines.size());
    Times.reserve(Times.size() + lines.size());
    for (const QString &line : lines)
        takeLine(line, sample);
    if (!lines.isEmpty())
        LastLine = lines.last();
}

void TLoadedDatalog::takeLine(QStringView line, const SampleFn &sample)
{
    // Without quotes a field is the text between two ";" and needs no copy, and the fields after the last one
    // anybody reads are not looked at; a line with quotes is read as the live lines are.
    m_fields.clear();
    const QChar *d = line.data();
    const qsizetype n = line.size();
    // At least three fields, so that date (1) and time (2) are always split. With FieldsRead 2,
    // "7;d;t;x" gives "7", "d", "t" and stops.
    const qsizetype limit = std::max(FieldsRead, 3);
    bool quoted = false;
    qsizetype start = 0, i = 0;
    for (; i < n; ++i) {
        const QChar c = d[i];
        if (c == QLatin1Char(';')) {
            m_fields.append(QStringView(d + start, i - start));
            start = i + 1;
            if (m_fields.size() == limit)
                break;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            break;
        }
    }
    if (quoted) {
        m_fields.clear();
        // Kept in members so that the views passed to sample stay valid for the whole call.
        m_quoted = line.toString();
        m_parsed = AppTools::ParseFields(m_quoted);
        for (const QString &field : std::as_const(m_parsed))
            m_fields.append(QStringView(field));
    } else if (i == n) {
        // Reached only when the scan ended without a break; the text after the last ";" is the
        // final field.
        m_fields.append(QStringView(d + start, n - start));
    }
    const int index = LineCount();
    if (index == 0)
        FirstDate = m_fields.value(1).toString();
    // A line with fewer fields stores empty texts.
    Dates.append(m_fields.value(1));
    Times.append(m_fields.value(2));
    sample(m_fields, index);
}

bool TLoadedDatalog::readFile(const QString &name, const StepFn &step, const SampleFn &sample)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Errors << cannotRead(name, file.errorString());
        // Returns true, so Read goes on with the next file.
        return true;
    }
    const int linesBefore = LineCount();
    // Saved so that a failed read can remove every line of this file again.
    const QString lastBefore = LastLine, firstBefore = FirstDate;
    const qint64 piece = std::max<qint64>(PieceBytes, 1);
    QByteArray buffer(piece, Qt::Uninitialized);
    std::optional<QStringDecoder> utf8;
    if (file.peek(platform::Utf8Bom.size()) == platform::Utf8Bom) {
        // The UTF-8 decoder keeps its state between pieces, so a character split across two pieces
        // is joined. A Windows-1252 byte is always one character, so that decoding needs no state.
        utf8.emplace(QStringDecoder::Utf8);
        file.read(platform::Utf8Bom.size());
    }
    bool eof = false;
    QString carry;
    // The line before the one being looked at: only a line that has one after it is sure to be data.
    QStringView lastTaken;
    while (!eof) {
        const qint64 got = file.read(buffer.data(), piece);
        if (got < 0) {
            Errors << cannotRead(name, file.errorString());
            Dates.truncate(linesBefore);
            Times.truncate(linesBefore);
            LastLine = lastBefore;
            FirstDate = firstBefore;
            return true;
        }
        // A read of 0 bytes runs one last pass over the carried text alone, with eof set.
        eof = got == 0;
        const QByteArray bytes = QByteArray::fromRawData(buffer.constData(), got);
        const QString work = carry + (utf8 ? QString(utf8->decode(bytes)) : platform::decodeWindows1252(bytes));
        const QChar *d = work.constData();
        const qsizetype n = work.size();
        qsizetype lineStart = 0, heldStart = -1, heldLength = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = d[i];
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                continue;
            // Stopping here carries the CR into the next piece, so a CR LF split between two
            // pieces still counts as one line end.
            if (c == QLatin1Char('\r') && i + 1 == n && !eof)
                break; // perhaps the first half of a CR LF
            const qsizetype length = i - lineStart;
            if (c == QLatin1Char('\r') && i + 1 < n && d[i + 1] == QLatin1Char('\n'))
                ++i;
            // A held line is taken only once another line end follows it. For the piece "a\nb\nc":
            // a is held, then taken at the second line end, b is held, and "b\nc" is carried into
            // the next piece.
            if (heldStart >= 0) {
                lastTaken = QStringView(d + heldStart, heldLength);
                takeLine(lastTaken, sample);
                // On false the lines already taken stay and the read ends.
                if (!step(LineCount()))
                    return false;
            }
            heldStart = lineStart;
            heldLength = length;
            lineStart = i + 1;
        }
        // At the end of the file, text after the last line end becomes the held line, and the line
        // held before it is taken.
        if (eof && lineStart < n) {
            // A last line without a line end.
            if (heldStart >= 0) {
                lastTaken = QStringView(d + heldStart, heldLength);
                takeLine(lastTaken, sample);
            }
            heldStart = lineStart;
            heldLength = n - lineStart;
        }
        if (!lastTaken.isNull()) {
            // Copied once per piece rather than once per line.
            LastLine = lastTaken.toString();
            lastTaken = QStringView();
        }
        if (!eof) {
            // Starts at the held line, so it is scanned again with the next piece.
            carry = work.mid(heldStart >= 0 ? heldStart : lineStart);
            continue;
        }
        if (heldStart >= 0) {
            const QStringView last(d + heldStart, heldLength);
            // Only the file's final line is checked for the trailer start; it becomes either a
            // trailer or the last data line.
            if (last.contains(DatalogCsv::TrailerStart)) {
                Trailers << last.toString();
            } else {
                takeLine(last, sample);
                LastLine = last.toString();
            }
        }
    }
    return true;
}
