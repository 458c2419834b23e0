// How every connection of a refresh is made, its own and its readers': bounded waits that the
// user can leave, the program's server and user (the local socket, the library's defaults),
// and a short limit on waiting for a table another session has locked.
#pragma once

#include <mysql.h>

// The refresh's own connection waits this long for the server to accept it.
constexpr unsigned int kRefreshConnectTimeoutSeconds = 10;

// Before connecting.
void LimitRefreshWaits(MYSQL* connection, unsigned int connectTimeoutSeconds);
// Null on failure, as mysql_real_connect.
MYSQL* ConnectToServer(MYSQL* connection);
// After connecting; its failure only leaves the server's own limit in place.
void LimitLockWaits(MYSQL* connection);
