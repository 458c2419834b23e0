#include "Catalogue.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "info/MySqlHandles.h"

namespace catalogue {
namespace {

std::string Statements() {
    const std::string plain = Quote(kPlain);
    const std::string odd = Quote(kOddName);
    const std::string nonAscii = Quote(kNonAscii);
    const std::string reserved = Quote(kReserved);
    return "CREATE DATABASE " + plain + ";" + "CREATE TABLE " + plain +
           ".numbers (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, label VARCHAR(20) DEFAULT "
           "NULL, amount DECIMAL(10,2) DEFAULT 1.50, note TEXT, created DATETIME, flag TINYINT "
           "NOT NULL DEFAULT 0, data BLOB);" +
           "INSERT INTO " + plain +
           ".numbers (label, amount, note, created, flag, data) VALUES "
           "('one', 1.25, 'a longer note than the others', '2001-02-03 04:05:06', 1, 'xy'), "
           "(NULL, NULL, NULL, NULL, 0, NULL), ('', 12345678.99, '', '1999-12-31 23:59:59', "
           "-1, ''), ('four', 0, 'n', NULL, 127, REPEAT('b', 300));" +
           "CREATE TABLE " + plain + ".empty_table (a INT, b VARCHAR(5) NOT NULL);" +
           "CREATE TABLE " + plain + ".MixedCase (x INT UNSIGNED ZEROFILL);" + "CREATE TABLE " +
           plain + ".widest (t LONGTEXT, j JSON, b LONGBLOB);" + "INSERT INTO " + plain +
           ".widest VALUES ('text', '{\"k\": [1, 2]}', 'bytes');" + "INSERT INTO " + plain +
           ".MixedCase VALUES (7), (NULL);" + "CREATE DATABASE " + odd + ";" + "CREATE TABLE " +
           odd + ".`tab``le` (`co``l` INT, `with blank` CHAR(3));" + "INSERT INTO " + odd +
           ".`tab``le` VALUES (1, 'abc');" + "CREATE TABLE " + odd +
           ".`with blank` (v VARCHAR(4));" + "CREATE TABLE " + odd + ".`quo'te\"d` (v DOUBLE);" +
           "INSERT INTO " + odd + ".`quo'te\"d` VALUES (3.5);" + "CREATE DATABASE " + nonAscii +
           ";" + "CREATE TABLE " + nonAscii +
           ".`t\xC3\xA0"
           "bl\xC3\xA9_\xC3\x9F` (`\xC3\xA4` VARCHAR(3));" +  // tàblé_ß, column ä
           "INSERT INTO " +
           nonAscii +
           ".`t\xC3\xA0"
           "bl\xC3\xA9_\xC3\x9F` VALUES ('\xC3\xB6');" +
           "CREATE DATABASE " + reserved + ";" + "CREATE TABLE " + reserved +
           ".`order` (`from` INT, `where` TEXT);" + "INSERT INTO " + reserved +
           ".`order` VALUES (1, 'x'), (2, 'yy'), (3, NULL);" + "CREATE DATABASE " +
           Quote(kNoTables) + ";";
}

std::vector<std::string> FirstColumn(const std::vector<kvtest::SqlRow>& rows) {
    std::vector<std::string> values;
    values.reserve(rows.size());
    for (const kvtest::SqlRow& row : rows) {
        values.push_back(row.at(0).value_or("NULL"));
    }
    return values;
}

std::string RowLine(std::uint64_t rows) {
    char line[64];
    std::snprintf(line, sizeof line, "%" PRIu64 " rows", rows);
    return line;
}

std::string ColumnLine(const MYSQL_FIELD& field, const std::string& table) {
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%s: def: %s, type: 0x%X, len: %lu (mx: %lu), flags: 0x%X, dec: %d", field.name,
                  field.def ? field.def : "(null)", static_cast<unsigned>(field.type), field.length,
                  field.max_length, field.flags, static_cast<int>(field.decimals));
    std::string text = line;
    if (strcasecmp(field.table, table.c_str()) != 0) {
        text += " table: " + std::string(field.table);
    }
    return text;
}

}  // namespace

