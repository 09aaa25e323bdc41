#pragma once
// Korvel's command line: only "-setpointfilepath FILE" acts; it names a setpoint file for the production write.

#include <QString>
#include <QStringList>

struct TSystemParameters
{
    QString SetpointFile; // empty: no production write
    QString VNUM;
    QString FWMIN;
    QString FWMAX;
};

// Parses the arguments (the program path first) into params; a rejected file leaves SetpointFile empty after
// its message has been shown.
void ParseSetpointCommandLine(const QStringList &arguments, TSystemParameters &params);
