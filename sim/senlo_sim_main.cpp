// senlo-sim: the simulated controller bootloader on a pseudo-terminal, for trying senlo by hand.

#include "bootloadersim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "senlo-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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
    if (!target.start(&error))
        return fail(error);
    const QString link = parser.value(linkOption);
    if (!link.isEmpty()) {
        const QFileInfo info(link);
        QDir().mkpath(info.absolutePath());
        if (info.isSymLink())
            QFile::remove(link);
        if (info.exists() && !info.isSymLink())
            return fail(QStringLiteral("%1 exists and is not a link").arg(link));
        if (!QFile::link(target.portPath(), link))
            return fail(QStringLiteral("cannot link %1 to %2").arg(link, target.portPath()));
    }
    std::printf("port: %s\n", qPrintable(target.portPath()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    target.stop();
    if (!link.isEmpty())
        QFile::remove(link);
    const QByteArray image = target.image();
    std::printf("data records: %d, written blocks: %d, image bytes: %d, resets: %d\n", target.dataRecordsReceived(),
                int(target.dataSequences().size()), int(image.size()), target.resets());
    const QString imagePath = parser.value(imageOption);
    if (!imagePath.isEmpty()) {
        QFile out(imagePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size())
            return fail(QStringLiteral("cannot write %1").arg(imagePath));
    }
    return 0;
}
