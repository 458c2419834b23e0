// The databases, their tables and each table's row count and column lines. Table contents are
// streamed, so a refresh holds one row at a time whatever the table's size.
#include <mysqld_error.h>

#include <string>

#include "info/MySqlHandles.h"
#include "info/RefreshProgress.h"
#include "info/TableScan.h"
#include "info/TableText.h"
#include "info/WaitingCalls.h"
#include "platform/Command.h"
#include "platform/Isolate.h"
#include "ui/PanelDlg.h"

namespace {

void ShowSelectDbError(CPanelDlg& dialog, MYSQL* connection, const char* database) {
    CString when;
    // The known text as it stands; the name sits in an isolate, as every name from outside.
    when.Format("Can't select the %s database", Isolated(database).c_str());
    dialog.ShowMySqlError(connection, "AddDbInfoToTree", when, nullptr);
}

// A table refused as missing may mean that its whole database went away during the refresh;
// every further table of it would then be refused too, each with a box. Selecting the
// database again tells, and needs no quoting of its name. That selection failing otherwise
// (the connection lost, say) is a failed step like any other, with its box.
bool DatabaseVanished(CPanelDlg& dialog, MYSQL* connection, const char* database) {
    if (mysql_errno(connection) != ER_NO_SUCH_TABLE || WaitingSelectDb(connection, database) == 0) {
        return false;
    }
    if (mysql_errno(connection) == ER_BAD_DB_ERROR) {
        return true;
    }
    ShowSelectDbError(dialog, connection, database);
    return false;
}

}  // namespace

void CPanelDlg::AddDbToTree(MYSQL* connection, int level) {
    const ResultPtr databases(WaitingListDbs(connection, "%"));
    if (!databases) {
        ShowMySqlError(connection, "AddDbToTree", "listing databases", nullptr);
        return;
    }
    while (const MYSQL_ROW row = mysql_fetch_row(databases.get())) {
        const char* name = NameOrNull(row);
        AddItemToTree(name, level, 1);
        AddDbInfoToTree(connection, name, level + 1);
        if (ConnectionLost(connection)) {
            return;
        }
        KeepWindowAlive();
    }
}

void CPanelDlg::AddDbInfoToTree(MYSQL* connection, const char* database, int level) {
    CurrentRefresh() = {database, {}, 0};
    if (WaitingSelectDb(connection, database) != 0) {
        ShowSelectDbError(*this, connection, database);
        return;
    }
    const ResultPtr tables(WaitingListTables(connection, "%"));
    if (!tables) {
        ShowMySqlError(connection, "AddDbInfoToTree", "listing tables", nullptr);
        return;
    }
    while (const MYSQL_ROW row = mysql_fetch_row(tables.get())) {
        const char* name = NameOrNull(row);
        AddItemToTree(name, level, 1);
        AddTableInfoToTree(connection, name, level + 1);
        if (DatabaseVanished(*this, connection, database) || ConnectionLost(connection)) {
            return;
        }
        KeepWindowAlive();
    }
}

// The lines go in only once the whole table has been read: a stream that breaks leaves the
// table's item empty, as a result that could not be taken at all would.
void CPanelDlg::AddTableInfoToTree(MYSQL* connection, const char* table, int level) {
    RefreshProgress& progress = CurrentRefresh();
    progress.table = table;
    progress.rows = 0;
    const std::string query = "SELECT * FROM " + QuoteIdentifier(table);
    if (WaitingQuery(connection, query.data(), query.size()) != 0) {
        CString when;
        // The blank before "!" and the line break are the known text: the box shows the rest
        // of the report on a line of its own.
        when.Format("Couldn't execute %s on the server !\n", Isolated(query).c_str());
        ShowMySqlError(connection, "AddTableInfoToTree", when, nullptr);
        return;
    }
    const ResultPtr result(mysql_use_result(connection));
    if (!result) {
        ShowMySqlError(connection, "AddTableInfoToTree", "listing tableinfo", nullptr);
        return;
    }
    const TableScan scan = ScanRows(connection, result.get(), &progress.rows);
    if (!scan.complete) {
        ShowMySqlError(connection, "AddTableInfoToTree", "listing tableinfo", nullptr);
        return;
    }
    AddItemToTree(RowCountLine(scan.rows), level, 0);
    for (unsigned int column = 0; const MYSQL_FIELD* field = mysql_fetch_field(result.get());
         ++column) {
        AddItemToTree(ColumnLine(*field, scan.maxLengths[column], table), level, 0);
    }
}
