// Starting and stopping a real MariaDB server through the wrapper programs the user would
// name in the dialog, and the probe that decides the status line.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "AppTest.h"
#include "ClientSocket.h"
#include "InIsolate.h"
#include "PendingEvents.h"
#include "ProcessTable.h"
#include "RecordedBoxes.h"
#include "ScratchFiles.h"
#include "ServerWrappers.h"
#include "SilentSocket.h"
#include "TestServer.h"
#include "Widgets.h"
#include "app/ServerProbe.h"
#include "platform/qt/DialogTestAccess.h"
#include "platform/qt/SessionEndSources.h"
#include "ui/PanelDlg.h"

namespace {

using kvtest::ServerWrappers;

// This process's threads, by id.
std::set<std::string> Threads() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(task.path().filename());
    }
    return ids;
}

// What `after` has that `before` has not.
std::set<std::string> Added(const std::set<std::string>& before,
                            const std::set<std::string>& after) {
    std::set<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    return added;
}

bool Gone(const std::set<std::string>& threads) {
    return std::none_of(threads.begin(), threads.end(), [](const std::string& id) {
        return std::filesystem::exists("/proc/self/task/" + id);
    });
}
using kvtest::TestServer;

class ServerControl : public kvtest::AppTest<> {
protected:
    void SetUp() override {
        m_server.PointClientHere();
        m_wrappers = kvtest::WriteServerWrappers(m_server, m_folder.Path() + "/bin dir");
        theApp.m_strServerPath = m_wrappers.serverProgram;
        theApp.m_strAdminPath = m_wrappers.adminProgram;
    }

    void StartThroughApp() {
        theApp.StartServer();
        ASSERT_TRUE(m_server.WaitUntilAnswering()) << m_server.Diagnostics();
    }

    TestServer m_server;
    ServerWrappers m_wrappers;
    RecordedBoxes m_boxes;
};

TEST_F(ServerControl, ProbeSeesTheServerUpAndDown) {
    EXPECT_FALSE(ProbeServer());
    m_server.Start();
    EXPECT_TRUE(ProbeServer());
    m_server.Stop();
    EXPECT_FALSE(ProbeServer());
}

TEST_F(ServerControl, ProbeTakesARefusedDefaultUserAsNotRunning) {
    m_server.Start();
    // The library's default user is the login name; give every such account a password.
    const std::string user = getenv("USER") != nullptr ? getenv("USER") : "root";
    m_server.Execute("CREATE USER IF NOT EXISTS '" + user + "'@'localhost'");
    m_server.Execute("ALTER USER '" + user + "'@'localhost' IDENTIFIED BY 'not-empty'");
    EXPECT_FALSE(ProbeServer());
}

// Without its own limit the library waits for such a server for ever; both the start-up
// probe and the one after a failed stop give up and count the server as not running.
TEST_F(ServerControl, ProbeGivesUpOnASocketThatNeverAnswers) {
    const std::string path = m_folder.Path() + "/silent.sock";
    SilentSocket silent(path);
    kvtest::PointClientAt(path);
    const auto bound = std::chrono::seconds(15);  // the limit is a few seconds; this is slack

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeServer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);

    theApp.m_strAdminPath = kvtest::WriteScript(m_folder / "failing-admin", "exit 1\n");
    theApp.m_nServerRunning = 1;
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(theApp.StopServer(FALSE));
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

// mysqladmin begins some reports with blank lines and rings the bell.
TEST_F(ServerControl, AdminErrorLinesAreShownAfterLeadingBlankLinesWithoutControls) {
    theApp.m_strAdminPath = kvtest::WriteScript(
        m_folder / "noisy-admin",
        "printf '\\n\\n\\a\\nmysqladmin: connect failed\\a\\r\\n' >&2\nexit 1\n");
    theApp.m_nServerRunning = 1;
    EXPECT_TRUE(theApp.StopServer(FALSE));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const std::string& text = m_boxes.Boxes()[0].text;
    EXPECT_EQ(text.substr(text.find("\n\n")), "\n\nmysqladmin: connect failed") << text;
}

