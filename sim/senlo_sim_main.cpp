// senlo-sim: the simulated controller bootloader on a pseudo-terminal, for trying senlo by hand.

#include "bootloadersim.h"
#include "simmain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "senlo-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // The set returned here is what WaitForStopSignal waits on at the end; it is taken before
    // QCoreApplication and the simulator exist.
    const sigset_t stopSignals = sim::BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("senlo-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated controller bootloader on a pseudo-terminal.\n"
                       "Prints \"port: <slave device>\" and answers until SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Also make this symbolic link to the port."), QStringLiteral("path"));
    const QCommandLineOption imageOption(QStringLiteral("image"),
                                         QStringLiteral("At the end, write the programmed image to this file."),
                                         QStringLiteral("file"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QStringLiteral("Answer every record this late."),
                                         QStringLiteral("ms"));
    parser.addOptions({linkOption, imageOption, delayOption});
    parser.process(app);

    sim::BootloaderSim target;
    // Without --delay the target keeps its default faults; a value outside 0..60000 or one that is
    // not a number exits 2.
    if (parser.isSet(delayOption)) {
        bool ok = false;
        const int delay = parser.value(delayOption).toInt(&ok);
        if (!ok || delay < 0 || delay > 60000)
            return fail(QStringLiteral("--delay wants 0 to 60000 ms"));
        sim::BootloaderSim::Faults faults;
        faults.replyDelayMs = delay;
        target.setFaults(faults);
    }
    QString error;
    // A start failure exits 2 with the target's message, and no port line is printed.
    if (!target.start(&error))
        return fail(error);
    const QString link = parser.value(linkOption);
    // An empty --link means no link. The link is made before the port line is printed, so whoever
    // reads that line can already use the link.
    if (!link.isEmpty() && !sim::MakePortLink(link, target.portPath(), error))
        return fail(error);
    std::printf("port: %s\n", qPrintable(target.portPath()));
    // Standard output is block-buffered when it is a pipe; the flush lets a waiting script see the
    // port line at once.
    std::fflush(stdout);

    sim::WaitForStopSignal(stopSignals);
    // The link is removed and the target stopped before the counts and the image are read.
    sim::RemovePortLink(link, target.portPath());
    target.stop();
    const QByteArray image = target.image();
    std::printf("data records: %d, written blocks: %d, image bytes: %d, resets: %d\n", target.dataRecordsReceived(),
                int(target.dataSequences().size()), int(image.size()), target.resets());
    const QString imagePath = parser.value(imageOption);
    // The image is written only with --image. A write failure exits 2 after the statistics are
    // printed, as every error here does.
    if (!imagePath.isEmpty()) {
        QFile out(imagePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size())
            return fail(QStringLiteral("cannot write %1").arg(imagePath));
    }
    return 0;
}
