// Memory figures of this process as the kernel counts them, in KiB.
#pragma once

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status such as "VmRSS" or "VmHWM" (the peak resident size).
inline long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

}  // namespace bench
