#include "info/WaitingCalls.h"

#include <errmsg.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Command.h"
#include "platform/Descriptor.h"
#include "platform/Wait.h"

namespace {

// Set on a thread that waits off the window's.
thread_local const WaitStop* t_stop = nullptr;

bool CanWait(MYSQL* connection) {
    my_bool nonBlocking = 0;
    return connection != nullptr &&
           mysql_get_option(connection, MYSQL_OPT_NONBLOCK, &nonBlocking) == 0 && nonBlocking;
}

// The library's wait flags and poll(2)'s, one pair per event.
struct EventFlags {
    int library;
    short poll;
};
constexpr EventFlags kEvents[] = {
    {MYSQL_WAIT_READ, POLLIN},
    {MYSQL_WAIT_WRITE, POLLOUT},
    {MYSQL_WAIT_EXCEPT, POLLPRI},
};

short PollEvents(int status) {
    short events = 0;
    for (const EventFlags& flags : kEvents) {
        if (status & flags.library) {
            events = static_cast<short>(events | flags.poll);
        }
    }
    return events;
}

int LibraryEvents(short ready) {
    int occurred = 0;
    for (const EventFlags& flags : kEvents) {
        if (ready & flags.poll) {
            occurred |= flags.library;
        }
    }
    return occurred;
}

// The socket and the stop's descriptor at once; 0 when stopped or the time ran out.
short WaitOffTheWindow(int fd, short events, int timeoutMs, const WaitStop& stop) {
    pollfd entries[] = {{fd, events, 0}, {stop.Descriptor(), POLLIN, 0}};
    for (;;) {
        if (stop.Requested()) {
            return 0;
        }
        const int ready = poll(entries, 2, timeoutMs);
        if (ready == 0 || (ready > 0 && entries[1].revents != 0)) {
            return 0;
        }
        if (ready > 0) {
            return entries[0].revents;
        }
        if (errno != EINTR) {
            return POLLERR;
        }
    }
}

// What the library asked to wait for, waited for; the answer is what happened, in its terms.
// A left wait answers as a timeout, which the library turns into the call's failure at once;
// the connection is dropped first, so the server sees the end and nothing more is read.
int WaitFor(MYSQL* connection, int status) {
    const int timeoutMs = (status & MYSQL_WAIT_TIMEOUT)
                              ? static_cast<int>(mysql_get_timeout_value_ms(connection))
                              : -1;
    const int fd = mysql_get_socket(connection);
    const short ready = t_stop != nullptr
                            ? WaitOffTheWindow(fd, PollEvents(status), timeoutMs, *t_stop)
                            : WaitForDescriptor(fd, PollEvents(status), timeoutMs);
    if (ready == 0) {
        if (t_stop != nullptr ? t_stop->Requested() : LeaveRequested()) {
            mariadb_cancel(connection);
        }
        return MYSQL_WAIT_TIMEOUT;
    }
    // A broken socket: the library learns how when it tries whatever it was waiting for.
    if (ready & (POLLERR | POLLHUP | POLLNVAL)) {
        return LibraryEvents(PollEvents(status));
    }
    return LibraryEvents(ready);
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

// The step fails as the library fails a call that finds no descriptor for its socket.
MYSQL_RES* FailForWantOfDescriptors(MYSQL* connection) {
    connection->net.last_errno = CR_SOCKET_CREATE_ERROR;
    std::snprintf(connection->net.last_error, sizeof connection->net.last_error,
                  "No file descriptor left to wait with: %s", std::strerror(errno));
    std::snprintf(connection->net.sqlstate, sizeof connection->net.sqlstate, "%s", "HY000");
    return nullptr;
}

// A left wait shuts the socket down under the blocked call, which then fails at once. The
// socket is shut through a duplicate descriptor: the library may close its own meanwhile. The
// duplicate is had before the wait begins; without it the wait would have no way out, so the
// call is not made.
template <typename Call>
MYSQL_RES* OnHelperThread(MYSQL* connection, Call call) {
    if (!CanWait(connection)) {
        return call();
    }
    const Descriptor socket(fcntl(mysql_get_socket(connection), F_DUPFD_CLOEXEC, 0));
    if (!socket.valid() && (errno == EMFILE || errno == ENFILE)) {
        return FailForWantOfDescriptors(connection);
    }
    // Without a socket at all (a connection already dropped) the call fails at once by itself.
    MYSQL_RES* result = nullptr;
    WaitForWork([&] { result = call(); },
                [&] {
                    if (socket.valid()) {
                        shutdown(socket.get(), SHUT_RDWR);
                    }
                });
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
    return StreamedRows(result).Next();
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

bool LeftAndDropped(MYSQL* connection) {
    if (!LeaveRequested()) {
        return false;
    }
    mariadb_cancel(connection);
    return true;
}

// A stream's rows are looked between every so many, not every one: asking the clock whether
// the window is due costs more than a row already in the buffer (a tenth of the client's
// time on a table of short rows), and rows that are there come by the million a second, so
// the window and a leave still wait well under a millisecond.
constexpr unsigned int kRowsBetweenLooks = 128;

bool KeepReading(MYSQL* connection) {
    thread_local unsigned int rows = 0;
    if (++rows % kRowsBetweenLooks != 0) {
        return true;
    }
    if (t_stop == nullptr) {
        KeepWindowAlive();
        return !LeftAndDropped(connection);
    }
    if (!t_stop->Requested()) {
        return true;
    }
    mariadb_cancel(connection);
    return false;
}

StreamedRows::StreamedRows(MYSQL_RES* result)
    : m_result(result), m_canWait(CanWait(result->handle)) {}

MYSQL_ROW StreamedRows::Next() {
    if (!m_canWait) {
        return mysql_fetch_row(m_result);
    }
    return Await<MYSQL_ROW>(
        m_result->handle, [&](MYSQL_ROW* ret) { return mysql_fetch_row_start(ret, m_result); },
        [&](MYSQL_ROW* ret, int occurred) {
            return mysql_fetch_row_cont(ret, m_result, occurred);
        });
}

WaitStop::WaitStop() : m_wakeUp(eventfd(0, EFD_CLOEXEC)) {}

void WaitStop::Request() {
    m_requested = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeUp.get(), &one, sizeof one);
}

WaitsOffTheWindow::WaitsOffTheWindow(const WaitStop& stop) {
    t_stop = &stop;
}

WaitsOffTheWindow::~WaitsOffTheWindow() {
    t_stop = nullptr;
}
