#include "app/AdminFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinesCase {
    const char* name;
    std::string errorOutput;
    const char* shown;
};

TEST(FirstErrorLines, SkipsLeadingBlankLinesAndLeavesOutWhatATerminalWouldActOn) {
    const LinesCase cases[] = {
        {"nothing", "", ""},
        {"one line", "Access denied\n", "Access denied"},
        {"no final line end", "Access denied", "Access denied"},
        {"only blank lines", "\n \n\t\n", ""},
        {"blank lines first", "\n\n\nerror: connect failed\nCheck that mysqld is running\n",
         "error: connect failed\nCheck that mysqld is running"},
        {"a bell on a line of its own", "\a\nerror\a\n", "error"},
        {"CR LF line ends", "first\r\nsecond\r\n", "first\nsecond"},
        {"colour sequences and DEL", "\x1b[31mred\x1b[0m\x7f\n", "red"},
        {"sequence with several parameters", "\x1b[1;38;5;196mbold\x1b[m\n", "bold"},
        {"private sequence", "\x1b[?25lcursor hidden\x1b[?25h\n", "cursor hidden"},
        {"window title ended by a bell", "\x1b]0;mysqladmin\aerror\n", "error"},
        {"link ended by string terminators", "see \x1b]8;;http://x/\x1b\\docs\x1b]8;;\x1b\\\n",
         "see docs"},
        {"title holding UTF-8 with C1-range bytes", "\x1b]2;\xe2\x80\x9cq\xe2\x80\x9d\aok\n", "ok"},
        {"open title ends with its line", "\x1b]0;title\nsecond\n", "second"},
        {"sequence cut by a line end", "first\x1b[31\nsecond\n", "first\nsecond"},
        {"character set choice", "\x1b(Btext\n", "text"},
        {"8-bit sequences",
         "\x9b"
         "31mred\x9d"
         "0;t\x9c!\n",
         "red!"},
        {"stray C1 bytes",
         "a\x85"
         "b\x80\x9f"
         "c\n",
         "abc"},
        {"UTF-8 with bytes in the C1 range kept", "\xc4\x80 \xe2\x80\x9cq\xe2\x80\x9d\n",
         "\xc4\x80 \xe2\x80\x9cq\xe2\x80\x9d"},
        {"another encoding's letters kept", "caf\xe9 na\xefve\n", "caf\xe9 na\xefve"},
        {"an overlong form is no character", "\xc0\x80x\xe0\x80\x80y\n", "\xc0x\xe0y"},
        {"tabs kept", "\tindented\tline\n", "\tindented\tline"},
        {"blank line inside kept", "one\n\ntwo\n", "one\n\ntwo"},
        {"five lines at most", "\n1\n2\n3\n4\n5\n6\n", "1\n2\n3\n4\n5"},
        {"bytes above ASCII kept", "caf\xc3\xa9\n", "caf\xc3\xa9"},
        {"a NUL byte left out", std::string("a\0b\n", 4), "ab"},
        {"C1 controls written as UTF-8",
         "a\xc2\x9b"
         "31mb\xc2\x80\xc2\x9f"
         "c\xc2\xa0\n",
         "a31mbc\xc2\xa0"},
        {"bidirectional overrides and isolates",
         "x\xe2\x80\xaey\xe2\x80\xaaz\xe2\x81\xa6w\xe2\x81\xa9v\xe2\x80\xa9u\n",
         "xyzwv\xe2\x80\xa9u"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(FirstErrorLines(c.errorOutput, 5), c.shown);
    }
}

}  // namespace
