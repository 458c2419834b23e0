// The texts of the table branch: the query's quoted name and the lines under a table.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/String.h"

// A name as a backtick-quoted identifier, backticks inside doubled: it can only ever name.
std::string QuoteIdentifier(std::string_view name);

// Two of the server's names (tables, databases) as they are compared here: ASCII letters
// match either case; every other byte must be equal.
bool SameTableName(std::string_view a, std::string_view b);

CString RowCountLine(std::uint64_t rows);

// `maxLength` is the greatest width of the column's values in the result; the column's
// table is named after the line when it is not `table`.
CString ColumnLine(const MYSQL_FIELD& field, unsigned long maxLength, const char* table);
