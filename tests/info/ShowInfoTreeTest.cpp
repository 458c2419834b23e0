// Show Info against a real server holding the fixture catalogue: the whole tree as the server
// describes the same tables, and the same tree on every press.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "PanelFixture.h"
#include "RecordedBoxes.h"

namespace {

using testing::StartsWith;

class ShowInfoTree : public ServerPanelTest {
protected:
    void SetUp() override {
        ServerPanelTest::SetUp();
        catalogue::Create(Server());
        theApp.m_nServerRunning = 1;
    }

    // Presses Show Info and expects the refresh to pass without a single box.
    std::vector<TreeNode> Refresh() {
        RecordedBoxes boxes;
        m_dialog.OnShowInfo();
        EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
        return Tree();
    }
};

TEST_F(ShowInfoTree, FourRootsInOrder) {
    const std::vector<TreeNode> tree = Refresh();
    ASSERT_EQ(tree.size(), 4u) << Describe(tree);
    EXPECT_THAT(tree[0].text, StartsWith("Uptime: "));
    EXPECT_FALSE(tree[0].hasChildren);
    EXPECT_TRUE(tree[0].children.empty());
    const char* parents[] = {"MySQL Databases", "MySQL Processes", "MySQL Status"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tree[i + 1].text, parents[i]);
        EXPECT_TRUE(tree[i + 1].hasChildren) << parents[i];
        EXPECT_FALSE(tree[i + 1].children.empty()) << parents[i];
    }
}

TEST_F(ShowInfoTree, DatabasesAndTablesAsTheServerDescribesThem) {
    const std::vector<TreeNode> tree = Refresh();
    const TreeNode* databases = Find(tree, "MySQL Databases");
    ASSERT_NE(databases, nullptr);
    EXPECT_EQ(Texts(databases->children), catalogue::ServerDatabases(Server()));
    catalogue::ExpectEveryDatabase(Server(), databases->children);
}

TEST_F(ShowInfoTree, EdgeCasesOfTheCatalogue) {
    const std::vector<TreeNode> tree = Refresh();
    const TreeNode* databases = Find(tree, "MySQL Databases");
    ASSERT_NE(databases, nullptr);

    const TreeNode* noTables = Find(databases->children, catalogue::kNoTables);
    ASSERT_NE(noTables, nullptr);
    EXPECT_TRUE(noTables->hasChildren);
    EXPECT_TRUE(noTables->children.empty());

    const TreeNode* plain = Find(databases->children, catalogue::kPlain);
    ASSERT_NE(plain, nullptr);
    const TreeNode* empty = Find(plain->children, "empty_table");
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->children.size(), 3u);
    EXPECT_EQ(empty->children[0].text, "0 rows");
    EXPECT_THAT(empty->children[1].text, StartsWith("a: def: (null), type: 0x3, "));

    const TreeNode* numbers = Find(plain->children, "numbers");
    ASSERT_NE(numbers, nullptr);
    ASSERT_FALSE(numbers->children.empty());
    EXPECT_EQ(numbers->children[0].text, "4 rows");
    // The widest value of the blob column is the 300 bytes of the fourth row.
    EXPECT_THAT(numbers->children.back().text, testing::HasSubstr("(mx: 300)"));

    // Widths of 2^31 and more are unsigned numbers, never -1.
    const TreeNode* widest = Find(plain->children, "widest");
    ASSERT_NE(widest, nullptr);
    ASSERT_EQ(widest->children.size(), 4u) << Describe(widest->children);
    for (const char* column : {"t: ", "j: ", "b: "}) {
        const auto line =
            std::find_if(widest->children.begin(), widest->children.end(),
                         [&](const TreeNode& node) { return node.text.rfind(column, 0) == 0; });
        EXPECT_NE(line, widest->children.end()) << column;
        if (line != widest->children.end()) {
            EXPECT_THAT(line->text, testing::HasSubstr(", len: 4294967295 (mx: ")) << column;
        }
    }

    const TreeNode* odd = Find(databases->children, catalogue::kOddName);
    ASSERT_NE(odd, nullptr);
    const TreeNode* tick = Find(odd->children, "tab`le");
    ASSERT_NE(tick, nullptr);
    ASSERT_FALSE(tick->children.empty());
    EXPECT_EQ(tick->children[0].text, "1 rows");
    for (const TreeNode& line : tick->children) {
        EXPECT_THAT(line.text, testing::Not(testing::HasSubstr(" table: "))) << line.text;
    }
}

TEST_F(ShowInfoTree, PressingTwiceGivesTheSameTree) {
    const std::vector<TreeNode> first = Refresh();
    const std::vector<TreeNode> second = Refresh();
    ASSERT_EQ(Texts(second), std::vector<std::string>({second[0].text, "MySQL Databases",
                                                       "MySQL Processes", "MySQL Status"}));
    EXPECT_EQ(Texts(first[1].children), Texts(second[1].children));
    for (const std::string& db : catalogue::Databases()) {
        EXPECT_EQ(*Find(first[1].children, db), *Find(second[1].children, db)) << db;
    }
    // Sessions of other tests may still be closing, so the number of processes can change;
    // the numbering starts again all the same.
    for (std::size_t i = 0; i < second[2].children.size(); ++i) {
        EXPECT_EQ(second[2].children[i].text, "Process #" + std::to_string(i + 1));
    }
    ASSERT_EQ(second[3].children.size(), 19u);
    EXPECT_EQ(second[3].children[17].children.size(), 13u);
    EXPECT_EQ(second[3].children[18].children.size(), 21u);
}

// The catalogue branch leaves the connection in the last database it could select, and the
// status branch, filled afterwards on the same connection, shows it.
TEST_F(ShowInfoTree, StatusShowsTheLastDatabaseSelected) {
    const std::vector<TreeNode> tree = Refresh();
    const TreeNode* status = Find(tree, "MySQL Status");
    ASSERT_NE(status, nullptr);
    EXPECT_NE(Find(status->children, "db " + catalogue::ServerDatabases(Server()).back()), nullptr)
        << Describe(status->children);
}

}  // namespace
