#include "ClientSocket.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kvtest {
namespace {

class LinkOwner {
public:
    LinkOwner() : m_owner(getpid()) {
        const char* base = std::getenv("TMPDIR");
        m_path = std::string(base && *base ? base : "/tmp") + "/korvander-client-" +
                 std::to_string(m_owner) + ".sock";
        unlink(m_path.c_str());
        setenv("MYSQL_UNIX_PORT", m_path.c_str(), 1);
    }
    ~LinkOwner() {
        if (getpid() == m_owner) {
            unlink(m_path.c_str());
        }
    }
    const std::string& Path() const { return m_path; }

private:
    pid_t m_owner;
    std::string m_path;
};

LinkOwner theLink;

}  // namespace

const std::string& ClientSocketLink() {
    return theLink.Path();
}

void PointClientAt(const std::string& socket) {
    // A new link renamed over the old one, so that no connection finds none between the two.
    const std::string fresh = theLink.Path() + ".new";
    unlink(fresh.c_str());
    if (symlink(socket.c_str(), fresh.c_str()) != 0 ||
        std::rename(fresh.c_str(), theLink.Path().c_str()) != 0) {
        throw std::runtime_error("cannot point " + theLink.Path() + " at " + socket);
    }
}

}  // namespace kvtest
