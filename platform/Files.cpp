#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/FileFind.h"

namespace {

bool IsWrite(UINT flags) {
    return (flags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
}

int LastError() {
    return errno != 0 ? errno : EIO;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the file's bytes live. Elsewhere a link is followed, so that the file it names is the
// one read and replaced; in a shared folder the name itself is used, never a link's target.
std::string TargetOf(const char* fileName) {
    if (IsSharedFolder(FolderOf(fileName).c_str())) {
        return fileName;
    }
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(fileName, nullptr), &std::free);
    return real ? std::string(real.get()) : std::string(fileName);
}

int LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// Opens an existing file to read it or to hold it while it is replaced. Non-blocking, so that a
// FIFO in its place cannot stall the open. Only a plain file is accepted (a folder, a FIFO or
// a device would hang or confuse us), and in a shared folder only one of our own that is no
// link: another user may have planted either there.
int OpenExisting(const std::string& path, Descriptor& fd, struct stat& info) {
    const bool shared = IsSharedFolder(FolderOf(path).c_str());
    fd.Reset(::open(path.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (shared ? O_NOFOLLOW : 0)));
    if (!fd.valid()) {
        return shared && errno == ELOOP ? EACCES : LastError();
    }
    if (::fstat(fd.get(), &info) != 0) {
        return LastError();
    }
    if (shared && info.st_uid != ::geteuid()) {
        return EACCES;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

// umask() cannot be read without changing it, which races with other threads.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            std::string value;
            status >> value;
            return static_cast<mode_t>(std::strtoul(value.c_str(), nullptr, 8));
        }
    }
    return 022;
}

int SyncFolder(const std::string& folder) {
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return LastError();
    }
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return (::fsync(fd.get()) != 0 && errno != EINVAL) ? LastError() : 0;
}

struct Opened {
    std::FILE* file = nullptr;
    Descriptor lock;
    std::string tempName;
    std::string targetName;
    int error = 0;
};

Opened Failed(int error) {
    Opened opened;
    opened.error = error;
    return opened;
}

// Hands the descriptor to a stdio stream, which closes it from then on.
std::FILE* Stream(Descriptor& fd, const char* mode) {
    std::FILE* file = ::fdopen(fd.get(), mode);
    if (file != nullptr) {
        fd.Release();
    }
    return file;
}

Opened OpenForRead(const char* fileName, bool exclusive) {
    Descriptor fd;
    struct stat info {};
    int error = OpenExisting(TargetOf(fileName), fd, info);
    if (error == 0 && exclusive) {
        error = LockExclusive(fd.get());
    }
    if (error == 0 && ::fcntl(fd.get(), F_SETFL, 0) != 0) {
        error = LastError();
    }
    if (error != 0) {
        return Failed(error);
    }
    Opened opened;
    opened.file = Stream(fd, "r");
    return opened.file != nullptr ? std::move(opened) : Failed(LastError());
}

// The temporary sibling that replaces `target` on Close. The existing file, if any, stays open
// (and locked when asked) meanwhile, so that a reader or another writer that wants it
// exclusively is kept out.
Opened OpenForReplace(const char* fileName, bool exclusive) {
    Opened opened;
    opened.targetName = TargetOf(fileName);
    struct stat existing {};
    int error = OpenExisting(opened.targetName, opened.lock, existing);
    if (error == ENOENT) {
        error = 0;  // no file yet
    } else if (error == 0 && ::access(opened.targetName.c_str(), W_OK) != 0) {
        error = LastError();  // made read-only by its owner: not replaced behind their back
    } else if (error == 0 && exclusive) {
        error = LockExclusive(opened.lock.get());
    }
    if (error != 0) {
        return Failed(error);
    }
    opened.tempName = FolderOf(opened.targetName) + "/." + BaseOf(opened.targetName) + ".XXXXXX";
    Descriptor temp(::mkostemp(opened.tempName.data(), O_CLOEXEC));
    if (!temp.valid()) {
        return Failed(LastError());
    }
    // The replacement keeps the old file's permissions and owner, or gets a new file's.
    if (opened.lock.valid()) {
        (void)::fchmod(temp.get(), existing.st_mode & 07777);
        (void)!::fchown(temp.get(), existing.st_uid, existing.st_gid);
    } else {
        (void)::fchmod(temp.get(), 0666 & ~CurrentUmask());
    }
    opened.file = Stream(temp, "w");
    if (opened.file == nullptr) {
        error = LastError();
        ::unlink(opened.tempName.c_str());
        return Failed(error);
    }
    return opened;
}

}  // namespace

