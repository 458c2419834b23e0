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

// A settings file that is a folder, a FIFO or a device would hang or confuse us: only plain
// files are opened.
int CheckPlainFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return LastError();
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

int LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return LastError();
    }
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    const int error = (::fsync(fd) != 0 && errno != EINVAL) ? LastError() : 0;
    ::close(fd);
    return error;
}

struct Opened {
    std::FILE* file = nullptr;
    int lockFd = -1;
    std::string tempName;
    std::string targetName;
    int error = 0;
};

Opened Failed(int error) {
    Opened opened;
    opened.error = error;
    return opened;
}

Opened OpenForRead(const char* fileName, bool exclusive) {
    // Non-blocking so that a FIFO in the file's place cannot stall the open.
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return Failed(LastError());
    }
    int error = CheckPlainFile(fd);
    if (error == 0 && exclusive) {
        error = LockExclusive(fd);
    }
    if (error == 0 && ::fcntl(fd, F_SETFL, 0) != 0) {
        error = LastError();
    }
    if (error == 0) {
        Opened opened;
        if ((opened.file = ::fdopen(fd, "r")) != nullptr) {
            return opened;
        }
        error = LastError();
    }
    ::close(fd);
    return Failed(error);
}

// The existing file the temporary will replace, held open (and locked when asked) so that a
// reader or another writer that wants it exclusively is kept out meanwhile.
struct ExistingTarget {
    int fd = -1;  // -1 when there is no such file yet
    struct stat info {};
    int error = 0;
};

ExistingTarget HoldTarget(const std::string& target, bool exclusive) {
    ExistingTarget existing;
    existing.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (existing.fd < 0) {
        existing.error = errno == ENOENT ? 0 : LastError();
        return existing;
    }
    if (::fstat(existing.fd, &existing.info) != 0) {
        existing.error = LastError();
    } else if ((existing.error = CheckPlainFile(existing.fd)) == 0) {
        // A file its owner made read-only is not replaced behind their back.
        if (::access(target.c_str(), W_OK) != 0) {
            existing.error = LastError();
        } else if (exclusive) {
            existing.error = LockExclusive(existing.fd);
        }
    }
    if (existing.error != 0) {
        ::close(existing.fd);
        existing.fd = -1;
    }
    return existing;
}

std::string ResolveLinks(const char* fileName) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(fileName, nullptr), &std::free);
    return real ? std::string(real.get()) : std::string(fileName);
}

Opened OpenForReplace(const char* fileName, bool exclusive) {
    Opened opened;
    opened.targetName = ResolveLinks(fileName);
    ExistingTarget existing = HoldTarget(opened.targetName, exclusive);
    if (existing.error != 0) {
        return Failed(existing.error);
    }
    opened.tempName = FolderOf(opened.targetName) + "/." + BaseOf(opened.targetName) + ".XXXXXX";
    const int fd = ::mkostemp(opened.tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        opened.error = LastError();
        if (existing.fd >= 0) {
            ::close(existing.fd);
        }
        return Failed(opened.error);
    }
    // The replacement keeps the old file's permissions and owner, or gets a new file's.
    if (existing.fd >= 0) {
        (void)::fchmod(fd, existing.info.st_mode & 07777);
        (void)!::fchown(fd, existing.info.st_uid, existing.info.st_gid);
    } else {
        (void)::fchmod(fd, 0666 & ~CurrentUmask());
    }
    opened.file = ::fdopen(fd, "w");
    if (opened.file == nullptr) {
        opened.error = LastError();
        ::close(fd);
        ::unlink(opened.tempName.c_str());
        if (existing.fd >= 0) {
            ::close(existing.fd);
        }
        return Failed(opened.error);
    }
    opened.lockFd = existing.fd;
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
    m_lockFd = opened.lockFd;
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
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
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
