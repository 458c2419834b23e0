// A name from outside inside a sentence of ours: its direction and its line ends stay inside.
#include "platform/Isolate.h"

#include <string>

#include <gtest/gtest.h>

namespace {

const std::string kOpen = "\xe2\x81\xa8";   // U+2068 FIRST STRONG ISOLATE
const std::string kClose = "\xe2\x81\xa9";  // U+2069 POP DIRECTIONAL ISOLATE
// U+2067, U+2066 and, below, U+202E. The two isolates need a closing mark of their own; the
// override does not, as it ends with the isolate around it.
const std::string kRightToLeftIsolate = "\xe2\x81\xa7";
const std::string kLeftToRightIsolate = "\xe2\x81\xa6";
const std::string kRightToLeftOverride = "\xe2\x80\xae";

// Openers and closers inside the name must balance. In "x", open, "y", close, close, "z" the first
// close matches and the second is dropped; an opener still unmatched at the end gets a close
// appended before ours.
TEST(Isolated, KeepsTheNamesDirectionAndLinesToItself) {
    const struct {
        const char* name;
        // Some literals are split after an escape, because a following "b", "c" or "d" would be
        // read as a further hex digit.
        std::string text;
        std::string inside;  // between our isolate's two marks
    } cases[] = {
        {"a plain name", "db1", "db1"},
        {"nothing", "", ""},
        {"an override, which the isolate's end closes", "a_" + kRightToLeftOverride + "rtl",
         "a_" + kRightToLeftOverride + "rtl"},
        {"Hebrew letters", "\xd7\x90\xd7\x91", "\xd7\x90\xd7\x91"},
        {"a stray end of an isolate, which would end ours", "x" + kClose + "y", "xy"},
        {"an isolate left open, which would take in our words", "x" + kRightToLeftIsolate + "y",
         "x" + kRightToLeftIsolate + "y" + kClose},
        {"a closed isolate inside", "x" + kLeftToRightIsolate + "y" + kClose + "z",
         "x" + kLeftToRightIsolate + "y" + kClose + "z"},
        {"one of two closes stray", "x" + kOpen + "y" + kClose + kClose + "z",
         "x" + kOpen + "y" + kClose + "z"},
        {"line ends", "one\ntwo\r\nthree", "one\\ntwo\\r\\nthree"},
        {"line and paragraph separators",
         "a\xe2\x80\xa8"
         "b\xe2\x80\xa9"
         "c\xc2\x85"
         "d",
         "a\\u2028b\\u2029c\\u0085d"},
        {"other line and paragraph ends",
         "a\vb\fc\x1c"
         "d",
         "a\\u000bb\\u000cc\\u001cd"},
        {"a tab kept", "a\tb", "a\tb"},
        {"another encoding's bytes kept", "caf\xe9", "caf\xe9"},
        {"text like markup kept", "<b>x</b> &amp;", "<b>x</b> &amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = kOpen;
        expected += c.inside;
        expected += kClose;
        // Line ends must come out as visible text, a backslash and a letter or code, so the name
        // cannot start a new line in the sentence.
        EXPECT_EQ(Isolated(c.text).str(), expected);
    }
}

}  // namespace
