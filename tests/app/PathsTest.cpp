#include <gtest/gtest.h>

#include "app/Paths.h"

namespace {

struct JoinCase {
    const char* folder;
    const char* name;
    const char* expected;
};

TEST(MakePath, JoinsWithExactlyOneSeparator) {
    const JoinCase cases[] = {
        {"", "MySqlSettings.txt", "MySqlSettings.txt"},
        {"/home/me", "mysqld", "/home/me/mysqld"},
        {"/home/me/", "mysqld", "/home/me/mysqld"},
        {"/", "MySqlSettings.txt", "/MySqlSettings.txt"},
        // A backslash is an ordinary file-name character here.
        {"C:\\mysql\\bin\\", "mysqld", "C:\\mysql\\bin\\/mysqld"},
        {"dir", "/name", "dir//name"},  // the name is taken as it is
        {"", "", ""},
    };
    for (const JoinCase& c : cases) {
        CString result = "stale";
        MakePath(c.folder, c.name, result);
        EXPECT_STREQ(result, c.expected) << "folder '" << c.folder << "' name '" << c.name << "'";
    }
}

}  // namespace
