// tester-sim: the simulated safety tester on a pseudo-terminal, for the demo and for trying the tests by hand.

#include "safetytestersim.h"
#include "simmain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

namespace {

// Exit status 2 marks a usage or start error, apart from 0 after a stop by signal.
int fail(const QString &message)
{
    std::fprintf(stderr, "tester-sim: %s\n", qPrintable(message));
    return 2;
}

// Each comma-separated item must parse as 0..255, or the whole list is rejected. "64, 16,128"
// gives [64, 16, 128]. "64,,128" fails on its empty item, and so does empty text, which splits
// into one empty item.
bool toScript(const QString &text, QList<int> &script)
{
    script.clear();
    for (const QString &item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int status = item.trimmed().toInt(&ok);
        if (!ok || status < 0 || status > 255)
            return false;
        script << status;
    }
    return !script.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    // Blocked before the application and the tester's threads exist, so they inherit the mask and
    // only the sigwait at the end receives these signals. Otherwise SIGINT would end the process
    // without removing the link.
    const sigset_t stopSignals = sim::BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tester-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated bench safety tester (protective-conductor and high-voltage test) on a "
                       "pseudo-terminal.\nPrints \"port: <slave device>\" and answers until SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Also make this symbolic link to the port."), QStringLiteral("path"));
    const QCommandLineOption modelOption(QStringLiteral("model"),
                                         QStringLiteral("Answer as this tester: PX2400 (default) or VT6610."),
                                         QStringLiteral("name"));
    const QCommandLineOption identOption(QStringLiteral("ident"),
                                         QStringLiteral("Answer the identification query with this text."),
                                         QStringLiteral("text"));
    const QCommandLineOption ecScriptOption(
        QStringLiteral("ec-status"),
        QStringLiteral("Statuses after the protective-conductor measurement starts (default 64,16,128)."),
        QStringLiteral("list"));
    const QCommandLineOption hvScriptOption(
        QStringLiteral("hv-status"),
        QStringLiteral("Statuses after the high-voltage measurement starts (default 64,32,128)."),
        QStringLiteral("list"));
    const QCommandLineOption lateOption(
        QStringLiteral("late-status"),
        QStringLiteral("Answer status queries this many ms late while a measurement runs (scaled by "
                       "KORVEL_TIME_SCALE like the program's waits)."),
        QStringLiteral("ms"));
    const QCommandLineOption strayOption(
        QStringLiteral("stray-line"),
        QStringLiteral(
            "After answering QUERY also send LINE, unasked: after every QUERY, or with @n after the n-th only."),
        QStringLiteral("QUERY=LINE[@n]"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    const QCommandLineOption crOption(QStringLiteral("crlf"), QStringLiteral("End every answer with CR LF."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print every command received on stderr."));
    parser.addOptions({linkOption, modelOption, identOption, ecScriptOption, hvScriptOption, lateOption, strayOption,
                       silentOption, crOption, verboseOption});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    // PX2400 unless --model names another; parseModel writes the model into the variable.
    sim::SafetyTesterSim::Model model = sim::SafetyTesterSim::Model::PX2400;
    if (parser.isSet(modelOption) && !sim::SafetyTesterSim::parseModel(parser.value(modelOption), model))
        return fail(QStringLiteral("unknown --model \"%1\" (known: PX2400, VT6610)").arg(parser.value(modelOption)));
    sim::SafetyTesterSim tester(model);
    sim::SafetyTesterSim::Faults faults;
    faults.identification = parser.value(identOption);
    if (parser.isSet(ecScriptOption) && !toScript(parser.value(ecScriptOption), faults.ecScript))
        return fail(QStringLiteral("--ec-status wants statuses 0..255 separated by commas"));
    if (parser.isSet(hvScriptOption) && !toScript(parser.value(hvScriptOption), faults.hvScript))
        return fail(QStringLiteral("--hv-status wants statuses 0..255 separated by commas"));
    if (parser.isSet(lateOption)) {
        bool ok = false;
        const int late = parser.value(lateOption).toInt(&ok);
        if (!ok || late < 0)
            return fail(QStringLiteral("--late-status wants a number of milliseconds"));
        // The program's time scale shortens its one-second ticks: the tester's lateness keeps its ratio to them.
        const double scale = qEnvironmentVariable("KORVEL_TIME_SCALE").toDouble();
        // An unset or non-numeric variable gives 0 and the lateness stays as given. At scale 0.1,
        // 2000 ms becomes 200; 5 ms gives 0.5, truncated to 0 and raised to 1 so a requested delay
        // never vanishes; 0 stays 0.
        faults.lateStatusMs = scale > 0 && late > 0 ? qMax(1, int(late * scale)) : late;
    }
    if (parser.isSet(strayOption)) {
        // "READ:PW:RES?=20@2": the line "20" after the second resistance query.
        const QString value = parser.value(strayOption);
        const int eq = int(value.indexOf(QLatin1Char('=')));
        const int at = int(value.lastIndexOf(QLatin1Char('@')));
        // Without '@' the count is fine as it is. The last '@' after '=' carries n, so the line
        // itself may contain '@'.
        bool ok = at < 0;
        if (at > eq)
            faults.strayAt = value.mid(at + 1).toInt(&ok);
        faults.strayAfter = value.left(eq);
        faults.strayLine = value.mid(eq + 1, at > eq ? at - eq - 1 : -1);
        // eq of -1 (no '=') or 0 (empty query) is rejected, as is a count that does not parse, an
        // '@' only before '=', or a negative n. "A=B" gives query "A" and line "B".
        if (eq <= 0 || !ok || faults.strayAt < 0)
            return fail(QStringLiteral("--stray-line wants QUERY=LINE or QUERY=LINE@n"));
    }
    faults.silent = parser.isSet(silentOption);
    faults.crBeforeLf = parser.isSet(crOption);
    tester.setFaults(faults);
    if (parser.isSet(verboseOption)) {
        tester.setCommandObserver([](const QString &command) {
            std::fprintf(stderr, "> %s\n", qPrintable(command));
            std::fflush(stderr);
        });
    }

    QString error;
    // A failed start exits before anything is printed on stdout.
    if (!tester.start(&error))
        return fail(error);
    const QString link = parser.value(linkOption);
    // The link needs the slave path, which exists only after start; on failure the tester is
    // stopped before exiting.
    if (!link.isEmpty() && !sim::MakePortLink(link, tester.portPath(), error)) {
        tester.stop();
        return fail(error);
    }
    // Flushed because stdout is buffered when piped, and a process reading it waits for this line
    // to learn the port.
    std::printf("port: %s\n", qPrintable(tester.portPath()));
    if (!link.isEmpty())
        std::printf("link: %s\n", qPrintable(link));
    std::printf("model: %s\n", qPrintable(sim::SafetyTesterSim::modelName(model)));
    std::fflush(stdout);

    // The main thread blocks here until one of the three signals arrives; the Qt event loop is
    // never run.
    sim::WaitForStopSignal(stopSignals);
    // Removed before stopping, and only while the link still points at this port; an empty link is
    // skipped.
    sim::RemovePortLink(link, tester.portPath());
    tester.stop();
    std::printf("commands received: %d\n", int(tester.commands().size()));
    return 0;
}
