#include "info/WaitingCalls.h"

#include <poll.h>

#include "platform/Wait.h"

namespace {

bool CanWait(MYSQL* connection) {
    my_bool nonBlocking = 0;
    return connection != nullptr &&
           mysql_get_option(connection, MYSQL_OPT_NONBLOCK, &nonBlocking) == 0 && nonBlocking;
}

short PollEvents(int status) {
    short events = 0;
    if (status & MYSQL_WAIT_READ) {
        events |= POLLIN;
    }
    if (status & MYSQL_WAIT_WRITE) {
        events |= POLLOUT;
    }
    if (status & MYSQL_WAIT_EXCEPT) {
        events |= POLLPRI;
    }
    return events;
}

// What the library asked to wait for, waited for; the answer is what happened, in its terms.
int WaitFor(MYSQL* connection, int status) {
    const int timeoutMs = (status & MYSQL_WAIT_TIMEOUT)
                              ? static_cast<int>(mysql_get_timeout_value_ms(connection))
                              : -1;
    const short ready =
        WaitForDescriptor(mysql_get_socket(connection), PollEvents(status), timeoutMs);
    if (ready == 0) {
        return MYSQL_WAIT_TIMEOUT;
    }
    // A broken socket: the library learns how when it tries whatever it was waiting for.
    if (ready & (POLLERR | POLLHUP | POLLNVAL)) {
        return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    }
    int occurred = 0;
    if (ready & POLLIN) {
        occurred |= MYSQL_WAIT_READ;
    }
    if (ready & POLLOUT) {
        occurred |= MYSQL_WAIT_WRITE;
    }
    if (ready & POLLPRI) {
        occurred |= MYSQL_WAIT_EXCEPT;
    }
    return occurred;
}

// `start(&result)` and `cont(&result, occurred)` are a call's _start and _cont pair.
template <typename Result, typename Start, typename Cont>
Result Await(MYSQL* connection, Start start, Cont cont) {
    Result result{};
    for (int status = start(&result); status != 0;) {
        status = cont(&result, WaitFor(connection, status));
    }
    return result;
}

template <typename Call>
MYSQL_RES* OnHelperThread(MYSQL* connection, Call call) {
    if (!CanWait(connection)) {
        return call();
    }
    MYSQL_RES* result = nullptr;
    WaitForWork([&] { result = call(); });
    return result;
}

}  // namespace

bool AllowWaiting(MYSQL* connection) {
    return mysql_options(connection, MYSQL_OPT_NONBLOCK, nullptr) == 0;
}

MYSQL* WaitingConnect(MYSQL* connection, const char* host, const char* user, const char* password,
                      const char* db, unsigned int port, const char* socket, unsigned long flags) {
    if (!CanWait(connection)) {
        return mysql_real_connect(connection, host, user, password, db, port, socket, flags);
    }
    return Await<MYSQL*>(
        connection,
        [&](MYSQL** ret) {
            return mysql_real_connect_start(ret, connection, host, user, password, db, port, socket,
                                            flags);
        },
        [&](MYSQL** ret, int occurred) {
            return mysql_real_connect_cont(ret, connection, occurred);
        });
}

int WaitingQuery(MYSQL* connection, const char* query, unsigned long length) {
    if (!CanWait(connection)) {
        return mysql_real_query(connection, query, length);
    }
    return Await<int>(
        connection,
        [&](int* ret) { return mysql_real_query_start(ret, connection, query, length); },
        [&](int* ret, int occurred) { return mysql_real_query_cont(ret, connection, occurred); });
}

const char* WaitingStat(MYSQL* connection) {
    if (!CanWait(connection)) {
        return mysql_stat(connection);
    }
    return Await<const char*>(
        connection, [&](const char** ret) { return mysql_stat_start(ret, connection); },
        [&](const char** ret, int occurred) { return mysql_stat_cont(ret, connection, occurred); });
}

int WaitingSelectDb(MYSQL* connection, const char* db) {
    if (!CanWait(connection)) {
        return mysql_select_db(connection, db);
    }
    return Await<int>(
        connection, [&](int* ret) { return mysql_select_db_start(ret, connection, db); },
        [&](int* ret, int occurred) { return mysql_select_db_cont(ret, connection, occurred); });
}

// A stored result, or a streamed one whose rows wait in the library's buffer, answers at once;
// only a row still on its way costs a wait.
MYSQL_ROW WaitingFetchRow(MYSQL_RES* result) {
    MYSQL* connection = result->handle;
    if (!CanWait(connection)) {
        return mysql_fetch_row(result);
    }
    return Await<MYSQL_ROW>(
        connection, [&](MYSQL_ROW* ret) { return mysql_fetch_row_start(ret, result); },
        [&](MYSQL_ROW* ret, int occurred) { return mysql_fetch_row_cont(ret, result, occurred); });
}

MYSQL_RES* WaitingListDbs(MYSQL* connection, const char* wild) {
    return OnHelperThread(connection, [&] { return mysql_list_dbs(connection, wild); });
}

MYSQL_RES* WaitingListTables(MYSQL* connection, const char* wild) {
    return OnHelperThread(connection, [&] { return mysql_list_tables(connection, wild); });
}

MYSQL_RES* WaitingListProcesses(MYSQL* connection) {
    return OnHelperThread(connection, [&] { return mysql_list_processes(connection); });
}
