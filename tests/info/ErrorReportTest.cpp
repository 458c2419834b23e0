#include <mysql.h>

#include <memory>
#include <string>

#include "CaseNames.h"
#include "PanelFixture.h"
#include "RecordedBoxes.h"
#include "info/MySqlHandles.h"

namespace {

struct ErrorCase {
    const char* name;
    int number;
    const char* from;
    const char* when;
    const char* tryHint;
    const char* expected;
};

// Test lists show the case's name, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ErrorReport : public PanelTest, public testing::WithParamInterface<ErrorCase> {};

// The number is read from an untouched handle's network record, where a failed call leaves it.
TEST_P(ErrorReport, OneBoxWithTheNameAndTheFormatOfThePresentTexts) {
    const ErrorCase& c = GetParam();
    const ConnectionPtr connection(mysql_init(nullptr));
    ASSERT_TRUE(connection);
    connection->net.last_errno = static_cast<unsigned int>(c.number);
    RecordedBoxes boxes;
    m_dialog.ShowMySqlError(connection.get(), c.from, c.when, c.tryHint);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.expected);
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
}

const ErrorCase kErrors[] = {
    // Names: both ends of the table, its neighbours outside it, server numbers, 0, negatives.
    {"First", 2000, nullptr, nullptr, nullptr, "Error: Unknown"},
    {"Last", 2018, nullptr, nullptr, nullptr, "Error: Named Pipe State"},
    {"Connection", 2002, nullptr, nullptr, nullptr, "Error: Connection"},
    {"ServerLost", 2013, "AddDbToTree", "listing databases", nullptr,
     "Error when listing databases from AddDbToTree: Server Lost"},
    {"BelowTable", 1999, nullptr, nullptr, nullptr, "Error: Unknown error 1999 (0x7CF)"},
    {"AboveTable", 2019, nullptr, nullptr, nullptr, "Error: Unknown error 2019 (0x7E3)"},
    {"ServerError", 1045, nullptr, nullptr, nullptr, "Error: Unknown error 1045 (0x415)"},
    {"Zero", 0, nullptr, nullptr, nullptr, "Error: Unknown error 0 (0x0)"},
    {"Negative", -2, nullptr, nullptr, nullptr, "Error: Unknown error -2 (0xFFFFFFFE)"},
    // The eight formats, chosen by which texts are present.
    {"FromWhenHint", 2003, "PopulateTree", "mysql_real_connect failed", "pressing the start button",
     "Error when mysql_real_connect failed from PopulateTree: Can't connect to host, try "
     "pressing the start button"},
    {"FromWhen", 2006, "F", "W", nullptr, "Error when W from F: Server Gone"},
    {"FromHint", 2006, "F", nullptr, "H", "Error from F: Server Gone, try H"},
    {"FromOnly", 2006, "F", nullptr, nullptr, "Error F: Server Gone"},
    {"WhenHint", 2006, nullptr, "W", "H", "Error when W : Server Gone, try H"},
    {"WhenOnly", 2006, nullptr, "W", nullptr, "Error when W: Server Gone"},
    {"HintOnly", 2006, nullptr, nullptr, "H", "Error: Server Gone, try H"},
    {"None", 2006, nullptr, nullptr, nullptr, "Error: Server Gone"},
    // An empty text is present and leaves its place empty; a line break stays in place.
    {"EmptyTexts", 2014, "", "", "", "Error when  from : Commands out of sync, try "},
    {"WhenEndsInLineBreak", 1146, "AddTableInfoToTree",
     "Couldn't execute SELECT * FROM `t` on the server !\n", nullptr,
     "Error when Couldn't execute SELECT * FROM `t` on the server !\n from "
     "AddTableInfoToTree: Unknown error 1146 (0x47A)"},
    {"PercentSignsAreText", 2000, "%s%d", "100%", nullptr, "Error when 100% from %s%d: Unknown"},
};

INSTANTIATE_TEST_SUITE_P(, ErrorReport, testing::ValuesIn(kErrors), kvtest::CaseName());

}  // namespace
