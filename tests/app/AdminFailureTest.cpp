#include "app/AdminFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinesCase {
    const char* name;
    std::string errorOutput;
    const char* shown;
};

TEST(FirstErrorLines, SkipsLeadingBlankLinesAndLeavesOutControlCharacters) {
    const LinesCase cases[] = {
        {"nothing", "", ""},
        {"one line", "Access denied\n", "Access denied"},
        {"no final line end", "Access denied", "Access denied"},
        {"only blank lines", "\n \n\t\n", ""},
        {"blank lines first", "\n\n\nerror: connect failed\nCheck that mysqld is running\n",
         "error: connect failed\nCheck that mysqld is running"},
        {"a bell on a line of its own", "\a\nerror\a\n", "error"},
        {"CR LF line ends", "first\r\nsecond\r\n", "first\nsecond"},
        {"escape sequence and DEL", "\x1b[31mred\x1b[0m\x7f\n", "[31mred[0m"},
        {"tabs kept", "\tindented\tline\n", "\tindented\tline"},
        {"blank line inside kept", "one\n\ntwo\n", "one\n\ntwo"},
        {"five lines at most", "\n1\n2\n3\n4\n5\n6\n", "1\n2\n3\n4\n5"},
        {"bytes above ASCII kept", "caf\xc3\xa9\n", "caf\xc3\xa9"},
        {"a NUL byte left out", std::string("a\0b\n", 4), "ab"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(FirstErrorLines(c.errorOutput, 5), c.shown);
    }
}

}  // namespace
