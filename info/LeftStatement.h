// A refresh the user left drops its connection, but a statement that computes without sending
// anything (a slow view, say) would run on in the server for as long as it takes, since the
// server only notices a dropped client when it next writes. So the statement is ended there:
// `KILL QUERY` for the refresh's session, over a short second connection made like the
// refresh's own, on a helper thread, so that the leave itself never waits for it.
#pragma once

#include <mysql.h>

// While one lives around a refresh's connected session: when it goes with the command left
// (platform/Command.h LeaveRequested), the session's statement is killed in the background.
class KillStatementWhenLeft {
public:
    explicit KillStatementWhenLeft(MYSQL* connection);
    ~KillStatementWhenLeft();
    KillStatementWhenLeft(const KillStatementWhenLeft&) = delete;
    KillStatementWhenLeft& operator=(const KillStatementWhenLeft&) = delete;

private:
    unsigned long m_session;
};
