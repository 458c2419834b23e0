// The server's process list: one numbered item per row, one "name:  value" line per column.
#include <algorithm>
#include <vector>

#include "info/MySqlHandles.h"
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

void CPanelDlg::AddMySqlProcessToTree(MYSQL* connection, int level) {
    const ResultPtr processes(mysql_list_processes(connection));
    if (!processes) {
        ShowMySqlError(connection, "AddMySqlProcessToTree", "retrieving process list", nullptr);
        return;
    }
    const std::vector<const char*> names = ColumnNames(processes.get());
    const unsigned int values = std::min({mysql_num_fields(processes.get()), kMaxValuesPerProcess,
                                          static_cast<unsigned int>(names.size())});
    long number = 1;
    while (const MYSQL_ROW row = mysql_fetch_row(processes.get())) {
        CString text;
        text.Format("Process #%ld", number++);
        AddItemToTree(text, level, 1);
        for (unsigned int i = 0; i < values; ++i) {
            text.Format("%s:  %s", names[i], ValueOrNull(row[i]));
            AddItemToTree(text, level + 1, 0);
        }
        KeepWindowAlive();
    }
}
