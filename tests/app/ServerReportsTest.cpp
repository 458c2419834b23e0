// News that comes outside Start and Stop: a start that failed says why, with the last lines
// the server program wrote into its own file, and a stop whose wait was left measures the
// server again when its program ends. Either sets the status line alone: the edit boxes keep
// what the user typed. A stop whose wait was left is not run a second time at exit, and decides
// what the exit asks.
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "InIsolate.h"
#include "PanelDialogFixture.h"
#include "Poll.h"
#include "ProcessTable.h"
#include "ScratchFiles.h"
#include "ServerWrappers.h"
#include "TestServer.h"

namespace fs = std::filesystem;

namespace {

int ThreadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

class ServerReports : public PanelDialogTest {
protected:
    void SetUp() override {
        PanelDialogTest::SetUp();
        setenv("XDG_STATE_HOME", (m_folder / "state").c_str(), 1);
    }
    std::string OutputFile() const { return m_folder / "state/korvander/server-output.log"; }

    // A program that says it started, waits for the test's go, then runs `rest`.
    std::string WriteWaiting(const std::string& name, const std::string& rest) {
        const std::string path = m_folder / name;
        return kvtest::WriteScript(path, "touch '" + path + ".started'\nwhile [ ! -e '" + path +
                                             ".go' ]; do sleep 0.01; done\n" + rest);
    }
    static void Go(const std::string& program) {
        ASSERT_TRUE(kvtest::WaitForFile(program + ".started"));
        kvtest::WriteFile(program + ".go", "");
    }

    void WaitForBoxes(std::size_t count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.Boxes().size() >= count; }, 30000))
            << m_boxes.Boxes().size() << " boxes";
    }
};

TEST_F(ServerReports, AFailedStartEndsWithTheLastLinesTheProgramWrote) {
    const std::string aria =
        "2026-12-15 20:00:01 0 [ERROR] mariadbd: Can't lock aria control file "
        "'/var/lib/mysql/aria_log_control' for exclusive use, error: 11. Will retry for 0 "
        "seconds";
    const std::string longLine(1000, 'y');
    const struct {
        const char* name;
        std::string body;
        int exitStatus;
        std::string shown;  // after the blank line; empty: the box has none
    } cases[] = {
        {"the server's own error lines",
         "echo starting\necho \"" + aria +
             "\" >&2\necho >&2\necho '[ERROR] Aborting' >&2\nexit 1\n",
         1, "starting\n" + aria + "\n[ERROR] Aborting"},
        {"only the last three lines", "seq 1 10000\nexit 2\n", 2, "9998\n9999\n10000"},
        {"controls left out",
         "printf '\\033[31m[ERROR] red\\033[0m \\342\\200\\256reversed\\n\\n\\n'\nexit 1\n", 1,
         "[ERROR] red reversed"},
        {"a long line shows its end", "echo " + longLine + "END\nexit 1\n", 1,
         "..." + std::string(294, 'y') + "END"},
        {"a last line beyond what is read shows its end",
         "printf '%05000d' 0 | tr 0 y\necho END\nexit 1\n", 1,
         "..." + std::string(294, 'y') + "END"},
        {"line separators left out",
         "printf 'one\\342\\200\\250two\\342\\200\\251three\\n'\nexit 1\n", 1, "onetwothree"},
        {"nothing written", "exit 1\n", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        theApp.m_nServerRunning = 0;
        theApp.m_strServerPath = kvtest::WriteScript(m_folder / "mysqld", c.body);
        theApp.StartServer();
        WaitForBoxes(1);
        std::string expected = "The server program " +
                               kvtest::InIsolate(theApp.m_strServerPath.str()) +
                               " ended with exit status " + std::to_string(c.exitStatus) + ".";
        if (!c.shown.empty()) {
            expected += "\n\n" + c.shown;
        }
        EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{expected});
    }
}

