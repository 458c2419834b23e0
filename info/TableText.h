// The texts of the table branch: the query's quoted name and the lines under a table.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/String.h"

// A name as a backtick-quoted identifier, backticks inside doubled: it can only ever name.
std::string QuoteIdentifier(std::string_view name);

// ASCII letters match either case; every other byte must be equal.
bool SameTableName(const char* a, const char* b);

CString RowCountLine(std::uint64_t rows);

// `maxLength` is the greatest width of the column's values in the result; the column's
// table is named after the line when it is not `table`.
CString ColumnLine(const MYSQL_FIELD& field, unsigned long maxLength, const char* table);
