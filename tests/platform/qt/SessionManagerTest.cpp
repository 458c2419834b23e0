// The session manager's requests by both XSMP routes, against a test session manager
// (tests/support/session_manager) named in SESSION_MANAGER:
// - through Qt: Qt's own xcb plugin joins it as the QApplication starts, so every message goes
//   through the plugin's own connection and socket notifier, which the layer holds during a
//   command. If Qt read the connection another way, or no longer told a checkpoint from a
//   log-out as the layer expects, these tests fail. Needs an X display: they run with the
//   end-to-end tests under Xvfb.
// - of our own (--own-xsmp): on the offscreen platform, where Qt speaks no XSMP, the layer's
//   own libSM connection, as on Wayland.
// Each test runs in a process of its own, since an end of the session that was agreed to is for
// good; the program refuses to run more than one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "LayerTestDialog.h"
#include "OneTestPerProcess.h"
#include "PendingEvents.h"
#include "platform/Command.h"
#include "platform/Wait.h"
#include "platform/WinApp.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionEndSources.h"
#include "platform/qt/SessionManagerHold.h"
#include "platform/qt/XsmpClient.h"

extern char** environ;

CWinApp testApp("session_manager_tests");

namespace {

// Which route this process tests.
bool g_ownXsmp = false;

// The test session manager as a child process: commands in on its stdin, one event a line
// out on its stdout.
class TestSessionManager {
public:
    bool Start(const std::string& socketPath) {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = KV_TEST_SESSION_MANAGER;
        std::vector<char*> argv = {program.data(), const_cast<char*>(socketPath.c_str()), nullptr};
        const int failed =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
        return failed == 0;
    }

    ~TestSessionManager() {
        if (m_in >= 0) {
            close(m_in);  // the manager ends at the end of its input
        }
        if (m_pid > 0) {
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            close(m_out);
        }
    }

