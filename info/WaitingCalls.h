// The client-library calls of a refresh that may wait for the server, each with the arguments
// and result of the library's blocking call. On a connection made with AllowWaiting they wait
// through the library's non-blocking calls, in short slices that keep the window painted (see
// platform/Wait.h); the list calls, which have no non-blocking form, wait on a helper thread.
// On any other connection they are the blocking calls themselves.
//
// On a thread other than the window's (a reader of the tables, say), the calls wait for their
// connection alone, never running the window's idle hook, and a WaitStop ends them instead of
// the user's leave; the list calls are not made there.
//
// When the user leaves the running command, a call that is waiting drops the connection and
// fails at once, as a lost connection; nothing more is read from the server, and every later
// call on that connection fails the same way. A list call that could not be left (no
// descriptor to spare for its way out) is not made and fails as "Socket Create".
#pragma once

#include <mysql.h>

#include <atomic>

#include "platform/Descriptor.h"

// Before connecting. False when the library refused; the calls then simply block.
bool AllowWaiting(MYSQL* connection);

MYSQL* WaitingConnect(MYSQL* connection, const char* host, const char* user, const char* password,
                      const char* db, unsigned int port, const char* socket, unsigned long flags);
int WaitingQuery(MYSQL* connection, const char* query, unsigned long length);
const char* WaitingStat(MYSQL* connection);
int WaitingSelectDb(MYSQL* connection, const char* db);
MYSQL_ROW WaitingFetchRow(MYSQL_RES* result);

// The rows of one streamed result, as WaitingFetchRow fetches them, the connection's way of
// waiting decided once for all of them.
class StreamedRows {
public:
    explicit StreamedRows(MYSQL_RES* result);
    MYSQL_ROW Next();

private:
    MYSQL_RES* m_result;
    bool m_canWait;
};

MYSQL_RES* WaitingListDbs(MYSQL* connection, const char* wild);
MYSQL_RES* WaitingListTables(MYSQL* connection, const char* wild);
MYSQL_RES* WaitingListProcesses(MYSQL* connection);

// For a loop that reads rows already on their way, which never waits: true when the user has
// left the command, the connection then dropped like a left wait's, so that freeing a
// streamed result does not read the rest of its rows.
bool LeftAndDropped(MYSQL* connection);

// Per row of such a loop: on the window's thread it keeps the window alive now and then;
// false when the read is to stop (left, or the thread's WaitStop requested), the connection
// then dropped. It looks only every so many rows, so it costs a row next to nothing.
bool KeepReading(MYSQL* connection);

// What ends the waits of a thread that is not the window's. Request may come from any thread.
class WaitStop {
public:
    WaitStop();  // without a descriptor for the wake-up, valid() is false
    bool valid() const { return m_wakeUp.valid(); }
    void Request();
    bool Requested() const { return m_requested.load(std::memory_order_relaxed); }
    int Descriptor() const { return m_wakeUp.get(); }

private:
    std::atomic<bool> m_requested{false};
    ::Descriptor m_wakeUp;
};

// While one lives on a thread, the waiting calls made there wait as above, until `stop`.
class WaitsOffTheWindow {
public:
    explicit WaitsOffTheWindow(const WaitStop& stop);
    ~WaitsOffTheWindow();
    WaitsOffTheWindow(const WaitsOffTheWindow&) = delete;
    WaitsOffTheWindow& operator=(const WaitsOffTheWindow&) = delete;
};
