// Logging goes on at its pace while F3 opens a large datalog file: Korvel logs against the simulated controller
// with [UpdateTimer] Time=10 (a cycle every 10 ms after the last one, so the lines come as fast as the bus gives
// them), and opens a datalog CSV file of 1,000,000 lines of the sample profile. Printed: the lines a second while
// the open reads the file (from the open's start until it stops logging to clear the graph) against the lines a
// second of the same logging without an open; the whole open against reading the file alone; the open's peak
// memory (the process's VmHWM, reset before the open). Real time (time scale 1). Prints figures; never fails.
//
//   bench_openwhilelogging [--lines N] [--runs N]

#include "benchclock.h"
#include "benchmemory.h"
#include "benchwindow.h"
#include "gui/connect_rig.h"
#include "link/datalogobserver.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "simcontroller.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Values = 57; // the sample profile's datalog line

struct Run
{
    double baseRate = 0, openRate = 0; // lines a second
    double readPhaseMs = 0, openMs = 0, openCpuMs = 0, readMs = 0, readCpuMs = 0, peak = 0;
};

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    platform::setTimeScale(1.0);
    int lines = 1000000, runs = 3;
    bench::readLinesAndRuns(app.arguments(), lines, runs);

    sim::SimController controller;
    QString error;
    if (!controller.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ConnectRig rig;
    rig.set("UpdateTimer", "Time", QStringLiteral("10"));
    const QString profile = rig.profile();
    if (!controller.loadProfile(profile, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TFormMain *form = rig.startOn(controller.portPath(), profile);
    if (!form) {
        std::fprintf(stderr, "Korvel did not start on the simulated controller\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> stamps; // ns of every datalog line
    form->DatalogObserver->Subscribe(
        QStringLiteral("bench"), [&](TDatalogObserver *, const QString &) { stamps.push_back(clock.nsecsElapsed()); });
    // The moment the open stops logging to clear the graph: its read has ended.
    bool opening = false;
    qint64 stopped = -1;
    QObject::connect(form->MemoEventLog, &QPlainTextEdit::textChanged, [&] {
        if (opening && stopped < 0 && !form->Logging)
            stopped = clock.nsecsElapsed();
    });

    const QString file = rig.root + QStringLiteral("log/userlog/bench%1.csv").arg(lines);
    if (!bench::writeDatalog(file, lines, Values))
        return 1;
    const double fileBytes = double(QFileInfo(file).size());

    const auto logFor = [&](double ms) {
        const qint64 from = clock.nsecsElapsed();
        const size_t before = stamps.size();
        QTest::qWait(int(ms));
        const qint64 to = clock.nsecsElapsed();
        return double(stamps.size() - before) * 1e9 / double(to - from);
    };
    const auto startLogging = [&] {
        if (!form->Logging)
            form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        const size_t before = stamps.size();
        return QTest::qWaitFor([&] { return stamps.size() >= before + 20; }, 30000);
    };

    std::vector<Run> results;
    for (int r = 0; r < runs; ++r) {
        if (!startLogging()) {
            std::fprintf(stderr, "no datalog lines from the simulated controller\n");
            return 1;
        }
        Run run;
        rig.script->answerOpenFiles({file});
        stopped = -1;
        opening = true;
        bench::resetPeak();
        const double before = bench::statusBytes("VmRSS");
        const size_t linesBefore = stamps.size();
        const qint64 from = clock.nsecsElapsed();
        bench::Stopwatch open;
        form->OpenDatalogfile1->trigger();
        run.openMs = open.wallMs();
        run.openCpuMs = open.cpuMs();
        opening = false;
        run.peak = bench::statusBytes("VmHWM") - before;
        if (stopped < 0 || form->GetLogCount() != lines || !rig.script->failures().isEmpty()) {
            std::fprintf(stderr, "the open did not load the file (%d samples)\n", form->GetLogCount());
            return 1;
        }
        size_t during = 0;
        for (size_t i = linesBefore; i < stamps.size(); ++i)
            during += stamps[i] >= from && stamps[i] <= stopped;
        run.readPhaseMs = double(stopped - from) / 1e6;
        run.openRate = double(during) * 1e9 / double(stopped - from);

        // The same logging as long again without an open.
        if (!startLogging()) {
            std::fprintf(stderr, "logging did not start again\n");
            return 1;
        }
        run.baseRate = logFor(std::max(3000.0, run.readPhaseMs));

        bench::Stopwatch read;
        QStringList fileLines;
        platform::readTextLines(file, fileLines);
        run.readMs = read.wallMs();
        run.readCpuMs = read.cpuMs();
        results.push_back(run);
    }
    form->StopLog(form->TrafficButton);

    const auto pick = [&](double Run::*field) {
        std::vector<double> v;
        for (const Run &run : results)
            v.push_back(run.*field);
        return bench::median(v);
    };
    std::vector<double> rateRatios, openRatios;
    for (const Run &run : results) {
        rateRatios.push_back(run.baseRate > 0 ? run.openRate / run.baseRate : 0.0);
        openRatios.push_back(run.readMs > 0 ? run.openMs / run.readMs : 0.0);
    }
    std::printf("F3 open of %d lines (%.1f MB, %lld values a line) while logging with [UpdateTimer] Time=10 "
                "(median of %d runs)\n",
                lines, fileBytes / 1e6, static_cast<long long>(Values), runs);
    std::printf("%-36s %10s\n", "", "lines/s");
    std::printf("%-36s %10.2f\n", "logging without an open", pick(&Run::baseRate));
    std::printf("%-36s %10.2f\n", "logging while the open reads", pick(&Run::openRate));
    std::printf("%-36s %10.2f (aim: 0.95 or better)\n", "ratio during / without", bench::median(rateRatios));
    std::printf("%-36s %10s %10s\n", "", "wall ms", "UI CPU ms");
    std::printf("%-36s %10.1f\n", "  read phase (to the logging stop)", pick(&Run::readPhaseMs));
    std::printf("%-36s %10.1f %10.1f\n", "whole open", pick(&Run::openMs), pick(&Run::openCpuMs));
    std::printf("%-36s %10.1f %10.1f\n", "file read alone", pick(&Run::readMs), pick(&Run::readCpuMs));
    std::printf("%-36s %10.2f (aim: within 2)\n", "ratio open / read (wall)", bench::median(openRatios));
    std::printf("%-36s %10.1f MB %6.1f B/line\n", "peak memory during the open", pick(&Run::peak) / 1e6,
                pick(&Run::peak) / lines);
    QFile::remove(file);
    return 0;
}
