// A command's life on real widgets: the busy state, leaving it, and what waits for its end.
#include "platform/Command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LayerTestDialog.h"
#include "PendingEvents.h"
#include "UserPresses.h"
#include "platform/FileDialog.h"
#include "platform/ScriptedAnswers.h"
#include "platform/Wait.h"
#include "platform/WinApp.h"

namespace {

Qt::CursorShape OverrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::BitmapCursor;
}

struct Window {
    Window() : button(new QPushButton("Go", &widget)) {
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.show();
    }
    QWidget widget;
    QPushButton* button;
    int clicks = 0;
};

TEST(CommandBusyMode, WindowsOpenBeforeTakeNoInputAndShowTheWaitCursor) {
    Window window;
    {
        BusyScope busy;
        EXPECT_TRUE(IsBusy());
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClick(window.button, Qt::Key_Space);
        EXPECT_EQ(window.clicks, 0);
    }
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.clicks, 1);
}

TEST(CommandBusyMode, ADialogOpenedMeanwhileWorksWithTheNormalCursor) {
    Window window;
    BusyScope busy;
    QDialog box;
    auto* ok = new QPushButton("OK", &box);
    int answered = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++answered; });
    box.show();
    EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(answered, 1);
    box.hide();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.clicks, 0);
}

TEST(CommandBusyMode, NestedScopesEndWithTheOutermost) {
    Window window;
    {
        BusyScope outer;
        { BusyScope inner; }
        EXPECT_TRUE(IsBusy());
        QTest::mouseClick(window.button, Qt::LeftButton);
        EXPECT_EQ(window.clicks, 0);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Pending events run from inside the command once some time has passed, and never outside.
TEST(CommandBusyMode, KeepWindowAliveHandlesEventsOnlyWhileBusy) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    KeepWindowAlive();
    EXPECT_FALSE(ran);
    {
        BusyScope busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        KeepWindowAlive();
        EXPECT_TRUE(ran);
    }
}

// A deferred request is answered after the handler that ran the command has returned, so that
// whatever the handler does after its busy part (refreshing the status line) shows first.
TEST(CommandBusyMode, RunWhenIdleWaitsForTheEndOfTheWholeCommand) {
    int runs = 0;
    RunWhenIdle([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    bool handlerDone = false;
    {
        BusyScope busy;
        RunWhenIdle([&] {
            EXPECT_FALSE(IsBusy());
            EXPECT_TRUE(handlerDone);
            ++runs;
        });
        EXPECT_EQ(runs, 1);
    }
    handlerDone = true;
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
}

using kvtest::PressCloseBox;
using kvtest::PressEscape;

struct LeaveCase {
    const char* name;
    Leaving leaving;
    void (*press)(QWidget&);
    bool leaves;
    bool closesAfter;
};

class CommandLeave : public ::testing::TestWithParam<LeaveCase> {};

// Escape and the close box leave a command that allows it, and nothing else does; a close is
// carried out once the whole command has ended, an Escape only stops the command.
TEST_P(CommandLeave, PressDuringTheCommand) {
    const LeaveCase& c = GetParam();
    Window window;
    bool leftDuringCommand = false;
    {
        BusyScope busy(c.leaving);
        c.press(window.widget);
        QTest::mouseClick(window.button, Qt::LeftButton);
        leftDuringCommand = LeaveRequested();
        EXPECT_TRUE(window.widget.isVisible()) << "closed in the middle of the command";
    }
    EXPECT_EQ(leftDuringCommand, c.leaves);
    EXPECT_FALSE(LeaveRequested()) << "the request outlived its command";
    EXPECT_EQ(window.clicks, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(!window.widget.isVisible(), c.closesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, CommandLeave,
    ::testing::Values(LeaveCase{"EscapeHeldOff", Leaving::never, PressEscape, false, false},
                      LeaveCase{"CloseHeldOff", Leaving::never, PressCloseBox, false, false},
                      LeaveCase{"EscapeLeaves", Leaving::byUser, PressEscape, true, false},
                      LeaveCase{"CloseLeavesThenCloses", Leaving::byUser, PressCloseBox, true,
                                true},
                      LeaveCase{"EscapeLeavesASessionCommand", Leaving::byUserOrEndOfSession,
                                PressEscape, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandBusyMode, OnlyACommandThatAllowsItIsLeftForTheEndOfTheSession) {
    EXPECT_FALSE(LeaveForEndOfSession());
    for (const Leaving leaving : {Leaving::never, Leaving::byUser}) {
        BusyScope busy(leaving);
        EXPECT_FALSE(LeaveForEndOfSession());
        EXPECT_FALSE(LeaveRequested());
    }
    {
        BusyScope busy(Leaving::byUserOrEndOfSession);
        EXPECT_TRUE(LeaveForEndOfSession());
        EXPECT_TRUE(LeaveRequested());
    }
    EXPECT_FALSE(LeaveRequested());
}

// A question the command asks: neither Escape nor the end of the session leaves the command
// while it is open, and both do again once it has been answered.
TEST(CommandBusyMode, ANotLeavablePartHoldsTheWayOutUntilItEnds) {
    Window window;
    BusyScope busy(Leaving::byUserOrEndOfSession);
    {
        const NotLeavable question;
        PressEscape(window.widget);
        EXPECT_FALSE(LeaveRequested()) << "Escape left the command during its question";
        EXPECT_FALSE(LeaveForEndOfSession());
    }
    PressEscape(window.widget);
    EXPECT_TRUE(LeaveRequested()) << "the way out did not come back after the question";
    ClearLeaveRequest();
    EXPECT_TRUE(LeaveForEndOfSession());
}

// Escape leaves a refresh; a second Escape that follows at once (a double press, or the key
// held down) belongs to the same leave. Reaching the now idle dialog it would close it, and the
// exit's question would follow with OK as its default. Each press carries its time, as the
// window system stamps it (milliseconds on a 32-bit clock): the cases step that clock.
struct LaterPress {
    std::uint32_t afterMs;  // after the press that left the refresh
    bool autoRepeat;
};

struct SecondEscapeCase {
    const char* name;
    std::uint32_t leftAt;  // the time of the press that left the refresh
    std::vector<LaterPress> presses;
    bool lastCloses;  // every press before the last leaves the dialog open
};

void PrintTo(const SecondEscapeCase& c, std::ostream* out) {
    *out << c.name;
}

void PressEscapeAt(QWidget& window, std::uint32_t time, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), autoRepeat);
    press.setTimestamp(time);
    QApplication::sendEvent(&window, &press);
}

class SecondEscape : public OpenDialogTest,
                     public ::testing::WithParamInterface<SecondEscapeCase> {};

TEST_P(SecondEscape, AfterARefreshLeftByEscape) {
    const SecondEscapeCase& c = GetParam();
    {
        BusyScope refresh(Leaving::byUserOrEndOfSession);
        QTimer::singleShot(0, Window(), [&] { PressEscapeAt(*Window(), c.leftAt); });
        for (int slice = 0; slice < 1000 && !LeaveRequested(); ++slice) {
            WaitMilliseconds(5);  // the refresh's wait, which the press leaves
        }
        ASSERT_TRUE(LeaveRequested());
    }
    for (const LaterPress& press : c.presses) {
        ASSERT_FALSE(DialogTestAccess::EndCode(dialog).has_value())
            << "closed before the press " << press.afterMs << " ms after the leave";
        PressEscapeAt(*Window(), c.leftAt + press.afterMs, press.autoRepeat);
        ASSERT_TRUE(kvtest::RunPendingEvents());
    }
    EXPECT_EQ(DialogTestAccess::EndCode(dialog).has_value(), c.lastCloses);
    EXPECT_EQ(dialog.cancelCalls, c.lastCloses ? 1 : 0);
}

constexpr std::uint32_t kLeftAt = 1'000'000;
constexpr std::uint32_t kBeforeTheClockWraps = 0xFFFF'FFF0;

INSTANTIATE_TEST_SUITE_P(
    Presses, SecondEscape,
    ::testing::Values(
        SecondEscapeCase{"DoublePress", kLeftAt, {{80, false}}, false},
        SecondEscapeCase{"JustInsideTheGrace", kLeftAt, {{499, false}}, false},
        SecondEscapeCase{"APressAtTheGraceCloses", kLeftAt, {{500, false}}, true},
        SecondEscapeCase{"APressCountsFromTheLeaveNotFromTheLastPress",
                         kLeftAt,
                         {{80, false}, {520, false}},
                         true},
        SecondEscapeCase{"HeldKey", kLeftAt, {{600, true}}, false},
        SecondEscapeCase{
            "HeldKeyStillDown", kLeftAt, {{600, true}, {1500, true}, {2400, true}}, false},
        SecondEscapeCase{"ARepeatAfterAPauseCloses", kLeftAt, {{1000, true}}, true},
        SecondEscapeCase{
            "DoublePressAcrossTheClocksWrap", kBeforeTheClockWraps, {{80, false}}, false},
        SecondEscapeCase{
            "ALaterPressAcrossTheClocksWrapCloses", kBeforeTheClockWraps, {{600, false}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A report deferred to "idle" waits while a box or file dialog of ours is open, over which it
// would pop up and whose input its probe would hold, and runs once the last one has closed.
TEST(RunWhenIdle, WaitsForEveryBoxAndFileDialogOfOurs) {
    int runs = 0;
    bool ranUnderWay = false;
    const auto deferReport = [&] {
        RunWhenIdle([&] {
            ++runs;
            ranUnderWay = CommandUnderWay();
        });
        ASSERT_TRUE(kvtest::RunPendingEvents());
        EXPECT_EQ(runs, 0) << "ran over an open box";
    };
    const auto scriptedBox = [&] {
        SetMessageBoxAnswerer([&](const MessageBoxRequest&) {
            deferReport();
            return IDOK;
        });
        AfxMessageBox("A box of ours");
        SetMessageBoxAnswerer(nullptr);
    };
    struct Case {
        const char* name;
        std::function<void()> openAndClose;
    };
    const Case cases[] = {
        {"MessageBox", scriptedBox},
        {"QtFileDialog",
         [&] {
             SetFileDialogAnswerer(nullptr);
             QTimer::singleShot(0, [&] {
                 auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(shown, nullptr) << "no file dialog";
                 deferReport();
                 QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
             });
             CFileDialog browse(TRUE, nullptr, nullptr, 0, nullptr);
             EXPECT_EQ(browse.DoModal(), IDCANCEL);
         }},
        {"BoxDuringACommand",
         [&] {
             const BusyScope command;
             scriptedBox();
             EXPECT_EQ(runs, 0) << "ran in the middle of the command";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        c.openAndClose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }));
        EXPECT_FALSE(ranUnderWay);
    }
}

}  // namespace
