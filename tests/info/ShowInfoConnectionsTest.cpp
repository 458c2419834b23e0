// The connections of a refresh: one reader per processor this process may run on, at most
// eight; none of them left in the process list the tree shows, nor in the server's own list
// of connections read as a table; fewer readers, down to none, when their descriptors cannot
// be had, with the same tree and no word about it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Poll.h"
#include "Processors.h"
#include "ReadersServer.h"
#include "ServerConnection.h"
#include "info/ReaderCount.h"
#include "ui/PanelDlg.h"

namespace {

// Every processor count a test may be given, and what it must read with.
TEST(ReaderCount, OnePerProcessorAtMostEight) {
    const int allowed = OnProcessors::Allowed();
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {8, 8}, {9, 8}, {16, 8}};
    int checked = 0;
    for (const auto& [processors, readers] : cases) {
        if (processors > allowed) {
            continue;
        }
        const OnProcessors narrowed(processors);
        EXPECT_EQ(TableReadersWanted(), readers) << processors << " processors";
        ++checked;
    }
    EXPECT_GT(checked, 0);
    RecordProperty("processor counts checked", checked);
}

// The server's sessions, as the process list shows them.
std::set<std::string> Sessions(MYSQL* connection) {
    std::set<std::string> ids;
    const ResultPtr rows = Select(connection, "SELECT ID FROM information_schema.PROCESSLIST");
    while (const MYSQL_ROW row = rows ? mysql_fetch_row(rows.get()) : nullptr) {
        ids.insert(row[0] != nullptr ? row[0] : "");
    }
    return ids;
}

// The value after `label` in the lines under an item, e.g. "Id:  12" -> "12".
std::string After(const std::vector<TreeNode>& lines, const std::string& label) {
    for (const TreeNode& line : lines) {
        if (line.text.rfind(label, 0) == 0) {
            return line.text.substr(label.size());
        }
    }
    return "";
}

class RefreshConnections : public ReadersServer {
protected:
    void SetUp() override {
        ReadersServer::SetUp();
        m_session = Connect(*s_server);
    }

    // Until the server knows no session but this test's own: those of earlier refreshes
    // leave its list a moment after they close.
    bool OnlyOurSession() {
        const std::string ours = std::to_string(mysql_thread_id(m_session.get()));
        return kvtest::PollUntil(
            [&] { return Sessions(m_session.get()) == std::set<std::string>{ours}; },
            std::chrono::seconds(30));
    }

    ConnectionPtr m_session;
};

// The process branch and information_schema's PROCESSLIST show the refresh's own session and
// the test's, no reader: the readers come after the one and are gone before the other.
TEST_F(RefreshConnections, TheProcessListShowsNoReader) {
    if (OnProcessors::Allowed() < 2) {
        GTEST_SKIP() << "the test runs on one processor: there are no readers";
    }
    ASSERT_TRUE(OnlyOurSession());
    const readers::ConnectionCount connections(*s_server);
    CPanelDlg dialog;
    const Refresh refresh = RefreshOn(dialog);
    ASSERT_EQ(refresh.tree.size(), 4u) << Describe(refresh.tree);
    EXPECT_EQ(connections.Made(), 1 + readers::ReadingConnections()) << "no reader was used";

    const std::string threadLine = After(refresh.tree[3].children, "thread_id ");
    const std::string refreshSession = threadLine.substr(0, threadLine.find(' '));
    const std::set<std::string> expected = {std::to_string(mysql_thread_id(m_session.get())),
                                            std::to_string(mysql_thread_id(connections.Session())),
                                            refreshSession};
    std::set<std::string> listed;
    for (const TreeNode& process : refresh.tree[2].children) {
        listed.insert(After(process.children, "Id:  "));
    }
    EXPECT_EQ(listed, expected) << Describe(refresh.tree[2].children);

    const TreeNode* schema = Find(refresh.tree[1].children, "information_schema");
    ASSERT_NE(schema, nullptr);
    const TreeNode* processList = Find(schema->children, "PROCESSLIST");
    ASSERT_NE(processList, nullptr);
    ASSERT_FALSE(processList->children.empty());
    EXPECT_EQ(processList->children[0].text, std::to_string(expected.size()) + " rows");
}

// Descriptors for this many at most, once the refresh's own connection has its own; the room
// a reader needs comes after that of the schedule and of the readers' way out, and two stay
// for the window's own waits.
struct DescriptorCase {
    const char* name;
    int free;     // descriptors free when the refresh starts
    int readers;  // the readers it then has, on enough processors
};

void PrintTo(const DescriptorCase& c, std::ostream* out) {
    *out << c.name;
}

const DescriptorCase kDescriptorCases[] = {
    {"NoneForAReader", 5, 0},
    {"ForOneReader", 6, 1},
    {"ForTwoReaders", 7, 2},
};

class ShortOfDescriptors : public RefreshConnections,
                           public testing::WithParamInterface<DescriptorCase> {
protected:
    // Fills every descriptor but `free` below a limit of its own; the limit and the
    // descriptors are given back when the object goes.
    class Filled {
    public:
        explicit Filled(int free) {
            getrlimit(RLIMIT_NOFILE, &m_before);
            rlimit limit = m_before;
            limit.rlim_cur = 256;
            setrlimit(RLIMIT_NOFILE, &limit);
            for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                m_fillers.push_back(fd);
            }
            for (int i = 0; i < free && !m_fillers.empty(); ++i) {
                close(m_fillers.back());
                m_fillers.pop_back();
            }
        }
        ~Filled() {
            for (const int fd : m_fillers) {
                close(fd);
            }
            setrlimit(RLIMIT_NOFILE, &m_before);
        }
        Filled(const Filled&) = delete;
        Filled& operator=(const Filled&) = delete;

    private:
        rlimit m_before{};
        std::vector<int> m_fillers;
    };
};

TEST_P(ShortOfDescriptors, FewerReadersAndTheSameTreeWithoutAWord) {
    const DescriptorCase& c = GetParam();
    if (readers::ReadingConnections() < std::max(2, c.readers)) {
        GTEST_SKIP() << "too few processors for " << c.readers << " readers";
    }
    CPanelDlg whole;
    const Refresh expected = RefreshOn(whole);
    ASSERT_TRUE(OnlyOurSession());
    const readers::ConnectionCount connections(*s_server);
    CPanelDlg dialog;
    Refresh refresh;
    {
        const Filled filled(c.free);
        refresh = RefreshOn(dialog);
    }
    EXPECT_EQ(connections.Made(), 1 + c.readers);
    EXPECT_EQ(refresh.boxes, readers::BrokenTableBoxes());
    readers::ExpectSameTree(expected.tree, refresh.tree);
}

INSTANTIATE_TEST_SUITE_P(, ShortOfDescriptors, testing::ValuesIn(kDescriptorCases),
                         kvtest::CaseName());

}  // namespace
