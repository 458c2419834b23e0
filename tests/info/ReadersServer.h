// A server of the test suite's own, for Show Info over several connections: the fixture
// catalogue, tables the server refuses to read (a view of a dropped table, a damaged MyISAM
// table, an InnoDB table without its tablespace, a table of an engine no longer loaded, as a
// table of an older server would be), and databases of many small tables. No other test's
// sessions come and go on it, so its process list is the refresh's own.
#pragma once

#include <mysql.h>

#include <string>
#include <vector>

#include "AppTest.h"
#include "TestServer.h"
#include "TreeRead.h"
#include "info/MySqlHandles.h"

class CPanelDlg;

namespace readers {

inline constexpr const char* kBrokenDb = "kv_broken";
inline constexpr int kManyDbs = 2;
inline constexpr int kManyTables = 40;

// The box of a table whose rows the server did not give, with the error's text.
std::string TableRefused(const std::string& table, const std::string& error);

// The boxes the broken tables give, in the order the server lists them; every refresh of
// the server shows them, before those of the databases that tests add (listed after them).
std::vector<std::string> BrokenTableBoxes();
std::vector<std::string> WithBrokenTableBoxes(const std::vector<std::string>& later);

// The databases whose contents change between two reads (the server's own), compared by
// their tables' names alone.
bool ChangesBetweenReads(const std::string& database);

// Two trees of Show Info are the same item for item, but for the contents of the server's
// own tables.
void ExpectSameTree(const std::vector<TreeNode>& expected, const std::vector<TreeNode>& actual);

// How many connections read the tables at once on the processors of this thread: one for
// the refresh's own connection alone.
int ReadingConnections();

// The server's count of connections made, asked on a session kept for it.
class ConnectionCount {
public:
    explicit ConnectionCount(const kvtest::TestServer& server);
    long long Made() const;  // since this object was made
    MYSQL* Session() const { return m_session.get(); }

private:
    long long Now() const;
    ConnectionPtr m_session;
    long long m_start = 0;
};

}  // namespace readers

class ReadersServer : public kvtest::AppTest<> {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Show Info on a dialog that is never shown, with the boxes it gave.
    struct Refresh {
        std::vector<TreeNode> tree;
        std::vector<std::string> boxes;
    };
    static Refresh RefreshOn(CPanelDlg& dialog);

    static inline kvtest::TestServer* s_server = nullptr;
};
