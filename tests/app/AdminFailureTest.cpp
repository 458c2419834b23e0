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
         "x\xe2\x80\xaey\xe2\x80\xaaz\xe2\x81\xa6w\xe2\x81\xa9v\n", "xyzwv"},
        // They would add lines or paragraphs the program never wrote.
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c\n",
         "abc"},
        {"their neighbours kept",
         "a\xe2\x80\xa7"
         "b\xe2\x80\xaf"
         "c\n",
         "a\xe2\x80\xa7"
         "b\xe2\x80\xaf"
         "c"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(FirstErrorLines(c.errorOutput, 5), c.shown);
    }
}

// The end of what the server program wrote: when only its end was read, the first line may
// be the end of a longer one, which shows after "..." rather than not at all.
TEST(LastOutputLines, ShowTheLastLinesAndTheEndOfALineCutByTheRead) {
    const struct {
        const char* name;
        std::string output;
        bool fromItsStart;
        std::string shown;
    } cases[] = {
        {"whole output", "one\ntwo\nthree\nfour\n", true, "two\nthree\nfour"},
        {"blank lines skipped", "one\n\n  \ntwo\n\n", true, "one\ntwo"},
        {"a line longer than the limit shows its end", std::string(50, 'x') + "END\n", true,
         "..." + std::string(14, 'x') + "END"},
        {"only the end read: one line cut by it", std::string(50, 'y') + "END\n", false,
         "..." + std::string(14, 'y') + "END"},
        {"only the end read: a short first part", "tail\nlast\n", false, "...tail\nlast"},
        {"only the end read: the cut line beyond the count", "part\n1\n2\n3\n", false, "1\n2\n3"},
        {"line separators left out",
         "a\xe2\x80\xa8"
         "b\n",
         true, "ab"},
        {"nothing", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastOutputLines(c.output, c.fromItsStart, 3, 20).str(), c.shown);
    }
}

}  // namespace
