// Show Info over as many connections as there are processors, against the same refresh on
// one processor (the refresh's own connection alone): the same tree item for item, the same
// boxes in the same order, tables that vanish, a connection lost in the middle and a leave in
// the middle, each held at a chosen point by gated views (Gate.h), never by timing.
#include <gmock/gmock.h>

#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Catalogue.h"
#include "DisturbedRefresh.h"
#include "Gate.h"
#include "InIsolate.h"
#include "Poll.h"
#include "Processors.h"
#include "ReadersServer.h"
#include "RecordedBoxes.h"
#include "UserPresses.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

using Clock = std::chrono::steady_clock;

struct ProcessorCase {
    const char* name;
    int processors;  // 0: all this test may run on
};

void PrintTo(const ProcessorCase& c, std::ostream* out) {
    *out << c.name;
}

const ProcessorCase kProcessorCases[] = {{"OneProcessor", 1}, {"AllProcessors", 0}};

// The test's processors narrowed as the case says; a case of several processors on a machine
// that gives the test one has nothing to show, and is skipped.
class OnCaseProcessors {
public:
    explicit OnCaseProcessors(const ProcessorCase& c)
        : m_processors(c.processors > 0 ? c.processors : OnProcessors::Allowed()) {}
    bool Meaningless(const ProcessorCase& c) const {
        return c.processors == 0 && OnProcessors::Allowed() < 2;
    }

private:
    OnProcessors m_processors;
};

constexpr const char* kGatedDb = "kv_gated";
constexpr int kGatedViews = 8;  // as many as readers at most: each holds one

std::string GatedView(int i) {
    return "a_gate" + std::to_string(i);
}

class ShowInfoReaders : public ReadersServer, public testing::WithParamInterface<ProcessorCase> {
protected:
    // A statement left running on a view would hold it, and the drop would wait for it.
    void TearDown() override {
        for (const kvtest::SqlRow& row :
             s_server->Query(std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE ") +
                             "INFO LIKE 'SELECT * FROM `slow\\_%'")) {
            s_server->Execute("KILL QUERY " + row.at(0).value_or("0"));
        }
        s_server->Execute(std::string("DROP DATABASE IF EXISTS ") + kGatedDb +
                          "; DROP DATABASE IF EXISTS kv_gated_next");
    }

    // A database whose first tables are gated views, then `tables`, and one listed after it.
    void MakeGatedDb(Gate& gate, const std::vector<std::string>& tables) {
        std::string sql = std::string("CREATE DATABASE ") + kGatedDb +
                          "; CREATE DATABASE kv_gated_next; CREATE TABLE kv_gated_next.t (a INT);";
        for (const std::string& table : tables) {
            const std::string name = std::string(kGatedDb) + "." + table;
            sql += "CREATE TABLE " + name + " (a INT) ENGINE=MyISAM; INSERT INTO ";
            sql += name;
            sql += " VALUES (1);";
        }
        s_server->Execute(sql);
        for (int i = 0; i < kGatedViews; ++i) {
            gate.AddView(kGatedDb, GatedView(i));
        }
    }

    // Show Info clicked on a shown dialog; `disturb` runs once every connection that reads
    // tables waits at the gate (the refresh's own on one processor) and `also` holds, then the
    // gate opens. Should they never get there, the gate opens after a minute and the test
    // fails.
    std::vector<std::string> ShowInfoHeldAtTheGate(
        CPanelDlg& dialog, Gate& gate, const std::function<void()>& disturb,
        const std::function<bool()>& also = [] { return true; }) {
        const int holding = std::min(readers::ReadingConnections(), kGatedViews);
        const Clock::time_point giveUp = Clock::now() + std::chrono::minutes(1);
        RecordedBoxes boxes;
        bool held = false;
        const bool ran = ShowInfoDisturbedOnce(
            dialog, [&] { return (gate.Waiting() == holding && also()) || Clock::now() > giveUp; },
            [&] {
                held = gate.Waiting() == holding && also();
                if (held) {
                    disturb();
                }
                gate.Open();
            });
        EXPECT_TRUE(ran && held) << holding << " connections never waited at the gate";
        return boxes.Texts();
    }
};

