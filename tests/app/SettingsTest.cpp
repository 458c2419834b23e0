#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "AppTest.h"
#include "RecordedBoxes.h"
#include "platform/qt/CommandFailure.h"
#include "ui/PanelDlg.h"

namespace {

const char kFile[] = "MySqlSettings.txt";

class Settings : public kvtest::AppTest<> {
protected:
    void SetUp() override {
        theApp.m_strServerPath = "committed-server";
        theApp.m_strAdminPath = "committed-admin";
    }

    RecordedBoxes m_boxes;
};

struct LoadCase {
    const char* name;
    const char* onDisk;  // null: no file
    const char* server;
    const char* admin;
    const char* committedServer;
    const char* committedAdmin;
};

TEST_F(Settings, LoadTakesTwoLinesAndDefaultsTheRest) {
    const LoadCase cases[] = {
        {"no file", nullptr, "/opt/db/bin/mysqld", "/opt/db/bin/mysqladmin", "committed-server",
         "committed-admin"},
        {"empty", "", "/opt/db/bin/mysqld", "/opt/db/bin/mysqladmin", "", ""},
        {"one line", "/a/mysqld\r\n", "/a/mysqld", "/opt/db/bin/mysqladmin", "/a/mysqld", ""},
        {"empty first line", "\r\n/b/admin\r\n", "/opt/db/bin/mysqld", "/b/admin", "", "/b/admin"},
        {"three lines", "s\r\na\r\nextra\r\n", "s", "a", "s", "a"},
        {"no final line end", "s\r\na", "s", "a", "s", "a"},
        {"LF only", "s\na\n", "s", "a", "s", "a"},
        {"blanks and percent kept", " s %s%d \r\n a\tb \r\n", " s %s%d ", " a\tb ", " s %s%d ",
         " a\tb "},
        {"lone CR kept", "s\rx\r\na\r\n", "s\rx", "a", "s\rx", "a"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::remove(m_folder.File(kFile).c_str());
        if (c.onDisk != nullptr) {
            m_folder.Write(kFile, c.onDisk);
        }
        CPanelDlg dialog;
        EXPECT_STREQ(dialog.m_strServerPath, c.server);
        EXPECT_STREQ(dialog.m_strAdminPath, c.admin);
        EXPECT_STREQ(theApp.m_strServerPath, c.committedServer);
        EXPECT_STREQ(theApp.m_strAdminPath, c.committedAdmin);
        EXPECT_EQ(m_folder.Exists(kFile), c.onDisk != nullptr) << "loading never creates the file";
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Settings, SaveWritesExactlyTwoCrLfLinesAndCommits) {
    m_folder.Write(kFile, "old\r\nold\r\nthird line\r\n");
    CPanelDlg dialog;
    dialog.m_strServerPath = "/srv/my sql/%s%n mysqld";
    dialog.m_strAdminPath = "";
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "/srv/my sql/%s%n mysqld\r\n\r\n");
    EXPECT_STREQ(theApp.m_strServerPath, "/srv/my sql/%s%n mysqld");
    EXPECT_STREQ(theApp.m_strAdminPath, "");

    CPanelDlg reloaded;  // an empty admin line gives the default again
    EXPECT_STREQ(reloaded.m_strServerPath, "/srv/my sql/%s%n mysqld");
    EXPECT_STREQ(reloaded.m_strAdminPath, "/opt/db/bin/mysqladmin");
}

TEST_F(Settings, FileHeldByAnotherKorvanderIsSkippedSilently) {
    m_folder.Write(kFile, "held-server\r\nheld-admin\r\n");
    const int holder = open(m_folder.File(kFile).c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    CPanelDlg dialog;
    EXPECT_STREQ(dialog.m_strServerPath, "/opt/db/bin/mysqld");
    dialog.m_strServerPath = "new";
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "held-server\r\nheld-admin\r\n");
    EXPECT_STREQ(theApp.m_strServerPath, "committed-server");

    close(holder);
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "new\r\n/opt/db/bin/mysqladmin\r\n");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Settings, ReadOnlyFolderIsSkippedSilently) {
    if (!m_folder.MountTmpfs(64 * 1024)) {
        GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    }
    m_folder.Write(kFile, "ro-server\r\nro-admin\r\n");
    ASSERT_TRUE(m_folder.RemountReadOnly());

    CPanelDlg dialog;
    EXPECT_STREQ(dialog.m_strServerPath, "ro-server");
    dialog.m_strServerPath = "changed";
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "ro-server\r\nro-admin\r\n");
    EXPECT_STREQ(theApp.m_strServerPath, "ro-server");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A full disk fails the write after the file was opened: one file-error box, the command
// goes no further, and the old file is untouched.
TEST_F(Settings, FullDiskShowsOneBoxAndKeepsTheOldFile) {
    if (!m_folder.MountTmpfs(16 * 1024)) {
        GTEST_SKIP() << "needs root to mount a tiny tmpfs";
    }
    const std::string old = "/old/mysqld\r\n/old/mysqladmin\r\n";
    m_folder.Write(kFile, old);
    CPanelDlg dialog;
    dialog.m_strServerPath = std::string(64 * 1024, 'x');

    MessageArgs args;
    EXPECT_TRUE(DispatchCommand(dialog, WM_COMMAND, BN_CLICKED, IDC_START_SERVER, args));

    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find(m_folder.File(kFile)), std::string::npos)
        << m_boxes.Boxes()[0].text;
    EXPECT_EQ(m_folder.Read(kFile), old);
    EXPECT_STREQ(theApp.m_strServerPath, "/old/mysqld");
    EXPECT_EQ(theApp.m_nServerRunning, 0) << "Start Server went on after the failed save";
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
        EXPECT_EQ(entry.path().filename(), kFile) << "a temporary file was left behind";
    }
}

}  // namespace
