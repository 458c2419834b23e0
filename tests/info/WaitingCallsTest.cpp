// The refresh's client calls wait for the server without holding the thread that keeps the
// window alive: the idle hook runs while they wait, the library's own time limits still end
// a wait, and the answers are those of the blocking calls.
#include "info/WaitingCalls.h"

#include <errmsg.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProcessTable.h"
#include "TestServer.h"
#include "Wait.h"
#include "info/MySqlHandles.h"
#include "platform/Wait.h"

namespace {

int g_idleCalls = 0;
void CountIdle() {
    ++g_idleCalls;
}

class WaitingCalls : public testing::Test {
protected:
    void SetUp() override {
        m_server.Start();
        m_server.Execute(
            "CREATE DATABASE kv_wait; CREATE TABLE kv_wait.t (v VARCHAR(20)); INSERT INTO "
            "kv_wait.t SELECT CONCAT('row ', seq) FROM kv_wait.seq_1_to_20000");
        g_idleCalls = 0;
        SetWaitIdleHook(&CountIdle);
    }
    void TearDown() override {
        SetWaitIdleHook(nullptr);
        if (m_stopped) {
            ServerSignal(SIGCONT);
        }
    }

    // Read waits give up after a second, so a stopped server costs a failure, not the test.
    ConnectionPtr Connect(bool allowWaiting = true) {
        ConnectionPtr connection(mysql_init(nullptr));
        const unsigned int timeout = 1;
        mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &timeout);
        if (allowWaiting) {
            EXPECT_TRUE(AllowWaiting(connection.get()));
        }
        EXPECT_NE(WaitingConnect(connection.get(), nullptr, "root", "", "kv_wait", 0,
                                 m_server.Socket().c_str(), 0),
                  nullptr)
            << mysql_error(connection.get());
        return connection;
    }

    void ServerSignal(int number) {
        const pid_t pid = kvtest::ReadPidFile(m_server.PidFile());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, number), 0);
        m_stopped = number == SIGSTOP;
        // A stop reaches each of the server's threads in its own time; one still running
        // could answer the next request.
        if (m_stopped) {
            ASSERT_TRUE(
                kvtest::WaitFor([&] { return AllThreadsStopped(pid); }, std::chrono::seconds(10)));
        }
    }

    static bool AllThreadsStopped(pid_t pid) {
        const std::vector<char> states = kvtest::ThreadStates(pid);
        return !states.empty() &&
               std::all_of(states.begin(), states.end(), [](char state) { return state == 'T'; });
    }

    kvtest::TestServer m_server;
    bool m_stopped = false;
};

// Every way the refresh asks the stopped server something: each fails as the blocking call
// would after its time limit, and the hook runs all the while.
TEST_F(WaitingCalls, AStoppedServerEndsEachWaitByItsTimeLimitWithTheHookRunning) {
    const std::vector<std::pair<const char*, std::function<bool(MYSQL*)>>> calls = {
        {"query", [](MYSQL* c) { return WaitingQuery(c, "SELECT 1", 8) != 0; }},
        // On failure the library hands back its error text as the status.
        {"stat", [](MYSQL* c) { return WaitingStat(c) == mysql_error(c); }},
        {"select db", [](MYSQL* c) { return WaitingSelectDb(c, "mysql") != 0; }},
        {"list dbs", [](MYSQL* c) { return ResultPtr(WaitingListDbs(c, "%")) == nullptr; }},
        {"list tables", [](MYSQL* c) { return ResultPtr(WaitingListTables(c, "%")) == nullptr; }},
        {"list processes", [](MYSQL* c) { return ResultPtr(WaitingListProcesses(c)) == nullptr; }},
    };
    for (const auto& [name, failed] : calls) {
        const ConnectionPtr connection = Connect();
        ServerSignal(SIGSTOP);
        g_idleCalls = 0;
        EXPECT_TRUE(failed(connection.get())) << name;
        EXPECT_EQ(mysql_errno(connection.get()), static_cast<unsigned>(CR_SERVER_LOST)) << name;
        EXPECT_GT(g_idleCalls, 10) << name << ": the window was not kept alive while it waited";
        ServerSignal(SIGCONT);
    }
}

TEST_F(WaitingCalls, ARowThatDoesNotComeEndsTheStreamAsLost) {
    const ConnectionPtr connection = Connect();
    const std::string query = "SELECT * FROM t";
    ASSERT_EQ(WaitingQuery(connection.get(), query.data(), query.size()), 0);
    const ResultPtr result(mysql_use_result(connection.get()));
    ASSERT_NE(result, nullptr);
    ServerSignal(SIGSTOP);
    int rows = 0;
    while (WaitingFetchRow(result.get()) != nullptr) {
        ++rows;
    }
    // Some rows were on their way before the stop, but never all of them.
    EXPECT_LT(rows, 20000);
    EXPECT_EQ(mysql_errno(connection.get()), static_cast<unsigned>(CR_SERVER_LOST));
    EXPECT_GT(g_idleCalls, 10);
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

}  // namespace
