// A database dropped by another session while the refresh walks its tables: one box, its
// remaining tables are not tried, and the refresh goes on with the databases after it. Tables
// dropped on their own still get a box each.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "AppTest.h"
#include "CaseNames.h"
#include "Catalogue.h"
#include "DisturbedRefresh.h"
#include "InIsolate.h"
#include "Poll.h"
#include "Processors.h"
#include "RecordedBoxes.h"
#include "SharedServer.h"
#include "TreeRead.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAreArray;

constexpr int kTables = 300;
constexpr const char* kTablePrefix = "vt_";
// A view among the tables, slow to read: the refresh is caught inside its query, with tables
// still to come.
constexpr const char* kSleepingView = "vt_100_slow";
constexpr const char* kNextDb = "kv_vanishing_next";  // the server lists databases sorted

std::string TableName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", kTablePrefix, i);
    return name;
}

std::string MissingTableBox(const std::string& table) {
    return "Error when Couldn't execute " +
           kvtest::InIsolate("SELECT * FROM " + catalogue::Quote(table)) +
           " on the server !\n from AddTableInfoToTree: Unknown error 1146 (0x47A)";
}

struct VanishCase {
    const char* name;
    const char* db;
    bool wholeDatabase;  // else two of its tables not read yet
};

void PrintTo(const VanishCase& c, std::ostream* out) {
    *out << c.name;
}

const VanishCase kCases[] = {
    {"WholeDatabase", "kv_vanishing", true},
    // The check for the database sends its name as it is, whatever it holds.
    {"WholeDatabaseWithAQuoteInItsName", "kv vanishing`db", true},
    {"TwoOfItsTables", "kv_vanishing", false},
};

class VanishingDatabase : public kvtest::AppTest<kvtest::SharedServerTest>,
                          public testing::WithParamInterface<VanishCase> {
protected:
    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        const std::string db = catalogue::Quote(GetParam().db);
        std::string sql = "CREATE DATABASE " + db + "; CREATE DATABASE " + kNextDb +
                          "; CREATE TABLE " + kNextDb + ".t (a INT) ENGINE=MyISAM; CREATE VIEW " +
                          db + "." + kSleepingView + " AS SELECT SLEEP(0.5) AS s;";
        for (int i = 0; i < kTables; ++i) {
            sql += "CREATE TABLE " + db + "." + TableName(i) + " (a INT) ENGINE=MyISAM;";
        }
        Server().Execute(sql);
    }
    void TearDown() override {
        Server().Execute("DROP DATABASE IF EXISTS " + catalogue::Quote(GetParam().db) +
                         "; DROP DATABASE IF EXISTS " + kNextDb);
    }

    // Drops what the case drops, from the test's own session; returns the tables whose boxes
    // the refresh then owes.
    std::vector<std::string> Drop(const CTreeCtrl& tree) {
        const std::string db = catalogue::Quote(GetParam().db);
        if (GetParam().wholeDatabase) {
            Server().Execute("DROP DATABASE " + db);
            return {};
        }
        std::vector<std::string> dropped;
        for (int i = kTables - 1; i >= 0 && dropped.size() < 2; --i) {
            if (!HasItem(tree, TableName(i))) {
                dropped.push_back(TableName(i));
                Server().Execute("DROP TABLE " + db + "." + dropped.back());
            }
        }
        return dropped;
    }
};

TEST_P(VanishingDatabase, OneBoxForTheDatabaseAndTheRefreshGoesOn) {
    const VanishCase& c = GetParam();
    const std::vector<std::string> databases = catalogue::ServerDatabases(Server());
    const auto vanishing = std::find(databases.begin(), databases.end(), c.db);
    ASSERT_LT(vanishing, std::find(databases.begin(), databases.end(), kNextDb))
        << "a database must be listed after the one dropped";
    const std::vector<std::string> tables = catalogue::ServerTables(Server(), c.db);
    const auto slow = std::find(tables.begin(), tables.end(), kSleepingView);
    ASSERT_GE(tables.end() - slow, 100) << "too few tables are listed after the slow view";
    const std::string firstAfterDrop = *(slow + 1);

    // One processor: the refresh reads each table on its own connection when it writes it, so
    // the point the test catches is a point of that one walk (readers would be further on).
    const OnProcessors oneProcessor(1);
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    RecordedBoxes boxes;
    std::vector<std::string> droppedTables;
    const bool dropped = ShowInfoDisturbedOnce(
        dialog, [&] { return LastItemText(dialog.m_treeInfo) == kSleepingView; },
        [&] { droppedTables = Drop(dialog.m_treeInfo); });
    ASSERT_TRUE(dropped) << "the refresh was never caught reading the slow view";

    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);  // status, databases, processes, status
    EXPECT_EQ(tree[2].text, "MySQL Processes");
    EXPECT_FALSE(tree[2].children.empty());
    EXPECT_EQ(tree[3].text, "MySQL Status");
    EXPECT_FALSE(tree[3].children.empty());
    const std::vector<TreeNode>& listed = tree[1].children;
    EXPECT_EQ(Texts(listed), databases);
    const TreeNode* db = Find(listed, c.db);
    const TreeNode* nextDb = Find(listed, kNextDb);
    ASSERT_TRUE(db != nullptr && nextDb != nullptr) << Describe(listed);
    EXPECT_EQ(nextDb->children,
              (std::vector<TreeNode>{
                  {"t", true, catalogue::ExpectedTableLines(Server(), kNextDb, "t")}}));

    if (c.wholeDatabase) {
        // The table after the view is the last one tried, and the only box names it.
        const auto met = std::find(tables.begin(), tables.end(), firstAfterDrop);
        EXPECT_EQ(Texts(db->children), std::vector<std::string>(tables.begin(), met + 1));
        EXPECT_TRUE(db->children.back().children.empty());
        EXPECT_THAT(boxes.Texts(), ElementsAre(MissingTableBox(firstAfterDrop)));
    } else {
        std::vector<std::string> expected;
        expected.reserve(droppedTables.size());
        for (const std::string& table : droppedTables) {
            expected.push_back(MissingTableBox(table));
        }
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_THAT(boxes.Texts(), UnorderedElementsAreArray(expected));
        EXPECT_EQ(Texts(db->children), tables);
    }
}

