// Reads a result taken with mysql_use_result to its end, keeping only what the table's lines
// need, so memory does not grow with the table. When the read is to stop (the user left the
// command, or a reader of several was stopped) it stops at once, with the connection dropped,
// so that freeing the result reads no more rows.
#pragma once

#include <mysql.h>

#include <atomic>
#include <cstdint>
#include <vector>

struct TableScan {
    std::uint64_t rows = 0;
    std::vector<unsigned long> maxLengths;  // per column, the greatest value width seen
    bool complete = false;                  // false: the stream broke or was left
};

// `rowsSoFar`, when given, follows the count as the rows come, for a display to read (from
// another thread, maybe).
TableScan ScanRows(MYSQL* connection, MYSQL_RES* result,
                   std::atomic<std::uint64_t>* rowsSoFar = nullptr);
