#pragma once
// The datalog held in memory since the last clear: for every line its date, its time and its value fields.
// Values are kept by column, 16 bits wide per value until a value needs more, so a long run costs little memory,
// and adding a line costs the same at line 1,000,000 as at line 1.
// Used on the UI thread only (the text getters keep a cache).

#include <QDate>
#include <QString>
#include <QTime>
#include <QVector>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class THeldDatalog
{
public:
    // Number of lines held; also the number of the next line.
    int LineCount() const;
    void Clear();
    // A field the line holds no number for: the device sent none, so a file shows an empty field, never a 0.
    static constexpr int NoValue = INT_MIN;
    // Appends one line. values are the line's fields from position 3 on, already as numbers (NoValue for a field
    // that is no number). A line with more values adds columns that hold no value for the lines before; a line with
    // fewer values has no value in the columns it lacks, so no column is ever dropped.
    void AppendLine(const QDate &date, const QTime &time, const QVector<int> &values);

    QString LineDate(int line) const; // short date format
    QString LineTime(int line) const; // long time format
    int ColumnCount() const;
    int Value(int column, int line) const; // NoValue outside the table
    // Every value of line, ColumnCount() of them, into out; for the CSV writers, which take whole lines.
    void LineValues(int line, int *out) const;

    // Bytes held for the lines (without the fixed part of the object), for the benchmark.
    std::size_t MemoryBytes() const;

private:
    // The lines are held in blocks of BlockLines: adding a line never moves what is already held, and a block takes
    // one piece of memory for all its columns, so a new block costs one allocation however wide the lines are.
    static constexpr int BlockShift = 12;
    static constexpr int BlockLines = 1 << BlockShift;
    // Within a block the values lie in tiles of TileLines lines, column by column inside a tile. A line so writes
    // into a few pages next to each other: laid out by whole columns, a line would touch one page per column, and
    // the first line of a block would take hundreds of page faults at once.
    static constexpr int TileShift = 5;
    static constexpr int TileLines = 1 << TileShift;

    struct Stamp
    {
        std::int32_t day;   // Julian day; InvalidDay for none
        std::int32_t msecs; // time of day in ms; -1 for none
    };
    static constexpr std::int32_t InvalidDay = INT32_MIN;

    struct Block
    {
        int columns = 0;
        std::unique_ptr<std::int16_t[]> narrow; // column c of line i at narrowAt(columns, c, i)
        // By column, once one of this block's values does not fit 16 bits; that column's values are then here.
        std::vector<std::vector<std::int32_t>> wide;
        std::unique_ptr<Stamp[]> stamps;
        int value(int column, int index) const;
    };
    // In 16 bits the lowest number stands for no value; a real -32768 is kept wide.
    static constexpr std::int16_t NarrowNoValue = INT16_MIN;
    static int fromNarrow(std::int16_t Value) { return Value == NarrowNoValue ? NoValue : Value; }
    static std::size_t narrowAt(int columns, int column, int index)
    {
        return ((std::size_t(index >> TileShift) * std::size_t(columns) + std::size_t(column)) << TileShift) |
               std::size_t(index & (TileLines - 1));
    }

    void newBlock();
    static void growBlock(Block &block, int columns, int used);
    static void store(Block &block, int column, int index, int value);

    std::vector<Block> m_blocks;
    int m_columnCount = 0;
    int m_lineCount = 0;
    // The last texts given out: a CSV writer asks for the same date (and often the same second) row after row.
    mutable std::int32_t m_dateKey = InvalidDay;
    mutable QString m_dateText;
    mutable std::int32_t m_timeKey = -1;
    mutable QString m_timeText;
};

// The CSV writers ask for every value of every line: kept inline.
inline int THeldDatalog::Block::value(int column, int index) const
{
    if (column >= columns)
        return NoValue;
    if (!wide.empty() && !wide[std::size_t(column)].empty())
        return wide[std::size_t(column)][std::size_t(index)];
    return fromNarrow(narrow[narrowAt(columns, column, index)]);
}

inline int THeldDatalog::Value(int column, int line) const
{
    if (column < 0 || column >= m_columnCount || line < 0 || line >= m_lineCount)
        return NoValue;
    return m_blocks[std::size_t(line >> BlockShift)].value(column, line & (BlockLines - 1));
}
