// The held datalog: what adding one line of 200 values costs with 1,000 and with 1,000,000 lines held, and the
// memory a held line takes at 100,000 lines. Prints figures; never fails.
//
// The datalog takes its memory in blocks of 4,096 lines, so every 4,096th line pays for the next blocks. Each
// timed window is a multiple of that and runs on memory the process has not used before, so both sizes pay the
// same allocations and page faults; what is left to differ is what depends on the lines already held.
//
//   bench_datalog [--values N] [--window N] [--runs N]

#include "benchclock.h"
#include "mainwindow/helddatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Options
{
    int values = 200;
    int window = 8192; // lines timed per run
    int runs = 7;
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int n = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--values"))
            o.values = n;
        else if (args.at(i) == QLatin1String("--window"))
            o.window = n;
        else if (args.at(i) == QLatin1String("--runs"))
            o.runs = n;
    }
    return o;
}

// A line as a controller gives it: temperatures, speeds, bit fields; wideColumns of them hold 32-bit counters.
QVector<int> lineValues(int line, int count, int wideColumns)
{
    QVector<int> v(count);
    for (int c = 0; c < count; ++c) {
        const int base = (line * 7 + c * 131) % 2000 - 1000;
        v[c] = c < wideColumns ? 100000 + line + c : base;
    }
    v[count - 1] = 0; // the empty field after the last ";"
    return v;
}

void fill(THeldDatalog &held, int lines, int values, int wideColumns)
{
    const QDate day(2025, 3, 14);
    for (int i = 0; i < lines; ++i)
        held.AppendLine(day, QTime(0, 0).addSecs(i % 86400), lineValues(i, values, wideColumns));
}

struct Window
{
    double perLineNs = 0;
    double worstLineUs = 0;    // wall time: on a busy machine also the time the thread waited for a core
    double worstLineCpuUs = 0; // the thread's own CPU time, page faults included
    long worstLineFaults = 0;  // most page faults one line took
};

// Adds window lines to held, one timer per line so a single slow line shows.
Window timeWindow(THeldDatalog &held, int window, int values)
{
    std::vector<QVector<int>> lines;
    lines.reserve(std::size_t(window));
    const int first = held.LineCount();
    for (int i = 0; i < window; ++i)
        lines.push_back(lineValues(first + i, values, 0));
    const QDate day(2025, 3, 14);
    const QTime time(12, 0);
    QElapsedTimer total;
    QElapsedTimer one;
    qint64 worst = 0;
    double worstCpu = 0;
    long worstFaults = 0;
    total.start();
    for (const QVector<int> &v : lines) {
        const long faults = bench::threadPageFaults();
        const double cpu = bench::threadCpuMs();
        one.start();
        held.AppendLine(day, time, v);
        worst = std::max(worst, one.nsecsElapsed());
        worstCpu = std::max(worstCpu, bench::threadCpuMs() - cpu);
        worstFaults = std::max(worstFaults, bench::threadPageFaults() - faults);
    }
    const qint64 ns = total.nsecsElapsed();
    return {double(ns) / window, double(worst) / 1000.0, worstCpu * 1000.0, worstFaults};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    std::printf("held datalog, %d values per line, %d lines timed per run, %d runs (median)\n\n", o.values, o.window,
                o.runs);

    // With 1,000 lines held: a fresh datalog each run, so every run starts at line 1,000.
    // Kept until the end, so no run reuses memory another one gave back.
    std::vector<std::unique_ptr<THeldDatalog>> smallOnes;
    std::vector<double> small, smallWorst, smallWorstCpu;
    long smallFaults = 0, largeFaults = 0;
    for (int r = 0; r < o.runs; ++r) {
        smallOnes.push_back(std::make_unique<THeldDatalog>());
        THeldDatalog &held = *smallOnes.back();
        fill(held, 1000, o.values, 0);
        const Window w = timeWindow(held, o.window, o.values);
        small.push_back(w.perLineNs);
        smallWorst.push_back(w.worstLineUs);
        smallWorstCpu.push_back(w.worstLineCpuUs);
        smallFaults = std::max(smallFaults, w.worstLineFaults);
    }

    // With 1,000,000 lines held: filled once, each run goes on from where the last one ended.
    std::vector<double> large, largeWorst, largeWorstCpu;
    {
        auto held = std::make_unique<THeldDatalog>();
        QElapsedTimer filling;
        filling.start();
        fill(*held, 1000000, o.values, 0);
        std::printf("filling 1,000,000 lines took %.1f s, %.0f MB held\n\n", filling.elapsed() / 1000.0,
                    double(held->MemoryBytes()) / (1024.0 * 1024.0));
        for (int r = 0; r < o.runs; ++r) {
            const Window w = timeWindow(*held, o.window, o.values);
            large.push_back(w.perLineNs);
            largeWorst.push_back(w.worstLineUs);
            largeWorstCpu.push_back(w.worstLineCpuUs);
            largeFaults = std::max(largeFaults, w.worstLineFaults);
        }
    }

    const double a = bench::median(small);
    const double b = bench::median(large);
    const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("adding a line at      1,000 lines: %8.2f us per line (slowest single line %.1f us wall, %.1f us "
                "CPU, at most %ld page faults)\n",
                a / 1000.0, worst(smallWorst), worst(smallWorstCpu), smallFaults);
    std::printf("adding a line at  1,000,000 lines: %8.2f us per line (slowest single line %.1f us wall, %.1f us "
                "CPU, at most %ld page faults)\n",
                b / 1000.0, worst(largeWorst), worst(largeWorstCpu), largeFaults);
    std::printf("ratio 1,000,000 / 1,000:           %8.2f  (aim: within 1.2)\n\n", a > 0 ? b / a : 0.0);

    // Memory at 100,000 lines. The date and time of a line take 8 bytes; the rest is the values.
    constexpr int lines = 100000;
    constexpr double stampBytes = 8;
    for (const int wide : {0, o.values / 20}) {
        THeldDatalog held;
        fill(held, lines, o.values, wide);
        const double perLine = double(held.MemoryBytes()) / lines;
        std::printf("memory at 100,000 lines, %3d of %d columns 32-bit: %7.1f bytes per line, %.2f bytes per value "
                    "beyond date and time (aim: under 4)\n",
                    wide, o.values, perLine, (perLine - stampBytes) / o.values);
    }
    return 0;
}
