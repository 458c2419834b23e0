// The refresh's client calls wait for the server without holding the thread that keeps the
// window alive: the idle hook runs while they wait, the library's own time limits still end
// a wait, and the answers are those of the blocking calls.
#include "info/WaitingCalls.h"

#include <errmsg.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "IdleHook.h"
#include "Poll.h"
#include "TestServer.h"
#include "info/MySqlHandles.h"
#include "info/TableScan.h"
#include "platform/Command.h"
#include "platform/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned int kLongReadTimeout = 120;  // seconds: what ends a wait the leave missed
constexpr auto kEndedByTheLeave = std::chrono::seconds(kLongReadTimeout / 4);

class WaitingCalls : public testing::Test {
protected:
    void SetUp() override {
        m_server.Start();
        m_server.Execute(
            "CREATE DATABASE kv_wait; CREATE TABLE kv_wait.t (v VARCHAR(20)); INSERT INTO "
            "kv_wait.t SELECT CONCAT('row ', seq) FROM kv_wait.seq_1_to_20000");
    }
    void TearDown() override { m_server.Resume(); }

    // Read waits give up after `readTimeout` seconds, so a stopped server costs a failure,
    // not the test.
    ConnectionPtr Connect(bool allowWaiting = true, unsigned int readTimeout = 1) {
        ConnectionPtr connection(mysql_init(nullptr));
        mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &readTimeout);
        if (allowWaiting) {
            EXPECT_TRUE(AllowWaiting(connection.get()));
        }
        EXPECT_NE(WaitingConnect(connection.get(), nullptr, "root", "", "kv_wait", 0,
                                 m_server.Socket().c_str(), 0),
                  nullptr)
            << mysql_error(connection.get());
        return connection;
    }

    // The server ends a session whose client dropped it once it next reads or writes.
    bool SessionGone(unsigned long id) const {
        return kvtest::PollUntil(
            [&] {
                return m_server
                    .Query("SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " +
                           std::to_string(id))
                    .empty();
            },
            std::chrono::seconds(10));
    }

    // The table's rows, as they come; null when the server did not answer.
    static ResultPtr StreamTable(MYSQL* connection) {
        const std::string query = "SELECT * FROM t";
        if (WaitingQuery(connection, query.data(), query.size()) != 0) {
            return nullptr;
        }
        return ResultPtr(mysql_use_result(connection));
    }

    kvtest::TestServer m_server;
    kvtest::IdleHook m_idle;
};

// Every way the refresh asks the server something; `failed` tells whether it failed.
struct WaitingCall {
    const char* name;
    bool (*failed)(MYSQL*);
};

const WaitingCall kWaitingCalls[] = {
    {"query", [](MYSQL* c) { return WaitingQuery(c, "SELECT 1", 8) != 0; }},
    // On failure the library hands back its error text as the status.
    {"stat", [](MYSQL* c) { return WaitingStat(c) == mysql_error(c); }},
    {"select db", [](MYSQL* c) { return WaitingSelectDb(c, "mysql") != 0; }},
    {"list dbs", [](MYSQL* c) { return ResultPtr(WaitingListDbs(c, "%")) == nullptr; }},
    {"list tables", [](MYSQL* c) { return ResultPtr(WaitingListTables(c, "%")) == nullptr; }},
    {"list processes", [](MYSQL* c) { return ResultPtr(WaitingListProcesses(c)) == nullptr; }},
};

// Every way the refresh asks the stopped server something: each fails as the blocking call
// would after its time limit, and the hook runs all the while.
TEST_F(WaitingCalls, AStoppedServerEndsEachWaitByItsTimeLimitWithTheHookRunning) {
    for (const auto& [name, failed] : kWaitingCalls) {
        const ConnectionPtr connection = Connect();
        m_server.Pause();
        m_idle.Restart();
        EXPECT_TRUE(failed(connection.get())) << name;
        EXPECT_EQ(mysql_errno(connection.get()), static_cast<unsigned>(CR_SERVER_LOST)) << name;
        EXPECT_GT(m_idle.Calls(), 10) << name << ": the window was not kept alive while it waited";
        m_server.Resume();
    }
}

