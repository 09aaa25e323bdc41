#pragma once
// The three controller codes of the system file's [ControllerCodes]: the unlock value for register 438, the output
// override code for register 109 and the heat-pump run code for register 111. No value is built into the program;
// every writer of these registers reads them here, so a missing code is told the same way everywhere.

#include <QString>

namespace ControllerCodes {

enum class Code
{
    Unlock,
    OutputOverride,
    HeatPumpRun
};

// The key of the code in [ControllerCodes].
QString KeyName(Code code);
// The register the code is written to.
int Register(Code code);
// The code as a 16-bit register value. False when it is missing or no whole number a register can take; then
// error (when given) says so, naming the system file and the key, and value is left alone.
bool Read(const QString &systemFile, Code code, int &value, QString *error = nullptr);

} // namespace ControllerCodes
