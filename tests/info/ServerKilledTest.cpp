// The refresh's connection is lost midway (the server dies, or the connection is killed): one
// box says so, the refresh ends there, the items read so far stay and the window still works.
#include <gmock/gmock.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "DisturbedRefresh.h"
#include "PanelFixture.h"
#include "Processors.h"
#include "RecordedBoxes.h"
#include "platform/Command.h"
#include "platform/qt/DialogTestAccess.h"

namespace {

using testing::AnyOf;
using testing::ElementsAre;
using testing::EndsWith;

class ServerKilled : public PanelTest {
protected:
    void SetUp() override {
        m_server.Start();
        m_server.PointClientHere();
        catalogue::CreateBig(m_server);
        theApp.m_nServerRunning = 1;
    }

    kvtest::TestServer m_server;
};

TEST_F(ServerKilled, MidTableGivesOneBoxAndKeepsWhatWasRead) {
    const std::vector<std::string> databases = catalogue::ServerDatabases(m_server);
    bool killed = false;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (!killed && IsBusy() && LastItemText(m_dialog.m_treeInfo) == "big") {
            m_server.Kill();
            killed = true;
        }
    });
    killer.start(0);
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    killer.stop();
    ASSERT_TRUE(killed) << "the refresh never paused inside the big table";

    EXPECT_THAT(boxes.Texts(),
                ElementsAre("Error when listing tableinfo from AddTableInfoToTree: Server Lost"));
    // The databases up to the big one stay; nothing after it was asked for.
    catalogue::ExpectEndedInBigTable(Tree(), databases);
}

// The refresh's own connection killed from another session while it walks a database of many
// tables: the rest of the tables are not tried one by one, each with a box of its own.
class ConnectionKilled : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    static constexpr int kTables = 600;
    static constexpr const char* kDb = "kv_many";

    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        std::string sql = std::string("CREATE DATABASE ") + kDb + ";";
        for (int i = 0; i < kTables; ++i) {
            sql += std::string("CREATE TABLE ") + kDb + ".many_" + std::to_string(i) +
                   " (a INT) ENGINE=MyISAM;";
        }
        Server().Execute(sql);
    }
    void TearDown() override { Server().Execute(std::string("DROP DATABASE IF EXISTS ") + kDb); }

    // The session that lists the many tables, other than the one asking.
    void KillTheRefreshConnection() {
        const std::vector<kvtest::SqlRow> ids = Server().Query(
            std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '") + kDb +
            "' AND ID <> CONNECTION_ID()");
        ASSERT_EQ(ids.size(), 1u);
        // A NULL id would make the statement fail, and with it the test.
        Server().Execute("KILL " + ids[0].at(0).value_or("NULL"));
    }
};

TEST_F(ConnectionKilled, OneBoxThePartialTreeStaysAndTheWindowCloses) {
    // One processor: the refresh reads each table on its own connection when it writes it, so
    // the point the test catches is a point of that one walk (readers would be further on).
    const OnProcessors oneProcessor(1);
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";

    RecordedBoxes boxes;
    const bool killed = ShowInfoDisturbedOnce(
        dialog, [&] { return ItemsStartingWith(dialog.m_treeInfo, "many_") >= 100; },
        [this] { KillTheRefreshConnection(); });
    ASSERT_TRUE(killed) << "the refresh ended before a hundred of the tables were read";

    ASSERT_EQ(boxes.Texts().size(), 1u) << testing::PrintToString(boxes.Texts());
    EXPECT_THAT(boxes.Texts()[0], AnyOf(EndsWith(": Server Lost"), EndsWith(": Server Gone")));
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 2u) << Describe(tree);
    ASSERT_FALSE(tree[1].children.empty());
    const TreeNode& many = tree[1].children.back();
    EXPECT_EQ(many.text, kDb);
    ASSERT_GE(many.children.size(), 100u);
    EXPECT_LT(many.children.size(), static_cast<std::size_t>(kTables));
    // The tables before the one the kill met are whole.
    for (std::size_t i = 0; i + 1 < many.children.size(); ++i) {
        ASSERT_EQ(many.children[i].children.size(), 2u) << many.children[i].text;
        EXPECT_EQ(many.children[i].children[0].text, "0 rows");
    }

    auto* close = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDOK));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDOK);
}

}  // namespace
