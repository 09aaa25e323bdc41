#pragma once
// The process's memory as Linux counts it (/proc/self/status), for the benchmarks that print a peak.

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in bytes (VmRSS, VmHWM); 0 where there is none.
inline double statusBytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == std::string(key) + ":") {
            double kb = 0;
            status >> kb;
            return kb * 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The peak so far (VmHWM) becomes the size now.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
