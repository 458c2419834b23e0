// A refresh left while the server computes a statement that sends nothing for hours (a slow
// view): the leave ends the refresh at once, and the statement is ended on the server too,
// instead of running on there after its client has gone. (A view that only sleeps would not
// show it: the server ends a sleep whose client has gone.)
#include <dirent.h>
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <string>

#include "AppTest.h"
#include "CaseNames.h"
#include "ClientSocket.h"
#include "DisturbedRefresh.h"
#include "Poll.h"
#include "Processors.h"
#include "RecordedBoxes.h"
#include "SessionDoor.h"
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

// Whether a thread of this process has that name (the kill's is named for it).
bool ThreadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    bool found = false;
    while (const dirent* task = tasks != nullptr && !found ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
        std::string threadName;
        found = std::getline(comm, threadName) && threadName == name;
    }
    if (tasks != nullptr) {
        closedir(tasks);
    }
    return found;
}

// The kill's connection turned away the first time: refused, it is made once more and the
// statement ends; unanswered, the kill gives up after its time limit and is not tried again.
// The leave never waits for it, and no box shows either way.
struct KillCase {
    const char* name;
    SessionDoor::Next firstAttempt;
    bool statementEnds;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

const KillCase kKillCases[] = {
    {"RefusedThenMadeAgain", SessionDoor::Next::refuse, true},
    {"UnansweredAndNotTriedAgain", SessionDoor::Next::hold, false},
};

class KillAfterALeave : public LeftStatement, public testing::WithParamInterface<KillCase> {};

TEST_P(KillAfterALeave, IsTriedOnceMoreOnlyWhenRefused) {
    const KillCase& c = GetParam();
    // One processor: the refresh's own session computes the view, and one kill is sent.
    const OnProcessors oneProcessor(1);
    SessionDoor door(Server().Socket(), Server().Dir() + "/door.sock");
    kvtest::PointClientAt(door.Socket());
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    RecordedBoxes boxes;
    int passedBefore = 0;
    const bool left = ShowInfoDisturbedOnce(
        dialog, [&] { return LastItemText(dialog.m_treeInfo) == kSlowView; },
        [&] {
            EXPECT_TRUE(
                kvtest::PollUntil([this] { return !Server().Query(kStatementOnTheView).empty(); },
                                  std::chrono::seconds(10)));
            passedBefore = door.Passed();
            door.TurnAway(c.firstAttempt, 1);
            kvtest::PressEscape(*DialogTestAccess::Window(dialog));
        });
    const int heldAndLeftOnReturn = door.HeldAndLeft();
    ASSERT_TRUE(left) << "the refresh was never caught reading the slow view";
    EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
    EXPECT_EQ(heldAndLeftOnReturn, 0) << "the leave waited for the kill";

    // The kill's thread is named before it connects, so once the door has seen it, its end
    // is the end of every try it makes.
    EXPECT_TRUE(kvtest::PollUntil([&] { return door.Refused() + door.Held() > 0; },
                                  std::chrono::seconds(20)))
        << "the kill never came";
    EXPECT_TRUE(kvtest::PollUntil([] { return !ThreadNamed("kv-kill"); }, std::chrono::seconds(20)))
        << "the kill never ended";
    Server().PointClientHere();
    const bool refused = c.firstAttempt == SessionDoor::Next::refuse;
    EXPECT_EQ(door.Refused(), refused ? 1 : 0);
    EXPECT_EQ(door.Held(), refused ? 0 : 1);
    EXPECT_EQ(door.Passed() - passedBefore, refused ? 1 : 0) << "tries after the first";
    if (c.statementEnds) {
        EXPECT_TRUE(StatementGone()) << "the statement runs on after the second try";
    } else {
        EXPECT_FALSE(Server().Query(kStatementOnTheView).empty())
            << "the statement ended without its kill";
    }
}

INSTANTIATE_TEST_SUITE_P(, KillAfterALeave, testing::ValuesIn(kKillCases), kvtest::CaseName());

}  // namespace
