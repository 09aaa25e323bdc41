#pragma once
// The unit's serial number: what its characters say about the unit (type, cooling, compressor, direction and the
// setpoint file to load), by the positions of the test spec file's [InfoSerial]; and whether a serial number or
// device text can become part of a file name.

#include <QString>
#include <QStringList>

namespace platform {
class IniFile;
}

// What the serial number says about the unit.
struct TSerialNumDeviceInfo
{
    int DeviceType = 99; // 0 QZV unit, 1 P unit, 2 floor unit, 99 not decoded
    int CompressorModel = 0;
    quint8 CoolingEnabled = 0;
    quint8 LeftHand = 0;
    QString ProfileFile; // setpoint file name in the "setpoint" folder
};

namespace SerialNumber {

constexpr int MinimumLength = 12;

struct TDecoded
{
    // The serial number is too short, or the test spec file has no [InfoSerial]: nothing is decoded.
    bool NoInfo = false;
    TSerialNumDeviceInfo Info;
    QString SizeText, HeatText, DirectionText;
    QStringList Extract;       // the five lines of the serial extract
    QString PleaseControl;     // [InfoSerial] str_pleasecontrol
    QString DeviceText() const // e.g. "QZV 2 -L"
    {
        return QStringLiteral("QZV ") + SizeText + HeatText + QLatin1Char('-') + DirectionText;
    }
};

// Reads [InfoSerial] of the test spec file, as it is now, and decodes serial by it. A position outside the serial
// number (a missing key counts as 99) reads as no character.
TDecoded Decode(const QString &serial, const platform::IniFile &spec);

// Empty when text can stand in a file or folder name on every system the station runs on; else why not
// ("/", "\", "..", ":", the other characters Windows forbids in names, control characters). Blanks are allowed.
QString NameProblem(const QString &text);

} // namespace SerialNumber
