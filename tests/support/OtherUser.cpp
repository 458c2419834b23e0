#include "OtherUser.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kvtest {

namespace {

const passwd* Nobody() {
    return ::getpwnam("nobody");
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string WhyNoOtherUser() {
    if (::geteuid() != 0) {
        return "needs root to play another user";
    }
    return Nobody() == nullptr ? "no user named nobody" : "";
}

uid_t OtherUserId() {
    return Nobody()->pw_uid;
}

void GiveToOtherUser(const std::string& path) {
    const passwd* other = Nobody();
    if (::lchown(path.c_str(), other->pw_uid, other->pw_gid) != 0) {
        throw std::runtime_error("cannot hand " + path + " over: " + std::strerror(errno));
    }
}

bool RunAsOtherUser(const std::string& script) {
    const std::string id = std::to_string(OtherUserId());
    const std::string command = "setpriv --reuid=" + id + " --regid=" + id +
                                " --clear-groups /bin/sh -c " + Quoted(script) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kvtest
