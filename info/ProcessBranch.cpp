// The server's process list: one numbered item per row, one "name:  value" line per column.
#include <algorithm>
#include <vector>

#include "info/MySqlHandles.h"
#include "info/ProcessBranch.h"
#include "info/WaitingCalls.h"
#include "platform/Busy.h"
#include "ui/PanelDlg.h"

namespace {

constexpr unsigned int kMaxValuesPerProcess = 100;

// Every column keeps its own name, however many the server returns.
std::vector<const char*> ColumnNames(MYSQL_RES* result) {
    std::vector<const char*> names;
    while (const MYSQL_FIELD* field = mysql_fetch_field(result)) {
        names.push_back(field->name);
    }
    return names;
}

const char* ValueOrNull(const char* value) {
    return value != nullptr && value[0] != '\0' ? value : "NULL";
}

}  // namespace

void AddProcessRows(CPanelDlg& dialog, MYSQL_RES* result, int level) {
    const std::vector<const char*> names = ColumnNames(result);
    const unsigned int values = std::min(
        {mysql_num_fields(result), kMaxValuesPerProcess, static_cast<unsigned int>(names.size())});
    long number = 1;
    while (const MYSQL_ROW row = mysql_fetch_row(result)) {
        CString text;
        text.Format("Process #%ld", number++);
        dialog.AddItemToTree(text, level, 1);
        for (unsigned int i = 0; i < values; ++i) {
            text.Format("%s:  %s", names[i], ValueOrNull(row[i]));
            dialog.AddItemToTree(text, level + 1, 0);
        }
        KeepWindowAlive();
    }
}

void CPanelDlg::AddMySqlProcessToTree(MYSQL* connection, int level) {
    const ResultPtr processes(WaitingListProcesses(connection));
    if (!processes) {
        ShowMySqlError(connection, "AddMySqlProcessToTree", "retrieving process list", nullptr);
        return;
    }
    AddProcessRows(*this, processes.get(), level);
}
