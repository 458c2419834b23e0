// The fixture catalogue: databases and tables with awkward names and contents, made through
// the server, and what the server itself reports about them, read independently of the
// program (whole results held with mysql_store_result).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TestServer.h"
#include "TreeRead.h"

namespace catalogue {

inline constexpr const char* kPlain = "kv_plain";
inline constexpr const char* kOddName = "kv odd`name";
inline constexpr const char* kNonAscii =
    "kv_\xC3\xBCn\xC3\xAF"
    "c\xC3\xB6"
    "d\xC3\xA9";  // üïöé
inline constexpr const char* kReserved = "select";
inline constexpr const char* kNoTables = "kv_no_tables";

// A database of one table of about 60 MB, far more than the socket buffers hold, so that a
// refresh stopped inside it stops mid-stream. Made by CreateBig, not by Create.
inline constexpr const char* kBigDb = "kv_big";
void CreateBig(const kvtest::TestServer& server);

// A tree whose refresh ended inside the big table: of the server's `databases`, those up to
// the big one, the first of them whole, and the big one's table with no lines.
void ExpectEndedInBigTable(const std::vector<TreeNode>& tree,
                           const std::vector<std::string>& databases);

// Makes the catalogue once per server; later calls do nothing.
void Create(const kvtest::TestServer& server);

std::vector<std::string> Databases();

// Backticks around, backticks inside doubled: for the tests' own SQL.
std::string Quote(std::string_view name);

// The server's databases and one database's tables, in the order the server lists them.
std::vector<std::string> ServerDatabases(const kvtest::TestServer& server);
std::vector<std::string> ServerTables(const kvtest::TestServer& server, const std::string& db);

// What a table item should hold: "N rows", then one line per column of `SELECT *` as the
// server describes it, greatest widths and all, from a fully stored result.
std::vector<TreeNode> ExpectedTableLines(const kvtest::TestServer& server, const std::string& db,
                                         const std::string& table);

// The database's table items, each with its expected lines.
std::vector<TreeNode> ExpectedTables(const kvtest::TestServer& server, const std::string& db);

// Each catalogue database is among `databases` (the items under "MySQL Databases"), with the
// children flag and its tables as the server describes them.
void ExpectEveryDatabase(const kvtest::TestServer& server, const std::vector<TreeNode>& databases);

}  // namespace catalogue
