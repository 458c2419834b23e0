#include "platform/ProgramCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/Descriptor.h"
#include "platform/FileFind.h"

// The start checks and then runs the program by its name, with nothing in between (a script's
// $0 stays the path the user gave; starting it through the checked descriptor would make $0
// /dev/fd/N, which breaks wrappers that find their folder from $0, and a script run from a
// close-on-exec descriptor fails). That is sound because in a shared folder the check passes
// only where nobody but us and root can change what the name stands for afterwards: only a
// sticky folder that belongs to us or root (others may neither rename nor remove what is ours
// there), only names that exist (a missing one could be planted), and only names that belong
// to us or root and whose bytes only their owner may change. Elsewhere the folder's owner
// decides what lies in it, as before. Every folder on the way is held open (O_PATH) while the
// next name is looked at, so the walk itself cannot be led elsewhere halfway.
namespace {

bool IsTrustedOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

ProgramTrust::Verdict Judge(const struct stat& folder, const struct stat& entry) {
    if (!IsWritableByAll(folder.st_mode)) {
        return ProgramTrust::trusted;
    }
    if ((folder.st_mode & S_ISVTX) == 0 || !IsTrustedOwner(folder.st_uid)) {
        return ProgramTrust::replaceableFolder;
    }
    if (!IsTrustedOwner(entry.st_uid)) {
        return ProgramTrust::ownedByAnother;
    }
    // A folder further on is judged as a folder in its turn; a link's bytes cannot change.
    if (S_ISREG(entry.st_mode) && (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return ProgramTrust::writableByOthers;
    }
    return ProgramTrust::trusted;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// 0, or why the link cannot be read.
int ReadLinkAt(int folder, const std::string& name, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return errno;
    }
    if (length == 0 || static_cast<size_t>(length) >= buffer.size()) {
        return length == 0 ? ENOENT : ENAMETOOLONG;
    }
    buffer.resize(static_cast<size_t>(length));
    target = std::move(buffer);
    return 0;
}

// The path as followed from the root: a relative one through the current directory, whose
// own folders could otherwise be another user's unseen.
bool Absolute(const std::string& path, std::string& absolute, int& error) {
    if (!path.empty() && path.front() == '/') {
        absolute = path;
        return true;
    }
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (current == nullptr) {
        error = errno;
        return false;
    }
    absolute = Joined(current.get(), path);
    return true;
}

ProgramTrust Unreachable(int error, std::string entry) {
    return {ProgramTrust::unreachable, CString(std::move(entry)), error != 0 ? error : ENOENT};
}

// The folder a path starts from, held open, with its state and its name as shown.
struct Folder {
    Descriptor fd;
    struct stat info {};
    std::string shown;

    // 0, or why it cannot be opened.
    int Open(int at, const char* name, std::string shownName) {
        fd.Reset(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        shown = std::move(shownName);
        return fd.valid() && ::fstat(fd.get(), &info) == 0 ? 0 : errno;
    }
    int OpenRoot() { return Open(AT_FDCWD, "/", "/"); }
};

}  // namespace

ProgramTrust CheckProgram(const CString& path) {
    std::string absolute;
    int error = path.IsEmpty() ? ENOENT : 0;
    if (error != 0 || !Absolute(path.str(), absolute, error)) {
        return Unreachable(error, path.str());
    }
    Folder folder;
    error = folder.OpenRoot();
    if (error != 0) {
        return Unreachable(error, "/");
    }
    std::deque<std::string> names;
    PushPathNamesInFront(absolute, names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") {
            continue;
        }
        const std::string entry = Joined(folder.shown, name);
        struct stat info {};
        if (::fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return Unreachable(errno, entry);
        }
        const ProgramTrust::Verdict verdict = Judge(folder.info, info);
        if (verdict == ProgramTrust::replaceableFolder) {
            return {verdict, CString(folder.shown)};
        }
        if (verdict != ProgramTrust::trusted) {
            return {verdict, CString(entry)};
        }
        if (S_ISLNK(info.st_mode)) {
            std::string target;
            if (++links > kMaxLinksFollowed) {
                return Unreachable(ELOOP, entry);
            }
            error = ReadLinkAt(folder.fd.get(), name, target);
            if (error != 0) {
                return Unreachable(error, entry);
            }
            if (target.front() == '/') {
                error = folder.OpenRoot();
                if (error != 0) {
                    return Unreachable(error, "/");
                }
            }
            PushPathNamesInFront(target, names);
            continue;
        }
        if (names.empty()) {
            return {};  // the program itself, there and trusted
        }
        Folder next;
        error = next.Open(folder.fd.get(), name.c_str(), entry);
        if (error != 0) {
            return Unreachable(error, entry);
        }
        folder = std::move(next);
    }
    return {};  // the path named a folder; starting it fails with the system's reason
}
