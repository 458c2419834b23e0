// The server dies while a large table streams: the refresh reports each failed step in its
// own box, keeps what it had read and never crashes.
#include <gmock/gmock.h>

#include <QTimer>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "PanelFixture.h"
#include "RecordedBoxes.h"
#include "platform/Busy.h"

namespace {

using testing::StartsWith;

const char* kBigDb = "kv_big";

class ServerKilled : public PanelTest {
protected:
    void SetUp() override {
        m_server.Start();
        m_server.PointClientHere();
        // About 60 MB, far more than the socket buffers hold, so the kill lands mid-stream.
        m_server.Execute(std::string("CREATE DATABASE ") + kBigDb + "; CREATE TABLE " + kBigDb +
                         ".big (id INT, pad CHAR(240)) ENGINE=MyISAM; INSERT INTO " + kBigDb +
                         ".big SELECT seq, REPEAT('p', 240) FROM " + kBigDb + ".seq_1_to_250000");
        theApp.m_nServerRunning = 1;
    }

    // The item inserted last: while the big table streams it is the table's own item.
    std::string LastItemText() const {
        const TreeStore& store = m_dialog.m_treeInfo.Store();
        const std::size_t count = store.ItemCount();
        return count == 0 ? std::string()
                          : std::string(store.Text(static_cast<TreeStore::ItemId>(count)));
    }

    kvtest::TestServer m_server;
};

TEST_F(ServerKilled, MidTableGivesOneBoxPerFailedStepAndKeepsWhatWasRead) {
    const std::vector<std::string> databases = catalogue::ServerDatabases(m_server);
    bool killed = false;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (!killed && IsBusy() && LastItemText() == "big") {
            m_server.Kill();
            killed = true;
        }
    });
    killer.start(0);
    RecordedBoxes boxes;
    m_dialog.OnShowInfo();
    killer.stop();
    ASSERT_TRUE(killed) << "the refresh never paused inside the big table";

    // The table's stream breaks; every later request finds the connection gone.
    std::vector<std::string> expected = {
        "Error when listing tableinfo from AddTableInfoToTree: Server Lost"};
    const auto big = std::find(databases.begin(), databases.end(), kBigDb);
    ASSERT_NE(big, databases.end());
    for (auto db = big + 1; db != databases.end(); ++db) {
        expected.push_back("Error when Can't select the " + *db +
                           " database from AddDbInfoToTree: Server Gone");
    }
    expected.push_back(
        "Error when retrieving process list from AddMySqlProcessToTree: Server Gone");
    EXPECT_EQ(boxes.Texts(), expected);

    const std::vector<TreeNode> tree = Tree();
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    EXPECT_EQ(Texts(tree[1].children), databases);
    const TreeNode* bigDb = Find(tree[1].children, kBigDb);
    ASSERT_NE(bigDb, nullptr);
    EXPECT_EQ(bigDb->children, (std::vector<TreeNode>{{"big", true, {}}}));
    const TreeNode* first = &tree[1].children.front();  // read whole before the kill
    EXPECT_FALSE(first->children.empty()) << first->text;
    EXPECT_TRUE(tree[2].children.empty());
    EXPECT_EQ(tree[3].children.size(), 19u);
    EXPECT_THAT(tree[3].children.back().children.at(8).text, StartsWith("last_errno 2006"));
}

}  // namespace
