#include "info/TableScan.h"

#include <algorithm>

#include "info/WaitingCalls.h"
#include "platform/Command.h"

TableScan ScanRows(MYSQL* connection, MYSQL_RES* result, std::uint64_t* rowsSoFar) {
    TableScan scan;
    const unsigned int columns = mysql_num_fields(result);
    scan.maxLengths.assign(columns, 0);
    while (WaitingFetchRow(result) != nullptr) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i) {
            scan.maxLengths[i] = std::max(scan.maxLengths[i], lengths[i]);
        }
        ++scan.rows;
        if (rowsSoFar != nullptr) {
            *rowsSoFar = scan.rows;
        }
        KeepWindowAlive();
        // Rows already on their way never wait, so a leave is looked for here too.
        if (LeftAndDropped(connection)) {
            return scan;
        }
    }
    // The end of the rows and a broken stream look alike to mysql_fetch_row.
    scan.complete = mysql_errno(connection) == 0;
    return scan;
}
