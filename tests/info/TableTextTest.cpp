/*
 * Checks the text helpers on fixed inputs, with no server involved: quoting identifiers, comparing
 * table names, and writing the row count and column lines. The first two tests walk tables of
 * cases, and a failing case prints its input. The column test feeds ColumnLine with descriptions
 * made by Field and changes single members where a case needs it.
 */
#include "info/TableText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A backtick inside the name is doubled and one is put at each end, so a name of two backticks
// becomes six. Other characters, quotes and semicolons included, pass unchanged.
TEST(QuoteIdentifier, EveryNameStaysOneIdentifier) {
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"plain", "`plain`"},
        {"with blank", "`with blank`"},
        {"tick`inside", "`tick``inside`"},
        {"``", "``````"},
        {"x`; DROP TABLE y; --", "`x``; DROP TABLE y; --`"},
        {"quo'te\"d", "`quo'te\"d`"},
        {"", "``"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteIdentifier(c.name), c.quoted) << c.name;
    }
}

TEST(SameTableName, OnlyAsciiLettersIgnoreCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"t1", "t1", true},
        {"MixedCase", "mixedcase", true},
        {"ABCXYZ", "abcxyz", true},
        {"t1", "t2", false},
        {"t", "t ", false},
        {"", "", true},
        {"a", "", false},
        {"@", "`", false},  // the bytes just before A and after Z differ by the same 32
        {"[", "{", false},
        {"\xC3\x84", "\xC3\xA4", false},  // Ä and ä in UTF-8: not ASCII, so not folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameTableName(c.a, c.b), c.same) << c.a << " / " << c.b;
        // The swapped call makes sure that the answer does not depend on the order of the
        // arguments.
        EXPECT_EQ(SameTableName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(RowCountLine, ShowsAll64Bits) {
    EXPECT_EQ(RowCountLine(0).str(), "0 rows");
    // 2147483648 is one more than a signed 32-bit number holds, and UINT64_MAX would read -1 as a
    // signed 64-bit one.
    EXPECT_EQ(RowCountLine(2147483648ull).str(), "2147483648 rows");
    EXPECT_EQ(RowCountLine(UINT64_MAX).str(), "18446744073709551615 rows");
}

// Members not set here are zero, so def is null and prints as (null). The struct only points at
// the caller's texts; the casts are there because its members are plain char pointers, and
// literals must not be written through them.
MYSQL_FIELD Field(const char* name, const char* table) {
    MYSQL_FIELD field{};
    field.name = const_cast<char*>(name);
    field.table = const_cast<char*>(table);
    field.type = MYSQL_TYPE_VAR_STRING;
    field.length = 11;
    field.flags = 3;
    field.decimals = 2;
    return field;
}

TEST(ColumnLine, FormatsTheDescriptionAndNamesAForeignTable) {
    // "T1" against "t1" counts as the same table, so no table name is added at the end of the
    // line.
    const MYSQL_FIELD own = Field("c", "T1");
    EXPECT_EQ(ColumnLine(own, 7, "t1").str(),
              "c: def: (null), type: 0xFD, len: 11 (mx: 7), flags: 0x3, dec: 2");

    const MYSQL_FIELD foreign = Field("c", "other");
    EXPECT_EQ(ColumnLine(foreign, 0, "t1").str(),
              "c: def: (null), type: 0xFD, len: 11 (mx: 0), flags: 0x3, dec: 2 table: other");

    MYSQL_FIELD defaulted = Field("d", "t1");
    defaulted.def = const_cast<char*>("42");
    defaulted.length = 4294967295ul;  // a LONGTEXT's width: the signed 32 bits would read -1
    EXPECT_EQ(ColumnLine(defaulted, 5, "t1").str(),
              "d: def: 42, type: 0xFD, len: 4294967295 (mx: 5), flags: 0x3, dec: 2");
    // The longest value's length is past the signed 32-bit range as well and must stay positive.
    EXPECT_EQ(ColumnLine(defaulted, 2147483648ul, "t1").str(),
              "d: def: 42, type: 0xFD, len: 4294967295 (mx: 2147483648), flags: 0x3, dec: 2");
}

}  // namespace
