#include "info/TableText.h"

#include <inttypes.h>

#include <algorithm>

std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        if (c == '`') {
            quoted += '`';
        }
    }
    quoted += '`';
    return quoted;
}

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameTableName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

CString RowCountLine(std::uint64_t rows) {
    CString line;
    line.Format("%" PRIu64 " rows", rows);
    return line;
}

// Widths are unsigned: a LONGTEXT's 4294967295 is its width, not -1. Decimals keep the
// signed form they had on the wire.
CString ColumnLine(const MYSQL_FIELD& field, unsigned long maxLength, const char* table) {
    CString line;
    line.Format("%s: def: %s, type: 0x%X, len: %lu (mx: %lu), flags: 0x%X, dec: %d", field.name,
                field.def != nullptr ? field.def : "(null)", static_cast<unsigned int>(field.type),
                field.length, maxLength, field.flags, static_cast<int>(field.decimals));
    const char* columnTable = field.table != nullptr ? field.table : "";
    if (!SameTableName(columnTable, table)) {
        line += " table: ";
        line += columnTable;
    }
    return line;
}
