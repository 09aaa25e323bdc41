/*
 * Derives the unit's description from its serial number: for each property a 1-based character
 * position is read from [InfoSerial] of the test spec file, and the character at that position is
 * examined. Decode reads type, floor-unit marker, compressor and direction in that order, so a
 * later property can overwrite what an earlier one set, and then builds the five extract lines.
 * NameProblem separately checks texts meant to become file or folder names.
 */
#include "serialnumber.h"

#include "link/apptools.h"
#include "platform/inifile.h"

namespace SerialNumber {

namespace {

// A position key that does not parse becomes 99, which lies past the end of any serial number
// shorter than 99 characters and so reads as no character.
constexpr int NoPosition = 99;

// The character at a 1-based position key; none when the key is no number or the position lies outside.
QChar characterAt(const QString &serial, const platform::IniFile &spec, const QString &key)
{
    int position = 0;
    if (AppTools::ParseInt(spec.readString(QStringLiteral("InfoSerial"), key), position) != 0)
        position = NoPosition;
    // Example: key "5" on a 12-character serial gives serial.at(4), while key "0" or "13" gives a
    // null QChar.
    if (position < 1 || position > serial.size())
        return QChar();
    return serial.at(position - 1);
}

// A digit character as its number; anything else (no character included) is none.
bool digitAt(const QString &serial, const platform::IniFile &spec, const QString &key, int &value)
{
    const QChar c = characterAt(serial, spec, key);
    // True only when ParseInt accepts the single character; value then holds its number, for
    // example '3' gives 3.
    return !c.isNull() && AppTools::ParseInt(QString(c), value) == 0;
}

} // namespace

TDecoded Decode(const QString &serial, const platform::IniFile &spec)
{
    TDecoded d;
    const QString section = QStringLiteral("InfoSerial");
    const auto text = [&](const char *key) { return spec.readString(section, QString::fromUtf8(key)); };
    d.PleaseControl = text("str_pleasecontrol");
    if (serial.size() < MinimumLength || spec.readSectionValues(section).isEmpty()) {
        d.NoInfo = true;
        return d;
    }
    TSerialNumDeviceInfo &info = d.Info;

    int type = 0;
    if (digitAt(serial, spec, QStringLiteral("LetterNumberType"), type)) {
        struct Row
        {
            int type;
            quint8 cooling;
            const char *file;
            const char *heat;
        };
        static const Row rows[] = {{1, 1, "AutoLoadTestFile_PwithCool", " "},
                                   {0, 1, "AutoLoadTestFile_QZVwithCool", " "},
                                   {1, 0, "AutoLoadTestFile_PwithoutCool", "H"},
                                   {0, 0, "AutoLoadTestFile_QZVwithoutCool", "H"}};
        // Types 1..4 pick a row. Types 1 and 3 are P units, and 1 and 2 have cooling. Types 3 and
        // 4 put "H" into the device text where 1 and 2 put a blank. Any other digit sets nothing
        // here.
        if (type >= 1 && type <= 4) {
            const Row &row = rows[type - 1];
            info.DeviceType = row.type;
            info.CoolingEnabled = row.cooling;
            info.ProfileFile = text(row.file);
            d.HeatText = QLatin1String(row.heat);
        }
    }

    const QChar floor = characterAt(serial, spec, QStringLiteral("LetterNumberStandgeraet"));
    // A floor unit ('S' or 's') overrides the type's device type and profile and fixes the size at
    // 1. The compressor position is then not read.
    if (!floor.isNull() && floor.toUpper() == QLatin1Char('S')) {
        info.DeviceType = 2;
        d.SizeText = QStringLiteral("1");
        info.CompressorModel = 1;
        info.ProfileFile = text("AutoLoadTestFile_Standgeraet");
    } else {
        int model = 0;
        if (digitAt(serial, spec, QStringLiteral("LetterNumberKompressor"), model)) {
            // Stored even outside 1..3, but only 1..3 replace the type's profile and set the size
            // text. Example: type 3, compressor 2 and direction 1 give the device text "QZV 2H-L".
            info.CompressorModel = model;
            if (model >= 1 && model <= 3) {
                info.ProfileFile = text(QStringLiteral("AutoLoadTestFile_Kompressormodel%1").arg(model).toUtf8());
                d.SizeText = QString::number(model);
            }
        }
    }

    int direction = 0;
    if (digitAt(serial, spec, QStringLiteral("LetterNumberDirection"), direction)) {
        // Only the digit 1 means left hand and every other digit gives "R". A non-digit leaves
        // LeftHand 0 and the direction text empty.
        info.LeftHand = direction == 1 ? 1 : 0;
        d.DirectionText = direction == 1 ? QStringLiteral("L") : QStringLiteral("R");
    }

    const QString typeText = info.DeviceType == 1   ? text("str_typeP")
                             : info.DeviceType == 0 ? text("str_typeQZV")
                                                    : text("str_typeSTANDGERÄT");
    d.Extract << typeText << text("str_compressorsize") + QString::number(info.CompressorModel)
              << (info.CoolingEnabled ? text("str_cool_enabled") : text("str_cool_disabled"))
              << (info.LeftHand ? text("str_Deviceleft") : text("str_Deviceright"))
              << text("str_usedprofile") + info.ProfileFile;
    return d;
}

QString NameProblem(const QString &text)
{
    // The checks stop at the first hit: ".." anywhere, then, character by character, a forbidden
    // sign or a code below 32 or equal to 127. For example "A/B" names "/", a tab names control
    // character 9, and an empty text passes.
    if (text.contains(QLatin1String("..")))
        return QStringLiteral("it holds \"..\"");
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : text) {
        if (forbidden.contains(c))
            return QStringLiteral("it holds \"%1\"").arg(c);
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("it holds the control character %1").arg(c.unicode());
    }
    return QString();
}

} // namespace SerialNumber
