// Owners for the client library's handles, so every path out of a function frees them.
#pragma once

#include <errmsg.h>
#include <mysql.h>

#include <memory>

#include "platform/Command.h"

struct ResultDeleter {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(MYSQL* connection) const { mysql_close(connection); }
};
using ConnectionPtr = std::unique_ptr<MYSQL, ConnectionDeleter>;

// A name from the first column of a listing; a missing or empty one reads "NULL".
inline const char* NameOrNull(MYSQL_ROW row) {
    return row[0] != nullptr && row[0][0] != '\0' ? row[0] : "NULL";
}

// A call that failed with this found the server gone, or the user left the refresh (which
// drops the connection): every further request on the connection would fail too.
inline bool LostWith(unsigned int number) {
    return LeaveRequested() || number == CR_SERVER_GONE_ERROR || number == CR_SERVER_LOST;
}

inline bool ConnectionLost(MYSQL* connection) {
    return LostWith(mysql_errno(connection));
}
