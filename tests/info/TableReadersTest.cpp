// The readers with their schedule against a real server, without a window: several readers
// give what one connection reads, table for table and in order; a database that goes is
// passed over where the readers are; a lost reader ends the hand-out at its table; stopping
// them cuts their statements and ends them on the server too.
#include "info/TableReaders.h"

#include <errmsg.h>
#include <gmock/gmock.h>
#include <mysqld_error.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "Gate.h"
#include "Poll.h"
#include "ServerConnection.h"
#include "SharedServer.h"
#include "info/LeftStatement.h"
#include "info/TableRead.h"
#include "info/WaitingCalls.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReadersDb = "kv_readers";
constexpr int kManyTables = 40;

// Until the next outcome in order has come, as the writing waits; false after a minute.
bool WaitForNext(ReadSchedule& schedule) {
    const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
    while (!schedule.NextReady()) {
        pollfd ready{schedule.ReadyDescriptor(), POLLIN, 0};
        if (poll(&ready, 1, 1000) > 0) {
            schedule.Drain();
        }
        if (Clock::now() > giveUp) {
            ADD_FAILURE() << "no outcome for the next table";
            return false;
        }
    }
    return true;
}

TableRead TakeNext(ReadSchedule& schedule) {
    return WaitForNext(schedule) ? schedule.Take() : TableRead{};
}

std::vector<std::string> Lines(const TableRead& read) {
    std::vector<std::string> lines;
    lines.reserve(read.lines.size());
    for (const CString& line : read.lines) {
        lines.push_back(line.str());
    }
    return lines;
}

std::string Summary(const TableRead& read) {
    std::string text = "failed " + std::to_string(static_cast<int>(read.failed)) + " error " +
                       std::to_string(read.error) + (read.check.gone ? " gone" : "");
    for (const CString& line : read.lines) {
        text += "\n  " + line.str();
    }
    return text;
}

class TableReadersTest : public kvtest::SharedServerTest {
protected:
    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        catalogue::Create(Server());
        std::string sql = std::string("CREATE DATABASE ") + kReadersDb + ";";
        for (int i = 0; i < kManyTables; ++i) {
            sql += std::string("CREATE TABLE ") + kReadersDb + ".t" + std::to_string(i) +
                   " (id INT, v VARCHAR(30)) ENGINE=MyISAM; INSERT INTO " + kReadersDb + ".t" +
                   std::to_string(i) + " SELECT seq, REPEAT('v', seq % 30) FROM " + kReadersDb +
                   ".seq_1_to_" + std::to_string(1 + i * 50) + ";";
        }
        // A view the server refuses, among the tables.
        sql += std::string("CREATE TABLE ") + kReadersDb + ".base (a INT); CREATE VIEW " +
               kReadersDb + ".t20_broken AS SELECT a FROM " + kReadersDb + ".base; DROP TABLE " +
               kReadersDb + ".base;";
        Server().Execute(sql);
    }
    void TearDown() override {
        Server().Execute(std::string("DROP DATABASE IF EXISTS ") + kReadersDb);
    }

    TableReaders::Connect ConnectToTheServer() {
        const std::string socket = Server().Socket();
        return [socket](MYSQL* connection) {
            AllowWaiting(connection);
            return WaitingConnect(connection, nullptr, "root", "", nullptr, 0, socket.c_str(), 0) !=
                   nullptr;
        };
    }

    // The catalogue's databases and this one, table by table, in the server's order.
    std::vector<std::pair<std::string, std::string>> Tables() {
        std::vector<std::pair<std::string, std::string>> tables;
        std::vector<std::string> databases = catalogue::Databases();
        databases.emplace_back(kReadersDb);
        for (const std::string& db : databases) {
            for (const std::string& table : catalogue::ServerTables(Server(), db)) {
                tables.emplace_back(db, table);
            }
        }
        return tables;
    }
};

