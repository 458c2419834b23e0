// Where connections with a null host and socket go in a test program. The client library
// reads MYSQL_UNIX_PORT only once, at its first use in a process, so the variable cannot
// follow test servers that come and go. Instead, before main, it is set to a symbolic link
// of this process's own, which PointClientAt aims at a server's socket. Until then the link
// is missing and such connections fail: a test never reaches a system server by accident.
#pragma once

#include <string>

namespace kvtest {

void PointClientAt(const std::string& socket);
const std::string& ClientSocketLink();

}  // namespace kvtest
