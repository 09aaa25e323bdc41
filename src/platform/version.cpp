/*
 * Gives the build's four version macros as one FileVersion.
 */
#include "version.h"

namespace platform {

FileVersion ReadFixedFileInfo()
{
    return {KORVEL_VERSION_MAJOR, KORVEL_VERSION_MINOR, KORVEL_VERSION_PATCH, KORVEL_VERSION_TWEAK};
}

} // namespace platform
