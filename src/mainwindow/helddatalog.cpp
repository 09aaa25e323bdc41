#include "helddatalog.h"

#include "platform/localeformat.h"

#include <algorithm>
#include <limits>

namespace {

// Narrow, with the lowest 16-bit number left for no value.
bool fits16(int value)
{
    return value > std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

} // namespace

int THeldDatalog::LineCount() const
{
    return m_lineCount;
}

void THeldDatalog::Clear()
{
    // Swapped out, not cleared, so a long run's memory goes back at once.
    std::vector<Block>().swap(m_blocks);
    m_columnCount = 0;
    m_lineCount = 0;
}

void THeldDatalog::AppendLine(const QDate &date, const QTime &time, const QVector<int> &values)
{
    if (m_lineCount == std::numeric_limits<int>::max())
        return; // years of cycles at the fastest rate; the numbers would wrap
    const int given = int(values.size());
    m_columnCount = std::max(m_columnCount, given);
    const int index = m_lineCount & (BlockLines - 1);
    if (index == 0)
        newBlock();
    Block &block = m_blocks.back();
    if (block.columns < m_columnCount)
        growBlock(block, m_columnCount, index);
    for (int c = 0; c < m_columnCount; ++c)
        store(block, c, index, c < given ? values[c] : NoValue);

    const qint64 day = date.isValid() ? date.toJulianDay() : qint64(InvalidDay);
    const bool dayFits =
        day > std::numeric_limits<std::int32_t>::min() && day <= std::numeric_limits<std::int32_t>::max();
    block.stamps[std::size_t(index)] = {dayFits ? std::int32_t(day) : InvalidDay,
                                        time.isValid() ? std::int32_t(time.msecsSinceStartOfDay()) : -1};
    ++m_lineCount;
}

void THeldDatalog::newBlock()
{
    Block block;
    block.columns = m_columnCount;
    // Left uninitialised: only what the lines write is ever read, and untouched memory costs nothing yet.
    block.narrow.reset(new std::int16_t[std::size_t(m_columnCount) * BlockLines]);
    block.stamps.reset(new Stamp[BlockLines]);
    m_blocks.push_back(std::move(block));
}

// A line wider than the ones before it in this block: the block gets room for the new columns, which hold no value
// for the lines it already holds. Bounded by the block, never by the length of the run.
void THeldDatalog::growBlock(Block &block, int columns, int used)
{
    std::unique_ptr<std::int16_t[]> narrow(new std::int16_t[std::size_t(columns) * BlockLines]);
    for (int i = 0; i < used; ++i) {
        for (int c = 0; c < columns; ++c)
            narrow[narrowAt(columns, c, i)] =
                c < block.columns ? block.narrow[narrowAt(block.columns, c, i)] : NarrowNoValue;
    }
    block.narrow = std::move(narrow);
    if (!block.wide.empty())
        block.wide.resize(std::size_t(columns));
    block.columns = columns;
}

void THeldDatalog::store(Block &block, int column, int index, int value)
{
    const std::size_t c = std::size_t(column);
    if (!block.wide.empty() && !block.wide[c].empty()) {
        block.wide[c][std::size_t(index)] = value;
        return;
    }
    std::int16_t *narrow = block.narrow.get();
    if (value == NoValue || fits16(value)) {
        narrow[narrowAt(block.columns, column, index)] = value == NoValue ? NarrowNoValue : std::int16_t(value);
        return;
    }
    // Only this column of this block widens, so widening never costs more than one block.
    if (block.wide.empty())
        block.wide.resize(std::size_t(block.columns));
    std::vector<std::int32_t> &wide = block.wide[c];
    wide.resize(BlockLines);
    for (int i = 0; i < index; ++i)
        wide[std::size_t(i)] = fromNarrow(narrow[narrowAt(block.columns, column, i)]);
    wide[std::size_t(index)] = value;
}

QString THeldDatalog::LineDate(int line) const
{
    if (line < 0 || line >= m_lineCount)
        return QString();
    const Stamp &s = m_blocks[std::size_t(line >> BlockShift)].stamps[std::size_t(line & (BlockLines - 1))];
    if (s.day == InvalidDay)
        return QString();
    if (s.day != m_dateKey) {
        m_dateText = platform::ShortDateText(QDate::fromJulianDay(s.day));
        m_dateKey = s.day;
    }
    return m_dateText;
}

QString THeldDatalog::LineTime(int line) const
{
    if (line < 0 || line >= m_lineCount)
        return QString();
    const Stamp &s = m_blocks[std::size_t(line >> BlockShift)].stamps[std::size_t(line & (BlockLines - 1))];
    if (s.msecs < 0)
        return QString();
    // The text shows whole seconds, so every line of one second shares it.
    const std::int32_t second = s.msecs / 1000;
    if (second != m_timeKey) {
        m_timeText = platform::LongTimeText(QTime::fromMSecsSinceStartOfDay(s.msecs));
        m_timeKey = second;
    }
    return m_timeText;
}

void THeldDatalog::LineValues(int line, int *out) const
{
    if (line < 0 || line >= m_lineCount) {
        std::fill_n(out, m_columnCount, NoValue);
        return;
    }
    const Block &block = m_blocks[std::size_t(line >> BlockShift)];
    const int index = line & (BlockLines - 1);
    const int columns = std::min(block.columns, m_columnCount);
    const std::int16_t *tile = block.narrow.get() + narrowAt(block.columns, 0, index);
    if (block.wide.empty()) {
        for (int c = 0; c < columns; ++c)
            out[c] = fromNarrow(tile[std::size_t(c) << TileShift]);
    } else {
        for (int c = 0; c < columns; ++c) {
            const std::vector<std::int32_t> &wide = block.wide[std::size_t(c)];
            out[c] = wide.empty() ? fromNarrow(tile[std::size_t(c) << TileShift]) : wide[std::size_t(index)];
        }
    }
    std::fill(out + columns, out + m_columnCount, NoValue);
}

int THeldDatalog::ColumnCount() const
{
    return m_columnCount;
}

std::size_t THeldDatalog::MemoryBytes() const
{
    std::size_t bytes = m_blocks.capacity() * sizeof(Block);
    for (const Block &b : m_blocks) {
        bytes += std::size_t(b.columns) * BlockLines * sizeof(std::int16_t) + BlockLines * sizeof(Stamp);
        bytes += b.wide.capacity() * sizeof(std::vector<std::int32_t>);
        for (const std::vector<std::int32_t> &w : b.wide)
            bytes += w.capacity() * sizeof(std::int32_t);
    }
    return bytes;
}
