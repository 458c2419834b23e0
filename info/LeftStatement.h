// A refresh the user left drops its connections, but a statement that computes without
// sending anything (a slow view, say) would run on in the server for as long as it takes,
// since the server only notices a dropped client when it next writes. So the statements are
// ended there: `KILL QUERY` for each session, over a short connection of its own made like
// the refresh's, on a helper thread, so that the leave itself never waits for it. A kill that
// cannot be sent shows nothing; when the server refused that connection (too many, say, while
// the dropped ones were still counted) it is tried once more, after a moment, over a fresh
// one. A server that does not answer within the time limit gets no second try.
#pragma once

#include <mysql.h>

#include <vector>

// Sends the kills for these sessions in the background.
void KillStatementsInBackground(std::vector<unsigned long> sessions);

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