// The fixture catalogue, databases of many tables and the tables the server refuses: the
// same items in the same order, and one box for each refused table, in order.
TEST_P(ShowInfoReaders, TheSameTreeAndBoxesAsOnOneConnection) {
    Refresh one;
    {
        const OnProcessors oneProcessor(1);
        CPanelDlg dialog;
        one = RefreshOn(dialog);
    }
    const OnCaseProcessors processors(GetParam());
    if (processors.Meaningless(GetParam())) {
        GTEST_SKIP() << "the test runs on one processor";
    }
    const readers::ConnectionCount connections(*s_server);
    CPanelDlg dialog;
    const Refresh now = RefreshOn(dialog);
    EXPECT_EQ(connections.Made(),
              1 + (readers::ReadingConnections() > 1 ? readers::ReadingConnections() : 0))
        << "the refresh's own connection and one per reader";
    EXPECT_THAT(one.boxes, ElementsAreArray(readers::BrokenTableBoxes()));
    EXPECT_EQ(now.boxes, one.boxes);
    readers::ExpectSameTree(one.tree, now.tree);
    catalogue::ExpectEveryDatabase(*s_server, now.tree.at(1).children);
}

// Two tables of a database whose reading has begun are dropped: each gets its box, in
// order, and the rest of the database is read.
TEST_P(ShowInfoReaders, TablesThatVanishGetABoxEach) {
    const OnCaseProcessors processors(GetParam());
    if (processors.Meaningless(GetParam())) {
        GTEST_SKIP() << "the test runs on one processor";
    }
    Gate gate(*s_server);
    MakeGatedDb(gate, {"t_1", "t_2_dropped", "t_3", "t_4_dropped", "t_5"});
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    const std::vector<std::string> boxes = ShowInfoHeldAtTheGate(dialog, gate, [] {
        s_server->Execute(std::string("DROP TABLE ") + kGatedDb + ".t_2_dropped, " + kGatedDb +
                          ".t_4_dropped");
    });
    const auto missing = [](const char* table) {
        return readers::TableRefused(table, "Unknown error 1146 (0x47A)");
    };
    EXPECT_EQ(boxes,
              readers::WithBrokenTableBoxes({missing("t_2_dropped"), missing("t_4_dropped")}));
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    const TreeNode* gated = Find(tree[1].children, kGatedDb);
    ASSERT_NE(gated, nullptr);
    std::vector<std::string> expected;
    expected.reserve(kGatedViews + 5);
    for (int i = 0; i < kGatedViews; ++i) {
        expected.push_back(GatedView(i));
    }
    expected.insert(expected.end(), {"t_1", "t_2_dropped", "t_3", "t_4_dropped", "t_5"});
    EXPECT_EQ(Texts(gated->children), expected);
    for (const TreeNode& table : gated->children) {
        EXPECT_EQ(table.children.empty(), table.text.ends_with("_dropped")) << table.text;
    }
}

// A database dropped before the refresh has reached it, while every connection that reads
// tables waits at the gate in a database before it: its selection gets the box, on one
// processor as with readers, and the refresh goes on. With readers, the refresh's connection
// lists ahead of the writing, but not past a database whose tables wait for a reader: the
// dropped one is listed right after such a one (forty tables), where it is seen to wait.
// (A database dropped in the middle of its tables is VanishingDatabaseTest's, and the
// readers' side of it TableReadersTest's: with readers, which of its tables the drop meets
// first is the server's to decide.)
TEST_P(ShowInfoReaders, ADatabaseThatVanishesGetsOneBox) {
    const OnCaseProcessors processors(GetParam());
    if (processors.Meaningless(GetParam())) {
        GTEST_SKIP() << "the test runs on one processor";
    }
    const std::string vanishing = "kv_many_0_vanishing";
    Gate gate(*s_server);
    MakeGatedDb(gate, {});
    s_server->Execute("CREATE DATABASE " + vanishing + "; CREATE TABLE " + vanishing +
                      ".t_1 (a INT)");
    const bool readers = readers::ReadingConnections() > 1;
    const std::string listingStopped =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = 'kv_many_0'";
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    const std::vector<std::string> boxes = ShowInfoHeldAtTheGate(
        dialog, gate, [&] { s_server->Execute("DROP DATABASE " + vanishing); },
        [&] { return !readers || !s_server->Query(listingStopped).empty(); });
    s_server->Execute("DROP DATABASE IF EXISTS " + vanishing);
    EXPECT_EQ(boxes, readers::WithBrokenTableBoxes(
                         {"Error when Can't select the " + kvtest::InIsolate(vanishing) +
                          " database from AddDbInfoToTree: Unknown error 1049 (0x419)"}));
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    const TreeNode* gone = Find(tree[1].children, vanishing);
    ASSERT_NE(gone, nullptr);
    EXPECT_THAT(gone->children, testing::IsEmpty());
    const TreeNode* next = Find(tree[1].children, "kv_many_1");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->children.size(), static_cast<std::size_t>(readers::kManyTables));
}

