// korvel-sim: the simulated controller on a pseudo-terminal, for the demo and for trying the program by hand.

#include "kmr600model.h"
#include "qzvmodel.h"
#include "simcontroller.h"
#include "simmain.h"
#include "unit240model.h"
#include "unit600model.h"
#include "unit820model.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Exit status 2 means a bad option or a failed start; a normal stop returns 0.
int fail(const QString &message)
{
    std::fprintf(stderr, "korvel-sim: %s\n", qPrintable(message));
    return 2;
}

// Base 0 takes "0x" hex and a leading-zero octal as well as decimal, so "0x1234" yields 4660. The
// value must parse and lie in low..high, both inclusive.
bool toNumber(const QString &text, int low, int high, int &out)
{
    bool ok = false;
    out = text.toInt(&ok, 0);
    return ok && out >= low && out <= high;
}

} // namespace

int main(int argc, char *argv[])
{
    // This runs before QCoreApplication and any simulator thread exist. The set it returns is what
    // WaitForStopSignal waits on at the end.
    const sigset_t stopSignals = sim::BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvel-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated ventilation-unit controller: a Modbus RTU slave on a pseudo-terminal.\n"
                       "Prints \"port: <slave device>\" and answers until SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption profileOption(QStringLiteral("profile"),
                                           QStringLiteral("Map the registers the device profile polls."),
                                           QStringLiteral("file"));
    const QCommandLineOption registersOption(QStringLiteral("registers"),
                                             QStringLiteral("Register values, lines node;fc;reg;value."),
                                             QStringLiteral("file"));
    const QCommandLineOption nodeOption(QStringLiteral("node"),
                                        QStringLiteral("Serve this node address (repeatable; default 1 without a "
                                                       "profile)."),
                                        QStringLiteral("n"));
    const QCommandLineOption linkOption(
        QStringLiteral("link"), QStringLiteral("Symlink the slave device here while running."), QStringLiteral("path"));
    const QCommandLineOption idOption(QStringLiteral("id"),
                                      QStringLiteral("Identification bytes of the function-17 answer, 16 hex digits "
                                                     "(default 0000000401070258)."),
                                      QStringLiteral("hex16"));
    const QCommandLineOption unlockOption(QStringLiteral("unlock"),
                                          QStringLiteral("Unlock value expected in register 438 (default 4660)."),
                                          QStringLiteral("n"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the live values (default 1)."),
                                        QStringLiteral("n"));
    const QCommandLineOption liveOption(QStringLiteral("live"), QStringLiteral("Let live values move."));
    const QCommandLineOption tickOption(
        QStringLiteral("tick"), QStringLiteral("Live update interval in ms (default 1000)."), QStringLiteral("ms"));
    const QCommandLineOption modelOption(
        QStringLiteral("model"),
        QStringLiteral("Seed and drive the nodes as this unit: unit600, unit820 "
                       "(the maintenance demo unit), qzv (the commissioning unit), "
                       "unit240 (the production unit) or kmr600 (the PC tool's unit)."),
        QStringLiteral("name"));
    const QCommandLineOption dipsOption(QStringLiteral("sensor-dips"),
                                        QStringLiteral("unit820: the sensors the maintenance checklist tests dip by "
                                                       "6 K for 6 s, one after the other in the checklist's order, "
                                                       "one every 12 s."));
    const QCommandLineOption panelLockedOption(QStringLiteral("panel-locked"),
                                               QStringLiteral("kmr600: the user panel starts locked."));
    const QCommandLineOption panelCodeOption(QStringLiteral("panel-code"),
                                             QStringLiteral("kmr600: the code that unlocks the user panel (1..65535, "
                                                            "default 1234)."),
                                             QStringLiteral("n"));
    const QCommandLineOption panelRequestOption(
        QStringLiteral("panel-request"),
        QStringLiteral("kmr600: the unlock request expected in register 129 (default 21845)."), QStringLiteral("n"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print every transaction on stderr."));
    parser.addOptions({profileOption, registersOption, nodeOption, linkOption, idOption, unlockOption, seedOption,
                       liveOption, tickOption, modelOption, dipsOption, panelLockedOption, panelCodeOption,
                       panelRequestOption, verboseOption});
    // Handles --help and rejects unknown options before any value is checked below.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));

    // Each numeric option keeps its default unless given, and any bad value ends the program
    // before a port exists.
    int unlock = sim::SimController::DefaultUnlockValue;
    if (parser.isSet(unlockOption) && !toNumber(parser.value(unlockOption), 0, 0xFFFF, unlock))
        return fail(QStringLiteral("--unlock wants 0..65535, got \"%1\"").arg(parser.value(unlockOption)));
    int seed = 1;
    // Upper bound 0x7FFFFFFF: any non-negative int is accepted.
    if (parser.isSet(seedOption) && !toNumber(parser.value(seedOption), 0, 0x7FFFFFFF, seed))
        return fail(QStringLiteral("--seed wants a whole number, got \"%1\"").arg(parser.value(seedOption)));
    int tick = 1000;
    if (parser.isSet(tickOption) && !toNumber(parser.value(tickOption), 10, 600000, tick))
        return fail(QStringLiteral("--tick wants 10..600000 ms, got \"%1\"").arg(parser.value(tickOption)));
    // Code and Request keep their defaults unless the options below override them; Locked follows
    // --panel-locked alone.
    sim::Kmr600Model::PanelLock panelLock;
    panelLock.Locked = parser.isSet(panelLockedOption);
    int panelValue = 0;
    // 0 is refused here, unlike --panel-request, which accepts 0..65535.
    if (parser.isSet(panelCodeOption)) {
        if (!toNumber(parser.value(panelCodeOption), 1, 0xFFFF, panelValue))
            return fail(QStringLiteral("--panel-code wants 1..65535, got \"%1\"").arg(parser.value(panelCodeOption)));
        panelLock.Code = quint16(panelValue);
    }
    if (parser.isSet(panelRequestOption)) {
        if (!toNumber(parser.value(panelRequestOption), 0, 0xFFFF, panelValue))
            return fail(
                QStringLiteral("--panel-request wants 0..65535, got \"%1\"").arg(parser.value(panelRequestOption)));
        panelLock.Request = quint16(panelValue);
    }
    // An empty model means no model: nodes are then served only from the profile, the register
    // file and the defaults.
    const QString model = parser.value(modelOption);
    const QStringList models = {QStringLiteral("unit600"), QStringLiteral("unit820"), QStringLiteral("qzv"),
                                QStringLiteral("unit240"), QStringLiteral("kmr600")};
    if (!model.isEmpty() && !models.contains(model))
        return fail(QStringLiteral("unknown --model \"%1\" (known: %2)").arg(model, models.join(QStringLiteral(", "))));

    // The unlock value and the seed of the live values are fixed once the controller is built.
    sim::SimController controller{quint16(unlock), quint32(seed)};
    QByteArray id;
    // An empty result from parseIdentification marks a bad string. The same bytes are later set
    // again per node for kmr600, after its model has set its own.
    if (parser.isSet(idOption)) {
        id = sim::SimController::parseIdentification(parser.value(idOption));
        if (id.isEmpty())
            return fail(QStringLiteral("--id wants 16 hex digits, got \"%1\"").arg(parser.value(idOption)));
        controller.setDefaultIdentification(id);
    }

    // Node addresses are limited to 1..247, and --node may be given several times.
    QList<int> nodes;
    for (const QString &text : parser.values(nodeOption)) {
        int node = 0;
        if (!toNumber(text, 1, 247, node))
            return fail(QStringLiteral("--node wants 1..247, got \"%1\"").arg(text));
        nodes.append(node);
    }
    // Profile warnings are printed but do not stop the start; only a load error does. With a
    // profile and no --node, no default node 1 is added, so the served nodes are whatever
    // controller.nodes() holds afterwards.
    if (parser.isSet(profileOption)) {
        QString error;
        QStringList warnings;
        if (!controller.loadProfile(parser.value(profileOption), &error, &warnings))
            return fail(error);
        for (const QString &w : warnings)
            std::fprintf(stderr, "korvel-sim: profile: %s\n", qPrintable(w));
    } else if (nodes.isEmpty()) {
        nodes.append(1);
    }
    for (int node : nodes)
        controller.addNode(node);

    // Only runs when --model was given, and it covers every node served, whether it came from the
    // profile or from --node. Each node gets its own model object, so walks and state are not
    // shared between nodes.
    for (int node : model.isEmpty() ? QList<int>() : controller.nodes()) {
        if (model == QLatin1String("unit820")) {
            sim::Unit820Model::seed(controller, node);
            auto unit = std::make_shared<sim::Unit820Model>();
            unit->setPeriodicDips(parser.isSet(dipsOption));
            controller.setLiveModel(node, unit);
        } else if (model == QLatin1String("qzv")) {
            sim::QzvModel::seed(controller, node);
            controller.setLiveModel(node, std::make_shared<sim::QzvModel>());
        } else if (model == QLatin1String("unit240")) {
            sim::Unit240Model::seed(controller, node);
            controller.setLiveModel(node, std::make_shared<sim::Unit240Model>());
        } else if (model == QLatin1String("kmr600")) {
            sim::Kmr600Model::install(controller, node, panelLock);
            if (!id.isEmpty())
                controller.setIdentification(node, id); // --id chooses the hardware version
        } else {
            sim::Unit600Model::seed(controller, node);
            controller.setLiveModel(node, std::make_shared<sim::Unit600Model>());
        }
    }
    // Loaded after the models have seeded, so values in the file override the seeds.
    if (parser.isSet(registersOption)) {
        QString error;
        if (!controller.loadRegisterFile(parser.value(registersOption), &error))
            return fail(error);
    }
    if (parser.isSet(verboseOption)) {
        // Each transaction is printed and flushed at once, so a reader of stderr sees it as it
        // happens.
        controller.setTransactionObserver([](const sim::Transaction &t) {
            std::fprintf(stderr, "%s\n", qPrintable(sim::describe(t)));
            std::fflush(stderr);
        });
    }

    QString error;
    // The port must exist before live values run and before the link or the port line can name it.
    if (!controller.start(&error))
        return fail(error);
    if (parser.isSet(liveOption)) {
        // The program's time scale (KORVEL_TIME_SCALE) shortens its waits: the unit's time runs faster alike.
        const double scale = qEnvironmentVariable("KORVEL_TIME_SCALE").toDouble();
        controller.setLiveRunning(true, tick, scale > 0 ? 1.0 / scale : 1.0);
    }

    const QString link = parser.value(linkOption);
    // If the link fails, the controller is stopped before exiting with status 2.
    if (!link.isEmpty() && !sim::MakePortLink(link, controller.portPath(), error)) {
        controller.stop();
        return fail(error);
    }

    QStringList served;
    for (int node : controller.nodes())
        served.append(QString::number(node));
    // These lines are flushed together, so a parent process reading stdout gets the port, the link
    // and the nodes before the first request.
    std::printf("port: %s\n", qPrintable(controller.portPath()));
    if (!link.isEmpty())
        std::printf("link: %s\n", qPrintable(link));
    std::printf("nodes: %s\n", qPrintable(served.join(QLatin1Char(' '))));
    std::fflush(stdout);

    // Blocks until SIGINT or SIGTERM; the link goes before the port it names is closed.
    sim::WaitForStopSignal(stopSignals);
    sim::RemovePortLink(link, controller.portPath());
    controller.stop();
    return 0;
}
