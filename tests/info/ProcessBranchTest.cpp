#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "PanelFixture.h"
#include "Poll.h"
#include "ServerConnection.h"

namespace {

using testing::ElementsAre;

class ProcessBranch : public ServerPanelTest {
protected:
    // The items under a root inserted first, as Show Info hangs the branch.
    std::vector<TreeNode> Branch() {
        const std::vector<TreeNode> tree = Tree();
        return tree.empty() ? std::vector<TreeNode>{} : tree[0].children;
    }
};

std::string IdLine(MYSQL* connection) {
    return "Id:  " + std::to_string(mysql_thread_id(connection));
}

TEST_F(ProcessBranch, ListsTheServersProcessesNumberedInRowOrder) {
    catalogue::Create(Server());
    const ConnectionPtr idle = Connect(Server());
    const ConnectionPtr inDb = Connect(Server(), "root", "", catalogue::kPlain);
    const ConnectionPtr self = Connect(Server());
    // A session the client has just connected still shows its handshake ("Connect", "Writing
    // to net") until the server has gone back to wait for its first command.
    const std::string idleState = "SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " +
                                  std::to_string(mysql_thread_id(idle.get())) +
                                  " AND COMMAND = 'Sleep' AND STATE = ''";
    ASSERT_TRUE(kvtest::PollUntil([&] { return !Server().Query(idleState).empty(); },
                                  std::chrono::seconds(30)))
        << "the idle session never showed as idle";
    m_dialog.AddItemToTree("MySQL Processes", 0, 1);
    m_dialog.AddMySqlProcessToTree(self.get(), 1);
    const std::vector<TreeNode> processes = Branch();

    // What the server reports for the same request, read on another connection.
    const ConnectionPtr reference = Connect(Server());
    const ResultPtr list(mysql_list_processes(reference.get()));
    std::vector<std::string> names;
    while (const MYSQL_FIELD* field = mysql_fetch_field(list.get())) {
        names.push_back(field->name);
    }
    ASSERT_GE(processes.size(), 3u) << Describe(processes);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const TreeNode& process = processes[i];
        EXPECT_EQ(process.text, "Process #" + std::to_string(i + 1));
        EXPECT_TRUE(process.hasChildren);
        ASSERT_EQ(process.children.size(), names.size()) << Describe(process.children);
        for (std::size_t c = 0; c < names.size(); ++c) {
            EXPECT_THAT(process.children[c].text, testing::StartsWith(names[c] + ":  "));
        }
    }
    const auto find = [&](MYSQL* connection) -> const TreeNode* {
        for (const TreeNode& process : processes) {
            if (Find(process.children, IdLine(connection)) != nullptr) {
                return &process;
            }
        }
        return nullptr;
    };
    const TreeNode* idleItem = find(idle.get());
    const TreeNode* inDbItem = find(inDb.get());
    const TreeNode* selfItem = find(self.get());
    ASSERT_TRUE(idleItem && inDbItem && selfItem) << Describe(processes);
    EXPECT_NE(Find(idleItem->children, "db:  NULL"), nullptr);    // a null value
    EXPECT_NE(Find(idleItem->children, "Info:  NULL"), nullptr);  // a null value
    EXPECT_NE(Find(inDbItem->children, std::string("db:  ") + catalogue::kPlain), nullptr);
    EXPECT_NE(Find(selfItem->children, "Command:  Processlist"), nullptr)
        << Describe(selfItem->children);
    // An idle session's state is an empty text.
    EXPECT_NE(Find(idleItem->children, "State:  NULL"), nullptr) << Describe(idleItem->children);
}

}  // namespace
