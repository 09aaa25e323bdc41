#pragma once
// Register maps from files: a device profile (.pls) gives the register ranges each node is polled for, a register
// file ("node;fc;reg;value" lines) gives values.

#include "simtypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace sim {

struct RegisterRange
{
    int node = 0;
    RegisterKind kind = RegisterKind::Holding;
    int first = 0;
    int count = 0;
};

struct ProfileSeed
{
    QList<int> nodes;              // in order of first appearance
    QVector<RegisterRange> ranges; // read and write requests of the device sections and the error-log requests
    bool hasErrorLog = false;
    RegisterRange errorLog; // the first error-log request: A words in its first half, B words in the second
    QStringList warnings;   // requests that could not be used, with their section and key
};

// False with a message when the file cannot be read or holds no usable request.
bool readProfileSeed(const QString &path, ProfileSeed &seed, QString *error);

struct RegisterValue
{
    int node = 0;
    RegisterKind kind = RegisterKind::Holding;
    int reg = 0;
    quint16 value = 0;
};

// Lines "node;fc;reg;value" (fc 3, 6 or 16 holding, 4 input; value -32768..65535 or 0x hex); blank lines and lines
// starting with "#" or ";" are skipped. False with "file:line: reason" on the first bad line; values then stays empty.
bool readRegisterFile(const QString &path, QVector<RegisterValue> &values, QString *error);

} // namespace sim
