// meter-sim: a simulated bench power meter (Metrahit or Hameg) on a pseudo-terminal, for the demo and for trying
// Korvel's meter readings by hand.

#include "metersim.h"
#include "simmain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Status 2 for every usage or start error.
int fail(const QString &message)
{
    std::fprintf(stderr, "meter-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Done before the application exists. The returned set is what WaitForStopSignal waits on at
    // the end.
    const sigset_t stopSignals = sim::BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meter-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated bench power meter on a pseudo-terminal.\n"
                       "Prints \"port: <slave device>\" and answers until SIGINT or SIGTERM.\n"
                       "metrahit: answers \"VAL:PWR?\" CR LF with six readings.\n"
                       "hameg: takes its commands up to CR and sends its three readings after \"ma1\" until "
                       "\"ma0\"."));
    parser.addHelpOption();
    const QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("metrahit or hameg."),
                                        QStringLiteral("kind"));
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Also make this symbolic link to the port."), QStringLiteral("path"));
    const QCommandLineOption readingsOption(
        QStringLiteral("readings"),
        QStringLiteral("The values sent, comma-separated: six reply fields (metrahit) or three values (hameg)."),
        QStringLiteral("list"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("hameg: time between two readings (default 500)."),
                                            QStringLiteral("ms"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print every command and port event at the end."));
    parser.addOptions({kindOption, linkOption, readingsOption, intervalOption, verboseOption});
    parser.process(app);

    // The kind is compared case-insensitively, so "Hameg" is accepted.
    const QString kindText = parser.value(kindOption).toLower();
    if (kindText != QLatin1String("metrahit") && kindText != QLatin1String("hameg"))
        return fail(QStringLiteral("--kind wants metrahit or hameg"));
    sim::MeterSim meter(kindText == QLatin1String("metrahit") ? sim::MeterSim::Kind::Metrahit
                                                              : sim::MeterSim::Kind::Hameg);
    // Every comma-separated item must parse after trimming, or the program ends. setReadings then
    // fits the count to the kind: extra values are dropped and missing ones read 0.
    if (parser.isSet(readingsOption)) {
        QVector<double> values;
        for (const QString &item : parser.value(readingsOption).split(QLatin1Char(','))) {
            bool ok = false;
            values << item.trimmed().toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("--readings: \"%1\" is no number").arg(item));
        }
        meter.setReadings(values);
    }
    // Only 10..60000 ms is accepted; the interval matters only while a hameg meter is sending.
    if (parser.isSet(intervalOption)) {
        bool ok = false;
        const int interval = parser.value(intervalOption).toInt(&ok);
        if (!ok || interval < 10 || interval > 60000)
            return fail(QStringLiteral("--interval wants 10 to 60000 ms"));
        meter.setIntervalMs(interval);
    }
    QString error;
    if (!meter.start(&error))
        return fail(error);
    const QString link = parser.value(linkOption);
    // A failed link ends the run with status 2; the meter's destructor stops its thread.
    if (!link.isEmpty() && !sim::MakePortLink(link, meter.portPath(), error))
        return fail(error);
    std::printf("port: %s\n", qPrintable(meter.portPath()));
    std::fflush(stdout);

    // The meter is stopped before its log is read, so the events and the sent count are final.
    sim::WaitForStopSignal(stopSignals);
    sim::RemovePortLink(link, meter.portPath());
    meter.stop();
    if (parser.isSet(verboseOption)) {
        for (const sim::MeterSim::Event &e : meter.events())
            std::printf("%8lld ms  %s\n", static_cast<long long>(e.atMs), qPrintable(e.text));
    }
    std::printf("sent: %d\n", meter.sent());
    return 0;
}
