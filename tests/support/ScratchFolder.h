// A fresh folder for one test under $TMPDIR (or /tmp), removed with everything in it. The name
// is prefix.<pid>.XXXXXX, so that leftovers of a killed run can be told from the folders of
// programs still running. A tiny or read-only tmpfs can be mounted on it (needs root; tests
// skip elsewhere, as CI runs as root).
#pragma once

#include <cstddef>
#include <string>

namespace kvtest {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "korvander-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Mounts a tmpfs of `bytes` on the folder; false when this process may not mount.
    bool MountTmpfs(std::size_t bytes, bool readOnly = false);
    bool RemountReadOnly();
    // Why the last mount failed, for the message of a skipped test.
    const std::string& MountError() const { return m_mountError; }

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
    bool m_mounted = false;
    std::string m_mountError;
};

}  // namespace kvtest
