// The rules of the process rows, on results made to reach each of them.
#include <string>
#include <vector>

#include "ServerConnection.h"
#include "TreeFixture.h"
#include "info/ProcessRows.h"

namespace {

// The caller's hook after each row (the window kept alive, in the program).
int g_rowsDone = 0;
void CountRow() {
    ++g_rowsDone;
}

class ProcessRows : public ServerTreeTest {
protected:
    std::vector<TreeNode> RowsOf(const std::string& query) {
        const ConnectionPtr connection = Connect(Server());
        const ResultPtr result = Select(connection.get(), query);
        m_builder.Add("MySQL Processes", 0, 1);
        g_rowsDone = 0;
        AddProcessRows(m_builder, result.get(), 1, &CountRow);
        const std::vector<TreeNode> tree = Tree();
        std::vector<TreeNode> rows = tree.empty() ? std::vector<TreeNode>{} : tree[0].children;
        EXPECT_EQ(static_cast<std::size_t>(g_rowsDone), rows.size()) << "calls after a row";
        return rows;
    }
};

TEST_F(ProcessRows, NullAndEmptyValuesShowNull) {
    EXPECT_EQ(RowsOf("SELECT NULL AS a, '' AS b, 'x' AS c UNION ALL SELECT 1, 2, ' '"),
              (std::vector<TreeNode>{
                  {"Process #1", true, {Leaf("a:  NULL"), Leaf("b:  NULL"), Leaf("c:  x")}},
                  {"Process #2", true, {Leaf("a:  1"), Leaf("b:  2"), Leaf("c:   ")}},
              }));
}

TEST_F(ProcessRows, NoRowsNoItems) {
    EXPECT_TRUE(RowsOf("SELECT 1 AS a FROM DUAL WHERE 0").empty());
}

// Columns past the 30th keep their own names; a row shows at most 100 values.
TEST_F(ProcessRows, WideRowsNameEveryColumnUpToTheHundredth) {
    std::string query = "SELECT 1 AS c1";
    for (int i = 2; i <= 105; ++i) {
        query += ", " + std::to_string(i) + " AS c" + std::to_string(i);
    }
    const std::vector<TreeNode> processes = RowsOf(query);
    ASSERT_EQ(processes.size(), 1u);
    const std::vector<TreeNode>& values = processes[0].children;
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values[29].text, "c30:  30");
    EXPECT_EQ(values[30].text, "c31:  31");
    EXPECT_EQ(values[99].text, "c100:  100");
}

}  // namespace
