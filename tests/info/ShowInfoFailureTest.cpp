// Show Info when things go wrong: one box per failed call with its exact text, and the tree
// holding whatever could be read.
#include <gmock/gmock.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Catalogue.h"
#include "ClientSocket.h"
#include "InIsolate.h"
#include "PanelFixture.h"
#include "Poll.h"
#include "Processors.h"
#include "RecordedBoxes.h"
#include "RewritingProxy.h"
#include "ServerConnection.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const char* kRefused =
    "Error when mysql_real_connect failed from PopulateTree: Connection, try pressing the start "
    "button";

std::string QueryFailed(const std::string& table, const std::string& name) {
    return "Error when Couldn't execute " + kvtest::InIsolate("SELECT * FROM `" + table + "`") +
           " on the server !\n from AddTableInfoToTree: " + name;
}

class ShowInfoFailure : public ServerPanelTest {
protected:
    void SetUp() override {
        ServerPanelTest::SetUp();
        theApp.m_nServerRunning = 1;
    }
};

TEST_F(ShowInfoFailure, NotStartedLeavesTheTreeAlone) {
    theApp.m_nServerRunning = 0;
    m_dialog.AddItemToTree("earlier", 0, 0);
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    EXPECT_THAT(boxes.Texts(), ElementsAre("You have to start SQL first..."));
    EXPECT_EQ(Describe(Tree()), "earlier\n");
}

TEST_F(ShowInfoFailure, RefusedConnectionEmptiesTheTreeWithOneBox) {
    m_dialog.AddItemToTree("earlier", 0, 0);
    kvtest::PointClientAt(Server().Dir() + "/no-server-here.sock");
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    Server().PointClientHere();
    EXPECT_THAT(boxes.Texts(), ElementsAre(kRefused));
    EXPECT_THAT(Tree(), IsEmpty());
}

// The client library logs in as the operating-system user of the process, so the refresh runs
// under another effective user; the server knows that user with rights on every database but
// one. Only root can change its effective user.
TEST_F(ShowInfoFailure, ADatabaseTheUserMayNotUseGetsOneBoxAndTheNextFollows) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the refresh as another user";
    }
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    catalogue::Create(Server());
    const std::string forbidden = "kv_off_limits";  // listed just before kv_plain
    Server().Execute("CREATE DATABASE IF NOT EXISTS " + forbidden +
                     "; CREATE TABLE IF NOT EXISTS " + forbidden +
                     ".t (a INT); CREATE USER IF NOT EXISTS 'nobody'@'localhost'; "
                     "GRANT SHOW DATABASES, PROCESS ON *.* TO 'nobody'@'localhost'");
    const std::vector<std::string> databases = catalogue::ServerDatabases(Server());
    for (const std::string& db : databases) {
        if (db != forbidden && db != "information_schema") {
            const char* rights =
                db == "performance_schema" ? "SELECT" : "SELECT, SHOW VIEW, EXECUTE";
            Server().Execute(std::string("GRANT ") + rights + " ON " + catalogue::Quote(db) +
                             ".* TO 'nobody'@'localhost'");
        }
    }
    const std::string dir = Server().Dir();
    struct stat before {};
    ASSERT_EQ(stat(dir.c_str(), &before), 0);
    // The socket's folder, for the other user, who keeps root's group.
    chmod(dir.c_str(), before.st_mode | S_IXGRP | S_IXOTH);

    RecordedBoxes boxes;
    ASSERT_EQ(seteuid(other->pw_uid), 0);
    m_dialog.OnShowInfo();
    ASSERT_EQ(seteuid(0), 0);
    chmod(dir.c_str(), before.st_mode);
    Server().Execute("DROP USER 'nobody'@'localhost'; DROP DATABASE " + forbidden);

    const std::string denied = "Error when Can't select the " + kvtest::InIsolate(forbidden) +
                               " database from AddDbInfoToTree: Unknown error 1044 (0x414)";
    EXPECT_THAT(boxes.Texts(), ElementsAre(denied));
    const std::vector<TreeNode> tree = Tree();
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    const std::vector<TreeNode>& items = tree[1].children;
    EXPECT_EQ(Texts(items), databases);
    const auto at = std::find(databases.begin(), databases.end(), forbidden) - databases.begin();
    ASSERT_LT(static_cast<std::size_t>(at + 1), items.size()) << "nothing follows " << forbidden;
    EXPECT_TRUE(items[at].hasChildren);
    EXPECT_THAT(items[at].children, IsEmpty());
    EXPECT_EQ(items[at + 1].children, catalogue::ExpectedTables(Server(), databases[at + 1]));
}