TEST_F(ServerControl, StartRunsTheServerProgramOnceWithItsPathAlone) {
    StartThroughApp();
    theApp.StartServer();
    EXPECT_EQ(theApp.m_nServerRunning, 1);
    ASSERT_EQ(m_wrappers.ServerStarts(), 1u);
    EXPECT_EQ(ServerWrappers::Runs(m_wrappers.serverLog)[0], m_wrappers.serverProgram + " ");

    // Detached: not in our session, so a closed terminal does not reach it (that it outlives
    // the program that started it is shown by the process tests).
    const kvtest::ProcessInfo server = kvtest::ReadProcess(kvtest::ReadPidFile(m_server.PidFile()));
    EXPECT_NE(server.session, getsid(0));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(ServerControl, StopAsksThenRunsTheAdminProgramAndWaits) {
    StartThroughApp();
    m_boxes.Answer(IDOK);
    EXPECT_TRUE(theApp.StopServer(TRUE));

    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Press OK to shutdown the MySQL server.");
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(ServerWrappers::Runs(m_wrappers.adminLog),
              std::vector<std::string>{m_wrappers.adminProgram + " -u root shutdown"});
    EXPECT_FALSE(ProbeServer()) << "StopServer returned before the shutdown completed";
    EXPECT_EQ(theApp.m_nServerRunning, 0);
}

TEST_F(ServerControl, CancelRunsNothing) {
    StartThroughApp();
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(theApp.StopServer(TRUE));
    EXPECT_TRUE(ServerWrappers::Runs(m_wrappers.adminLog).empty());
    EXPECT_EQ(theApp.m_nServerRunning, 1);
    EXPECT_TRUE(m_server.Answers());
}

TEST_F(ServerControl, NothingToStopMeansNoQuestion) {
    EXPECT_TRUE(theApp.StopServer(TRUE));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(ServerWrappers::Runs(m_wrappers.adminLog).empty());
}

TEST_F(ServerControl, MissingServerProgramIsReportedAndNotCounted) {
    theApp.m_strServerPath = m_folder.Path() + "/no such/mysqld";
    theApp.StartServer();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find(m_folder.Path() + "/no such/mysqld"), std::string::npos);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(theApp.m_nServerRunning, 0);
}

// A failed shutdown is reported with its exit status and its error output; whether the
// server still counts as running is asked of the server itself.
TEST_F(ServerControl, FailingAdminProgramIsReportedAndTheCounterFollowsAProbe) {
    theApp.m_strAdminPath = kvtest::WriteScript(
        m_folder / "failing-admin", "echo \"Access denied for user 'root'\" >&2\nexit 3\n");
    struct {
        bool serverUp;
        int counterAfter;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverUp ? "server up" : "server down");
        m_boxes.Clear();
        if (c.serverUp) {
            m_server.Start();
        } else {
            m_server.Stop();
        }
        theApp.m_nServerRunning = 1;
        EXPECT_TRUE(theApp.StopServer(FALSE));
        EXPECT_EQ(m_boxes.Boxes().size(), 1u);
        const std::string text = m_boxes.Boxes().empty() ? "" : m_boxes.Boxes()[0].text;
        EXPECT_NE(text.find(theApp.m_strAdminPath.str()), std::string::npos) << text;
        EXPECT_NE(text.find("exit status 3"), std::string::npos) << text;
        EXPECT_NE(text.find("Access denied for user 'root'"), std::string::npos) << text;
        EXPECT_EQ(theApp.m_nServerRunning, c.counterAfter);
    }
}

