// The server commands from the real (offscreen) dialog: the start-up probe against a server
// that never answers, what runs while a box of Stop Server is open, and which program Start
// runs when the settings cannot be saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "PanelDialogFixture.h"
#include "PendingEvents.h"
#include "SilentSocket.h"
#include "platform/Command.h"
#include "platform/ScriptedAnswers.h"
#include "platform/qt/DialogTestAccess.h"
#include "platform/qt/SessionEndSources.h"
#include "ui/PanelDlg.h"

namespace {

class ServerCommands : public PanelDialogTest {};

TEST_F(ServerCommands, WindowAppearsNotRunningAgainstAServerThatNeverAnswers) {
    const std::string socket = m_folder.File("silent.sock");
    SilentSocket silent(socket);
    kvtest::PointClientAt(socket);
    Open();
    EXPECT_EQ(StatusLine().toStdString(), "The MySql Server is not running");
    EXPECT_TRUE(DialogTestAccess::Window(*m_dialog)->isVisible());
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The window manager or a `kill` may ask us to end while Stop's failure box is open: the
// question waits until the stop is over instead of running a second stop on top of the box.
TEST_F(ServerCommands, AStopSignalDuringTheFailureBoxIsAnsweredAfterTheStop) {
    InstallSessionEndHandling();
    const std::string admin = WriteRecorder("mysqladmin", "echo 'cannot connect' >&2\nexit 1\n");
    WriteSettings(m_serverProgram, admin);
    Open();
    ASSERT_TRUE(m_boxes.Boxes().empty());
    theApp.m_nServerRunning = 1;

    std::vector<std::string> boxes;
    bool inFailureBox = false;
    std::vector<std::string> openedInsideTheFailureBox;
    std::size_t adminRunsDuringTheBox = 0;
    bool endedDuringTheBox = false;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        if (inFailureBox) {
            openedInsideTheFailureBox.push_back(request.text);
            return IDCANCEL;
        }
        if (request.text.rfind("The administration program", 0) == 0) {
            // The box's own event loop, which receives the signal. Raised on this thread, it
            // is in its pipe before the sentinel.
            inFailureBox = true;
            raise(SIGTERM);
            EXPECT_TRUE(kvtest::RunPendingEvents());
            inFailureBox = false;
            adminRunsDuringTheBox = Runs(admin).size();
            endedDuringTheBox = DialogTestAccess::EndCode(*m_dialog).has_value();
        }
        return IDOK;
    });

    Click(IDC_STOP_SERVER);
    // The deferred question is answered after the stop; any stray event runs as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DialogTestAccess::EndCode(*m_dialog).has_value(); }));
    EXPECT_TRUE(kvtest::RunPendingEvents());
    SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
        ADD_FAILURE() << "message box after the test's boxes were checked: " << request.text;
        return IDCANCEL;
    });

    EXPECT_TRUE(openedInsideTheFailureBox.empty())
        << "a box opened on top of the failure box: " << openedInsideTheFailureBox.front();
    EXPECT_EQ(adminRunsDuringTheBox, 1u);
    EXPECT_FALSE(endedDuringTheBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Press OK to shutdown the MySQL server.");
    EXPECT_EQ(Runs(admin).size(), 1u) << "the stop ran again";
    // Not running by the probe after the failure, so the question that followed ended us.
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    EXPECT_EQ(DialogTestAccess::EndCode(*m_dialog), IDCANCEL);
    EXPECT_FALSE(IsBusy());
}

// A settings file that another program holds and that may not be written: the choice made
// with Browse cannot be saved, yet Start runs the program the dialog shows.
TEST_F(ServerCommands, StartRunsTheBrowsedProgramWhenTheSettingsCannotBeSaved) {
    const std::string oldServer = m_serverProgram;
    const std::string newServer = m_otherServerProgram;
    WriteSettings(oldServer, m_adminProgram);
    const std::string settings = m_folder.File("MySqlSettings.txt");
    const std::string before = m_folder.Read("MySqlSettings.txt");
    Open();
    ASSERT_TRUE(m_boxes.Boxes().empty());
    chmod(settings.c_str(), 0444);
    const int holder = open(settings.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text;
        return IDOK;
    });
    SetFileDialogAnswerer([&](const FileDialogRequest&) {
        return FileDialogAnswer{true, newServer};
    });
    Click(IDC_BROWSE_SERVER);
    Click(IDC_START_SERVER);
    close(holder);

    EXPECT_EQ(WaitForRuns(newServer, 1).size(), 1u);
    EXPECT_TRUE(Runs(oldServer).empty());
    EXPECT_EQ(m_folder.Read("MySqlSettings.txt"), before);
    EXPECT_EQ(theApp.m_nServerRunning, 1);
}

}  // namespace
