// The "server program" and "administration program" that start and stop tests hand to
// Korvander: shell scripts that exec mariadbd and mysqladmin against one TestServer, with the
// test server's options added to whatever arguments Korvander passes. Each run is logged.
#pragma once

#include <string>
#include <vector>

#include "TestServer.h"

namespace kvtest {

struct ServerWrappers {
    std::string serverProgram;
    std::string adminProgram;
    std::string serverLog;  // one line per start: $0, then the arguments
    std::string adminLog;   // one line per run: $0, then the arguments

    // Lines of a log, empty when the program never ran.
    static std::vector<std::string> Runs(const std::string& log);
    size_t ServerStarts() const { return Runs(serverLog).size(); }
};

// Writes the two scripts into dir (created when missing; it may contain blanks) under the
// given file names, executable.
ServerWrappers WriteServerWrappers(const TestServer& server, const std::string& dir,
                                   const std::string& serverName = "mysqld",
                                   const std::string& adminName = "mysqladmin");

}  // namespace kvtest