class ReaderCounts : public TableReadersTest, public testing::WithParamInterface<int> {};

TEST_P(ReaderCounts, GiveWhatOneConnectionReadsInTheSameOrder) {
    const std::vector<std::pair<std::string, std::string>> tables = Tables();
    std::vector<std::string> expected;
    const ConnectionPtr one = Connect(Server());
    for (const auto& [db, table] : tables) {
        ASSERT_EQ(mysql_select_db(one.get(), db.c_str()), 0) << db;
        expected.push_back(Summary(ReadTable(one.get(), table.c_str(), nullptr)));
    }

    ReadSchedule schedule;
    TableReaders readers(schedule, GetParam(), ConnectToTheServer());
    ASSERT_EQ(readers.Room(), GetParam());
    for (const auto& [db, table] : tables) {
        schedule.Add(db, table);
    }
    readers.Start(GetParam());
    EXPECT_EQ(readers.Started(), GetParam());
    // Every reader has connected before the tables are taken: on a loaded machine the first
    // readers may read them all meanwhile, and a reader still connecting when the walk ends
    // is cut, as it should be, and never counted.
    ASSERT_TRUE(kvtest::PollUntil([&] { return readers.Connected() == GetParam(); },
                                  std::chrono::seconds(30)))
        << readers.Connected() << " of " << GetParam() << " readers connected";
    std::vector<std::string> read;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        read.push_back(Summary(TakeNext(schedule)));
    }
    EXPECT_EQ(readers.Close().size(), static_cast<std::size_t>(GetParam()));
    EXPECT_EQ(readers.Connected(), GetParam());
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], expected[i]) << tables[i].first << "." << tables[i].second;
    }
    EXPECT_THAT(read, testing::Contains(testing::StartsWith("failed 2 error " +
                                                            std::to_string(ER_VIEW_INVALID))));
}

INSTANTIATE_TEST_SUITE_P(, ReaderCounts, testing::Values(1, 2, 4, 8));

// The readers held one table ahead of the writing, the database dropped: a reader inside it
// meets its next table refused and the check finds it gone, and one that had not selected it
// yet meets the same; either way its remaining tables are passed over and the next database
// follows.
TEST_F(TableReadersTest, ADatabaseThatGoesIsPassedOverWhereTheReadersAre) {
    const std::string vanishing = "kv_readers_vanishing";
    Server().Execute("CREATE DATABASE " + vanishing + "; CREATE TABLE " + vanishing +
                     ".a (v INT); CREATE TABLE " + vanishing + ".b (v INT); CREATE TABLE " +
                     vanishing + ".c (v INT)");
    ReadSchedule schedule(ReadSchedule::Limits{1, 1u << 20});
    TableReaders readers(schedule, 2, ConnectToTheServer());
    for (const char* table : {"a", "b", "c"}) {
        schedule.Add(vanishing, table);
    }
    schedule.Add(kReadersDb, "t1");
    readers.Start(2);
    // Read before the drop; the next is not handed out before this one is taken.
    ASSERT_TRUE(WaitForNext(schedule));
    Server().Execute("DROP DATABASE " + vanishing);
    const TableRead first = schedule.Take();
    EXPECT_THAT(Lines(first), testing::ElementsAre("0 rows", testing::StartsWith("v: ")));
    const TableRead second = TakeNext(schedule);
    EXPECT_EQ(second.failed, TableRead::Failed::query) << Summary(second);
    EXPECT_EQ(second.error, static_cast<unsigned>(ER_NO_SUCH_TABLE));
    EXPECT_TRUE(second.checked && second.check.gone) << Summary(second);
    const TableRead next = TakeNext(schedule);  // `c` is never read
    EXPECT_THAT(Lines(next), testing::Contains("51 rows")) << Summary(next);
    EXPECT_FALSE(schedule.Next().has_value());

    // Gone before any reader made it its own: the table is asked for by its full name, and
    // the answer is the one the refresh's own connection, which listed it, would get.
    Server().Execute("CREATE DATABASE " + vanishing + "; CREATE TABLE " + vanishing + ".a (v INT)");
    ReadSchedule later;
    TableReaders others(later, 1, ConnectToTheServer());
    later.Add(vanishing, "a");
    later.Add(vanishing, "b");
    later.Add(kReadersDb, "t0");
    Server().Execute("DROP DATABASE " + vanishing);
    others.Start(1);
    const TableRead unselected = TakeNext(later);
    EXPECT_EQ(unselected.failed, TableRead::Failed::query) << Summary(unselected);
    EXPECT_EQ(unselected.error, static_cast<unsigned>(ER_NO_SUCH_TABLE));
    EXPECT_TRUE(unselected.checked && unselected.check.gone) << Summary(unselected);
    EXPECT_THAT(Lines(TakeNext(later)), testing::Contains("1 rows"));
}

