#include "platform/ProgramCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <string>
#include <utility>

#include "platform/Descriptor.h"
#include "platform/FileFind.h"

// The check and the start are two steps, and the program is then started by its name (a
// script's $0 stays the path the user gave; fexecve would make it /dev/fd/N, and a script run
// from a close-on-exec descriptor fails). That is sound because in a shared folder the check
// passes only where nobody but us and root can change what the name stands for afterwards:
// only a sticky folder that belongs to us or root (others may neither rename nor remove what
// is ours there), and only names that belong to us or root and whose bytes only their owner
// may change. Elsewhere the folder's owner decides what lies in it, as before. Every folder on
// the way is held open (O_PATH) while the next name is looked at, so the walk itself cannot be
// led elsewhere halfway.
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit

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

void PushNamesInFront(const std::string& path, std::deque<std::string>& names) {
    std::deque<std::string> front;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            front.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    names.insert(names.begin(), front.begin(), front.end());
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ReadLinkAt(int folder, const std::string& name, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    target = std::move(buffer);
    return true;
}

// The folder a path starts from, held open, with its state and its name as shown.
struct Folder {
    Descriptor fd;
    struct stat info {};
    std::string shown;

    bool Open(int at, const char* name, std::string shownName) {
        fd.Reset(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        shown = std::move(shownName);
        return fd.valid() && ::fstat(fd.get(), &info) == 0;
    }
    bool OpenStart(const std::string& path) {
        const bool absolute = !path.empty() && path.front() == '/';
        return Open(AT_FDCWD, absolute ? "/" : ".", absolute ? "/" : "");
    }
};

}  // namespace

// Every `return {}` is a pass: trusted, or a path the start itself will fail on.
ProgramTrust CheckProgram(const CString& path) {
    Folder folder;
    if (!folder.OpenStart(path.str())) {
        return {};
    }
    std::deque<std::string> names;
    PushNamesInFront(path.str(), names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return {};
        }
        const std::string entry = Joined(folder.shown, name);
        const ProgramTrust::Verdict verdict = Judge(folder.info, info);
        if (verdict == ProgramTrust::replaceableFolder) {
            return {verdict, CString(folder.shown)};
        }
        if (verdict != ProgramTrust::trusted) {
            return {verdict, CString(entry)};
        }
        if (S_ISLNK(info.st_mode)) {
            std::string target;
            if (++links > kMaxLinks || !ReadLinkAt(folder.fd.get(), name, target)) {
                return {};
            }
            if (target.front() == '/' && !folder.OpenStart(target)) {
                return {};
            }
            PushNamesInFront(target, names);
            continue;
        }
        if (names.empty()) {
            return {};  // the program itself
        }
        Folder next;
        if (!next.Open(folder.fd.get(), name.c_str(), entry)) {
            return {};
        }
        folder = std::move(next);
    }
    return {};
}
