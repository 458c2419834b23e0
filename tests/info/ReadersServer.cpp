/*
 * Builds one server for the whole suite, holding readable tables, tables that fail on reading and
 * many small ones, and supplies the boxes and the tree comparison that a refresh of it is checked
 * against. SetUpTestSuite fills it in a fixed order: SQL creates the tables and breaks most of the
 * failing ones, a flush closes them, and Damage then overwrites a file on disk. BrokenTables and
 * BrokenTableBoxes describe the same failures and must change together.
 */
#include "ReadersServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Catalogue.h"
#include "InIsolate.h"
#include "Processors.h"
#include "RecordedBoxes.h"
#include "ServerConnection.h"
#include "info/ReaderCount.h"
#include "ui/PanelDlg.h"

namespace readers {

std::string TableRefused(const std::string& table, const std::string& error) {
    return "Error when Couldn't execute " + kvtest::InIsolate("SELECT * FROM `" + table + "`") +
           " on the server !\n from AddTableInfoToTree: " + error;
}

namespace {

std::string RowsRefused(const std::string& error) {
    return "Error when listing tableinfo from AddTableInfoToTree: " + error;
}

// The leading letters put the tables in the order in which BrokenTableBoxes lists the four
// failures, b to e. Readable tables stand at both ends, so a refresh that stopped at a failure
// would miss f_fine. Each failing object is created while it still can be: the base table is
// dropped only after the view exists, and the engine is unloaded only after its table is made.
std::string BrokenTables() {
    const std::string db = kBrokenDb;
    return "CREATE DATABASE " + db + "; CREATE TABLE " + db + ".a_fine (v INT); INSERT INTO " + db +
           ".a_fine VALUES (1), (22); CREATE TABLE " + db + ".base (a INT); CREATE VIEW " + db +
           ".b_refused AS SELECT a FROM " + db + ".base; DROP TABLE " + db +
           ".base; CREATE TABLE " + db +
           ".c_damaged (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=MyISAM; INSERT INTO " + db +
           ".c_damaged VALUES (1, 'a'), (2, 'b'); FLUSH TABLES " + db +
           ".c_damaged; CREATE TABLE " + db + ".d_discarded (a INT) ENGINE=InnoDB; ALTER TABLE " +
           db + ".d_discarded DISCARD TABLESPACE; INSTALL SONAME 'ha_blackhole'; CREATE TABLE " +
           db +
           ".e_old_engine (x INT) ENGINE=BLACKHOLE; UNINSTALL SONAME 'ha_blackhole'; CREATE "
           "TABLE " +
           db + ".f_fine (w VARCHAR(10)); INSERT INTO " + db + ".f_fine VALUES ('after')";
}

// The index file's header overwritten: the server can no longer open the table.
void Damage(const kvtest::TestServer& server) {
    // Opening for both reading and writing keeps the rest of the file and fails if it does not
    // exist, so only the first 24 bytes change.
    std::fstream index(server.DataDir() + "/" + kBrokenDb + "/c_damaged.MYI",
                       std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(index.is_open());
    index.seekp(0);
    index << "not an index file at all";
    ASSERT_TRUE(index.good());
}

std::string ManyTables() {
    std::string sql;
    for (int d = 0; d < kManyDbs; ++d) {
        const std::string db = "kv_many_" + std::to_string(d);
        sql += "CREATE DATABASE " + db + ";";
        for (int t = 0; t < kManyTables; ++t) {
            const std::string table = db + ".t" + std::to_string(t);
            sql += "CREATE TABLE " + table + " (id INT, v VARCHAR(40)) ENGINE=MyISAM; ";
            sql += "INSERT INTO " + table + " SELECT seq, REPEAT('x', (seq * 7) % 40) FROM ";
            // Row counts run from 1 (d = 0, t = 0) to 80 (d = 1, t = 39), so each table has a
            // count of its own; the modulo would repeat counts only beyond 90 tables.
            sql += db + ".seq_1_to_" + std::to_string(1 + (d * kManyTables + t) % 90) + ";";
        }
    }
    return sql;
}

void ExpectSameChildren(const TreeNode& expected, const TreeNode& actual, bool contents) {
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.hasChildren, expected.hasChildren) << expected.text;
    if (contents) {
        EXPECT_EQ(actual.children, expected.children) << expected.text << " holds\n"
                                                      << Describe(actual.children);
        return;
    }
    EXPECT_EQ(Texts(actual.children), Texts(expected.children)) << expected.text;
}

}  // namespace

std::vector<std::string> WithBrokenTableBoxes(const std::vector<std::string>& later) {
    std::vector<std::string> boxes = BrokenTableBoxes();
    boxes.insert(boxes.end(), later.begin(), later.end());
    return boxes;
}

std::vector<std::string> BrokenTableBoxes() {
    return {TableRefused("b_refused", "Unknown error 1356 (0x54C)"),
            TableRefused("c_damaged", "Unknown error 130 (0x82)"),
            RowsRefused("Unknown error 1814 (0x716)"),
            TableRefused("e_old_engine", "Unknown error 1286 (0x506)")};
}

bool ChangesBetweenReads(const std::string& database) {
    return database == "information_schema" || database == "performance_schema" ||
           database == "mysql" || database == "sys";
}

void ExpectSameTree(const std::vector<TreeNode>& expected, const std::vector<TreeNode>& actual) {
    // These fatal checks guard the indexing below: items 1 and 3 must exist, and equal database
    // names ensure that the actual tree has an entry for each d.
    ASSERT_EQ(Texts(actual).size(), 4u) << Describe(actual);
    ASSERT_EQ(Texts(expected).size(), 4u) << Describe(expected);
    const std::vector<TreeNode>& databases = expected[1].children;
    ASSERT_EQ(Texts(actual[1].children), Texts(databases));
    for (std::size_t d = 0; d < databases.size(); ++d) {
        ExpectSameChildren(databases[d], actual[1].children[d],
                           !ChangesBetweenReads(databases[d].text));
    }
    EXPECT_EQ(actual[3].text, "MySQL Status");
    const TreeNode* dbLine = nullptr;
    for (const TreeNode& line : expected[3].children) {
        // Matches only at the start of the line, since the search may begin nowhere but position
        // 0.
        if (line.text.rfind("db ", 0) == 0) {
            dbLine = &line;
        }
    }
    ASSERT_NE(dbLine, nullptr);
    EXPECT_NE(Find(actual[3].children, dbLine->text), nullptr)
        << "the refresh's connection ends in another database than " << dbLine->text;
}

int ReadingConnections() {
    return TableReadersWanted();
}

// m_session is declared before m_start, so it is open when Now runs, and its own login is already
// in the starting count.
ConnectionCount::ConnectionCount(const kvtest::TestServer& server)
    : m_session(Connect(server)), m_start(Now()) {}

long long ConnectionCount::Now() const {
    const ResultPtr rows = Select(m_session.get(), "SHOW GLOBAL STATUS LIKE 'Connections'");
    const MYSQL_ROW row = rows ? mysql_fetch_row(rows.get()) : nullptr;
    // The row holds the variable's name, then its value; -1 means that no value came back.
    return row != nullptr && row[1] != nullptr ? std::stoll(row[1]) : -1;
}

long long ConnectionCount::Made() const {
    return Now() - m_start;
}

}  // namespace readers

void ReadersServer::SetUpTestSuite() {
    s_server = new kvtest::TestServer;
    s_server->Start();
    catalogue::Create(*s_server);
    s_server->Execute(readers::BrokenTables());
    // The engine goes once the session that unloaded it has ended; its table is then opened
    // anew.
    s_server->Execute("FLUSH TABLES");
    // Comes after the flush, because a table the server still held open would not have its header
    // read again.
    readers::Damage(*s_server);
    s_server->Execute(readers::ManyTables());
}

void ReadersServer::TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
}

void ReadersServer::SetUp() {
    s_server->PointClientHere();
    theApp.m_nServerRunning = 1;
}

ReadersServer::Refresh ReadersServer::RefreshOn(CPanelDlg& dialog) {
    // Recording begins before the refresh, so its boxes are caught from the first one.
    RecordedBoxes boxes;
    dialog.OnShowInfo();
    return {ReadTree(dialog.m_treeInfo), boxes.Texts()};
}
