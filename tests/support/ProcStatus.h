// Memory figures of this process as the kernel counts them.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace kvtest {

// A field of /proc/self/status in KiB, such as "VmRSS" or "VmHWM" (the peak resident size);
// -1 when the kernel gives no such field.
inline long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The peak resident memory of this process so far, in bytes; 0 when unknown.
inline std::size_t PeakResidentBytes() {
    const long kib = StatusKiB("VmHWM");
    return kib > 0 ? static_cast<std::size_t>(kib) * 1024 : 0;
}

}  // namespace kvtest
