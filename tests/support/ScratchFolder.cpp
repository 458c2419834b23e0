#include "ScratchFolder.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "ScratchFiles.h"

namespace kvtest {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "." +
                          std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder like " + pattern + ": " +
                                 std::strerror(errno));
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (m_mounted) {
        umount2(m_path.c_str(), MNT_DETACH);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

bool ScratchFolder::MountTmpfs(std::size_t bytes, bool readOnly) {
    const std::string options = "size=" + std::to_string(bytes);
    const unsigned long flags = readOnly ? MS_RDONLY : 0;
    m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", flags, options.c_str()) == 0;
    m_mountError = m_mounted ? "" : std::strerror(errno);
    return m_mounted;
}

bool ScratchFolder::RemountReadOnly() {
    return mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    WriteFile(File(name), bytes);
}

std::string ScratchFolder::Read(const std::string& name) const {
    return ReadFile(File(name));
}

bool ScratchFolder::Exists(const std::string& name) const {
    return std::filesystem::exists(File(name));
}

}  // namespace kvtest
