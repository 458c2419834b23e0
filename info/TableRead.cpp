#include "info/TableRead.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include "info/MySqlHandles.h"
#include "info/TableScan.h"
#include "info/TableText.h"
#include "info/WaitingCalls.h"
#include "platform/Command.h"

namespace {

TableRead FailedRead(MYSQL* connection, TableRead::Failed step) {
    return TableRead::Failure(step, connection->net.last_errno);
}

}  // namespace

TableRead TableRead::Failure(Failed step, unsigned int error) {
    TableRead read;
    read.failed = step;
    read.error = error;
    return read;
}

bool TableRead::Lost() const {
    return LostWith(error) || LostWith(check.error);
}

std::size_t TableRead::Bytes() const {
    std::size_t bytes = sizeof *this;
    for (const CString& line : lines) {
        bytes += sizeof line + line.str().capacity();
    }
    return bytes;
}

std::string TableQuery(const char* table, const char* database) {
    return database != nullptr
               ? "SELECT * FROM " + QuoteIdentifier(database) + "." + QuoteIdentifier(table)
               : "SELECT * FROM " + QuoteIdentifier(table);
}

// The lines are made only once the whole table has been read: a stream that breaks leaves
// none, as a result that could not be taken at all would.
TableRead ReadTable(MYSQL* connection, const char* table, std::atomic<std::uint64_t>* rowsSoFar,
                    const char* database) {
    const std::string query = TableQuery(table, database);
    if (WaitingQuery(connection, query.data(), query.size()) != 0) {
        return FailedRead(connection, TableRead::Failed::query);
    }
    const ResultPtr result(mysql_use_result(connection));
    if (!result) {
        return FailedRead(connection, TableRead::Failed::result);
    }
    const TableScan scan = ScanRows(connection, result.get(), rowsSoFar);
    if (!scan.complete) {
        return FailedRead(connection, TableRead::Failed::result);
    }
    TableRead read;
    read.lines.reserve(1 + scan.maxLengths.size());
    read.lines.push_back(RowCountLine(scan.rows));
    for (unsigned int column = 0; const MYSQL_FIELD* field = mysql_fetch_field(result.get());
         ++column) {
        read.lines.push_back(ColumnLine(*field, scan.maxLengths[column], table));
    }
    return read;
}

bool NeedsDatabaseCheck(const TableRead& read) {
    return read.failed == TableRead::Failed::query && read.error == ER_NO_SUCH_TABLE;
}

DatabaseCheck CheckDatabase(MYSQL* connection, const char* database) {
    DatabaseCheck check;
    if (WaitingSelectDb(connection, database) == 0) {
        return check;
    }
    check.gone = connection->net.last_errno == ER_BAD_DB_ERROR;
    check.error = check.gone ? 0 : connection->net.last_errno;
    return check;
}
