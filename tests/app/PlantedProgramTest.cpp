// Programs another user planted in a folder that every user may write, under the default
// names or saved paths alike: Start Server, Stop Server and the stop at exit run none of them,
// say why in one box, and leave the counter as it was. Needs root to play that other user.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "InIsolate.h"
#include "OtherUser.h"
#include "PanelDialogFixture.h"
#include "ProcessTable.h"

namespace {

// A script that writes a program at `path` that leaves `path.ran` behind when it runs.
std::string MarkingProgramAt(const std::string& path) {
    return "printf '#!/bin/sh\\ntouch \"$0.ran\"\\n' > '" + path + "' && chmod 755 '" + path + "'";
}

class PlantedProgramTest : public PanelDialogTest {
protected:
    void SetUp() override {
        PanelDialogTest::SetUp();
        const std::string why = kvtest::WhyNoOtherUser();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        ::chmod(m_folder.Path().c_str(), 0755);
        std::filesystem::create_directory(m_shared);
        ::chmod(m_shared.c_str(), 01777);
    }

    // A program under `name` in the shared folder that leaves `name.ran` behind when it runs.
    std::string Plant(const std::string& name, bool byOtherUser) {
        std::string path = m_shared + "/" + name;
        kvtest::WriteScript(path, "touch \"$0.ran\"\n");
        ::chmod(path.c_str(), 0755);
        if (byOtherUser) {
            kvtest::GiveToOtherUser(path);
        }
        return path;
    }
    static bool Ran(const std::string& program) {
        return std::filesystem::exists(program + ".ran");
    }
    std::string Refusal(const std::string& kind, const std::string& program,
                        const std::string& action) const {
        return "The " + kind + " " + kvtest::InIsolate(program) + " was not " + action +
               ": it belongs to another user, in a folder that every user may write.";
    }

    std::string m_shared = m_folder / "shared";
};

TEST_F(PlantedProgramTest, SavedPathsToPlantedProgramsRunNothing) {
    theApp.m_strServerPath = Plant("mysqld", true);
    theApp.m_strAdminPath = Plant("mysqladmin", true);

    theApp.StartServer();
    EXPECT_TRUE(kvtest::ChildStates().empty()) << "a program was started";
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{Refusal(
                                   "server program", theApp.m_strServerPath.str(), "started")});
    EXPECT_EQ(theApp.m_nServerRunning, 0);

    m_boxes.Clear();
    theApp.m_nServerRunning = 1;
    EXPECT_TRUE(theApp.StopServer(TRUE));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{Refusal(
                                   "administration program", theApp.m_strAdminPath.str(), "run")})
        << "the refusal is the stop's one box: no question first";
    EXPECT_EQ(theApp.m_nServerRunning, 1);

    m_boxes.Clear();
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{Refusal(
                                   "administration program", theApp.m_strAdminPath.str(), "run")});
    EXPECT_EQ(theApp.m_nServerRunning, 1);

    EXPECT_TRUE(kvtest::ChildStates().empty()) << "a program was started";
    EXPECT_FALSE(Ran(theApp.m_strServerPath.str()));
    EXPECT_FALSE(Ran(theApp.m_strAdminPath.str()));
}

// Started in the shared folder with no settings file, the dialog shows the default names
// there: Start Server refuses the planted one, and the status line still says not running.
TEST_F(PlantedProgramTest, TheDefaultPathsInASharedFolderRunNothingPlanted) {
    theApp.m_strWorkDir = m_shared;
    theApp.m_strBinDir = m_shared;
    const std::string server = Plant("mysqld", true);
    Open();
    ASSERT_EQ(Shown(IDC_SERVER_PATH), server);
    Click(IDC_START_SERVER);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{Refusal("server program", server, "started")});
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    EXPECT_EQ(StatusLine(), "The MySql Server is not running");
}

// The administration program is missing when Stop Server asks; while the question is open,
// another user plants it. The stop's start checks again: nothing runs, and one box says why.
// A program still missing after the question gives the box of a program that cannot be run.
TEST_F(PlantedProgramTest, StopChecksAgainAfterItsQuestion) {
    const struct {
        const char* name;
        bool planted;
        std::string (*told)(const std::string& program);
    } cases[] = {
        {"planted while the question is open", true,
         [](const std::string& program) {
             return "The administration program " + kvtest::InIsolate(program) +
                    " was not run: it belongs to another user, in a folder that every user "
                    "may write.";
         }},
        {"still missing after the question", false,
         [](const std::string& program) {
             return "The administration program " + kvtest::InIsolate(program) +
                    " could not be run: No such file or directory.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string admin = m_shared + "/mysqladmin-" + (c.planted ? "planted" : "missing");
        theApp.m_strAdminPath = admin;
        theApp.m_nServerRunning = 1;
        std::vector<std::string> asked;
        SetMessageBoxAnswerer([&](const MessageBoxRequest& request) {
            asked.push_back(request.text);
            if (asked.size() == 1 && c.planted) {
                EXPECT_TRUE(kvtest::RunAsOtherUser(MarkingProgramAt(admin)));
            }
            return IDOK;
        });
        EXPECT_TRUE(theApp.StopServer(TRUE));
        EXPECT_EQ(asked, (std::vector<std::string>{"Press OK to shutdown the MySQL server.",
                                                   c.told(admin)}));
        EXPECT_TRUE(kvtest::ChildStates().empty()) << "a program was started";
        EXPECT_FALSE(Ran(admin));
        EXPECT_EQ(theApp.m_nServerRunning, 0) << "the counter follows a probe (no server here)";
    }
}

// Programs of our own in the same sticky folder run as always.
TEST_F(PlantedProgramTest, OurOwnProgramsInAStickyFolderRun) {
    theApp.m_strServerPath = Plant("mysqld", false);
    theApp.m_strAdminPath = Plant("mysqladmin", false);
    theApp.StartServer();
    EXPECT_EQ(theApp.m_nServerRunning, 1);
    EXPECT_TRUE(kvtest::WaitForFile(theApp.m_strServerPath.str() + ".ran"));
    EXPECT_TRUE(theApp.StopServer(FALSE));
    EXPECT_TRUE(Ran(theApp.m_strAdminPath.str()));
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

}  // namespace