// Its own file: private, made anew at each start, never written through a link put there.
TEST_F(ServerReports, TheServerOutputFileIsPrivateAndMadeAnewAtEachStart) {
    const std::string victim = m_folder / "victim";
    kvtest::WriteFile(victim, "kept\n");
    fs::create_directories(fs::path(OutputFile()).parent_path());
    for (const char* folder : {"state", "state/korvander"}) {
        fs::permissions(m_folder / folder, fs::perms::owner_all);  // private, or it is not used
    }
    fs::create_symlink(victim, OutputFile());
    for (const char* said : {"first", "second"}) {
        SCOPED_TRACE(said);
        theApp.m_nServerRunning = 0;
        theApp.m_strServerPath =
            kvtest::WriteScript(m_folder / "mysqld", std::string("echo ") + said + "\n");
        const std::string written = std::string(said) + "\n";
        theApp.StartServer();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return kvtest::ReadFile(OutputFile()) == written; }, 30000));
        struct stat info {};
        ASSERT_EQ(lstat(OutputFile().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(kvtest::ReadFile(victim), "kept\n");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The report of a failed start changes the status line, and leaves alone what the user typed.
TEST_F(ServerReports, AFailedStartsReportKeepsTheTypedPaths) {
    m_serverProgram = WriteWaiting("failing-mysqld", "echo 'no luck' >&2\nexit 1\n");
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    Click(IDC_START_SERVER);
    EXPECT_EQ(StatusLine(), "The MySql Server is running");
    Type(IDC_SERVER_PATH, "/typed/but/not/saved");
    Type(IDC_ADMIN_PATH, "/typed/admin");
    Go(m_serverProgram);
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"The server program " + kvtest::InIsolate(m_serverProgram) +
                                       " ended with exit status 1.\n\nno luck"});
    EXPECT_EQ(StatusLine(), "The MySql Server is not running");
    EXPECT_EQ(Shown(IDC_SERVER_PATH), "/typed/but/not/saved");
    EXPECT_EQ(Shown(IDC_ADMIN_PATH), "/typed/admin");
}

// The server program fails while the stop's question is open, and the user answers Cancel:
// no stop ran, so the failure is told after the question.
TEST_F(ServerReports, AFailureDuringACancelledStopQuestionIsToldAfterIt) {
    const int threadsBefore = ThreadCount();
    theApp.m_strServerPath = WriteWaiting("failing-mysqld", "exit 3\n");
    theApp.m_strAdminPath = m_adminProgram;
    theApp.StartServer();
    ASSERT_EQ(theApp.m_nServerRunning, 1);
    std::vector<std::string> asked;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& request) {
        asked.push_back(request.text);
        if (asked.size() == 1) {
            // While the question is open, the program ends and its end reaches the window:
            // the thread that collected it has posted it and gone.
            Go(theApp.m_strServerPath.str());
            EXPECT_TRUE(QTest::qWaitFor([&] { return ThreadCount() == threadsBefore; }, 30000));
            QCoreApplication::processEvents();
            return IDCANCEL;
        }
        return IDOK;
    });
    EXPECT_FALSE(theApp.StopServer(TRUE));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() >= 2; }, 30000));
    EXPECT_EQ(asked, (std::vector<std::string>{"Press OK to shutdown the MySQL server.",
                                               "The server program " +
                                                   kvtest::InIsolate(theApp.m_strServerPath.str()) +
                                                   " ended with exit status 3."}));
    EXPECT_TRUE(Runs(m_adminProgram).empty());
    EXPECT_EQ(theApp.m_nServerRunning, 0);
}

// What a held administration program does once the test lets it go: it writes its pid and logs
// its run, then does `rest`.
std::string LoggedAdmin(const std::string& admin, const std::string& rest) {
    return "echo $$ > '" + admin + ".pid.new'\nmv '" + admin + ".pid.new' '" + admin +
           ".pid'\necho \"$0\" >> '" + admin + ".log'\n" + rest;
}

// When the held program of a left stop ends, relative to the close.
enum class LeftEnd {
    measuredBeforeTheClose,    // the dialog has measured the server after it
    unmeasuredBeforeTheClose,  // collected, but its news not yet handled by the window
    duringTheExitsWait,
    afterStopWaiting,  // the user leaves the exit's wait too
};