CStdioFile::~CStdioFile() {
    Abandon();
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error) {
    const bool write = IsWrite(openFlags);
    const bool exclusive = (openFlags & shareExclusive) != 0;
    Opened opened;
    if (m_file != nullptr) {
        opened.error = EBUSY;
    } else if (fileName == nullptr || *fileName == '\0') {
        opened.error = ENOENT;
    } else if (write != ((openFlags & modeCreate) != 0)) {
        // Reading, and writing a whole new file, are the two uses there are.
        opened.error = EINVAL;
    } else {
        opened = write ? OpenForReplace(fileName, exclusive) : OpenForRead(fileName, exclusive);
    }
    if (opened.error != 0) {
        if (error != nullptr) {
            *error = CFileException(CFileException::OsErrorToCause(opened.error), opened.error,
                                    fileName != nullptr ? fileName : "", CFileException::opening);
        }
        return FALSE;
    }
    m_file = opened.file;
    m_lock = std::move(opened.lock);
    m_flags = openFlags;
    m_fileName = fileName;
    m_tempName = std::move(opened.tempName);
    m_targetName = std::move(opened.targetName);
    return TRUE;
}
std::uint64_t CStdioFile::GetLength() const {
    struct stat info {};
    if (m_file == nullptr || ::fstat(::fileno(m_file), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

BOOL CStdioFile::ReadString(CString& line) {
    if (m_file == nullptr || IsWrite(m_flags)) {
        return FALSE;
    }
    char* buffer = nullptr;
    size_t capacity = 0;
    errno = 0;
    const ssize_t length = ::getline(&buffer, &capacity, m_file);
    std::unique_ptr<char, decltype(&std::free)> owner(buffer, &std::free);
    if (length < 0) {
        if (std::feof(m_file) && !std::ferror(m_file)) {
            return FALSE;
        }
        Fail(LastError());
    }
    std::string text(buffer, static_cast<size_t>(length));
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if ((m_flags & typeText) != 0 && !text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    line = CString(std::move(text));
    return TRUE;
}

void CStdioFile::WriteString(const char* text) {
    if (m_file == nullptr || !IsWrite(m_flags)) {
        throw CFileException(CFileException::invalidFile, EBADF, m_fileName);
    }
    std::string_view rest(text != nullptr ? text : "");
    const bool textMode = (m_flags & typeText) != 0;
    while (!rest.empty()) {
        const size_t lineEnd = textMode ? rest.find('\n') : std::string_view::npos;
        const std::string_view chunk = rest.substr(0, lineEnd);
        errno = 0;
        if (std::fwrite(chunk.data(), 1, chunk.size(), m_file) != chunk.size()) {
            Fail(LastError());
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        if (std::fwrite("\r\n", 1, 2, m_file) != 2) {
            Fail(LastError());
        }
        rest.remove_prefix(lineEnd + 1);
    }
}

void CStdioFile::Close() {
    if (m_tempName.IsEmpty()) {
        Abandon();  // a read has nothing to complete
        return;
    }
    errno = 0;
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0) {
        Fail(LastError());
    }
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0) {
        Fail(LastError());
    }
    if (::rename(m_tempName.c_str(), m_targetName.c_str()) != 0) {
        Fail(LastError());
    }
    m_tempName.Empty();
    const int error = SyncFolder(FolderOf(m_targetName.str()));
    if (error != 0) {
        Fail(error);
    }
    Abandon();
}

void CStdioFile::Abandon() noexcept {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempName.IsEmpty()) {
        ::unlink(m_tempName.c_str());
        m_tempName.Empty();
    }
    m_lock.Reset();
    m_flags = 0;
    m_fileName.Empty();
    m_targetName.Empty();
}

void CStdioFile::Fail(int osError) {
    const auto operation = IsWrite(m_flags) ? CFileException::writing : CFileException::reading;
    CString fileName = m_fileName;
    Abandon();
    throw CFileException(CFileException::OsErrorToCause(osError), osError, std::move(fileName),
                         operation);
}
