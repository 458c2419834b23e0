// A temporary folder for one test, optionally a tiny or read-only tmpfs mounted on it
// (needs root; the test is skipped elsewhere, as CI runs as root).
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "korvander") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder: " +
                                     std::string(std::strerror(errno)));
        }
        m_path = pattern;
    }
    ~ScratchFolder() {
        if (m_mounted) {
            umount2(m_path.c_str(), MNT_DETACH);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Mounts a tmpfs of `bytes` on the folder; false when this process may not mount.
    bool MountTmpfs(std::size_t bytes, bool readOnly = false) {
        const std::string options = "size=" + std::to_string(bytes);
        const unsigned long flags = readOnly ? MS_RDONLY : 0;
        m_mounted = mount("tmpfs", m_path.c_str(), "tmpfs", flags, options.c_str()) == 0;
        m_mountError = m_mounted ? "" : std::strerror(errno);
        return m_mounted;
    }

    bool RemountReadOnly() {
        return mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Why the last mount failed, for the message of a skipped test.
    const std::string& MountError() const { return m_mountError; }

    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadPath(File(name)); }
    static std::string ReadPath(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_mountError;
};
