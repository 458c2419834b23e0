#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AppTest.h"
#include "ProcStatus.h"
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

// A click on a command button of a dialog without its window: the commands' own work only.
void Command(CPanelDlg& dialog, int id) {
    MessageArgs args;
    EXPECT_TRUE(dialog.Dispatch(WM_COMMAND, BN_CLICKED, id, args)) << id;
}

// Another program's exclusive lock on the file, taken before the dialog loads it.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY)) {
        EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~LockHolder() {
        if (m_release.joinable()) {
            m_release.join();
        }
        Release();
    }
    void ReleaseAfter(std::chrono::milliseconds delay) {
        m_release = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            Release();
        });
    }
    void Release() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
    std::thread m_release;
};

// A lock held for a moment is waited out; one held on is given up on, and then the file,
// unread, is left as it is by every save of that dialog, even once the lock is gone.
TEST_F(Settings, LockHeldBrieflyIsWaitedForHeldLongTheFileIsKept) {
    const std::string onDisk = "held-server\r\nheld-admin\r\n";
    const struct {
        const char* name;
        int releaseAfterMs;  // negative: held until the dialog has saved
        const char* server;
        const char* committedServer;
    } cases[] = {
        {"held briefly", 500, "held-server", "held-server"},
        {"held long", -1, "/opt/db/bin/mysqld", "committed-server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_folder.Write(kFile, onDisk);
        LockHolder holder(m_folder.File(kFile));
        if (c.releaseAfterMs >= 0) {
            holder.ReleaseAfter(std::chrono::milliseconds(c.releaseAfterMs));
        }
        CPanelDlg dialog;
        EXPECT_STREQ(dialog.m_strServerPath, c.server);
        EXPECT_STREQ(theApp.m_strServerPath, c.committedServer);
        if (c.releaseAfterMs < 0) {
            holder.Release();
            dialog.m_strServerPath = "new";
            Command(dialog, IDOK);  // Close Dialog
            EXPECT_EQ(m_folder.Read(kFile), onDisk);
            EXPECT_STREQ(theApp.m_strServerPath, "new") << "Start runs what the dialog shows";
        } else {
            dialog.SaveSettings();
            EXPECT_EQ(m_folder.Read(kFile), onDisk) << "a loaded file is saved as it was";
        }
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A file that is no settings file is neither read into memory nor replaced by a save.
TEST_F(Settings, NoSettingsFileIsNeitherReadNorReplaced) {
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"just over 64 KiB", 64 * 1024 + 1},
        {"512 MiB of zeros", std::size_t{512} << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_folder.Write(kFile, "big-server\r\nbig-admin\r\n");
        std::filesystem::resize_file(m_folder.File(kFile), c.size);  // sparse: no disk used
        const std::size_t peakBefore = kvtest::PeakResidentBytes();

        CPanelDlg dialog;
        EXPECT_STREQ(dialog.m_strServerPath, "/opt/db/bin/mysqld");
        EXPECT_STREQ(theApp.m_strServerPath, "committed-server");
        EXPECT_LT(kvtest::PeakResidentBytes() - peakBefore, std::size_t{64} << 20)
            << "the file was read whole";
        dialog.m_strServerPath = "new";
        for (const int command : {IDC_STOP_SERVER, IDOK}) {
            Command(dialog, command);
        }
        EXPECT_EQ(std::filesystem::file_size(m_folder.File(kFile)), c.size);
        std::string start(8, '\0');
        std::ifstream(m_folder.File(kFile), std::ios::binary).read(start.data(), 8);
        EXPECT_EQ(start, "big-serv");
        EXPECT_STREQ(theApp.m_strServerPath, "new");
    }
    // A file of exactly the greatest size is still a settings file.
    m_folder.Write(kFile, "s\r\na\r\n" + std::string(64 * 1024 - 6, 'x'));
    CPanelDlg dialog;
    EXPECT_STREQ(dialog.m_strServerPath, "s");
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "s\r\na\r\n");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Held by another program, or in a read-only folder: the save is skipped without a word, yet
// what Start and Stop run is what the dialog shows.
TEST_F(Settings, UnwritableFileStillCommitsTheDialogsPaths) {
    m_folder.Write(kFile, "old-server\r\nold-admin\r\n");
    {
        CPanelDlg dialog;
        LockHolder holder(m_folder.File(kFile));
        dialog.m_strServerPath = "changed";
        dialog.SaveSettings();
        EXPECT_EQ(m_folder.Read(kFile), "old-server\r\nold-admin\r\n");
        EXPECT_STREQ(theApp.m_strServerPath, "changed");
    }
    if (!m_folder.MountTmpfs(64 * 1024)) {
        GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    }
    m_folder.Write(kFile, "ro-server\r\nro-admin\r\n");
    ASSERT_TRUE(m_folder.RemountReadOnly());

    CPanelDlg dialog;
    EXPECT_STREQ(dialog.m_strServerPath, "ro-server");
    dialog.m_strServerPath = "changed on ro";
    dialog.SaveSettings();
    EXPECT_EQ(m_folder.Read(kFile), "ro-server\r\nro-admin\r\n");
    EXPECT_STREQ(theApp.m_strServerPath, "changed on ro");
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
