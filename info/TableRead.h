// One table read whole on one connection, keeping only what its lines need: the row count and
// each column's description with the greatest width seen. The outcome is plain data, so the
// connection that read it may go on to other tables (or end) before the outcome is written,
// and a failure keeps the error number it had.
#pragma once

#include <mysql.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/String.h"

// The check made after a table is refused as missing: whether its whole database went away.
struct DatabaseCheck {
    bool gone = false;
    unsigned int error = 0;  // the selection's failure when it failed otherwise, else 0
};

struct TableRead {
    enum class Failed {
        nothing,
        select,  // making the table's database a reader's own: the connection was lost
        query,
        result,  // the rows could not be taken, or their stream broke
    };
    Failed failed = Failed::nothing;
    unsigned int error = 0;  // the connection's error number at the failure
    bool checked = false;    // `check` holds the vanished-database check
    DatabaseCheck check;
    std::vector<CString> lines;  // the row count, then one line per column; read whole only

    static TableRead Failure(Failed step, unsigned int error);

    // The connection went in this read (or the user left it): nothing more can be read on it.
    bool Lost() const;
    // What the outcome holds in memory, roughly: what waits to be written is bounded by it.
    std::size_t Bytes() const;
};

// `SELECT *` of `table` in the connection's current database (or in `database`, named in the
// statement, when given), streamed. `rowsSoFar` follows the count as the rows come, for a
// display on another thread to read.
TableRead ReadTable(MYSQL* connection, const char* table, std::atomic<std::uint64_t>* rowsSoFar,
                    const char* database = nullptr);

// Selects `database` again: refused as unknown, it is gone. It needs no quoting of the name.
DatabaseCheck CheckDatabase(MYSQL* connection, const char* database);

// The check is owed after a table refused as missing.
bool NeedsDatabaseCheck(const TableRead& read);

// The statement of the table's read; without `database`, as the box for its failure names it.
std::string TableQuery(const char* table, const char* database = nullptr);
