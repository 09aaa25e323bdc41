/*
 * Builds the CSV export of the graph. SampleCount decides whether there is anything to write.
 * BuildTable lays out the header, the names and one row per sample, and TableBytes joins and
 * encodes them. Export runs all of this inside a decimal-comma scope, then asks for a file, writes
 * it and logs.
 */
#include "graphexport.h"

#include "datalogcsv.h"
#include "link/apptools.h"
#include "platform/localeformat.h"
#include "platform/prompts.h"
#include "platform/textfile.h"
#include "platform/waitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace GraphExport {

namespace {

// "," while the export runs; "." afterwards whatever way it ends.
class DecimalCommaScope
{
public:
    // The scope spans the whole of Export, dialog included.
    DecimalCommaScope() { platform::SetDecimalSeparator(QLatin1Char(',')); }
    // Resets to "." rather than to the mark in force before, so a "," set earlier is lost.
    ~DecimalCommaScope() { platform::SetDecimalSeparator(QLatin1Char('.')); }
    DecimalCommaScope(const DecimalCommaScope &) = delete;
    DecimalCommaScope &operator=(const DecimalCommaScope &) = delete;
};

// With "," as the mark, 3.14159 is written as "3,14".
constexpr int ValueDecimals = 2;

} // namespace

QString NoDataText()
{
    return QStringLiteral("No data in graph buffer");
}

// Hidden channels count too, so channels holding 3, 5 and 0 samples give 5 rows even if the
// 5-sample channel is not shown.
int SampleCount(const TGraphExportSource &source)
{
    qsizetype count = 0;
    for (const TGraphExportChannel &channel : source.Channels)
        count = std::max(count, channel.Samples.size());
    return int(count);
}

// The first row is cut or padded to the column count. With one shown channel there are 2 columns:
// "LogStartDate" and the date. With four shown there are 5: the four fields and one empty cell.
// With none shown, only "LogStartDate" is left.
QList<QStringList> BuildTable(const TGraphExportSource &source)
{
    QVector<const TGraphExportChannel *> shown;
    for (const TGraphExportChannel &channel : source.Channels) {
        if (channel.Shown)
            shown << &channel;
    }
    const int columns = int(shown.size()) + 1;
    const int samples = SampleCount(source);

    QList<QStringList> table;
    table.reserve(samples + 2);
    QStringList head = {QStringLiteral("LogStartDate"), source.LogStartDate, QStringLiteral("Profile"),
                        source.ProfilePath};
    while (head.size() > columns)
        head.removeLast();
    while (head.size() < columns)
        head << QString();
    table << head;

    QStringList names = {QStringLiteral("Time")};
    for (const TGraphExportChannel *channel : std::as_const(shown))
        names << channel->Caption;
    table << names;

    // A channel or a time list shorter than the buffer leaves its cells empty rather than failing the export; so
    // does a sample with no value (a gap in the graph), which is no number to write.
    for (int k = 0; k < samples; ++k) {
        QStringList row;
        row.reserve(columns);
        // A missing time gives an empty cell through QList::value.
        row << source.Times.value(k);
        for (const TGraphExportChannel *channel : std::as_const(shown)) {
            const double value = channel->Samples.value(k, std::numeric_limits<double>::quiet_NaN());
            row << (std::isnan(value) ? QString() : AppTools::FormatFixed(value, ValueDecimals));
        }
        table << row;
    }
    return table;
}

// Every row, the last included, ends with CR LF.
QByteArray TableBytes(const QList<QStringList> &table)
{
    QString text;
    for (const QStringList &row : table) {
        text += AppTools::JoinFields(row);
        text += QLatin1String("\r\n");
    }
    return platform::encodeText(text);
}

// Joined without a separator, so dataRoot must already end with one. An empty root gives the
// relative path "log/exported/".
QString ExportFolder(const QString &dataRoot)
{
    return dataRoot + QLatin1String("log/exported/");
}

bool Export(const TGraphExportSource &source, const QString &dataRoot, const QString &dialogTitle,
            const std::function<void(const QString &)> &logEvent)
{
    const DecimalCommaScope comma;
    // An empty reason, as for an empty buffer, logs nothing but still shows the message.
    const auto fail = [&logEvent](const QString &reason) {
        if (!reason.isEmpty() && logEvent)
            logEvent(reason);
        platform::prompts().messageDlg(NoDataText(), platform::MsgType::Error, platform::OkOnly);
        return false;
    };
    QByteArray bytes;
    try {
        if (SampleCount(source) == 0)
            return fail(QString());
        bytes = TableBytes(BuildTable(source));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Graph export: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    QString chosen;
    // A cancelled dialog or an empty name returns false without any message.
    if (!platform::prompts().saveFileName(dialogTitle, ExportFolder(dataRoot), QStringLiteral("csv (*.csv)"), chosen) ||
        chosen.isEmpty())
        return false;
    const QString fileName = DatalogCsv::CsvFileName(chosen);
    QString error;
    bool written = false;
    {
        // The wait cursor covers only the write, not the dialog.
        const platform::WaitCursor wait;
        written = DatalogCsv::WriteFile(fileName, bytes, &error);
    }
    if (!written)
        return fail(error);
    if (logEvent)
        logEvent(QStringLiteral("Saved Visualgraphdata ") + fileName);
    return true;
}

} // namespace GraphExport