// A reader whose session is killed while it waits inside a view: its table is lost, and no
// table after it is handed out, although another reader stands ready.
TEST_F(TableReadersTest, ALostReaderEndsTheHandOutAtItsTable) {
    Gate gate(Server());
    gate.AddView(kReadersDb, "a_gated");
    // Two tables ahead at most: t2 waits for the gated table to be taken.
    ReadSchedule schedule(ReadSchedule::Limits{2, 1u << 20});
    TableReaders readers(schedule, 2, ConnectToTheServer());
    schedule.Add(kReadersDb, "a_gated");
    schedule.Add(kReadersDb, "t1");
    schedule.Add(kReadersDb, "t2");
    readers.Start(2);
    ASSERT_TRUE(kvtest::PollUntil([&] { return gate.Waiting() == 1; }, std::chrono::seconds(30)));
    Server().Execute("KILL " + gate.SessionReading("a_gated"));
    const TableRead lost = TakeNext(schedule);
    EXPECT_TRUE(lost.Lost()) << Summary(lost);
    EXPECT_EQ(lost.error, static_cast<unsigned>(CR_SERVER_LOST));
    EXPECT_THAT(Lines(TakeNext(schedule)), testing::Contains("51 rows"));
    // t2 is the table the writing waits for now, which is otherwise always handed out.
    EXPECT_EQ(schedule.Next(), std::optional<ReadSchedule::Ticket>(2));
    EXPECT_EQ(schedule.HandableNow(), 0u);
    EXPECT_EQ(schedule.Unstarted(), 1u);
}

// Stopped while every reader computes a statement that sends nothing for hours: the stop
// returns at once with the sessions it cut, and the kills end their statements.
TEST_F(TableReadersTest, StoppingCutsTheStatementsAndTheKillsEndThem) {
    const std::vector<std::string> views = {"slow_a", "slow_b", "slow_c"};
    std::string sql;
    for (const std::string& view : views) {
        sql += std::string("CREATE VIEW ") + kReadersDb + "." + view +
               " AS SELECT BENCHMARK(1000000000000, 1) AS b;";
    }
    Server().Execute(sql);
    const std::string running =
        std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '") + kReadersDb +
        "' AND INFO LIKE 'SELECT * FROM `slow\\_%'";
    ReadSchedule schedule;
    std::vector<unsigned long> cut;
    {
        TableReaders readers(schedule, 3, ConnectToTheServer());
        for (const std::string& view : views) {
            schedule.Add(kReadersDb, view);
        }
        readers.Start(3);
        ASSERT_TRUE(kvtest::PollUntil([&] { return Server().Query(running).size() == 3; },
                                      std::chrono::seconds(30)));
        cut = readers.Stop();
    }
    EXPECT_EQ(cut.size(), 3u);
    KillStatementsInBackground(cut);
    EXPECT_TRUE(kvtest::PollUntil([&] { return Server().Query(running).empty(); },
                                  std::chrono::seconds(20)))
        << "a cut statement still runs on the server";
}

}  // namespace
