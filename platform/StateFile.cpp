#include "platform/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The folder for state; relative values are to be ignored, as the base directory rules say.
std::string StateHome() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && *state == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') {
        return std::string(home) + "/.local/state";
    }
    return "";
}

// Makes every missing folder of `path`, private to the user; true when it is a folder now.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CString StateFilePath(const char* folder, const char* fileName) {
    const std::string home = StateHome();
    return home.empty() ? CString() : CString(home + "/" + folder + "/" + fileName);
}

Descriptor CreateStateFile(const char* folder, const char* fileName) {
    const std::string home = StateHome();
    if (home.empty() || !MakeFolders(home + "/" + folder)) {
        return Descriptor();
    }
    const Descriptor parent(
        ::open((home + "/" + folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        return Descriptor();
    }
    // Removed and made anew rather than emptied: a program of an earlier start that still
    // holds the old file writes on into that one, and a link put in its place is not followed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ::unlinkat(parent.get(), fileName, 0);
        Descriptor file(::openat(parent.get(), fileName,
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 0600));
        if (file.valid() || errno != EEXIST) {
            return file;
        }
    }
    return Descriptor();
}

std::string EndOfFile(int fd, std::size_t limit) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return "";
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t start = size > limit ? size - limit : 0;
    std::string bytes(size - start, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}