// The program is run directly: no shell ever sees its path.
TEST_F(ServerControl, OddPathsReachTheChildAsOneArgument) {
    const std::string dir = m_folder.Path() + "/it's a \"dir\"; $(touch pwned) `touch pwned`";
    std::filesystem::create_directories(dir);
    const std::string recorder = dir + "/mysql*d %s";
    // Written aside and renamed, so that the file appears whole.
    kvtest::WriteScript(
        recorder, "printf '%s\\n%s\\n' \"$0\" \"$#\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n");

    theApp.m_strServerPath = recorder;
    theApp.m_strAdminPath = recorder;
    theApp.StartServer();
    ASSERT_TRUE(kvtest::WaitForFile(recorder + ".args"));
    EXPECT_EQ(kvtest::ReadFile(recorder + ".args"), recorder + "\n0\n");

    std::filesystem::remove(recorder + ".args");
    theApp.StopServer(FALSE);
    EXPECT_EQ(kvtest::ReadFile(recorder + ".args"), recorder + "\n3\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

TEST_F(ServerControl, TwentyCyclesLeaveNoZombieAndNoDescriptor) {
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    for (int cycle = 0; cycle < 20; ++cycle) {
        StartThroughApp();
        ASSERT_TRUE(theApp.StopServer(FALSE));
        ASSERT_EQ(theApp.m_nServerRunning, 0);
        ASSERT_TRUE(m_server.WaitUntilGone());
    }
    EXPECT_EQ(m_wrappers.ServerStarts(), 20u);
    EXPECT_EQ(kvtest::OpenDescriptorCount(), descriptorsBefore);
    // The last server may have ended a moment ago; it is collected at once, not left.
    EXPECT_TRUE(
        kvtest::PollUntil([] { return kvtest::ZombieChildren() == 0; }, std::chrono::seconds(10)))
        << kvtest::ZombieChildren() << " zombies are left";
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The server program Korvander started ends on its own while nothing stops it: a failure is
// told once, and the counter then follows the server itself; a wrapper that started the server
// and ended well changes nothing.
TEST_F(ServerControl, AServerProgramThatEndsIsReportedOnlyWhenItFailed) {
    const struct {
        const char* name;
        std::string body;
        const char* told;  // null: no box
        int counterAfter;
    } cases[] = {
        {"exit status", "exit 1\n", "ended with exit status 1.", 0},
        {"signal", "kill -9 $$\n", "was ended by signal 9.", 0},
        {"wrapper leaving the server running",
         "\"" + m_wrappers.serverProgram + "\" </dev/null >/dev/null 2>&1 &\nexit 0\n", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        theApp.m_nServerRunning = 0;
        theApp.m_strServerPath = kvtest::WriteScript(m_folder / c.name, c.body);
        const std::set<std::string> threadsBefore = Threads();
        theApp.StartServer();
        const std::set<std::string> collector = Added(threadsBefore, Threads());
        EXPECT_EQ(theApp.m_nServerRunning, 1) << "counted as running once started";
        if (c.told != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !m_boxes.Boxes().empty(); }, 10000));
        } else {
            EXPECT_TRUE(m_server.WaitUntilAnswering()) << m_server.Diagnostics();
        }
        // The thread that collected the program has handed its end to the window's thread
        // once it is gone; then the box that end brings, a second one or a late one, shows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Gone(collector); }, 10000));
        EXPECT_TRUE(kvtest::RunPendingEvents());
        if (c.told == nullptr) {
            EXPECT_TRUE(m_boxes.Boxes().empty());
        } else {
            EXPECT_EQ(m_boxes.Texts(),
                      std::vector<std::string>{"The server program " +
                                               kvtest::InIsolate(theApp.m_strServerPath.str()) +
                                               " " + c.told});
        }
        EXPECT_EQ(theApp.m_nServerRunning, c.counterAfter);
    }
}

// While Stop Server waits, Escape on the window ends the wait: no box, the counter follows
// the server, and the administration program ends on its own and is collected. The program
// runs until the test lets it go on, so the Escape, pressed once it has started, comes while
// the stop waits for it.
TEST_F(ServerControl, EscapeLeavesTheStopsWaitAndTheProgramIsCollectedWhenItEnds) {
    const std::string done = m_folder.Path() + "/admin-done";
    const std::string pidFile = m_folder.Path() + "/admin.pid";
    const std::string goOn = m_folder.Path() + "/admin-go-on";
    // It goes on by itself after a minute, so that a stop that ignores the Escape fails the
    // test instead of hanging it.
    theApp.m_strAdminPath = kvtest::WriteScript(
        m_folder / "slow-admin",
        "echo $$ > '" + pidFile + ".new'\nmv '" + pidFile + ".new' '" + pidFile +
            "'\nfor i in $(seq 600); do [ -e '" + goOn +
            "' ] && break; sleep 0.1; done\necho 'written after the wait was left' >&2\ntouch '" +
            done + "'\n");
    const struct {
        bool serverUp;
        int counterAfter;
    } cases[] = {{true, 1}, {false, 0}};
    QWidget window;
    window.show();
    int measured = 0;  // the program's end measures the server again, on the status line
    theApp.m_updateStatusLine = [&measured] { ++measured; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverUp ? "server up" : "server down");
        measured = 0;
        for (const std::string& file : {done, pidFile, goOn}) {
            std::filesystem::remove(file);
        }
        if (c.serverUp) {
            m_server.Start();
        } else {
            m_server.Stop();
        }
        const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
        theApp.m_nServerRunning = 1;
        // Looks, between the slices of the stop's wait, whether the program has started.
        QTimer pressOnceStarted;
        QObject::connect(&pressOnceStarted, &QTimer::timeout, [&] {
            if (std::filesystem::exists(pidFile)) {
                pressOnceStarted.stop();
                QTest::keyClick(&window, Qt::Key_Escape);
            }
        });
        pressOnceStarted.start(10);
        EXPECT_TRUE(theApp.StopServer(FALSE));
        EXPECT_FALSE(pressOnceStarted.isActive()) << "the stop ended before the program started";
        EXPECT_FALSE(std::filesystem::exists(done)) << "the stop waited for the program's end";
        EXPECT_TRUE(m_boxes.Boxes().empty());
        EXPECT_EQ(theApp.m_nServerRunning, c.counterAfter);

        kvtest::WriteFile(goOn, "");
        EXPECT_TRUE(kvtest::WaitForFile(done)) << "the program did not end on its own";
        const std::string process = "/proc/" + std::to_string(kvtest::ReadPidFile(pidFile));
        EXPECT_TRUE(kvtest::PollUntil([&] { return !std::filesystem::exists(process); },
                                      std::chrono::seconds(10)))
            << "the program was not collected";
        EXPECT_TRUE(QTest::qWaitFor([&] { return measured == 1; }, 10000))
            << "the program's end was not measured";
        EXPECT_EQ(theApp.m_nServerRunning, c.counterAfter);
        EXPECT_TRUE(
            kvtest::PollUntil([&] { return kvtest::OpenDescriptorCount() == descriptorsBefore; },
                              std::chrono::seconds(10)))
            << "descriptors are left open";
    }
}

