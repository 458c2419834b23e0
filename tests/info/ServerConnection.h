// Connections the tests open themselves, to call one branch writer on a handle they control.
#pragma once

#include <string>

#include "TestServer.h"
#include "info/MySqlHandles.h"

// Logs in through the server's socket; the test fails at once when it cannot.
ConnectionPtr Connect(const kvtest::TestServer& server, const char* user = "root",
                      const char* password = "", const char* db = nullptr);

// Runs a query on the connection and takes its whole result.
ResultPtr Select(MYSQL* connection, const std::string& query);
