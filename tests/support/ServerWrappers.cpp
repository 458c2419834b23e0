#include "ServerWrappers.h"

#include <filesystem>

#include "ScratchFiles.h"

namespace kvtest {
namespace {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

void WriteWrapper(const std::string& path, const std::string& log,
                  const std::vector<std::string>& command) {
    std::string body = "printf '%s\\n' \"$0 $*\" >> " + Quote(log) + "\nexec";
    for (const std::string& word : command) {
        body += ' ' + Quote(word);
    }
    WriteScript(path, body + " \"$@\"\n");
}

}  // namespace

std::vector<std::string> ServerWrappers::Runs(const std::string& log) {
    return ReadLines(log);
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
    WriteWrapper(wrappers.serverProgram, wrappers.serverLog, serverCommand);
    WriteWrapper(wrappers.adminProgram, wrappers.adminLog,
                 {TestServer::AdminProgram(), "--no-defaults", "--socket=" + server.Socket(),
                  "--connect-timeout=10", "--shutdown-timeout=60"});
    return wrappers;
}

}  // namespace kvtest
