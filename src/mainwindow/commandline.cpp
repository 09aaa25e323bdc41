/*
 * Reads the "-setpointfilepath FILE" argument and checks the setpoint file it names. Fields 1 to 3
 * of the file's second line, split on ";", give VNUM, FWMIN and FWMAX; a failing check shows a
 * message and leaves no setpoint file.
 */
#include "commandline.h"

#include "link/apptools.h"
#include "platform/prompts.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace {
// The 10 characters from the field's first ":" (from its start without one), trimmed, digits and "-" only.
QString labelledValue(const QStringList &fields, int index)
{
    const QString field = index < fields.size() ? fields.at(index) : QString();
    const int colon = field.indexOf(QLatin1Char(':'));
    // Example: for the field "VNUM: 12345" the colon is at 4, mid takes ": 12345", and only
    // "12345" is kept; the colon itself falls inside the taken text.
    return AppTools::DigitsOnly(field.mid(colon < 0 ? 0 : colon, 10).trimmed());
}

bool checkSetpointFile(TSystemParameters &params)
{
    QStringList lines;
    if (!QFileInfo(params.SetpointFile).isFile() || !platform::readTextLines(params.SetpointFile, lines)) {
        platform::prompts().showMessage(QStringLiteral("file does not exist"));
        return false;
    }
    // A file without a second line has no values: its checks fail below, so it is never written.
    const QStringList fields = lines.size() > 1 ? lines.at(1).split(QLatin1Char(';')) : QStringList();
    params.VNUM = labelledValue(fields, 1);
    params.FWMIN = labelledValue(fields, 2);
    params.FWMAX = labelledValue(fields, 3);
    // VNUM must be exactly five characters long; FWMIN and FWMAX only need to be non-empty.
    if (params.VNUM.size() != 5) {
        platform::prompts().showMessage(QStringLiteral("wrong length VNUM -> ") + params.VNUM);
        return false;
    }
    if (params.FWMIN.isEmpty()) {
        platform::prompts().showMessage(QStringLiteral("wrong length FWMIN -> ") + params.FWMIN);
        return false;
    }
    if (params.FWMAX.isEmpty()) {
        platform::prompts().showMessage(QStringLiteral("wrong length FWMAX -> ") + params.FWMAX);
        return false;
    }
    return true;
}
} // namespace

void ParseSetpointCommandLine(const QStringList &arguments, TSystemParameters &params)
{
    // Params start empty, so nothing from an earlier parse stays behind.
    params = TSystemParameters{};
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i).compare(QLatin1String("-setpointfilepath"), Qt::CaseInsensitive) != 0)
            continue;
        // A flag given as the last argument gives an empty path, which fails the file check; ++i
        // skips the path so that it is not read as a flag.
        params.SetpointFile = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        ++i;
        // A rejected file stops the parse at once; with several accepted flags, the last one wins.
        if (!checkSetpointFile(params)) {
            params.SetpointFile.clear();
            return;
        }
    }
}
