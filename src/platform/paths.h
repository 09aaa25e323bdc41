#pragma once

#include <QString>

namespace platform {

// The folder the run-time folders lie below, ending with "/": KORVEL_ROOT when set, else the executable's folder.
QString ProgramFolder();

// The one "cfg/system_*.inn" (files only) of the folder as a full path; empty when there is none or more than one.
QString FindSystemFileIn(const QString &programFolder);

} // namespace platform