std::string Quote(std::string_view name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c == '`' ? "``" : std::string(1, c);
    }
    return quoted + "`";
}

void Create(const kvtest::TestServer& server) {
    static std::set<std::string> made;
    if (made.insert(server.Socket()).second) {
        server.Execute(Statements());
    }
}

std::vector<std::string> Databases() {
    return {kPlain, kOddName, kNonAscii, kReserved, kNoTables};
}

std::vector<std::string> ServerDatabases(const kvtest::TestServer& server) {
    return FirstColumn(server.Query("SHOW DATABASES"));
}

std::vector<std::string> ServerTables(const kvtest::TestServer& server, const std::string& db) {
    return FirstColumn(server.Query("SHOW TABLES FROM " + Quote(db)));
}

std::vector<TreeNode> ExpectedTableLines(const kvtest::TestServer& server, const std::string& db,
                                         const std::string& table) {
    ConnectionPtr mysql(mysql_init(nullptr));
    if (!mysql_real_connect(mysql.get(), nullptr, "root", "", db.c_str(), 0,
                            server.Socket().c_str(), 0)) {
        throw std::runtime_error(mysql_error(mysql.get()));
    }
    const std::string query = "SELECT * FROM " + Quote(table);
    if (mysql_query(mysql.get(), query.c_str()) != 0) {
        throw std::runtime_error(query + ": " + mysql_error(mysql.get()));
    }
    ResultPtr result(mysql_store_result(mysql.get()));
    std::vector<TreeNode> lines{{RowLine(mysql_num_rows(result.get())), false, {}}};
    while (const MYSQL_FIELD* field = mysql_fetch_field(result.get())) {
        lines.push_back({ColumnLine(*field, table), false, {}});
    }
    return lines;
}

std::vector<TreeNode> ExpectedTables(const kvtest::TestServer& server, const std::string& db) {
    std::vector<TreeNode> tables;
    for (const std::string& table : ServerTables(server, db)) {
        tables.push_back({table, true, ExpectedTableLines(server, db, table)});
    }
    return tables;
}

void ExpectEveryDatabase(const kvtest::TestServer& server, const std::vector<TreeNode>& databases) {
    for (const std::string& db : Databases()) {
        const TreeNode* item = Find(databases, db);
        ASSERT_NE(item, nullptr) << db;
        EXPECT_TRUE(item->hasChildren) << db;
        EXPECT_EQ(item->children, ExpectedTables(server, db)) << db << " holds\n"
                                                              << Describe(item->children);
    }
}

void CreateBig(const kvtest::TestServer& server) {
    server.Execute(std::string("CREATE DATABASE ") + kBigDb + "; CREATE TABLE " + kBigDb +
                   ".big (id INT, pad CHAR(240)) ENGINE=MyISAM; INSERT INTO " + kBigDb +
                   ".big SELECT seq, REPEAT('p', 240) FROM " + kBigDb + ".seq_1_to_250000");
}

void ExpectEndedInBigTable(const std::vector<TreeNode>& tree,
                           const std::vector<std::string>& databases) {
    ASSERT_EQ(tree.size(), 2u) << Describe(tree);
    EXPECT_EQ(tree[1].text, "MySQL Databases");
    const auto big = std::find(databases.begin(), databases.end(), kBigDb);
    ASSERT_NE(big, databases.end());
    EXPECT_EQ(Texts(tree[1].children), std::vector<std::string>(databases.begin(), big + 1));
    EXPECT_EQ(tree[1].children.back().children, (std::vector<TreeNode>{{"big", true, {}}}));
    const TreeNode& first = tree[1].children.front();  // read whole before
    EXPECT_FALSE(first.children.empty()) << first.text;
}

}  // namespace catalogue
