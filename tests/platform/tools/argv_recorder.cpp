// Writes what a started child sees of its start (arguments, descriptors, session, stdin,
// current directory) to the file named by KV_RECORD_FILE, all at once by rename, so that a
// reader never sees half a record.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string LinkTarget(const std::string& link) {
    char buffer[4096];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer);
    return length < 0 ? std::string("?") : std::string(buffer, static_cast<size_t>(length));
}

std::string OpenDescriptors() {
    std::string lines;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return lines;
    }
    const std::string own = std::to_string(dirfd(folder));
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != own) {
            lines += "fd " + name + "\n";
        }
    }
    closedir(folder);
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const char* target = std::getenv("KV_RECORD_FILE");
    if (target == nullptr) {
        return 0;
    }
    std::string record = OpenDescriptors();
    record += "pid " + std::to_string(getpid()) + "\n";
    record += "ppid " + std::to_string(getppid()) + "\n";
    record += "sid " + std::to_string(getsid(0)) + "\n";
    record += "stdin " + LinkTarget("/proc/self/fd/0") + "\n";
    record += "cwd " + LinkTarget("/proc/self/cwd") + "\n";
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        record += "arg " + std::to_string(argument.size()) + "\n" + argument + "\n";
    }
    const std::string partial = std::string(target) + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        return 2;
    }
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), target) != 0) {
        return 2;
    }
    return 0;
}
