#include "info/TableScan.h"

#include <algorithm>

#include "info/WaitingCalls.h"

TableScan ScanRows(MYSQL* connection, MYSQL_RES* result, std::atomic<std::uint64_t>* rowsSoFar) {
    TableScan scan;
    const unsigned int columns = mysql_num_fields(result);
    scan.maxLengths.assign(columns, 0);
    StreamedRows rows(result);
    while (rows.Next() != nullptr) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i) {
            scan.maxLengths[i] = std::max(scan.maxLengths[i], lengths[i]);
        }
        ++scan.rows;
        if (rowsSoFar != nullptr) {
            rowsSoFar->store(scan.rows, std::memory_order_relaxed);
        }
        // Rows already on their way never wait, so a stop is looked for here too.
        if (!KeepReading(connection)) {
            return scan;
        }
    }
    // The end of the rows and a broken stream look alike to mysql_fetch_row.
    scan.complete = mysql_errno(connection) == 0;
    return scan;
}
