// Saving a long datalog: 100,000 held lines of 200 values as a datalog CSV file, the way the main window saves
// it, against writing the same bytes with one buffered write. The save replaces the file safely: its commit
// flushes the new file to the disk before renaming it over the old one, so the buffered write is timed a second
// time with that flush, for the like-for-like figure.
// Prints figures; never fails.
//
//   bench_datalogsave [--lines N] [--values N] [--runs N]

#include "benchclock.h"
#include "mainwindow/datalogcsv.h"
#include "mainwindow/helddatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

struct Options
{
    int lines = 100000;
    int values = 200;
    int runs = 3;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int n = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--lines"))
            o.lines = n;
        else if (args.at(i) == QLatin1String("--values"))
            o.values = n;
        else if (args.at(i) == QLatin1String("--runs"))
            o.runs = n;
    }
    return o;
}

// Register-like values: mostly small, some negative, a few beyond 16 bits, so the rows have realistic widths.
void fill(THeldDatalog &held, const Options &o)
{
    const QDate date(2026, 12, 14);
    QVector<int> values(o.values);
    for (int line = 0; line < o.lines; ++line) {
        for (int v = 0; v < o.values; ++v) {
            const int x = (line * 31 + v * 17) % 1000;
            values[v] = v % 50 == 49 ? 0 : (v % 7 == 0 ? -x : (v % 23 == 0 ? x * 100 : x));
        }
        held.AppendLine(date.addDays(line / 86400), QTime(0, 0).addSecs(line % 86400), values);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/datalog.csv");
    const QString raw = dir.path() + QStringLiteral("/raw.csv");

    THeldDatalog held;
    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(held, o);
    const double fillMs = fillTimer.nsecsElapsed() / 1e6;
    const QString trailer =
        DatalogCsv::HeaderTrailer({QStringLiteral("1;3;0;100;Unit 1 Setpoints;Device Unit 1;0;"),
                                   QStringLiteral("1;4;0;100;Unit 1 Measurements;Device Unit 1;1;")},
                                  QString::fromUtf8("C:\\Korvel\\profile\\Prüfstand\\unit600_english.pls"));

    // The reference bytes, made once: the file the save writes.
    const bench::Stopwatch buildTimer;
    const QByteArray bytes = DatalogCsv::Build(held, held.LineCount(), trailer);
    const double buildMs = buildTimer.cpuMs();
    std::vector<double> saveMs, rawMs, syncedMs, saveCpu, rawCpu, syncedCpu;
    for (int run = 0; run < o.runs; ++run) {
        const bench::Stopwatch t;
        QString error;
        if (!DatalogCsv::Save(csv, held, held.LineCount(), trailer, &error)) {
            std::printf("save failed: %s\n", qPrintable(error));
            return 0;
        }
        saveMs.push_back(t.wallMs());
        saveCpu.push_back(t.cpuMs());

        // The same bytes in one buffered write, closed; then once more, flushed to the disk as the save's commit
        // does before it replaces the old file.
        for (const bool sync : {false, true}) {
            const bench::Stopwatch r;
            QFile file(raw);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
                !file.flush() || (sync && ::fsync(file.handle()) != 0)) {
                std::printf("raw write failed: %s\n", qPrintable(file.errorString()));
                return 0;
            }
            file.close();
            (sync ? syncedMs : rawMs).push_back(r.wallMs());
            (sync ? syncedCpu : rawCpu).push_back(r.cpuMs());
        }
    }

    const double save = bench::median(saveMs);
    const double rawWrite = bench::median(rawMs);
    const double synced = bench::median(syncedMs);
    std::printf("datalog save: %d lines x %d values, %.1f MB, median of %d runs\n", o.lines, o.values,
                bytes.size() / 1e6, o.runs);
    const double cpuSave = bench::median(saveCpu);
    const double cpuRaw = bench::median(rawCpu);
    const double cpuSynced = bench::median(syncedCpu);
    std::printf("%-40s %10s %10s\n", "", "wall ms", "CPU ms");
    std::printf("  %-38s %10.1f\n", "filling the held datalog (once)", fillMs);
    std::printf("  %-38s %10s %10.1f\n", "rows made in memory alone (once)", "", buildMs);
    std::printf("  %-38s %10.1f %10.1f\n", "save (rows made and written, commit)", save, cpuSave);
    std::printf("  %-38s %10.1f %10.1f\n", "same bytes, one buffered write", rawWrite, cpuRaw);
    std::printf("  %-38s %10.1f %10.1f\n", "same bytes, one buffered write + fsync", synced, cpuSynced);
    std::printf("  %-38s %10.2f %10.2f (aim: within 3)\n", "ratio save / buffered write",
                rawWrite > 0 ? save / rawWrite : 0.0, cpuRaw > 0 ? cpuSave / cpuRaw : 0.0);
    std::printf("  %-38s %10.2f %10.2f\n", "ratio save / buffered write + fsync", synced > 0 ? save / synced : 0.0,
                cpuSynced > 0 ? cpuSave / cpuSynced : 0.0);
    return 0;
}
