// Talking to a test server as root through its socket, with the C API the program uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvtest {

using SqlRow = std::vector<std::optional<std::string>>;  // nullopt is SQL NULL

// Whether a root login through the socket succeeds now; the reason goes to *error if not.
bool CanConnect(const std::string& socket, std::string* error = nullptr);

// Runs one or more statements separated by semicolons; throws with the server's message.
void ExecuteSql(const std::string& socket, const std::string& sql);

// Runs one statement and returns its rows; throws with the server's message.
std::vector<SqlRow> QuerySql(const std::string& socket, const std::string& sql);

}  // namespace kvtest