// Escape during the stop's wait: the administration program runs on, its stop confirmed. The
// exit never runs it a second time. Whatever the order of the program's end, the window's news
// of it and the close, the exit waits for a program still running in its own window, reports
// its failure as a failed stop, and asks its question only when the server, measured again,
// still runs. When the program ends in the dialog, the status line follows and the typed paths
// stay.
TEST_F(ServerReports, ALeftStopDecidesWhatTheExitDoesWhateverTheOrder) {
    kvtest::TestServer server;
    server.PointClientHere();
    const kvtest::ServerWrappers wrappers = kvtest::WriteServerWrappers(server, m_folder / "bin");
    const std::string refusal = "mysqladmin: connect to server at 'localhost' failed";
    const struct {
        const char* name;
        bool fails;
        LeftEnd end;
        bool asked;  // the exit's question, answered with Cancel
    } cases[] = {
        {"ends well, measured in the dialog", false, LeftEnd::measuredBeforeTheClose, false},
        {"ends well, its news not yet handled", false, LeftEnd::unmeasuredBeforeTheClose, false},
        {"fails, measured in the dialog", true, LeftEnd::measuredBeforeTheClose, true},
        {"ends well while the exit waits", false, LeftEnd::duringTheExitsWait, false},
        {"fails while the exit waits", true, LeftEnd::duringTheExitsWait, true},
        {"the exit's wait is left too", false, LeftEnd::afterStopWaiting, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        const std::string name = std::string(c.fails ? "failing" : "slow") + "-admin";
        const std::string admin = m_folder / name;
        for (const char* mark : {".started", ".go", ".pid"}) {
            fs::remove(admin + mark);
        }
        WriteWaiting(name,
                     LoggedAdmin(admin, c.fails ? "echo \"" + refusal + "\" >&2\nexit 1\n"
                                                : "exec '" + wrappers.adminProgram + "' \"$@\"\n"));
        fs::remove(admin + ".log");
        server.Start();
        WriteSettings(wrappers.serverProgram, admin);
        Open();
        ASSERT_EQ(StatusLine(), "The MySql Server is running");
        int measured = 0;
        const std::function<void()> statusLine = theApp.m_updateStatusLine;
        theApp.m_updateStatusLine = [&] {
            ++measured;
            statusLine();
        };

        QDialog* window = DialogTestAccess::Window(*m_dialog);
        QTimer escape;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (fs::exists(admin + ".started")) {
                escape.stop();
                QTest::keyClick(window, Qt::Key_Escape);
            }
        });
        escape.start(10);
        m_boxes.Answer(IDOK);
        Click(IDC_STOP_SERVER);
        EXPECT_EQ(StatusLine(), "The MySql Server is running") << "measured while it answers";
        Type(IDC_SERVER_PATH, "/typed/server");

        if (c.end == LeftEnd::measuredBeforeTheClose) {
            Go(admin);
            EXPECT_TRUE(QTest::qWaitFor([&] { return measured == 1; }, 30000));
            EXPECT_EQ(StatusLine(),
                      c.fails ? "The MySql Server is running" : "The MySql Server is not running");
            EXPECT_EQ(Shown(IDC_SERVER_PATH), "/typed/server");
        } else if (c.end == LeftEnd::unmeasuredBeforeTheClose) {
            Go(admin);
            ASSERT_TRUE(kvtest::WaitForFile(admin + ".pid"));
            const std::string process =
                "/proc/" + std::to_string(kvtest::ReadPidFile(admin + ".pid"));
            // Polled without handling the window's events, so that its news waits.
            EXPECT_TRUE(
                kvtest::PollUntil([&] { return !fs::exists(process); }, std::chrono::seconds(60)))
                << "the program was not collected";
            EXPECT_EQ(measured, 0);
            EXPECT_EQ(theApp.m_nServerRunning, 1) << "the counter is not the stale one";
        }
        m_dialog.reset();  // the dialog has ended; the exit follows

        // The exit's own window, once it shows, lets the program go or is left.
        bool windowShown = false;
        std::function<void()> look = [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* notice = qobject_cast<QDialog*>(top);
                if (notice != nullptr && notice->isVisible()) {
                    windowShown = true;
                    if (c.end == LeftEnd::afterStopWaiting) {
                        QTest::mouseClick(notice->findChild<QPushButton*>(), Qt::LeftButton);
                    } else {
                        Go(admin);
                    }
                    return;
                }
            }
            QTimer::singleShot(20, qApp, look);
        };
        const bool exitWaits =
            c.end == LeftEnd::duringTheExitsWait || c.end == LeftEnd::afterStopWaiting;
        if (exitWaits) {
            QTimer::singleShot(20, qApp, look);
        }
        const bool failureShown = c.fails && c.end == LeftEnd::duringTheExitsWait;
        if (failureShown) {
            m_boxes.Answer(IDOK);
        }
        if (c.asked) {
            m_boxes.Answer(IDCANCEL);
        }
        EXPECT_EQ(theApp.ExitInstance(), 0);
        EXPECT_EQ(windowShown, exitWaits);

        std::vector<std::string> boxes;
        if (failureShown) {
            boxes.push_back("The administration program " + kvtest::InIsolate(admin) +
                            " failed with exit status 1.\n\n" + refusal);
        }
        if (c.asked) {
            boxes.emplace_back("Press OK to shutdown the MySQL server.");
        }
        boxes.insert(boxes.begin(), "Press OK to shutdown the MySQL server.");  // Stop Server's
        EXPECT_EQ(m_boxes.Texts(), boxes);
        if (c.end == LeftEnd::afterStopWaiting) {
            Go(admin);
        }
        EXPECT_EQ(server.WaitUntilGone(std::chrono::seconds(c.fails ? 0 : 60)), !c.fails);
        EXPECT_EQ(kvtest::ReadLines(admin + ".log"), std::vector<std::string>{admin})
            << "the administration program ran a second time";
        server.Stop();
    }
}

}  // namespace
