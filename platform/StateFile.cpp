#include "platform/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

#include "platform/FileFind.h"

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

bool IsPrivateFolderOfOurs(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// The walk down to the state folder, one name at a time from the root. Outside shared folders
// a link is followed (a home folder reached through one, say) by walking its target in turn;
// in a shared folder, and below one, only private folders of ours are entered.
class FolderWalk {
public:
    bool Start() { return Enter(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

    // Into `name` of the current folder, made when missing; false when it may not be used.
    bool Step(const std::string& name, bool last, std::deque<std::string>& names) {
        const bool strict = m_shared || last;
        struct stat info {};
        if (::fstatat(m_folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || ::mkdirat(m_folder.get(), name.c_str(), 0700) != 0) {
                return false;
            }
        } else if (S_ISLNK(info.st_mode)) {
            return !strict && FollowLink(name, names);
        }
        const int next =
            ::openat(m_folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0 && strict && !IsPrivateFolderOfOurs(next)) {
            ::close(next);
            return false;
        }
        return Enter(next);
    }

    Descriptor Take() { return std::move(m_folder); }

private:
    bool Enter(int fd) {
        m_folder.Reset(fd);
        struct stat info {};
        if (!m_folder.valid() || ::fstat(m_folder.get(), &info) != 0) {
            return false;
        }
        m_shared = m_shared || IsWritableByAll(info.st_mode);
        return true;
    }

    bool FollowLink(const std::string& name, std::deque<std::string>& names) {
        std::string target(PATH_MAX, '\0');
        const ssize_t length =
            ::readlinkat(m_folder.get(), name.c_str(), target.data(), target.size());
        if (++m_links > kMaxLinksFollowed || length <= 0 ||
            static_cast<size_t>(length) >= target.size()) {
            return false;
        }
        target.resize(static_cast<size_t>(length));
        if (target.front() == '/' && !Start()) {
            return false;
        }
        PushPathNamesInFront(target, names);
        return true;
    }

    Descriptor m_folder;
    bool m_shared = false;  // this folder or one above it is open to others
    int m_links = 0;
};

// Up to `count` bytes from `start`, fewer at the end of the file.
std::string BytesAt(int fd, std::size_t start, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read =
            ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(start + got));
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

}  // namespace

CString StateFilePath(const char* folder, const char* fileName) {
    const std::string home = StateHome();
    return home.empty() ? CString() : CString(home + "/" + folder + "/" + fileName);
}

Descriptor OpenStateFolder(const char* folder) {
    const std::string home = StateHome();
    FolderWalk walk;
    if (home.empty() || !walk.Start()) {
        return Descriptor();
    }
    std::deque<std::string> names;
    PushPathNamesInFront(home, names);
    names.emplace_back(folder);
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") {
            continue;
        }
        // The state folder itself is the last name, and is always judged as under a shared one.
        if (!walk.Step(name, names.empty(), names)) {
            return Descriptor();
        }
    }
    return walk.Take();
}

Descriptor CreateStateFile(const char* folder, const char* fileName) {
    const Descriptor parent = OpenStateFolder(folder);
    if (!parent.valid()) {
        return Descriptor();
    }
    // Removed and made anew rather than emptied: a program of an earlier start that still
    // holds the old file writes on into that one, and a link put in its place is not followed.
    struct stat old {};
    if (::fstatat(parent.get(), fileName, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        old.st_uid == ::geteuid()) {
        ::unlinkat(parent.get(), fileName, 0);
    }
    return Descriptor(::openat(parent.get(), fileName,
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                               0600));
}

std::string EndOfFile(int fd, std::size_t limit) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return "";
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::size_t start = size > limit ? size - limit : 0;
    return BytesAt(fd, start, size - start);
}

std::string StartOfFile(int fd, std::size_t limit) {
    return BytesAt(fd, 0, limit);
}
