#pragma once

namespace platform {

struct FileVersion
{
    int major;
    int minor;
    int release;
    int build;
};

// The program file's version (the build's project version).
FileVersion ReadFixedFileInfo();

} // namespace platform