// A row that does not come ends the stream as lost: by the read time limit, or at once when
// the wait is left, the connection then dropped.
TEST_F(WaitingCalls, ARowThatDoesNotComeEndsTheStreamAsLost) {
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "left" : "time limit");
        const ConnectionPtr connection = Connect(true, left ? kLongReadTimeout : 1);
        const unsigned long session = mysql_thread_id(connection.get());
        const ResultPtr result = StreamTable(connection.get());
        if (result == nullptr) {
            ADD_FAILURE() << "the table was not streamed: " << mysql_error(connection.get());
            continue;
        }
        m_server.Pause();
        m_idle.Restart();
        if (left) {
            m_idle.LeaveAt(5);
        }
        const Clock::time_point start = Clock::now();
        int rows = 0;
        while (WaitingFetchRow(result.get()) != nullptr) {
            ++rows;
        }
        // Some rows were on their way before the stop, but never all of them.
        EXPECT_LT(rows, 20000);
        EXPECT_EQ(mysql_errno(connection.get()), static_cast<unsigned>(CR_SERVER_LOST));
        EXPECT_GT(m_idle.Calls(), left ? 4 : 10);
        if (left) {
            EXPECT_LT(Clock::now() - start, kEndedByTheLeave) << "the wait ended by its time limit";
        }
        ClearLeaveRequest();
        m_server.Resume();
        EXPECT_TRUE(SessionGone(session));
    }
}

// The same answers with and without waiting allowed: the rows of a streamed result, the
// listings and the status text.
TEST_F(WaitingCalls, AnswersAreThoseOfTheBlockingCalls) {
    std::vector<std::vector<std::string>> answers;
    for (const bool allowWaiting : {false, true}) {
        const ConnectionPtr connection = Connect(allowWaiting);
        std::vector<std::string> seen;
        const std::string query = "SELECT * FROM t";
        EXPECT_EQ(WaitingQuery(connection.get(), query.data(), query.size()), 0);
        const ResultPtr rows(mysql_use_result(connection.get()));
        ASSERT_NE(rows, nullptr);
        while (const MYSQL_ROW row = WaitingFetchRow(rows.get())) {
            seen.emplace_back(row[0]);
        }
        EXPECT_EQ(mysql_errno(connection.get()), 0u);
        EXPECT_EQ(WaitingSelectDb(connection.get(), "mysql"), 0);
        for (MYSQL_RES* listing :
             {WaitingListDbs(connection.get(), "%"), WaitingListTables(connection.get(), "%")}) {
            const ResultPtr owned(listing);
            ASSERT_NE(owned, nullptr);
            while (const MYSQL_ROW row = WaitingFetchRow(owned.get())) {
                seen.emplace_back(row[0]);
            }
        }
        const ResultPtr processes(WaitingListProcesses(connection.get()));
        ASSERT_NE(processes, nullptr);
        EXPECT_GE(mysql_num_rows(processes.get()), 1u);
        const char* status = WaitingStat(connection.get());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(std::string(status).rfind("Uptime: ", 0), 0u) << status;
        answers.push_back(seen);
    }
    EXPECT_GT(answers[0].size(), 20000u);
    EXPECT_EQ(answers[0].front(), "row 1");
    EXPECT_EQ(answers[0], answers[1]);
}

// Leaving: a call that waits for the stopped server fails at once as a lost connection, long
// before its time limit, and drops the connection instead of reading on: once the server goes
// on, the session is gone from its process list.

TEST_F(WaitingCalls, ALeftWaitFailsAtOnceAndDropsTheConnection) {
    for (const WaitingCall& call : kWaitingCalls) {
        SCOPED_TRACE(call.name);
        const ConnectionPtr connection = Connect(true, kLongReadTimeout);
        const unsigned long session = mysql_thread_id(connection.get());
        m_server.Pause();
        m_idle.Restart();
        m_idle.LeaveAt(5);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(call.failed(connection.get()));
        EXPECT_LT(Clock::now() - start, kEndedByTheLeave) << "the wait ended by its time limit";
        // Lost during the call, or, when the leave came before its request was sent, gone.
        EXPECT_THAT(mysql_errno(connection.get()),
                    testing::AnyOf(static_cast<unsigned>(CR_SERVER_LOST),
                                   static_cast<unsigned>(CR_SERVER_GONE_ERROR)));
        // Every later call fails the same way at once, without a wait of its own.
        EXPECT_NE(WaitingQuery(connection.get(), "SELECT 1", 8), 0);
        ClearLeaveRequest();
        m_server.Resume();
        EXPECT_TRUE(SessionGone(session));
    }
}

