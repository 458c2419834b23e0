// What /proc says about processes: parents, sessions, zombies and our own descriptors.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Files.h"
#include "Wait.h"

namespace kvtest {

struct ProcessInfo {
    pid_t parent = 0;
    pid_t session = 0;
    char state = '?';
};

// Fields after the command name, which may itself hold blanks and parentheses.
inline ProcessInfo ReadProcess(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    ProcessInfo info;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return info;
    }
    std::istringstream fields(stat.substr(close + 2));
    pid_t group = 0;
    fields >> info.state >> info.parent >> group >> info.session;
    return info;
}

inline pid_t ReadPidFile(const std::string& path) {
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    return pid;
}

inline std::size_t ZombieChildren() {
    std::size_t zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const ProcessInfo info = ReadProcess(std::stoi(name));
        zombies += info.parent == getpid() && info.state == 'Z' ? 1 : 0;
    }
    return zombies;
}

inline std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

inline bool WaitForFile(const std::string& path) {
    return WaitFor([&] { return std::filesystem::exists(path); }, std::chrono::seconds(10));
}

}  // namespace kvtest
