#pragma once
// The graph export: the graph's shown channels as a table in "log/exported", times down the first column, values
// with two decimals and "," as the decimal mark. Cells joined by ";" (quoted where needed), Windows-1252, CR LF.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

struct TGraphExportChannel
{
    QString Caption;         // the name as the graph shows it
    bool Shown = false;      // the flag [VisibleGraph] stores; only shown channels are exported
    QVector<double> Samples; // scaled values, one per sample of the graph buffer
};

struct TGraphExportSource
{
    QString LogStartDate;
    QString ProfilePath;
    QStringList Times;                     // the time of every sample
    QVector<TGraphExportChannel> Channels; // in channel order
};

namespace GraphExport {

// The text shown for every failure of the export, an empty graph buffer among them.
QString NoDataText();

// Samples in the graph buffer: the most any channel holds.
int SampleCount(const TGraphExportSource &source);

// Row 0 ("LogStartDate", the date, "Profile", the path, cut or padded to the column count), row 1 ("Time" and the
// channel names), then one row per sample. Values take the program's decimal mark as it stands.
QList<QStringList> BuildTable(const TGraphExportSource &source);
// The rows joined, each ended by CR LF, in the code page.
QByteArray TableBytes(const QList<QStringList> &table);

// dataRoot + "log/exported/", where the save dialog starts.
QString ExportFolder(const QString &dataRoot);

// The whole command once logging has stopped: with "," as the program's decimal mark it builds the table, asks
// for the file (dialog title, initial folder ExportFolder), writes it and logs "Saved Visualgraphdata " + the
// file; an empty buffer or a failure shows NoDataText() (a failure's reason goes to logEvent). The mark is "."
// again afterwards in every case. True when a file was written.
bool Export(const TGraphExportSource &source, const QString &dataRoot, const QString &dialogTitle,
            const std::function<void(const QString &)> &logEvent);

} // namespace GraphExport