// One table is locked by another session, so its query waits and fails; while it waits the
// next table is dropped, so its query fails too; the third is read as usual.
TEST_F(ShowInfoFailure, LockedAndDroppedTablesGetOneBoxEach) {
    // One processor: the refresh reads each table on its own connection when it writes it, so
    // the point the test catches is a point of that one walk (readers would be further on).
    const OnProcessors oneProcessor(1);
    const std::string db = "kv_locks";
    Server().Execute("CREATE DATABASE " + db + "; CREATE TABLE " + db + ".t1 (a INT); " +
                     "CREATE TABLE " + db + ".t2 (a INT); CREATE TABLE " + db +
                     ".t3 (a INT); INSERT INTO " + db + ".t3 VALUES (1)");
    const std::vector<std::string> tables = catalogue::ServerTables(Server(), db);
    ASSERT_EQ(tables.size(), 3u);
    const std::string& locked = tables[0];
    const std::string& dropped = tables[1];
    const ConnectionPtr holder = Connect(Server(), "root", "", db.c_str());
    ASSERT_EQ(mysql_query(holder.get(), ("LOCK TABLES " + locked + " WRITE").c_str()), 0);

    std::thread dropper([&] {
        const bool waiting = kvtest::PollUntil(
            [&] {
                return !Server()
                            .Query(
                                "SELECT 1 FROM information_schema.PROCESSLIST WHERE STATE "
                                "LIKE 'Waiting for table metadata lock' AND INFO = 'SELECT * "
                                "FROM `" +
                                locked + "`'")
                            .empty();
            },
            std::chrono::seconds(60));
        if (waiting) {
            Server().Execute("DROP TABLE " + db + "." + dropped);
        }
    });
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    dropper.join();
    mysql_query(holder.get(), "UNLOCK TABLES");
    const TreeNode expectedLast{tables[2], true,
                                catalogue::ExpectedTableLines(Server(), db, tables[2])};
    Server().Execute("DROP DATABASE " + db);

    EXPECT_THAT(boxes.Texts(), ElementsAre(QueryFailed(locked, "Unknown error 1205 (0x4B5)"),
                                           QueryFailed(dropped, "Unknown error 1146 (0x47A)")));
    const std::vector<TreeNode> tree = Tree();
    const TreeNode* item = Find(tree.at(1).children, db);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->children.size(), 3u) << Describe(item->children);
    EXPECT_EQ(item->children[0], (TreeNode{locked, true, {}}));
    EXPECT_EQ(item->children[1], (TreeNode{dropped, true, {}}));
    EXPECT_EQ(item->children[2], expectedLast);
}

// Through a proxy, the refresh's lock-wait statement names a variable the server does not
// know, so the server refuses it: the refresh goes on without a box, on the server's own
// limit, and the connection's options show the library's own initial command.
TEST_F(ShowInfoFailure, ARefusedLockWaitLimitIsIgnored) {
    catalogue::Create(Server());
    RewritingProxy proxy(Server().Socket(), Server().Dir() + "/proxy.sock", "lock_wait_timeout",
                         "lock_wait_timeoux");
    kvtest::PointClientAt(proxy.Socket());
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    Server().PointClientHere();

    EXPECT_EQ(proxy.Rewrites(), 1);
    EXPECT_THAT(boxes.Texts(), IsEmpty());
    const std::vector<TreeNode> tree = Tree();
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    catalogue::ExpectEveryDatabase(Server(), tree[1].children);
    const TreeNode* options = Find(tree[3].children, " Options");
    ASSERT_NE(options, nullptr);
    EXPECT_NE(Find(options->children, "init_command (null)"), nullptr)
        << Describe(options->children);
}

}  // namespace
