#pragma once
// The datalog held in memory since the last clear: for every line its date, its time and its value fields.
// Values are kept by column; a column stays 16 bits wide per value until a value needs more, so a long run costs
// little memory, and adding a line costs the same at line 1,000,000 as at line 1.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVector>
#include <cstdint>
#include <vector>

class THeldDatalog
{
public:
    // Number of lines held; also the number of the next line.
    int LineCount() const;
    void Clear();
    // Appends one line. values are the line's fields from position 3 on, already as numbers (0 for a text that
    // is no number). A line with more values adds columns that are 0 for the lines before; a line with fewer
    // values gets 0 in the columns it lacks, so no column is ever dropped.
    void AppendLine(const QDate &date, const QTime &time, const QVector<int> &values);

    QString LineDate(int line) const; // short date format
    QString LineTime(int line) const; // long time format
    int ColumnCount() const;
    int Value(int column, int line) const; // 0 outside the table

    // Bytes held for the lines (without the fixed part of the object), for the benchmark.
    std::size_t MemoryBytes() const;

private:
    struct Column
    {
        std::vector<std::int16_t> narrow; // used while every value fits 16 bits
        std::vector<std::int32_t> wide;   // used once one does not
        bool isWide = false;
        int value(int line) const;
        void append(int value);
        void padTo(int lines);
        std::size_t bytes() const;
    };
    std::vector<std::int32_t> m_days;     // Julian day of each line
    std::vector<std::int32_t> m_msecs;    // time of day of each line, ms
    std::vector<Column> m_columns;
    int m_lineCount = 0;
};