    void Send(const std::string& command) {
        const std::string line = command + "\n";
        ASSERT_EQ(write(m_in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // The events recorded so far; reads what the manager wrote since the last call.
    const std::vector<std::string>& Events() {
        char buffer[512];
        ssize_t got;
        while ((got = read(m_out, buffer, sizeof buffer)) > 0) {
            m_partial.append(buffer, static_cast<size_t>(got));
        }
        for (std::string::size_type end; (end = m_partial.find('\n')) != std::string::npos;) {
            m_events.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        return m_events;
    }

    // The events after the first `mark`, without the manager's notes on what the test asked.
    std::vector<std::string> Since(std::size_t mark) {
        std::vector<std::string> since;
        const std::vector<std::string>& all = Events();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].rfind("save-yourself-sent", 0) != 0 && all[i] != "synced") {
                since.push_back(all[i]);
            }
        }
        return since;
    }

    std::size_t Mark() { return Events().size(); }

    // Once the manager has read everything the client wrote so far: what this process wrote
    // before the call is then among the events.
    bool Sync() {
        const std::size_t mark = Mark();
        Send("sync");
        return WaitForLine("synced", mark, false);
    }

    // Whether an event starting with `prefix` is recorded after `mark`; with `pumpEvents`
    // the window's events are handled meanwhile, else the manager alone is watched.
    bool WaitForLine(const std::string& prefix, std::size_t mark = 0, bool pumpEvents = true) {
        auto seen = [&] {
            const std::vector<std::string>& all = Events();
            return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end(),
                               [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        };
        for (int i = 0; i < 200; ++i) {
            if (seen()) {
                return true;
            }
            if (pumpEvents) {
                QTest::qWait(25);
            } else {
                pollfd entry{m_out, POLLIN, 0};
                poll(&entry, 1, 25);
            }
        }
        return seen();
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_partial;
    std::vector<std::string> m_events;
};

TestSessionManager* g_manager = nullptr;

bool Recorded(const std::vector<std::string>& events, const std::string& prefix) {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

class SessionManagerTest : public OpenDialogTest {
protected:
    void SetUp() override {
        OpenDialogTest::SetUp();
        ASSERT_NE(g_manager, nullptr);
        InstallSessionEndHandling();
        // Qt's route registers as its application starts, ours here; either way the manager's
        // note of it comes before the test's own marks.
        ASSERT_TRUE(manager.WaitForLine("registered ", 0, false));
        dialog.endSessionAnswer = FALSE;  // the program goes on for the next step
    }

    TestSessionManager& manager = *g_manager;
};

// A log-out sent during a command, which lets events through as a long one does while it
// waits: the manager's note that it sent it is awaited without handling events, then events
// are handled until the layer has it waiting for the command's end, and the manager has read
// whatever the program wrote meanwhile.
void SendDuringCommand(TestSessionManager& manager, const std::string& request) {
    const std::size_t mark = manager.Mark();
    manager.Send(request);
    ASSERT_TRUE(manager.WaitForLine("save-yourself-sent", mark, false));
    ASSERT_TRUE(QTest::qWaitFor([] { return LogOutWaitsForCommand(); }, 10000))
        << "the log-out never reached the layer";
    ASSERT_TRUE(manager.Sync());
}

struct CommandCase {
    const char* name;
    Leaving leaving;
    bool logOutEndsIt;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

class LogOutDuringACommand : public SessionManagerTest,
                             public ::testing::WithParamInterface<CommandCase> {};

TEST_P(LogOutDuringACommand, IsAskedAfterTheWholeCommand) {
    const std::size_t mark = manager.Mark();
    bool left = false;
    {
        BusyScope busy(GetParam().leaving);
        SendDuringCommand(manager, "logout");
        left = LeaveRequested();
        EXPECT_EQ(manager.Since(mark), std::vector<std::string>{}) << "read during the command";
        EXPECT_EQ(dialog.endSessionQueries, 0);
    }
    EXPECT_EQ(left, GetParam().logOutEndsIt);
    // The rest of the command's handler (its status line, say) comes before the question.
    EXPECT_EQ(dialog.endSessionQueries, 0) << "asked before the command's handler returned";
    ASSERT_TRUE(manager.WaitForLine("shutdown-cancelled-complete", mark));
    EXPECT_EQ(dialog.endSessionQueries, 1);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    EXPECT_TRUE(Recorded(manager.Since(mark), "interact-done cancel-shutdown=1"));
}

INSTANTIATE_TEST_SUITE_P(SessionManagerTest, LogOutDuringACommand,
                         ::testing::Values(CommandCase{"HeldOff", Leaving::never, false},
                                           CommandCase{"StopWaitWaits", Leaving::byUser, false},
                                           CommandCase{"RefreshEnds", Leaving::byUserOrEndOfSession,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionManagerTest, ALogOutBetweenCommandsIsAskedAtOnce) {
    const std::size_t mark = manager.Mark();
    manager.Send("logout");
    ASSERT_TRUE(manager.WaitForLine("shutdown-cancelled-complete", mark));
    EXPECT_EQ(dialog.endSessionQueries, 1);

    dialog.endSessionAnswer = TRUE;
    const std::size_t agreed = manager.Mark();
    manager.Send("logout");
    ASSERT_TRUE(manager.WaitForLine("save-yourself-done", agreed));
    EXPECT_TRUE(Recorded(manager.Since(agreed), "save-yourself-done success=1"));
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDCANCEL);
    EXPECT_TRUE(SessionHasEnded());
}

struct CheckpointCase {
    const char* name;
    bool duringCommand;
};

void PrintTo(const CheckpointCase& c, std::ostream* out) {
    *out << c.name;
}

class Checkpoint : public SessionManagerTest,
                   public ::testing::WithParamInterface<CheckpointCase> {};

TEST_P(Checkpoint, AsksNothingAndEndsNothing) {
    const std::size_t mark = manager.Mark();
    if (GetParam().duringCommand) {
        BusyScope busy(Leaving::byUserOrEndOfSession);
        manager.Send("checkpoint");
        // Answered while the command still runs: its waits let events through.
        bool answered = false;
        for (int slice = 0; slice < 500 && !answered; ++slice) {
            WaitMilliseconds(10);
            answered = Recorded(manager.Since(mark), "checkpoint-complete");
        }
        EXPECT_TRUE(answered) << "the checkpoint waited for the command";
        EXPECT_FALSE(LeaveRequested()) << "a checkpoint ended the command";
    } else {
        manager.Send("checkpoint");
    }
    ASSERT_TRUE(manager.WaitForLine("checkpoint-complete", mark));
    EXPECT_EQ(manager.Since(mark),
              (std::vector<std::string>{"save-yourself-done success=1", "checkpoint-complete"}));
    EXPECT_EQ(dialog.endSessionQueries, 0);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    EXPECT_FALSE(SessionHasEnded());

    // The next log-out is still one.
    const std::size_t next = manager.Mark();
    manager.Send("logout");
    ASSERT_TRUE(manager.WaitForLine("shutdown-cancelled-complete", next));
    EXPECT_EQ(dialog.endSessionQueries, 1);
}

INSTANTIATE_TEST_SUITE_P(SessionManagerTest, Checkpoint,
                         ::testing::Values(CheckpointCase{"BetweenCommands", false},
                                           CheckpointCase{"DuringACommand", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A log-out and a stop signal that come together (here during one command, in either order)
// get one question, whose answer holds for both.
struct TogetherCase {
    const char* name;
    bool signalFirst;
};

void PrintTo(const TogetherCase& c, std::ostream* out) {
    *out << c.name;
}

class LogOutAndStopSignal : public SessionManagerTest,
                            public ::testing::WithParamInterface<TogetherCase> {};

TEST_P(LogOutAndStopSignal, AskOneQuestion) {
    const std::size_t mark = manager.Mark();
    {
        BusyScope busy;
        if (GetParam().signalFirst) {
            raise(SIGTERM);
        }
        SendDuringCommand(manager, "logout");
        if (!GetParam().signalFirst) {
            raise(SIGTERM);
            ASSERT_TRUE(kvtest::RunPendingEvents());  // the signal's pipe is read meanwhile
        }
    }
    ASSERT_TRUE(manager.WaitForLine("shutdown-cancelled-complete", mark));
    bool sentinel = false;
    QTimer::singleShot(0, [&] { sentinel = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentinel; }));
    EXPECT_EQ(dialog.endSessionQueries, 1);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    EXPECT_TRUE(Recorded(manager.Since(mark), "interact-done cancel-shutdown=1"));

    // A request that comes after the answer is asked again.
    raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.endSessionQueries == 2; }));
}

INSTANTIATE_TEST_SUITE_P(SessionManagerTest, LogOutAndStopSignal,
                         ::testing::Values(TogetherCase{"SignalFirst", true},
                                           TogetherCase{"LogOutFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program may end before a log-out held during a command is read (a stop signal answered
// first, say): the request still waiting is answered on the way out, without a question.
TEST_F(SessionManagerTest, AHeldLogOutIsAnsweredOnTheWayOut) {
    const std::size_t mark = manager.Mark();
    {
        BusyScope busy;
        SendDuringCommand(manager, "logout");
    }
    // As the application's end does, before the held log-out is asked.
    if (g_ownXsmp) {
        LeaveXsmpSessionManager();
    } else {
        AnswerUnreadSaveRequests();
    }
    ASSERT_TRUE(manager.WaitForLine("save-yourself-done", mark, false));
    const std::vector<std::string> events = manager.Since(mark);
    EXPECT_TRUE(Recorded(events, "save-yourself-done success=1"));
    EXPECT_FALSE(Recorded(events, "interact-request"));
    EXPECT_EQ(dialog.endSessionQueries, 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    kvtest::RequireOneTestPerProcess("session_manager_tests");
    std::vector<char*> arguments(argv, argv + argc);
    std::erase_if(arguments, [](const char* argument) {
        g_ownXsmp = g_ownXsmp || std::string(argument) == "--own-xsmp";
        return std::string(argument) == "--own-xsmp";
    });
    argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    if (!g_ownXsmp && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "session_manager_tests: needs an X display (DISPLAY)\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/kv-sm-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        return 1;
    }
    const std::string socket = std::string(folder) + "/sm";
    int status = 1;
    {
        TestSessionManager manager;
        g_manager = &manager;
        if (!manager.Start(socket) || !manager.WaitForLine("listening ", 0, false)) {
            std::fprintf(stderr, "the test session manager did not start\n");
        } else {
            const std::string listening = manager.Events().front();
            setenv("SESSION_MANAGER", listening.substr(std::string("listening ").size()).c_str(),
                   1);
            // No authentication data: the test manager lets clients in without it.
            setenv("ICEAUTHORITY", (std::string(folder) + "/none").c_str(), 1);
            setenv("QT_QPA_PLATFORM", g_ownXsmp ? "offscreen" : "xcb", 1);
            QApplication application(argc, argv);
            status = RUN_ALL_TESTS();
        }
        g_manager = nullptr;
    }
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return status;
}
