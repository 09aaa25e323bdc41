// Opening datalog CSV files of 100,000 and 1,000,000 lines with 16 plotted channels through "Open Datalog file":
// the whole open (read, trailer, every line into the graph buffer, the last page drawn) against the file read
// alone, and the memory the open takes at its peak and still holds after it, per line, beside the graph's own
// points (16 bytes a point of a plotted channel). Prints figures; never fails. The open's 100 ms pause runs at the
// time scale of 0.01. Memory is the process's resident size (Linux: VmRSS, and VmHWM reset before the open).
//
//   bench_datalogopen [--lines N] [--runs N]    (one size only when --lines is given)

#include "benchclock.h"
#include "benchmemory.h"
#include "benchwindow.h"
#include "platform/prompts.h"
#include "platform/textfile.h"
#include "platform/timer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int Channels = 16;

// Freed memory back to the system, so the resident size counts only what is held.
double residentBytes()
{
    malloc_trim(0);
    return bench::statusBytes("VmRSS");
}

struct Figures
{
    double open = 0, openCpu = 0, read = 0, readCpu = 0;
    double peak = 0, held = 0, graphBuffers = 0, stamps = 0;
    double fileBytes = 0;
};

// One size: the file written, then runs opens (the first one measured for memory) and runs reads alone.
bool measure(int lines, int runs, const QTemporaryDir &dir, platform::ScriptedPrompts &answers, Figures &out)
{
    const QString file = dir.path() + QStringLiteral("/log/userlog/bench%1.csv").arg(lines);
    // The file as the program writes it: 16 values a line, one line a second.
    if (!bench::writeDatalog(file, lines, Channels))
        return false;
    out.fileBytes = double(QFileInfo(file).size());
    std::vector<double> opens, reads, openCpu, readCpu;
    int samples = 0;
    for (int r = 0; r < runs; ++r) {
        FormMain->ClearGraph();
        FormMain->MemoEventLog->clear();
        const double before = residentBytes();
        bench::resetPeak();
        answers.answerOpenFiles({file});
        bench::Stopwatch clock;
        // The open reads on a thread of its own: the process's CPU time holds both.
        const double cpuBefore = bench::processCpuMs();
        FormMain->OpenDatalogfile1->trigger();
        opens.push_back(clock.wallMs());
        openCpu.push_back(bench::processCpuMs() - cpuBefore);
        if (r == 0) {
            out.peak = bench::statusBytes("VmHWM") - before;
            out.held = residentBytes() - before;
            double graph = 0;
            for (const QVector<double> &row : std::as_const(FormMain->GraphValues))
                graph += double(row.capacity()) * sizeof(double);
            out.graphBuffers = graph;
            out.stamps = double(FormMain->LoadedLineTimes.MemoryBytes() + FormMain->LoadedLineDates.MemoryBytes());
        }
        samples = FormMain->GetLogCount();
    }
    FormMain->ClearGraph();
    for (int r = 0; r < runs; ++r) {
        bench::Stopwatch clock;
        const double cpuBefore = bench::processCpuMs();
        QStringList fileLines;
        platform::readTextLines(file, fileLines);
        reads.push_back(clock.wallMs());
        readCpu.push_back(bench::processCpuMs() - cpuBefore);
    }
    QFile::remove(file);
    if (!answers.failures().isEmpty() || samples != lines) {
        std::fprintf(stderr, "the open did not load the file (%d samples)\n", samples);
        return false;
    }
    out.open = bench::median(opens);
    out.openCpu = bench::median(openCpu);
    out.read = bench::median(reads);
    out.readCpu = bench::median(readCpu);
    return true;
}

void print(int lines, int runs, const Figures &f)
{
    std::printf("Open Datalog file: %d lines, %d plotted channels, %.1f MB (median of %d runs)\n", lines, Channels,
                f.fileBytes / 1e6, runs);
    std::printf("%-28s %10s %10s\n", "", "wall ms", "CPU ms");
    std::printf("%-28s %10.1f %10.1f\n", "whole open", f.open, f.openCpu);
    std::printf("%-28s %10.1f %10.1f\n", "file read alone", f.read, f.readCpu);
    std::printf("%-28s %10.2f %10.2f (aim: within 2)\n", "ratio open / read", f.read > 0 ? f.open / f.read : 0.0,
                f.readCpu > 0 ? f.openCpu / f.readCpu : 0.0);
    std::printf("%-28s %10.2f us\n", "per line", f.open * 1000.0 / lines);
    std::printf("%-28s %10s %10s\n", "memory", "MB", "B/line");
    const auto row = [lines](const char *name, double bytes) {
        std::printf("%-28s %10.1f %10.1f\n", name, bytes / 1e6, bytes / lines);
    };
    row("peak during the open", f.peak);
    row("held after the open", f.held);
    row("  graph buffer (8 B/point)", f.graphBuffers);
    row("  dates and times", f.stamps);
    row("graph's points (16 B/point)", 16.0 * Channels * lines);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int lines = 1000000, runs = 3;
    bench::readLinesAndRuns(app.arguments(), lines, runs);

    QTemporaryDir dir;
    if (!bench::startWindow(dir, Channels))
        return 1;
    FormMain->ProfileLoaded = true;
    auto script = std::make_unique<platform::ScriptedPrompts>();
    platform::ScriptedPrompts *answers = script.get();
    platform::installPrompts(std::move(script));

    std::vector<int> sizes = {100000, 1000000};
    if (app.arguments().contains(QStringLiteral("--lines")))
        sizes = {lines};
    for (const int n : sizes) {
        Figures figures;
        if (!measure(n, runs, dir, *answers, figures))
            return 1;
        print(n, runs, figures);
    }
    platform::installPrompts(nullptr);
    FreeWindows();
    return 0;
}
