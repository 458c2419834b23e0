// The test bed's promises that the server tests build on: servers are isolated, survive a
// restart, recover from a crash, are reached the program's way, and leave nothing behind.
#include <gtest/gtest.h>
#include <mysql.h>
#include <signal.h>
#include <filesystem>
#include <memory>

#include "ChildProgram.h"
#include "ProcessTable.h"
#include "ScratchFolder.h"
#include "ServerWrappers.h"
#include "TestServer.h"

namespace kvtest {
namespace {

using std::chrono::seconds;

std::string Count(const TestServer& server, const std::string& table) {
    return *server.Query("SELECT COUNT(*) FROM " + table).at(0).at(0);
}

TEST(TestServerTest, TwoServersSideBySideShareNothing) {
    TestServer a;
    TestServer b;
    a.Start();
    b.Start();
    a.Execute(
        "CREATE DATABASE only_a; CREATE TABLE only_a.t (n INT); INSERT INTO only_a.t VALUES (1)");

    EXPECT_NE(a.Socket(), b.Socket());
    EXPECT_EQ(Count(a, "only_a.t"), "1");
    EXPECT_TRUE(b.Query("SHOW DATABASES LIKE 'only_a'").empty());
}

TEST(TestServerTest, DataSurvivesStopAndRestartAndKill) {
    TestServer server;
    server.Start();
    server.Execute(
        "CREATE DATABASE kept; CREATE TABLE kept.t (n INT); INSERT INTO kept.t VALUES (7)");

    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(server.Answers());
    server.Start();
    EXPECT_EQ(Count(server, "kept.t"), "1");

    server.Kill();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(std::filesystem::exists(server.PidFile())) << "a crash leaves its pid file";
    server.Start();
    EXPECT_EQ(Count(server, "kept.t"), "1");
}

TEST(TestServerTest, DestructorEndsTheServerAndRemovesItsDirectory) {
    auto server = std::make_unique<TestServer>();
    server->Start();
    const std::string dir = server->Dir();
    const pid_t pid = kvtest::ReadPidFile(server->PidFile());
    ASSERT_GT(pid, 0);

    server.reset();
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_NE(kill(pid, 0), 0) << "server " << pid << " outlived its TestServer";
}

// What the program does: a null host, user and socket on port 3306. The client library reads
// its default socket only once per process, yet the connection must follow the server that
// is pointed at last.
std::string NullHostConnectionSees(const std::string& database) {
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql_real_connect(mysql, nullptr, nullptr, nullptr, nullptr, 3306, nullptr, 0)) {
        std::string error = mysql_error(mysql);
        mysql_close(mysql);
        return error;
    }
    bool found = mysql_select_db(mysql, database.c_str()) == 0;
    mysql_close(mysql);
    return found ? "found" : "missing";
}

TEST(TestServerTest, NullHostConnectionsFollowTheServerPointedAt) {
    TestServer a;
    TestServer b;
    a.Start();
    b.Start();
    a.Execute("CREATE DATABASE mark");

    for (int round = 0; round < 2; ++round) {
        a.PointClientHere();
        EXPECT_EQ(NullHostConnectionSees("mark"), "found");
        b.PointClientHere();
        EXPECT_EQ(NullHostConnectionSees("mark"), "missing");
    }
}

// Started as the program starts them: the path as the only argument, in a folder with a
// blank and a quote in its name.
TEST(TestServerTest, WrappersStartAndStopTheServerAndLogEachRun) {
    TestServer server;
    ScratchFolder scratch;
    ServerWrappers wrappers = WriteServerWrappers(server, scratch / "bin dir's");

    pid_t child = StartBackground({wrappers.serverProgram}, scratch / "out.log");
    ASSERT_TRUE(server.WaitUntilAnswering(seconds(60))) << server.Diagnostics();
    EXPECT_EQ(ServerWrappers::Runs(wrappers.serverLog),
              std::vector<std::string>{wrappers.serverProgram + " "});

    ProgramRun stop = RunProgram({wrappers.adminProgram, "-u", "root", "shutdown"}, seconds(90));
    EXPECT_EQ(stop.exitCode, 0) << stop.output;
    EXPECT_TRUE(server.WaitUntilGone(seconds(30)));
    EXPECT_EQ(ServerWrappers::Runs(wrappers.adminLog),
              std::vector<std::string>{wrappers.adminProgram + " -u root shutdown"});
    kill(child, SIGKILL);
}

TEST(TestServerTest, AdminWrapperFailsClearlyWithoutServer) {
    TestServer server;
    ScratchFolder scratch;
    ServerWrappers wrappers = WriteServerWrappers(server, scratch.Path());

    ProgramRun stop = RunProgram({wrappers.adminProgram, "-u", "root", "shutdown"}, seconds(60));
    EXPECT_FALSE(stop.timedOut);
    EXPECT_NE(stop.exitCode, 0);
    EXPECT_NE(stop.output.find(server.Socket()), std::string::npos) << stop.output;
}

}  // namespace
}  // namespace kvtest