// On the way out the dialog has gone: the wait for a program that hangs shows a window naming
// it, and that window's button, or a stop signal, ends the wait; the program runs on.
TEST_F(ServerControl, AtExitTheWaitShowsAWindowAndCanBeStopped) {
    InstallSessionEndHandling();
    const std::string pidFile = m_folder.Path() + "/admin.pid";
    theApp.m_strAdminPath = kvtest::WriteScript(m_folder / "hanging-admin",
                                                "echo $$ > '" + pidFile + "'\nexec sleep 20\n");
    const struct {
        const char* name;
        void (*stop)(QDialog& notice);
    } cases[] = {
        {"button",
         [](QDialog& notice) {
             QTest::mouseClick(notice.findChild<QPushButton*>(), Qt::LeftButton);
         }},
        {"stop signal", [](QDialog&) { raise(SIGTERM); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(pidFile);
        m_boxes.Clear();
        theApp.m_nServerRunning = 1;
        std::string shown;
        std::function<void()> look = [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* notice = qobject_cast<QDialog*>(window);
                if (notice != nullptr && notice->isVisible()) {
                    shown = notice->findChild<QLabel*>()->text().toStdString();
                    c.stop(*notice);
                    return;
                }
            }
            QTimer::singleShot(50, qApp, look);
        };
        QTimer::singleShot(50, qApp, look);
        EXPECT_EQ(theApp.ExitInstance(), 0);

        EXPECT_EQ(m_boxes.Texts(),
                  std::vector<std::string>{"Press OK to shutdown the MySQL server."});
        EXPECT_EQ(shown, "app_tests is waiting for the administration program " +
                             kvtest::InIsolate(theApp.m_strAdminPath.str()) +
                             " to shut down the MySQL server.");
        if (!kvtest::WaitForFile(pidFile)) {
            ADD_FAILURE() << "the administration program did not run";
            continue;
        }
        const pid_t admin = kvtest::ReadPidFile(pidFile);
        EXPECT_EQ(kill(admin, 0), 0) << "the administration program did not run on";
        kill(admin, SIGKILL);
    }
}

// While Stop Server waits in the shown dialog, a band in it names the administration program
// and says how to stop waiting, as a screen reader reads it; it goes when the wait ends.
TEST_F(ServerControl, TheStopsWaitSaysInTheDialogWhatItWaitsForAndHowToLeave) {
    const std::string pidFile = m_folder.Path() + "/admin.pid";
    theApp.m_strAdminPath = kvtest::WriteScript(m_folder / "hanging-admin",
                                                "echo $$ > '" + pidFile + "'\nexec sleep 20\n");
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    QWidget* window = DialogTestAccess::Window(dialog);
    theApp.m_nServerRunning = 1;
    QStringList band;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (band.isEmpty()) {
            band = kvtest::ReadableTexts(window, QStringLiteral("Esc"));
            if (!band.isEmpty()) {
                QTest::keyClick(window, Qt::Key_Escape);
            }
        }
    });
    reader.start(0);
    EXPECT_TRUE(theApp.StopServer(FALSE));
    reader.stop();
    kill(kvtest::ReadPidFile(pidFile), SIGKILL);

    EXPECT_EQ(band, QStringList{QString::fromUtf8(
                        "Waiting for \u2068hanging-admin\u2069 to shut down the server. Press Esc "
                        "to stop waiting.")});
    EXPECT_TRUE(kvtest::ReadableTexts(window, QStringLiteral("Esc")).isEmpty())
        << "the band outlived the wait";
}

}  // namespace
