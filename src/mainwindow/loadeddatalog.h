#pragma once
// Datalog CSV files read for the graph, apart from everything on view: the open reads into this and into its own
// value rows, and only a read that was not cancelled takes the graph's place. A file is read in pieces and each
// line handed on as its fields, so no file is ever held whole: what stays is what the graph keeps (a value per
// plotted channel) and the date and time of each line, 12 bytes each (TShortTexts).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class Progress;
}

// Short texts, one per line, such as the dates and times of datalog lines. A text of at most 11 Latin-1
// characters lies in one cell of 12 bytes; any other is kept as it is, apart.
class TShortTexts
{
public:
    void append(QStringView text);
    QString value(qsizetype index) const; // empty outside
    qsizetype size() const { return qsizetype(m_cells.size()); }
    bool isEmpty() const { return m_cells.empty(); }
    void clear();
    void reserve(qsizetype count) { m_cells.reserve(std::size_t(count)); }
    // Drops the texts from count on.
    void truncate(qsizetype count);
    std::size_t MemoryBytes() const;

private:
    static constexpr int CellChars = 11;
    static constexpr std::uint8_t Apart = 0xFF;
    struct Cell
    {
        char text[CellChars];
        std::uint8_t size; // Apart: the text is in m_apart
    };
    std::vector<Cell> m_cells;
    QHash<qsizetype, QString> m_apart;
};

class TLoadedDatalog
{
public:
    // The fields of data line index (from 0 over all files), as views valid during the call.
    using SampleFn = std::function<void(const QList<QStringView> &fields, int index)>;

    TShortTexts Dates, Times; // fields 1 and 2 of each data line
    QStringList Trailers;     // the last line of each file that is a trailer, in file order
    QString FirstDate;        // field 1 of the first data line
    QString LastLine;         // the last data line
    QStringList Errors;       // a file that could not be read, with the reason; its lines are not taken
    int LineCount() const { return int(Dates.size()); }
    // How much of a file is read at once: large enough that the reads cost nothing beside the lines, small beside
    // what the graph keeps. Tests make it small to split lines and line ends.
    static constexpr qint64 DefaultPieceBytes = qint64(1) << 20;
    qint64 PieceBytes = DefaultPieceBytes;
    // The fields a line is split into at most (at least the number, date and time): the ones after the last
    // field anybody reads cost time and are never looked at. A line with quotes is split whole.
    int FieldsRead = INT_MAX;

    // How far the read is (lines); false: stop. A read off the UI thread gives one that handles no events.
    using StepFn = std::function<bool(qint64 done)>;

    // Lines of the files as counted before the read (line ends); what the buffers are made for.
    static qint64 CountLines(const QStringList &files, platform::Progress &progress);
    static qint64 CountLines(const QStringList &files, const StepFn &step);
    // Reads the files in order: every line but a file's last one that holds the trailer start is a data line and
    // goes to sample. False when progress was cancelled; what was read stays until the object goes.
    bool Read(const QStringList &files, qint64 expectedLines, platform::Progress &progress, const SampleFn &sample);
    bool Read(const QStringList &files, qint64 expectedLines, const StepFn &step, const SampleFn &sample);

    // Lines that are all data, from a list already in memory.
    void TakeLines(const QStringList &lines, const SampleFn &sample);

private:
    bool readFile(const QString &file, const StepFn &step, const SampleFn &sample);
    void takeLine(QStringView line, const SampleFn &sample);
    QList<QStringView> m_fields;
    QString m_quoted;
    QStringList m_parsed;
};
