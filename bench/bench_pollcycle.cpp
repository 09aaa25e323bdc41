// Poll-cycle overhead of the device link: the real link on a pseudo-terminal against the simulated controller,
// for 1, 10 and 50 read requests. The measured cycle time (OnCycleDone to OnCycleDone, re-armed at once as the main
// window would after its delay) is printed next to the cycle-time model: per transaction the bus time, the 10 ms
// payload delay and DelayBetween. A pseudo-terminal has no baud rate, so its bus time is measured; what the same
// frames would take at 19200 baud is printed for comparison. Prints figures; never fails.
//
//   bench_pollcycle [--cycles N] [--delay MS] [--registers N]

#include "benchclock.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"
#include "simcontroller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr int PayloadDelayMs = 10;
constexpr int BaudRate = 19200;
constexpr int BitsPerChar = 10; // 8N1
constexpr double FrameGapChars = 3.5;

struct Options
{
    int cycles = 5;
    int delayBetween = 20;
    int registers = 4;
};

struct Figures
{
    bool ok = false;
    QString error;
    std::vector<double> cycleMs;
    std::vector<double> cycleCpuMs; // the program's thread: what the link itself spends of a cycle
    double busMs = 0;               // one transaction on the pty, measured
};

bool writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toLatin1()) == text.toLatin1().size();
}

// Wire time of one function-3 transaction of qty registers at 19200 baud: request, reply and the silent gap
// that ends each frame.
double wireMs(int qty)
{
    const double chars = 8 + (5 + 2 * qty) + 2 * FrameGapChars;
    return chars * BitsPerChar * 1000.0 / BaudRate;
}

Figures measure(int requests, const Options &options)
{
    Figures figures;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        figures.error = QStringLiteral("no temporary folder");
        return figures;
    }
    sim::SimController controller;
    if (!controller.start(&figures.error))
        return figures;

    const QString root = dir.path() + QStringLiteral("/bench/");
    const QString systemFile = root + QStringLiteral("cfg/system.inn");
    const QString languageFile = root + QStringLiteral("cfg/english.lng");
    const QString profileFile = root + QStringLiteral("profile/bench.pls");
    QString profile = QStringLiteral("[Device Bench]\r\nEnable=true\r\n");
    for (int k = 0; k < requests; ++k)
        profile += QStringLiteral("R%1=1;3;%2;%3;Bench Values;\r\n")
                       .arg(k + 1)
                       .arg(k * options.registers)
                       .arg(options.registers);
    profile += QStringLiteral("[Bench Values]\r\nH000=Value;;0;100;0;0;0;3;0;\r\n");
    const bool written =
        writeFile(systemFile, QStringLiteral("[CommInitModbus]\r\nCommAdapter=COM1\r\nCommsettings=19200,N,8,1\r\n"
                                             "TimeOuttrans=500\r\nDelayBetween=%1\r\nDataMode=RTU\r\n"
                                             "TimesBeforeNoCommError=3\r\nDebugEnable=false\r\nEnabled=true\r\n"
                                             "[SerialPorts]\r\nCOM1=%2\r\n")
                                  .arg(options.delayBetween)
                                  .arg(controller.portPath())) &&
        writeFile(languageFile, QStringLiteral("[ModbusPanel]\r\nLabelPortCommOk=Communication OK\r\n")) &&
        writeFile(profileFile, profile);
    if (!written) {
        figures.error = QStringLiteral("cannot write the bench files below ") + root;
        return figures;
    }
    if (!controller.loadProfile(profileFile, &figures.error))
        return figures;

    TModbusPanel panel;
    panel.SetDataRoot(root);
    panel.SetSettingsFile(systemFile);
    panel.SetLanguageFile(languageFile);
    panel.SetProfileFile(profileFile);
    try {
        panel.LoadProfile();
        // No owners here: the link agrees by itself. The cycle is armed once the clocks are set.
        if (!panel.StartPolling(panel.AskBusAction(TBusAction{QStringLiteral("Benchmark")}), false)) {
            figures.error = QStringLiteral("the port is not enabled in ") + systemFile;
            return figures;
        }
    } catch (const std::exception &e) {
        figures.error = QString::fromUtf8(e.what());
        return figures;
    }
    if (!panel.ModbusControl()->OpenError().isEmpty()) {
        figures.error = panel.ModbusControl()->OpenError();
        return figures;
    }

    // The first cycle after a profile load starts at position 1, the second is the first whole one: time from the
    // end of that on.
    const int warmUp = 2;
    const int wanted = warmUp + options.cycles;
    int cycles = 0;
    int failures = 0;
    std::vector<qint64> stamps;
    std::vector<double> cpuStamps;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(panel.ModbusControl(), &platform::ModbusControl::OnComplete, [&](int n) {
        if (n != 0)
            ++failures;
    });
    // The cycles run in an event loop that sleeps until its next event, as the program's own does: a loop that
    // pumped events without sleeping would take a core of its own and, on a busy machine, make the link's timers
    // late.
    QEventLoop loop;
    QObject::connect(&panel, &TModbusPanel::OnCycleDone, [&] {
        ++cycles;
        if (cycles >= warmUp) {
            stamps.push_back(clock.nsecsElapsed());
            cpuStamps.push_back(bench::threadCpuMs());
        }
        if (cycles < wanted)
            panel.ArmPollTimer();
        else
            loop.quit();
    });
    panel.ArmPollTimer();
    const int expectedMs = (requests + 1) * (options.delayBetween + PayloadDelayMs + 50) * wanted;
    QTimer::singleShot(10000 + 4 * expectedMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (cycles < wanted) {
        figures.error = QStringLiteral("only %1 of %2 cycles completed").arg(cycles).arg(wanted);
        return figures;
    }
    if (failures > 0) {
        figures.error = QStringLiteral("%1 transactions failed").arg(failures);
        return figures;
    }
    for (size_t i = 1; i < stamps.size(); ++i) {
        figures.cycleMs.push_back(double(stamps[i] - stamps[i - 1]) / 1e6);
        figures.cycleCpuMs.push_back(cpuStamps[i] - cpuStamps[i - 1]);
    }

    // Bus time on the pty: the same request run to its end, many times.
    const int rounds = 200;
    QElapsedTimer bus;
    bus.start();
    for (int i = 0; i < rounds; ++i) {
        if (panel.ReadHoldingRegisters(0, options.registers).contains(QLatin1String("Error"))) {
            figures.error = QStringLiteral("the bus-time probe failed");
            return figures;
        }
    }
    figures.busMs = double(bus.nsecsElapsed()) / 1e6 / rounds;
    figures.ok = true;
    return figures;
}

