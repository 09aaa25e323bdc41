// Writes the demo unit's SD-card datalog file: korvel-sdcard FILE
#include "sdcardwriter.h"

#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    // Wrong argument count exits 2, while a failed open or write exits 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-sdcard FILE\n  writes the demo unit's SD-card datalog (*.DAL) to FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = sim::sdCardBytes(sim::sdCardLines(sim::unit600DemoSdCard()));
    // Truncate replaces any earlier file; a short write counts as failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "korvel-sdcard: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
