#include "ServerWrappers.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kvtest {
namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

void WriteScript(const std::string& path, const std::string& log,
                 const std::vector<std::string>& command) {
    std::ofstream out(path);
    out << "#!/bin/sh\n"
        << "printf '%s\\n' \"$0 $*\" >> " << Quote(log) << "\n"
        << "exec";
    for (const std::string& word : command) {
        out << ' ' << Quote(word);
    }
    out << " \"$@\"\n";
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

}  // namespace

std::vector<std::string> ServerWrappers::Runs(const std::string& log) {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

ServerWrappers WriteServerWrappers(const TestServer& server, const std::string& dir,
                                   const std::string& serverName, const std::string& adminName) {
    std::filesystem::create_directories(dir);
    ServerWrappers wrappers{dir + "/" + serverName, dir + "/" + adminName,
                            dir + "/" + serverName + ".log", dir + "/" + adminName + ".log"};

    // --no-defaults has to come first for both programs.
    std::vector<std::string> serverCommand = {TestServer::ServerProgram(), "--no-defaults"};
    for (const std::string& option : server.ServerOptions()) {
        serverCommand.push_back(option);
    }
    WriteScript(wrappers.serverProgram, wrappers.serverLog, serverCommand);
    WriteScript(wrappers.adminProgram, wrappers.adminLog,
                {TestServer::AdminProgram(), "--no-defaults", "--socket=" + server.Socket(),
                 "--connect-timeout=10", "--shutdown-timeout=60"});
    return wrappers;
}

}  // namespace kvtest
