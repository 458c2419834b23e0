// The client-library calls of a refresh that may wait for the server, each with the arguments
// and result of the library's blocking call. On a connection made with AllowWaiting they wait
// through the library's non-blocking calls, in short slices that keep the window painted (see
// platform/Wait.h); the list calls, which have no non-blocking form, wait on a helper thread.
// On any other connection they are the blocking calls themselves.
//
// When the user leaves the running command, a call that is waiting drops the connection and
// fails at once, as a lost connection; nothing more is read from the server, and every later
// call on that connection fails the same way. A list call that could not be left (no
// descriptor to spare for its way out) is not made and fails as "Socket Create".
#pragma once

#include <mysql.h>

// Before connecting. False when the library refused; the calls then simply block.
bool AllowWaiting(MYSQL* connection);

MYSQL* WaitingConnect(MYSQL* connection, const char* host, const char* user, const char* password,
                      const char* db, unsigned int port, const char* socket, unsigned long flags);
int WaitingQuery(MYSQL* connection, const char* query, unsigned long length);
const char* WaitingStat(MYSQL* connection);
int WaitingSelectDb(MYSQL* connection, const char* db);
MYSQL_ROW WaitingFetchRow(MYSQL_RES* result);

MYSQL_RES* WaitingListDbs(MYSQL* connection, const char* wild);
MYSQL_RES* WaitingListTables(MYSQL* connection, const char* wild);
MYSQL_RES* WaitingListProcesses(MYSQL* connection);

// For a loop that reads rows already on their way, which never waits: true when the user has
// left the command, the connection then dropped like a left wait's, so that freeing a
// streamed result does not read the rest of its rows.
bool LeftAndDropped(MYSQL* connection);