// The session reading the last gated view is killed there: one box, the views before it are
// whole, nothing after it is written, and the refresh ends.
TEST_P(ShowInfoReaders, AConnectionLostInTheMiddleEndsTheRefreshAtItsTable) {
    const OnCaseProcessors processors(GetParam());
    if (processors.Meaningless(GetParam())) {
        GTEST_SKIP() << "the test runs on one processor";
    }
    Gate gate(*s_server);
    MakeGatedDb(gate, {"t_1"});
    const std::string killed = GatedView(std::min(readers::ReadingConnections(), kGatedViews) - 1);
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    const std::vector<std::string> boxes = ShowInfoHeldAtTheGate(
        dialog, gate, [&] { s_server->Execute("KILL " + gate.SessionReading(killed)); });
    EXPECT_EQ(boxes, readers::WithBrokenTableBoxes({readers::TableRefused(killed, "Server Lost")}));
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 2u) << "the refresh went on: " << Describe(tree);
    const TreeNode& gated = tree[1].children.back();
    EXPECT_EQ(gated.text, kGatedDb);
    ASSERT_FALSE(gated.children.empty());
    EXPECT_EQ(gated.children.back(), (TreeNode{killed, true, {}}));
    for (std::size_t i = 0; i + 1 < gated.children.size(); ++i) {
        EXPECT_THAT(Texts(gated.children[i].children),
                    ElementsAre("1 rows", testing::StartsWith("g: ")))
            << gated.children[i].text;
    }
}

// Escape while every reading connection computes a statement that sends nothing for hours:
// no box, and none of those statements runs on in the server.
TEST_P(ShowInfoReaders, ALeaveInTheMiddleLeavesNoStatementRunning) {
    const OnCaseProcessors processors(GetParam());
    if (processors.Meaningless(GetParam())) {
        GTEST_SKIP() << "the test runs on one processor";
    }
    std::string sql = std::string("CREATE DATABASE ") + kGatedDb + ";";
    for (int i = 0; i < kGatedViews; ++i) {
        sql += std::string("CREATE VIEW ") + kGatedDb + ".slow_" + std::to_string(i) +
               " AS SELECT BENCHMARK(1000000000000, 1) AS b;";
    }
    s_server->Execute(sql);
    const std::string running = std::string("SELECT ID FROM information_schema.PROCESSLIST ") +
                                "WHERE INFO LIKE 'SELECT * FROM `slow\\_%'";
    const std::size_t computing = std::min(readers::ReadingConnections(), kGatedViews);
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    RecordedBoxes boxes;
    bool allRunning = false;
    const bool left = ShowInfoDisturbedOnce(
        dialog, [&] { return ItemsStartingWith(dialog.m_treeInfo, "slow_") > 0; },
        [&] {
            allRunning =
                kvtest::PollUntil([&] { return s_server->Query(running).size() == computing; },
                                  std::chrono::seconds(30));
            kvtest::PressEscape(*DialogTestAccess::Window(dialog));
        });
    ASSERT_TRUE(left) << "the refresh never reached the slow views";
    EXPECT_TRUE(allRunning) << computing << " statements never ran at once";
    EXPECT_EQ(boxes.Texts(), readers::BrokenTableBoxes()) << "a box for the cut step";
    EXPECT_TRUE(kvtest::PollUntil([&] { return s_server->Query(running).empty(); },
                                  std::chrono::seconds(20)))
        << "a left statement still runs on the server";
}

INSTANTIATE_TEST_SUITE_P(, ShowInfoReaders, testing::ValuesIn(kProcessorCases), kvtest::CaseName());

}  // namespace
