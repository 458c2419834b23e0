/*
 * Opens client sessions and runs queries for tests, turning a failure into a test failure plus a
 * null result.
 */
#include "ServerConnection.h"

#include <gtest/gtest.h>

ConnectionPtr Connect(const kvtest::TestServer& server, const char* user, const char* password,
                      const char* db) {
    ConnectionPtr connection(mysql_init(nullptr));
    // With a null host the client library uses the given Unix socket, so port 0 does not matter.
    if (!mysql_real_connect(connection.get(), nullptr, user, password, db, 0,
                            server.Socket().c_str(), 0)) {
        ADD_FAILURE() << "cannot log in as " << user << ": " << mysql_error(connection.get());
        return nullptr;
    }
    return connection;
}

ResultPtr Select(MYSQL* connection, const std::string& query) {
    if (mysql_query(connection, query.c_str()) != 0) {
        ADD_FAILURE() << query << ": " << mysql_error(connection);
        return nullptr;
    }
    return ResultPtr(mysql_store_result(connection));
}
