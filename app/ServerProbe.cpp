#include "app/ServerProbe.h"

#include <mysql.h>

#include "app/LinuxConstants.h"

// No user, password, database, socket or option of our own: a server that refuses the
// library's default login counts as not running.
bool ProbeServer() {
    MYSQL* connection = mysql_init(nullptr);
    if (connection == nullptr) {
        return false;
    }
    const bool connected = mysql_real_connect(connection, nullptr, nullptr, nullptr, nullptr,
                                              kv::kServerPort, nullptr, 0) != nullptr;
    mysql_close(connection);
    return connected;
}