TEST_F(WaitingCalls, ALeftConnectFailsAtOnce) {
    ConnectionPtr connection(mysql_init(nullptr));
    mysql_options(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kLongReadTimeout);
    mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &kLongReadTimeout);
    ASSERT_TRUE(AllowWaiting(connection.get()));
    m_server.Pause();
    m_idle.LeaveAt(5);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(WaitingConnect(connection.get(), nullptr, "root", "", "kv_wait", 0,
                             m_server.Socket().c_str(), 0),
              nullptr);
    EXPECT_LT(Clock::now() - start, kEndedByTheLeave) << "the wait ended by its time limit";
    EXPECT_NE(mysql_errno(connection.get()), 0u);
}

// Rows already on their way need no wait: the scan itself stops at the leave, and freeing the
// result reads none of the rest, though the server has stopped sending them.
TEST_F(WaitingCalls, ALeftScanStopsAndItsResultIsFreedWithoutReadingOn) {
    for (const bool serverStopped : {false, true}) {
        SCOPED_TRACE(serverStopped ? "server stopped" : "server sending");
        const ConnectionPtr connection = Connect(true, kLongReadTimeout);
        const unsigned long session = mysql_thread_id(connection.get());
        ResultPtr result = StreamTable(connection.get());
        if (result == nullptr || WaitingFetchRow(result.get()) == nullptr) {
            ADD_FAILURE() << "the first rows did not come: " << mysql_error(connection.get());
            continue;
        }
        if (serverStopped) {
            m_server.Pause();
        }
        RequestLeave();
        const Clock::time_point start = Clock::now();
        const TableScan scan = ScanRows(connection.get(), result.get());
        result.reset();
        EXPECT_LT(Clock::now() - start, kEndedByTheLeave) << "the rest of the rows were waited for";
        EXPECT_FALSE(scan.complete);
        EXPECT_LT(scan.rows, 20000u);
        ClearLeaveRequest();
        m_server.Resume();
        EXPECT_TRUE(SessionGone(session));
    }
}

// With no descriptor left for the duplicate that cuts a list call short, the call is not made
// (it would wait with no way out) and fails as the library fails for want of a socket; once
// descriptors are free again the same connection answers. Run in a child process whose
// descriptor table is full, so that nothing else in the test program runs short.
const WaitingCall kListCalls[] = {kWaitingCalls[3], kWaitingCalls[4], kWaitingCalls[5]};

int ListCallsWithoutDescriptors(MYSQL* connection) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        fillers.push_back(fd);
    }
    int faults = 0;
    for (std::size_t i = 0; i < std::size(kListCalls); ++i) {
        if (!kListCalls[i].failed(connection) ||
            mysql_errno(connection) != static_cast<unsigned>(CR_SOCKET_CREATE_ERROR)) {
            faults |= 1 << i;
        }
    }
    for (const int fd : fillers) {
        close(fd);
    }
    if (kListCalls[0].failed(connection)) {
        faults |= 1 << std::size(kListCalls);
    }
    return faults;
}

TEST_F(WaitingCalls, WithNoDescriptorLeftAListCallFailsInsteadOfWaitingWithoutAWayOut) {
    const ConnectionPtr connection = Connect(true, kLongReadTimeout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(ListCallsWithoutDescriptors(connection.get()));
    }
    int status = 0;
    const bool ended = kvtest::PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                         std::chrono::seconds(30));
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "a call waited in the child";
    ASSERT_TRUE(WIFEXITED(status));
    const int faults = WEXITSTATUS(status);
    for (std::size_t i = 0; i < std::size(kListCalls); ++i) {
        EXPECT_EQ(faults & (1 << i), 0) << kListCalls[i].name << " was made, or failed otherwise";
    }
    EXPECT_EQ(faults >> std::size(kListCalls), 0) << "the connection did not answer afterwards";
}

}  // namespace
