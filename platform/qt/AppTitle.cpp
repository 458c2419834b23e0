#include "platform/qt/AppTitle.h"

#include <unistd.h>

#include <string>

namespace {

std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

CString ExecutableTitle() {
    std::string name = ExecutablePath();
    name = name.substr(name.find_last_of('/') + 1);
    // A name that is all extension (".hidden") keeps it.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return CString(name);
}
