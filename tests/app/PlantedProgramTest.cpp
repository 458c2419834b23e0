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
