#include "info/ProcessRows.h"

#include <algorithm>
#include <vector>

#include "info/TreeBuilder.h"
#include "platform/String.h"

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

void AddProcessRows(TreeBuilder& tree, MYSQL_RES* result, int level, void (*afterEachRow)()) {
    const std::vector<const char*> names = ColumnNames(result);
    const unsigned int values = std::min(
        {mysql_num_fields(result), kMaxValuesPerProcess, static_cast<unsigned int>(names.size())});
    long number = 1;
    while (const MYSQL_ROW row = mysql_fetch_row(result)) {
        CString text;
        text.Format("Process #%ld", number++);
        tree.Add(text, level, 1);
        for (unsigned int i = 0; i < values; ++i) {
            text.Format("%s:  %s", names[i], ValueOrNull(row[i]));
            tree.Add(text, level + 1, 0);
        }
        if (afterEachRow != nullptr) {
            afterEachRow();
        }
    }
}
