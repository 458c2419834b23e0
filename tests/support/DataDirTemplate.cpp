#include "DataDirTemplate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <stdexcept>

#include "ChildProgram.h"
#include "TestServer.h"

namespace fs = std::filesystem;

namespace kvtest {
namespace {

// A new server version or another owner of the files needs a template of its own.
fs::path TemplatePath() {
    struct stat program {};
    stat(TestServer::ServerProgram().c_str(), &program);
    const auto stamp = static_cast<long long>(program.st_mtime);
    return fs::path(KV_TEST_TEMPLATE_ROOT) /
           ("datadir-" + std::to_string(stamp) + "-" + std::to_string(geteuid()));
}

void Install(const fs::path& datadir) {
    std::vector<std::string> argv = {
        FindProgram(KV_MARIADB_INSTALL_DB, "mariadb-install-db"),
        "--no-defaults",
        "--datadir=" + datadir.string(),
        "--auth-root-authentication-method=normal",
        "--skip-test-db",
        // Only socket logins are used: a host name that does not resolve must not matter.
        "--force",
        kInnodbLogFileSize,
        // Installs are serialised; no other server uses this folder for temporary tables.
        "--tmpdir=" + datadir.parent_path().string(),
    };
    if (geteuid() == 0) {
        argv.push_back("--user=root");
    }
    ProgramRun result = RunProgram(argv, std::chrono::seconds(120));
    if (result.timedOut || result.exitCode != 0) {
        throw std::runtime_error("cannot make a data directory: " + Describe(argv, result));
    }
}

// Held while a template is checked and made: test programs run side by side, and installs
// running at the same time disturb each other.
class Lock {
public:
    explicit Lock(const fs::path& path) {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0 || flock(m_fd, LOCK_EX) != 0) {
            throw std::runtime_error("cannot lock " + path.string());
        }
    }
    ~Lock() { close(m_fd); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int m_fd = -1;
};

// Made under another name and renamed, so that a template is never seen half made.
void MakeTemplate(const fs::path& path) {
    const fs::path scratch = path.string() + ".new";
    fs::remove_all(scratch);
    try {
        Install(scratch);
    } catch (...) {
        fs::remove_all(scratch);
        throw;
    }
    fs::rename(scratch, path);
}

}  // namespace

void CopyFreshDataDir(const std::string& target) {
    const fs::path path = TemplatePath();
    if (!fs::exists(path)) {
        fs::create_directories(path.parent_path());
        Lock lock(path.parent_path() / "lock");
        if (!fs::exists(path)) {
            MakeTemplate(path);
        }
    }
    fs::copy(path, target, fs::copy_options::recursive);
}

}  // namespace kvtest
