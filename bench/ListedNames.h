// What the bench's own readers take from the server's listings, the program's way: the names
// of a listing's first column (a missing or empty one reads "NULL"), and a name quoted for a
// statement.
#pragma once

#include <mysql.h>

#include <string>
#include <vector>

// Frees the listing; an absent one (a failed call) lists nothing.
inline std::vector<std::string> ListedNames(MYSQL_RES* listing) {
    std::vector<std::string> names;
    if (listing == nullptr) {
        return names;
    }
    while (MYSQL_ROW row = mysql_fetch_row(listing)) {
        names.emplace_back(row[0] != nullptr && row[0][0] != '\0' ? row[0] : "NULL");
    }
    mysql_free_result(listing);
    return names;
}

inline std::string QuotedName(const std::string& name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c == '`' ? std::string("``") : std::string(1, c);
    }
    return quoted + "`";
}
