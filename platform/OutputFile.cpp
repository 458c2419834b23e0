#include "platform/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/StateFile.h"

namespace {

// A descriptor of ours that is 0, 1 or 2 would be overwritten by the child's own before it is
// handed over.
int KeepAbove2(int fd) {
    if (fd < 0 || fd > 2) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// For a file system without O_TMPFILE: a name nobody can guess, made exclusively and removed
// at once.
int OpenNamedThenRemoved(int folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = "korvander-output." + std::to_string(random());
        const int fd = ::openat(folder, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlinkat(folder, name.c_str(), 0);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// A file without a name in the folder, with its first bytes' room taken now: a full file
// system then refuses it here, not later when the child writes the lines we want to show.
Descriptor OpenIn(int folder, std::size_t reserved) {
    int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = OpenNamedThenRemoved(folder);
    }
    Descriptor file(KeepAbove2(fd));
    if (file.valid() && reserved > 0 &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(reserved)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        file.Reset();
    }
    return file;
}

Descriptor TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    const char* path = folder != nullptr && *folder == '/' ? folder : "/tmp";
    return Descriptor(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

Descriptor OpenUnnamedOutput(std::size_t reserved, const char* spareFolder) {
    if (const Descriptor temporary = TemporaryFolder(); temporary.valid()) {
        if (Descriptor file = OpenIn(temporary.get(), reserved); file.valid()) {
            return file;
        }
    }
    if (spareFolder == nullptr) {
        return Descriptor();
    }
    const Descriptor spare = OpenStateFolder(spareFolder);
    return spare.valid() ? OpenIn(spare.get(), reserved) : Descriptor();
}