int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    bool ok = false;
    const int value = i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Figures in real time, whatever a test environment asks for.
    platform::setTimeScale(1.0);

    const QStringList args = QCoreApplication::arguments();
    Options options;
    options.cycles = argument(args, QStringLiteral("--cycles"), options.cycles);
    options.delayBetween = argument(args, QStringLiteral("--delay"), options.delayBetween);
    options.registers = std::min(argument(args, QStringLiteral("--registers"), options.registers), 64);

    std::printf("Poll cycle of the link on a pty against the simulated controller\n");
    std::printf("DelayBetween %d ms, payload delay %d ms, %d registers per request, %d measured cycles\n",
                options.delayBetween, PayloadDelayMs, options.registers, options.cycles);
    std::printf("model = requests x (bus + payload delay + DelayBetween); the tick that ends a cycle waits one more "
                "DelayBetween (model + tick)\n\n");
    std::printf("%8s %12s %12s %12s %10s %12s %8s %13s %12s %14s %10s\n", "requests", "cycle ms", "min ms", "max ms",
                "bus ms", "model ms", "ratio", "model+tick", "ratio", "19200 model", "CPU ms");

    for (const int requests : {1, 10, 50}) {
        const Figures f = measure(requests, options);
        if (!f.ok || f.cycleMs.empty()) {
            std::printf("%8d   not measured: %s\n", requests, qPrintable(f.error));
            continue;
        }
        double sum = 0, cpu = 0;
        for (double ms : f.cycleMs)
            sum += ms;
        for (double ms : f.cycleCpuMs)
            cpu += ms;
        const double mean = sum / double(f.cycleMs.size());
        const double perTransaction = f.busMs + PayloadDelayMs + options.delayBetween;
        const double model = requests * perTransaction;
        const double modelTick = model + options.delayBetween;
        const double wireModel =
            requests * (wireMs(options.registers) + PayloadDelayMs + options.delayBetween) + options.delayBetween;
        std::printf("%8d %12.2f %12.2f %12.2f %10.3f %12.2f %8.3f %13.2f %12.3f %14.2f %10.2f\n", requests, mean,
                    *std::min_element(f.cycleMs.begin(), f.cycleMs.end()),
                    *std::max_element(f.cycleMs.begin(), f.cycleMs.end()), f.busMs, model, mean / model, modelTick,
                    mean / modelTick, wireModel, cpu / double(f.cycleCpuMs.size()));
        std::fflush(stdout);
    }
    std::printf("\nbus ms: one function-3 transaction on the pty, measured; 19200 model: model + tick with the wire "
                "time of the same frames at 19200 baud (%.2f ms per transaction); CPU ms: the program thread's CPU "
                "time per cycle (on a busy machine the cycle also holds the time its timers and threads waited for "
                "a core)\n",
                wireMs(options.registers));
    return 0;
}