INSTANTIATE_TEST_SUITE_P(, VanishingDatabase, testing::ValuesIn(kCases), kvtest::CaseName());

// The connection lost just as the refresh checks whether a database vanished (a table of it
// was refused as missing, then its session was killed): that check's failure shows its one
// box, as a lost connection does anywhere in a refresh, and the refresh ends there.
class ConnectionLostInTheCheck : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    static constexpr const char* kDb = "kv_lost_in_check";
    static constexpr int kTables = 20;
    // Listed after the slow view, as the server sorts them.
    static std::string LaterTable(int i) { return TableName(200 + i); }

    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        std::string sql = std::string("CREATE DATABASE ") + kDb + "; CREATE VIEW " + kDb + "." +
                          kSleepingView + " AS SELECT SLEEP(0.5) AS s;";
        for (int i = 0; i < kTables; ++i) {
            sql += std::string("CREATE TABLE ") + kDb + "." + LaterTable(i) + " (a INT);";
        }
        Server().Execute(sql);
    }
    void TearDown() override { Server().Execute(std::string("DROP DATABASE IF EXISTS ") + kDb); }

    std::string RefreshSession() {
        const std::vector<kvtest::SqlRow> ids = Server().Query(
            std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '") + kDb +
            "' AND ID <> CONNECTION_ID()");
        return ids.size() == 1 ? ids[0].at(0).value_or("") : "";
    }
    // Gone from the server before the refresh's next request, so that it meets a lost
    // connection, not a session that is still ending.
    bool KillTheRefreshSession() {
        const std::string id = RefreshSession();
        if (id.empty()) {
            return false;
        }
        Server().Execute("KILL " + id);
        return kvtest::PollUntil([this] { return RefreshSession().empty(); },
                                 std::chrono::seconds(10));
    }
};

TEST_F(ConnectionLostInTheCheck, ShowsItsOneBoxAndEndsTheRefresh) {
    // One processor: the refresh reads each table on its own connection when it writes it, so
    // the point the test catches is a point of that one walk (readers would be further on).
    const OnProcessors oneProcessor(1);
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    RecordedBoxes afterTheTest;
    std::vector<std::string> boxes;
    bool killed = false;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        if (boxes.size() == 1) {
            killed = KillTheRefreshSession();
        }
        return IDOK;
    });
    std::vector<std::string> dropped;
    const bool caught = ShowInfoDisturbedOnce(
        dialog, [&] { return LastItemText(dialog.m_treeInfo) == kSleepingView; },
        [&] {
            for (int i = 0; i < kTables; ++i) {
                if (!HasItem(dialog.m_treeInfo, LaterTable(i))) {
                    dropped.push_back(LaterTable(i));
                    Server().Execute(std::string("DROP TABLE ") + kDb + "." + LaterTable(i));
                }
            }
        });
    ASSERT_TRUE(caught) << "the refresh was never caught reading the slow view";
    ASSERT_FALSE(dropped.empty()) << "no table is listed after the slow view";
    EXPECT_TRUE(killed) << "the refresh's session was not found or did not end";

    ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
    std::vector<std::string> missingTableBoxes;
    missingTableBoxes.reserve(dropped.size());
    for (const std::string& table : dropped) {
        missingTableBoxes.push_back(MissingTableBox(table));
    }
    EXPECT_THAT(missingTableBoxes, testing::Contains(boxes[0]));
    const std::string selectFailed = "Error when Can't select the " + kvtest::InIsolate(kDb) +
                                     " database from AddDbInfoToTree: ";
    EXPECT_THAT(boxes[1],
                testing::AnyOf(selectFailed + "Server Lost", selectFailed + "Server Gone"));
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    EXPECT_EQ(tree.size(), 2u) << "the refresh went on after the lost connection: "
                               << Describe(tree);
}

}  // namespace
