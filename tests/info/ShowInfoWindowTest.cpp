// Show Info pressed in the real dialog window: while the refresh runs the window handles its
// events now and then, shows the busy cursor and takes no input, so no second refresh and no
// other command can start inside it. Escape, the close box and the end of the session leave
// the refresh, even one waiting for a server that has stopped in the middle of a row.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "BigTableServer.h"
#include "CaseNames.h"
#include "Catalogue.h"
#include "PanelFixture.h"
#include "Poll.h"
#include "RecordedBoxes.h"
#include "TestServer.h"
#include "UserPresses.h"
#include "platform/Command.h"
#include "platform/qt/DialogTestAccess.h"

namespace {

class ShowInfoWindow : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        catalogue::Create(Server());
    }
};

TEST_F(ShowInfoWindow, TakesNoInputWhileTheRefreshRuns) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    auto* showInfo = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDC_SHOW_INFO));
    ASSERT_NE(showInfo, nullptr);

    int turns = 0;
    std::optional<Qt::CursorShape> cursor;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!IsBusy() || turns++ > 0) {
            return;
        }
        cursor = QApplication::overrideCursor()->shape();
        QTest::mouseClick(showInfo, Qt::LeftButton);
        QTest::keyClick(DialogTestAccess::Window(dialog), Qt::Key_Return);
        // Presses that come with no input event: a program's, an assistive technology's.
        showInfo->click();
        QAccessible::queryAccessibleInterface(showInfo)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    });
    poke.start(0);
    RecordedBoxes boxes;
    QTest::mouseClick(showInfo, Qt::LeftButton);
    poke.stop();

    EXPECT_GT(turns, 0) << "no event was handled during the refresh";
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), std::nullopt) << "Enter reached the dialog";
    EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 4u) << "a second refresh ran inside the first";
    catalogue::ExpectEveryDatabase(Server(), tree[1].children);
}

// A server of its own, stopped (SIGSTOP) while the refresh streams its large table.
class LeavingTheRefresh : public BigTableServer {
protected:
    static bool RefreshSessionGone() {
        return kvtest::PollUntil(
            [] {
                return s_server
                    ->Query(std::string("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                        "DB = '") +
                            catalogue::kBigDb + "'")
                    .empty();
            },
            std::chrono::seconds(10));
    }
};

struct LeaveCase {
    const char* name;
    void (*press)(QWidget& window);
    bool closesTheWindow;
};

class LeaveCases : public LeavingTheRefresh, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveCases, EndsTheRefreshOfAStoppedServerKeepingWhatWasRead) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    auto* showInfo = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDC_SHOW_INFO));
    ASSERT_NE(showInfo, nullptr);

    // The press comes once the refresh has waited a while for a row that does not come. Should
    // the leave be missed, the server goes on after a while: the refresh then ends whole, and
    // the checks below say so, instead of the test waiting for the refresh's time limit.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopped;
    std::optional<Clock::time_point> pressed;
    bool resumedByWatchdog = false;
    QTimer actor;
    QObject::connect(&actor, &QTimer::timeout, [&] {
        if (!IsBusy()) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!stopped && LastItemText(dialog.m_treeInfo) == "big") {
            s_server->Pause();
            stopped = Clock::now();
        } else if (stopped && !pressed && now - *stopped > std::chrono::milliseconds(300)) {
            pressed = now;
            GetParam().press(*DialogTestAccess::Window(dialog));
        } else if (pressed && !resumedByWatchdog && now - *pressed > std::chrono::seconds(20)) {
            s_server->Resume();
            resumedByWatchdog = true;
        }
    });
    actor.start(0);
    RecordedBoxes boxes;
    QTest::mouseClick(showInfo, Qt::LeftButton);
    actor.stop();
    ASSERT_TRUE(pressed) << "the refresh never waited inside the big table";
    EXPECT_FALSE(resumedByWatchdog) << "the refresh went on after the press";

    EXPECT_THAT(boxes.Texts(), testing::IsEmpty()) << "the cut step reported a failure";
    // A close asked for during the refresh is carried out after it, as when idle.
    QCoreApplication::processEvents();
    EXPECT_EQ(DialogTestAccess::EndCode(dialog),
              GetParam().closesTheWindow ? std::optional<int>(IDCANCEL) : std::nullopt);

    s_server->Resume();
    EXPECT_TRUE(RefreshSessionGone()) << "the refresh's connection is still on the server";
    catalogue::ExpectEndedInBigTable(ReadTree(dialog.m_treeInfo),
                                     catalogue::ServerDatabases(*s_server));
}

void EndTheSession(QWidget&) {
    EXPECT_TRUE(LeaveForEndOfSession());
}

INSTANTIATE_TEST_SUITE_P(, LeaveCases,
                         testing::Values(LeaveCase{"Escape", kvtest::PressEscape, false},
                                         LeaveCase{"CloseBox", kvtest::PressCloseBox, true},
                                         LeaveCase{"EndOfSession", EndTheSession, false}),
                         kvtest::CaseName());

}  // namespace
