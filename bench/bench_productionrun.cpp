// A whole production run: all 50 controller tests against the simulated production unit, from the start button to
// the end of the done sequence, at the tests' time scale (0.02), OK pressed wherever the pop-up asks for it. Prints
// the run's wall time per simulated minute (the unit's own clock, which runs 1 / time scale as fast as real time:
// 1.2 s when nothing but the scaled waits took time) and the CPU time per datalog line: the program's thread alone
// and the whole process (with the simulated unit's and the Modbus worker's threads). Prints figures; never fails.
//
//   bench_productionrun [--runs N]

#include "benchclock.h"
#include "benchwindow.h"
#include "integration/station_sim_rig.h"
#include "link/datalogobserver.h"
#include "mainwindow/formmain.h"
#include "platform/timer.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr double TimeScale = 0.02;

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Run
{
    bool ok = false;
    double wallMs = 0, simulatedMinutes = 0, threadCpuMs = 0, processCpuMs = 0;
    int lines = 0;
};

Run runOnce()
{
    Run run;
    StationSimRig rig;
    if (!rig.prepareUnit(QStringLiteral("KV243Q111234"), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)))) {
        std::fprintf(stderr, "the unit was not prepared for the run\n");
        return run;
    }
    rig.passSafetyTests();
    int lines = 0;
    FormMain->DatalogObserver->Subscribe(QStringLiteral("bench"),
                                         [&lines](TDatalogObserver *, const QString &) { ++lines; });
    const double simStart = rig.controller.liveTime();
    const double processStart = processCpuMs();
    const bench::Stopwatch clock;
    run.ok = rig.runControllerTest(600000);
    run.wallMs = clock.wallMs();
    run.threadCpuMs = clock.cpuMs();
    run.processCpuMs = processCpuMs() - processStart;
    run.simulatedMinutes = (rig.controller.liveTime() - simStart) / 60.0;
    run.lines = lines;
    if (run.ok && (TestForm->Run.failCode() != 0 || !rig.script->failures().isEmpty())) {
        std::fprintf(stderr, "the run ended with fail code %d\n", TestForm->Run.failCode());
        run.ok = false;
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    int lines = 0, runs = 1;
    bench::readLinesAndRuns(app.arguments(), lines, runs);
    platform::setTimeScale(TimeScale);

    std::printf("production run: all 50 tests against the simulated unit240, time scale %.2f\n", TimeScale);
    std::printf("%4s %10s %10s %14s %7s %14s %14s\n", "run", "wall s", "sim. min", "wall/sim. min", "lines",
                "thread CPU/ln", "process CPU/ln");
    for (int r = 0; r < runs; ++r) {
        const Run run = runOnce();
        if (!run.ok) {
            std::printf("%4d   the run did not pass; no figures\n", r + 1);
            continue;
        }
        const double perMinute = run.simulatedMinutes > 0 ? run.wallMs / 1000.0 / run.simulatedMinutes : 0;
        const int n = std::max(run.lines, 1);
        std::printf("%4d %10.1f %10.1f %12.2f s %7d %11.2f ms %11.2f ms\n", r + 1, run.wallMs / 1000.0,
                    run.simulatedMinutes, perMinute, run.lines, run.threadCpuMs / n, run.processCpuMs / n);
        std::fflush(stdout);
    }
    std::printf("wall/sim. min: 60 s x time scale = %.2f s when only the scaled waits take time\n", 60.0 * TimeScale);
    return 0;
}
