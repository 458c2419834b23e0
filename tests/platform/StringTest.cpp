#include "platform/String.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CStringFormatTest, PrintsLikePrintf) {
    // Opaque to the optimiser, which would otherwise reject a null "%s" at compile time.
    const char* volatile missing = nullptr;
    CString text;

    text.Format("[%s]", missing);
    EXPECT_EQ(text, "[(null)]");

    text.Format("%d (0x%X)", -1, -1);
    EXPECT_EQ(text, "-1 (0xFFFFFFFF)");

    // A path is an argument, never a format: its percent signs stay as they are.
    text.Format("%s\n", "C:/100% %s %n/mysqld");
    EXPECT_EQ(text, "C:/100% %s %n/mysqld\n");

    const std::string longText(100000, 'y');
    text.Format("<%s>", longText.c_str());
    EXPECT_EQ(text.str(), "<" + longText + ">");

    // A NUL from "%c" is kept; a wide character the locale cannot encode gives no text at all.
    text.Format("a%cb", 0);
    EXPECT_EQ(text.str(), std::string("a\0b", 3));
    text.Format("ok %ls", L"\u20AC");
    EXPECT_EQ(text, "");
}

TEST(CStringFormatTest, MayFormatItsOwnText) {
    CString text("ab");
    text.Format("%s-%s", text.c_str(), text.c_str());
    EXPECT_EQ(text, "ab-ab");
}

TEST(CStringTest, JoinsAndComparesBytes) {
    // Opaque to the optimiser, which would otherwise reject a null "%s" at compile time.
    const char* volatile missing = nullptr;
    CString text(missing);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(text == missing);

    text += "usr";
    text += '/';
    text += CString("bin");
    text += missing;
    EXPECT_EQ(text, "usr/bin");
    EXPECT_EQ("/" + text + "/" + CString("mysqld"), "/usr/bin/mysqld");
    EXPECT_EQ(text.GetLength(), 7);
    EXPECT_EQ(text[3], '/');
    EXPECT_FALSE(text == "usr/bin/");

    // Bytes beyond ASCII and a NUL inside are kept as they are.
    const std::string bytes("caf\xe9\0x", 6);
    EXPECT_EQ(CString(bytes).GetLength(), 6);
    EXPECT_EQ(CString(bytes).str(), bytes);

    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ(text, "");
}

}  // namespace
