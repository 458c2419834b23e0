#include "app/ServerProbe.h"

#include <mysql.h>

#include "app/LinuxConstants.h"

// No user, password, database, socket or option of our own but the time limit: a server that
// refuses the library's default login counts as not running, and so does one that accepts
// the connection and never answers (stopped, wedged), after the limit.
bool ProbeServer() {
    MYSQL* connection = mysql_init(nullptr);
    if (connection == nullptr) {
        return false;
    }
    const unsigned int seconds = kv::kProbeTimeoutSeconds;
    mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    const bool connected = mysql_real_connect(connection, nullptr, nullptr, nullptr, nullptr,
                                              kv::kServerPort, nullptr, 0) != nullptr;
    mysql_close(connection);
    return connected;
}
