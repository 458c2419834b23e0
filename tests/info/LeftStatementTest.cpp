// A refresh left while the server computes a statement that sends nothing for hours (a slow
// view): the leave ends the refresh at once, and the statement is ended on the server too,
// instead of running on there after its client has gone. (A view that only sleeps would not
// show it: the server ends a sleep whose client has gone.)
#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "AppTest.h"
#include "DisturbedRefresh.h"
#include "Poll.h"
#include "RecordedBoxes.h"
#include "SharedServer.h"
#include "UserPresses.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

constexpr const char* kDb = "kv_left_statement";
constexpr const char* kSlowView = "slow_view";
// Matches the refresh's statement on the view, and not the test's own query about it.
const std::string kStatementOnTheView =
    std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO = 'SELECT * FROM `") +
    kSlowView + "`'";

class LeftStatement : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        Server().Execute(std::string("CREATE DATABASE ") + kDb + "; CREATE VIEW " + kDb + "." +
                         kSlowView + " AS SELECT BENCHMARK(1000000000000, 1) AS b");
    }
    // A statement left running would hold the view, and the drop would wait for it.
    void TearDown() override {
        for (const kvtest::SqlRow& row : Server().Query(kStatementOnTheView)) {
            Server().Execute("KILL QUERY " + row.at(0).value_or("0"));
        }
        Server().Execute(std::string("DROP DATABASE IF EXISTS ") + kDb);
    }

    bool StatementGone() {
        return kvtest::PollUntil([this] { return Server().Query(kStatementOnTheView).empty(); },
                                 std::chrono::seconds(20));
    }
};

TEST_F(LeftStatement, EscapeDuringASlowViewEndsItsStatementOnTheServer) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    RecordedBoxes boxes;
    bool running = false;
    const bool left = ShowInfoDisturbedOnce(
        dialog, [&] { return LastItemText(dialog.m_treeInfo) == kSlowView; },
        [&] {
            running =
                kvtest::PollUntil([this] { return !Server().Query(kStatementOnTheView).empty(); },
                                  std::chrono::seconds(10));
            kvtest::PressEscape(*DialogTestAccess::Window(dialog));
        });
    ASSERT_TRUE(left) << "the refresh was never caught reading the slow view";
    ASSERT_TRUE(running) << "the view's statement never showed in the process list";

    EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
    EXPECT_TRUE(StatementGone()) << "the left statement still runs on the server";
}

}  // namespace
