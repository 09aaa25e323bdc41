// Opening a datalog CSV file of 100,000 lines with 16 plotted channels through "Open Datalog file": the whole
// open (read, trailer, every line into the graph buffer, the last page drawn) and the file read alone. Prints
// figures; never fails. The open's 100 ms pause runs at the time scale of 0.01.
//
//   bench_datalogopen [--lines N] [--runs N]

#include "benchclock.h"
#include "benchwindow.h"
#include "mainwindow/datalogcsv.h"
#include "mainwindow/helddatalog.h"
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
#include <memory>
#include <vector>

namespace {

constexpr int Channels = 16;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int lines = 100000, runs = 3;
    bench::readLinesAndRuns(app.arguments(), lines, runs);

    QTemporaryDir dir;
    if (!bench::startWindow(dir, Channels))
        return 1;
    FormMain->ProfileLoaded = true;

    // The file as the program writes it: 16 values a line, one line a second.
    THeldDatalog held;
    const QDateTime start(QDate(2026, 12, 15), QTime(0, 0));
    for (int n = 0; n < lines; ++n) {
        QVector<int> values(Channels);
        for (int c = 0; c < Channels; ++c)
            values[c] = (n * 7 + c * 131) % 2000 - 1000;
        const QDateTime at = start.addSecs(n);
        held.AppendLine(at.date(), at.time(), values);
    }
    const QString file = dir.path() + QStringLiteral("/log/userlog/bench.csv");
    QString error;
    if (!DatalogCsv::Save(file, held, lines, FormMain->DatalogTrailer(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    auto script = std::make_unique<platform::ScriptedPrompts>();
    platform::ScriptedPrompts *answers = script.get();
    platform::installPrompts(std::move(script));
    std::vector<double> opens, reads, openCpu, readCpu;
    int samples = 0;
    for (int r = 0; r < runs; ++r) {
        bench::Stopwatch clock;
        QStringList fileLines;
        platform::readTextLines(file, fileLines);
        reads.push_back(clock.wallMs());
        readCpu.push_back(clock.cpuMs());

        answers->answerOpenFiles({file});
        clock.restart();
        FormMain->OpenDatalogfile1->trigger();
        opens.push_back(clock.wallMs());
        openCpu.push_back(clock.cpuMs());
        samples = FormMain->GetLogCount();
        FormMain->MemoEventLog->clear();
    }
    if (!answers->failures().isEmpty() || samples != lines) {
        std::fprintf(stderr, "the open did not load the file (%d samples)\n", samples);
        return 1;
    }

    const double open = median(opens);
    std::printf("Open Datalog file: %d lines, %d plotted channels, %.1f MB (median of %d runs)\n", lines, Channels,
                double(QFileInfo(file).size()) / 1e6, runs);
    const double read = median(reads);
    std::printf("%-28s %10s %10s\n", "", "wall ms", "CPU ms");
    std::printf("%-28s %10.1f %10.1f\n", "whole open", open, median(openCpu));
    std::printf("%-28s %10.1f %10.1f\n", "file read alone", read, median(readCpu));
    std::printf("%-28s %10.2f %10.2f (aim: within 3)\n", "ratio open / read", read > 0 ? open / read : 0.0,
                median(readCpu) > 0 ? median(openCpu) / median(readCpu) : 0.0);
    std::printf("%-28s %10.2f us\n", "per line", open * 1000.0 / lines);
    platform::installPrompts(nullptr);
    FreeWindows();
    return 0;
}
