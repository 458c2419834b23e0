// What /proc says about processes: parents, sessions, states of our children and our own
// descriptors.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Poll.h"
#include "ScratchFiles.h"

namespace kvtest {

struct ProcessInfo {
    pid_t parent = 0;
    pid_t session = 0;
    char state = '?';
};

// Fields after the command name, which may itself hold blanks and parentheses, of a stat
// file of /proc. A process that ends between the file's opening and its reading (the read then
// fails with ESRCH, which the stream throws) reads as one that is gone.
inline ProcessInfo ReadStat(const std::string& path) {
    std::string stat;
    try {
        stat = ReadFile(path);
    } catch (const std::ios_base::failure&) {
        return {};
    }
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

inline ProcessInfo ReadProcess(pid_t pid) {
    return ReadStat("/proc/" + std::to_string(pid) + "/stat");
}

// The states of each of the process's threads; none when it is gone.
inline std::vector<char> ThreadStates(pid_t pid) {
    std::vector<char> states;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        states.push_back(ReadStat(task.path() / "stat").state);
    }
    return states;
}

inline pid_t ReadPidFile(const std::string& path) {
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    return pid;
}

// The states ('S', 'Z', ...) of the processes whose parent we are.
inline std::vector<char> ChildStates() {
    std::vector<char> states;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const ProcessInfo info = ReadProcess(std::stoi(name));
        if (info.parent == getpid()) {
            states.push_back(info.state);
        }
    }
    return states;
}

inline std::size_t ZombieChildren() {
    std::size_t zombies = 0;
    for (char state : ChildStates()) {
        zombies += state == 'Z' ? 1 : 0;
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

// Detached children report in their own time; the bound only keeps a broken start from
// hanging the run.
inline bool WaitForFile(const std::string& path,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return PollUntil([&] { return std::filesystem::exists(path); }, timeout);
}

}  // namespace kvtest
