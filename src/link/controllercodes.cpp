/*
 * Maps each controller code to its key in the [ControllerCodes] section and to the register it is
 * written to, and reads the code from the system file as a register value. A missing or unusable
 * entry is reported through the optional error text.
 */
#include "controllercodes.h"

#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/inifile.h"

namespace ControllerCodes {

QString KeyName(Code code)
{
    switch (code) {
    case Code::Unlock:
        return QStringLiteral("UnlockValue");
    case Code::OutputOverride:
        return QStringLiteral("OutputOverrideCode");
    case Code::HeatPumpRun:
        return QStringLiteral("HeatPumpRunCode");
    }
    return QString();
}

int Register(Code code)
{
    switch (code) {
    case Code::Unlock:
        return 438;
    case Code::OutputOverride:
        return 109;
    case Code::HeatPumpRun:
        return 111;
    }
    return -1;
}

bool Read(const QString &systemFile, Code code, int &value, QString *error)
{
    const QString key = KeyName(code);
    const QString text = platform::IniFile(systemFile).readString(QStringLiteral("ControllerCodes"), key);
    int v = 0;
    // This branch takes both a text that is no whole number and a number that FitsRegister
    // refuses; in either case value is left untouched.
    if (!AppTools::ReadWhole(text, v) || !TModbusPanel::FitsRegister(v)) {
        if (error)
            *error =
                QStringLiteral("[ControllerCodes] %1 of %2 is missing or not a 16-bit number").arg(key, systemFile);
        return false;
    }
    value = v & 0xFFFF;
    return true;
}

} // namespace ControllerCodes
