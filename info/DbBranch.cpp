// The databases, their tables and each table's row count and column lines, written in the
// catalogue's order. What is written comes from info/CatalogueReads.h, which reads on the
// refresh's connection or over readers of its own; table contents are streamed either way, so
// a refresh holds no rows whatever the tables' size. A failure shows its box, with the error
// number it had, when the writing reaches it.
#include "info/DbBranch.h"

#include <string>

#include "info/CatalogueReads.h"
#include "info/ErrorReport.h"
#include "info/MySqlHandles.h"
#include "info/ReaderCount.h"
#include "info/RefreshProgress.h"
#include "info/TableRead.h"
#include "info/WaitingCalls.h"
#include "platform/Command.h"
#include "platform/Isolate.h"
#include "ui/PanelDlg.h"

namespace {

// The walk under way, and what became of it: one refresh at a time, on the window's thread.
CatalogueReads* g_reads = nullptr;
bool g_ended = false;
bool g_databaseGone = false;

class CurrentWalk {
public:
    explicit CurrentWalk(CatalogueReads& reads) {
        g_reads = &reads;
        g_ended = false;
    }
    ~CurrentWalk() { g_reads = nullptr; }
    CurrentWalk(const CurrentWalk&) = delete;
    CurrentWalk& operator=(const CurrentWalk&) = delete;
};

void ShowSelectDbError(unsigned int number, const std::string& database) {
    CString when;
    // The known text as it stands; the name sits in an isolate, as every name from outside.
    when.Format("Can't select the %s database", Isolated(database).c_str());
    ReportMySqlError(number, "AddDbInfoToTree", when, nullptr);
}

void ShowTableError(const TableRead& read, const char* table, const std::string& database) {
    switch (read.failed) {
        case TableRead::Failed::nothing:
            break;
        case TableRead::Failed::select:
            ShowSelectDbError(read.error, database);
            break;
        case TableRead::Failed::query: {
            CString when;
            // The blank before "!" and the line break are the known text: the box shows the
            // rest of the report on a line of its own.
            when.Format("Couldn't execute %s on the server !\n",
                        Isolated(TableQuery(table)).c_str());
            ReportMySqlError(read.error, "AddTableInfoToTree", when, nullptr);
            break;
        }
        case TableRead::Failed::result:
            ReportMySqlError(read.error, "AddTableInfoToTree", "listing tableinfo", nullptr);
            break;
    }
}

}  // namespace

bool DatabasesEndedTheRefresh() {
    return g_ended || LeaveRequested();
}

void CPanelDlg::AddDbToTree(MYSQL* connection, int level) {
    g_ended = false;
    const ResultPtr databases(WaitingListDbs(connection, "%"));
    if (!databases) {
        ShowMySqlError(connection, "AddDbToTree", "listing databases", nullptr);
        g_ended = ConnectionLost(connection);
        return;
    }
    CatalogueReads reads(connection, databases.get(), TableReadersWanted());
    const CurrentWalk walk(reads);
    while (const MYSQL_ROW row = mysql_fetch_row(databases.get())) {
        const char* name = NameOrNull(row);
        AddItemToTree(name, level, 1);
        AddDbInfoToTree(connection, name, level + 1);
        if (g_ended) {
            return;
        }
        KeepWindowAlive();
    }
    reads.Finish();
}

// The walk reads on the connection it was made with, the refresh's: `connection` is that one.
void CPanelDlg::AddDbInfoToTree(MYSQL* connection, const char* database, int level) {
    CurrentRefresh() = {database, {}, nullptr};
    const CatalogueReads::Listing listing = g_reads->List(database);
    switch (listing.failed) {
        case CatalogueReads::Listing::Failed::nothing:
            break;
        case CatalogueReads::Listing::Failed::select:
            ShowSelectDbError(listing.error, listing.database);
            g_ended = LostWith(listing.error);
            return;
        case CatalogueReads::Listing::Failed::list:
            ReportMySqlError(listing.error, "AddDbInfoToTree", "listing tables", nullptr);
            g_ended = LostWith(listing.error);
            return;
    }
    for (const std::string& table : listing.tables) {
        AddItemToTree(table.c_str(), level, 1);
        g_databaseGone = false;
        AddTableInfoToTree(connection, table.c_str(), level + 1);
        if (g_ended) {
            return;
        }
        if (g_databaseGone) {
            g_reads->SkipRestOfDatabase();
            return;
        }
        KeepWindowAlive();
    }
}

// The lines go in only once the whole table has been read: a stream that breaks leaves the
// table's item empty, as a result that could not be taken at all would. A table refused as
// missing may mean that its whole database went away during the refresh; every further table
// of it would then be refused too, each with a box, so the check for it ends the database.
// The check failing otherwise (the connection lost, say) is a failed step like any other.
void CPanelDlg::AddTableInfoToTree(MYSQL* /*connection*/, const char* table, int level) {
    CurrentRefresh().table = table;
    TableRead read = g_reads->Read(table);
    const std::string database = CurrentRefresh().database.str();
    ShowTableError(read, table, database);
    for (const CString& line : read.lines) {
        AddItemToTree(line, level, 0);
    }
    g_reads->Check(read);
    if (read.check.error != 0) {
        ShowSelectDbError(read.check.error, database);
    }
    g_ended = read.Lost();
    g_databaseGone = read.check.gone;
}
