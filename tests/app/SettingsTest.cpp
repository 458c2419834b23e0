// The settings file on its own (SettingsFile), then the dialog's use of it: the defaults it
// shows for what the file lacks, the pair it commits for Start and Stop, and a failed save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppTest.h"
#include "Poll.h"
#include "ProcStatus.h"
#include "RecordedBoxes.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"
#include "app/SettingsFile.h"
#include "platform/Command.h"
#include "platform/ScriptedAnswers.h"
#include "platform/qt/HandlerGuard.h"
#include "ui/PanelDlg.h"

namespace fs = std::filesystem;

namespace {

const char kFile[] = "MySqlSettings.txt";

// Another program's exclusive lock on the file.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY)) {
        EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
};

// Another user of the machine, to own what a test plants; none when this process may not
// give files away (only root may).
std::optional<passwd> OtherUser() {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) {
        return std::nullopt;
    }
    return *nobody;
}

uid_t OwnerOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

// A call that prepares a table row (0: done). A failure is reported, and the caller goes on
// with the next row.
bool Made(int result, const std::string& what) {
    if (result != 0) {
        ADD_FAILURE() << what << ": " << std::strerror(errno);
    }
    return result == 0;
}

std::optional<ProgramPaths> Load(const std::string& path) {
    return SettingsFile(path).Load();
}

class SettingsFileTest : public testing::Test {
protected:
    std::string Path() const { return m_folder.File(kFile); }

    kvtest::ScratchFolder m_folder;
};

TEST_F(SettingsFileTest, LoadTakesTheFirstTwoLines) {
    const struct {
        const char* name;
        const char* onDisk;  // null: no file
        const char* server;  // null: nothing loaded
        const char* admin;
    } cases[] = {
        {"no file", nullptr, nullptr, nullptr},
        {"empty", "", "", ""},
        {"one line", "/a/mysqld\r\n", "/a/mysqld", ""},
        {"empty first line", "\r\n/b/admin\r\n", "", "/b/admin"},
        {"three lines", "s\r\na\r\nextra\r\n", "s", "a"},
        {"no final line end", "s\r\na", "s", "a"},
        {"LF only", "s\na\n", "s", "a"},
        {"blanks and percent kept", " s %s%d \r\n a\tb \r\n", " s %s%d ", " a\tb "},
        {"lone CR kept", "s\rx\r\na\r\n", "s\rx", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Path());
        if (c.onDisk != nullptr) {
            m_folder.Write(kFile, c.onDisk);
        }
        const std::optional<ProgramPaths> paths = Load(Path());
        EXPECT_EQ(paths.has_value(), c.server != nullptr);
        if (paths) {
            EXPECT_STREQ(paths->server, c.server);
            EXPECT_STREQ(paths->admin, c.admin);
        }
        EXPECT_EQ(m_folder.Exists(kFile), c.onDisk != nullptr) << "loading never creates the file";
    }
}

TEST_F(SettingsFileTest, SaveWritesExactlyTwoCrLfLines) {
    SettingsFile first(Path());
    EXPECT_FALSE(first.Load().has_value());
    EXPECT_TRUE(first.Save({"/a/mysqld", "/a/mysqladmin"})) << "a missing file is made";
    EXPECT_EQ(m_folder.Read(kFile), "/a/mysqld\r\n/a/mysqladmin\r\n");

    m_folder.Write(kFile, "old\r\nold\r\nthird line\r\n");
    SettingsFile settings(Path());
    ASSERT_TRUE(settings.Load().has_value());
    EXPECT_TRUE(settings.Save({"/srv/my sql/%s%n mysqld", ""}));
    EXPECT_EQ(m_folder.Read(kFile), "/srv/my sql/%s%n mysqld\r\n\r\n");
    const std::optional<ProgramPaths> reloaded = Load(Path());
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_STREQ(reloaded->server, "/srv/my sql/%s%n mysqld");
    EXPECT_STREQ(reloaded->admin, "");
}

// A path that holds a line break would add a line or move the administration path to a line
// of its own choosing: such a pair is not written, and the next clean one is.
TEST_F(SettingsFileTest, APathWithALineBreakLeavesTheFileAsItIs) {
    const std::string onDisk = "/old/mysqld\r\n/old/mysqladmin\r\n";
    const struct {
        const char* name;
        const char* server;
        const char* admin;
    } cases[] = {
        {"LF in the server path", "/bin/mysqld\nEVIL", "/bin/mysqladmin"},
        {"CR in the administration path", "/bin/mysqld", "/bin/mysql\radmin"},
        {"CR LF at the end", "/bin/mysqld\r\n", "/bin/mysqladmin"},
        {"a lone LF", "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(kFile, onDisk);
        SettingsFile settings(Path());
        EXPECT_TRUE(settings.Load().has_value());
        EXPECT_FALSE(settings.Save({c.server, c.admin}));
        EXPECT_EQ(m_folder.Read(kFile), onDisk);
        EXPECT_TRUE(settings.Save({"/new/mysqld", "/new/mysqladmin"}));
        EXPECT_EQ(m_folder.Read(kFile), "/new/mysqld\r\n/new/mysqladmin\r\n");
    }
}

// A lock held for a moment is waited out; one held on is given up on, and then the file,
// unread, is left as it is by every save, even once the lock is gone. The brief one is freed
// by the first event that the wait lets through, as if the other program ended meanwhile.
TEST_F(SettingsFileTest, LockHeldBrieflyIsWaitedForHeldLongTheFileIsKept) {
    const std::string onDisk = "held-server\r\nheld-admin\r\n";
    const struct {
        const char* name;
        bool freedWhileWaiting;  // else held until the load has given up
    } cases[] = {
        {"held briefly", true},
        {"held long", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(kFile, onDisk);
        LockHolder holder(Path());
        QObject row;  // the event goes with the row, should it not have run
        if (c.freedWhileWaiting) {
            QTimer::singleShot(0, &row, [&holder] { holder.Release(); });
        }
        SettingsFile settings(Path());
        const std::optional<ProgramPaths> paths = settings.Load();
        if (c.freedWhileWaiting) {
            EXPECT_TRUE(paths.has_value());
            if (paths) {
                EXPECT_STREQ(paths->server, "held-server");
                EXPECT_TRUE(settings.Save(*paths));
            }
        } else {
            holder.Release();
            EXPECT_FALSE(paths.has_value());
            EXPECT_FALSE(settings.Save({"new", "new"}));
        }
        EXPECT_EQ(m_folder.Read(kFile), onDisk);
    }
}

// While a save waits for another program's lock, the window's events run in busy mode, so it
// repaints: here the event that runs is the one that frees the lock, and the save then goes
// through. A save that meets no lock handles no events at all.
TEST_F(SettingsFileTest, ALockWaitKeepsTheWindowAliveAndAFreeFileDoesNot) {
    const struct {
        const char* name;
        bool locked;
    } cases[] = {
        {"held until an event frees it", true},
        {"free", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(kFile, "old\r\nold\r\n");
        std::optional<LockHolder> holder;
        if (c.locked) {
            holder.emplace(Path());
        }
        bool ran = false;
        bool busyWhenRun = false;
        QTimer event;  // gone with this case, so it never fires later
        event.setSingleShot(true);
        QObject::connect(&event, &QTimer::timeout, [&] {
            ran = true;
            busyWhenRun = IsBusy();
            if (holder) {
                holder->Release();
            }
        });
        event.start(0);  // run by the first events a lock wait lets through
        EXPECT_TRUE(SettingsFile(Path()).Save({"new-server", "new-admin"}));
        EXPECT_EQ(m_folder.Read(kFile), "new-server\r\nnew-admin\r\n");
        EXPECT_EQ(ran, c.locked);
        EXPECT_EQ(busyWhenRun, c.locked);
        EXPECT_FALSE(IsBusy());
    }
}

// A file that is no settings file is neither read into memory nor replaced by a save.
TEST_F(SettingsFileTest, NoSettingsFileIsNeitherReadNorReplaced) {
    const struct {
        const char* name;
        std::size_t size;
    } cases[] = {
        {"just over 64 KiB", 64 * 1024 + 1},
        {"512 MiB of zeros", std::size_t{512} << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(kFile, "big-server\r\nbig-admin\r\n");
        fs::resize_file(Path(), c.size);  // sparse: no disk used
        const std::size_t peakBefore = kvtest::PeakResidentBytes();

        SettingsFile settings(Path());
        EXPECT_FALSE(settings.Load().has_value());
        EXPECT_LT(kvtest::PeakResidentBytes() - peakBefore, std::size_t{64} << 20)
            << "the file was read whole";
        EXPECT_FALSE(settings.Save({"new", "new"}));
        EXPECT_EQ(fs::file_size(Path()), c.size);
        std::string start(8, '\0');
        std::ifstream(Path(), std::ios::binary).read(start.data(), 8);
        EXPECT_EQ(start, "big-serv");
    }
    // A file of exactly the greatest size is still a settings file.
    m_folder.Write(kFile, "s\r\na\r\n" + std::string(64 * 1024 - 6, 'x'));
    SettingsFile settings(Path());
    const std::optional<ProgramPaths> paths = settings.Load();
    ASSERT_TRUE(paths.has_value());
    EXPECT_STREQ(paths->server, "s");
    EXPECT_TRUE(settings.Save(*paths));
    EXPECT_EQ(m_folder.Read(kFile), "s\r\na\r\n");
}

// In a folder every user may write, anyone can plant a settings file, or swap a link in for
// ours once it has been read. Only our own plain file is read and replaced there, and a save
// never writes through a link.
enum class Entry { ownFile, othersFile, ownLink, othersLink };

struct SharedFolderCase {
    const char* name;
    mode_t folderMode;
    Entry entry;
    bool swappedInAfterLoad;  // our own file is loaded first, then replaced by the entry
    bool read;
    bool replaced;
};

// The settings file in a folder every user may write, as the entry of each case: what is read,
// what is replaced, and that no save writes through a link. `other` owns the entries of another
// user.
void CheckSharedFolder(const kvtest::ScratchFolder& scratch,
                       const std::vector<SharedFolderCase>& cases,
                       const std::optional<passwd>& other) {
    const std::string planted = "/planted/mysqld\r\n/planted/mysqladmin\r\n";
    // What a link points to: a file of ours that the other user could not write themselves.
    const std::string target = scratch.File("private-target");
    for (const SharedFolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool othersEntry = c.entry == Entry::othersFile || c.entry == Entry::othersLink;
        const std::string folder = scratch.File("shared");
        fs::remove_all(folder);
        if (!Made(mkdir(folder.c_str(), 0700), folder) ||
            !Made(chmod(folder.c_str(), c.folderMode), folder)) {
            continue;
        }
        const std::string path = folder + "/" + kFile;
        kvtest::WriteFile(target, planted);

        const bool link = c.entry == Entry::ownLink || c.entry == Entry::othersLink;
        const uid_t owner = othersEntry ? other->pw_uid : geteuid();
        // The entry is made beside the file and renamed onto it, as an attacker would.
        const auto plant = [&] {
            const std::string made = folder + "/made";
            if (link) {
                ASSERT_EQ(symlink(target.c_str(), made.c_str()), 0);
            } else {
                kvtest::WriteFile(made, planted);
            }
            ASSERT_EQ(lchown(made.c_str(), owner, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(rename(made.c_str(), path.c_str()), 0);
        };
        if (c.swappedInAfterLoad) {
            kvtest::WriteFile(path, planted);
        } else {
            plant();
        }

        SettingsFile settings(path);
        const std::optional<ProgramPaths> paths = settings.Load();
        EXPECT_EQ(paths.has_value(), c.read);
        if (paths) {
            EXPECT_STREQ(paths->server, "/planted/mysqld");
        }
        if (c.swappedInAfterLoad) {
            plant();
        }
        EXPECT_EQ(settings.Save({"/saved/mysqld", "/saved/mysqladmin"}), c.replaced);

        const std::string saved = "/saved/mysqld\r\n/saved/mysqladmin\r\n";
        EXPECT_EQ(kvtest::ReadFile(path), c.replaced ? saved : planted);
        EXPECT_EQ(fs::is_symlink(path), link && !c.replaced);
        EXPECT_EQ(OwnerOf(path), c.replaced ? geteuid() : owner);
        EXPECT_EQ(kvtest::ReadFile(target), planted) << "written through a link";
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename(), kFile) << "a temporary file was left behind";
        }
    }
}

TEST_F(SettingsFileTest, InAFolderAllMayWriteOnlyOurOwnFileIsReadOrReplaced) {
    CheckSharedFolder(
        m_folder,
        {
            {"our own file, sticky", 01777, Entry::ownFile, false, true, true},
            {"our own file, not sticky", 0777, Entry::ownFile, false, true, true},
            {"our own link, not sticky", 0777, Entry::ownLink, false, false, false},
            {"our own link swapped in, not sticky", 0777, Entry::ownLink, true, true, false},
        },
        std::nullopt);
}

TEST_F(SettingsFileTest, InAFolderAllMayWriteAnotherUsersEntryIsLeftAlone) {
    const std::optional<passwd> other = OtherUser();
    if (!other) {
        GTEST_SKIP() << "needs root, to give a file to another user (nobody)";
    }
    CheckSharedFolder(
        m_folder,
        {
            {"another user's file, sticky", 01777, Entry::othersFile, false, false, false},
            {"another user's file, not sticky", 0777, Entry::othersFile, false, false, false},
            {"another user's link, sticky", 01777, Entry::othersLink, false, false, false},
            {"another user's link swapped in, sticky", 01777, Entry::othersLink, true, true, false},
            {"another user's file swapped in, not sticky", 0777, Entry::othersFile, true, true,
             false},
        },
        other);
}

// Outside such folders links and owners are kept as before: a link of the folder's owner is
// followed and the file it names is replaced, and root saving in a user's folder leaves the
// user as the file's owner. `owner` owns the folder and what is in it.
void CheckElsewhere(const kvtest::ScratchFolder& scratch, bool link, uid_t owner) {
    const std::string folder = scratch.File("home");
    fs::remove_all(folder);
    const std::string path = folder + "/" + kFile;
    const std::string real = link ? folder + "/real-settings.txt" : path;
    if (!Made(mkdir(folder.c_str(), 0755), folder)) {
        return;
    }
    kvtest::WriteFile(real, "/old/mysqld\r\n/old/mysqladmin\r\n");
    if (link && !Made(symlink("real-settings.txt", path.c_str()), path)) {
        return;
    }
    for (const std::string& entry : {folder, real, path}) {
        EXPECT_TRUE(Made(lchown(entry.c_str(), owner, static_cast<gid_t>(-1)), entry));
    }

    SettingsFile settings(path);
    const std::optional<ProgramPaths> paths = settings.Load();
    EXPECT_TRUE(paths.has_value());
    if (paths) {
        EXPECT_STREQ(paths->server, "/old/mysqld");
    }
    EXPECT_TRUE(settings.Save({"/new/mysqld", "/new/mysqladmin"}));

    EXPECT_EQ(kvtest::ReadFile(real), "/new/mysqld\r\n/new/mysqladmin\r\n");
    EXPECT_EQ(fs::is_symlink(path), link);
    EXPECT_EQ(OwnerOf(real), owner);
}

TEST_F(SettingsFileTest, ElsewhereOurOwnLinkIsFollowed) {
    CheckElsewhere(m_folder, true, geteuid());
}

TEST_F(SettingsFileTest, ElsewhereRootSavingInAUsersFolderKeepsTheUserAsOwner) {
    const std::optional<passwd> other = OtherUser();
    if (!other) {
        GTEST_SKIP() << "needs root, to save in a folder of another user (nobody)";
    }
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a user's link in their folder" : "a user's file in their folder");
        CheckElsewhere(m_folder, link, other->pw_uid);
    }
}

struct DialogLoadCase {
    const char* name;
    const char* onDisk;  // null: no file
    const char* server;
    const char* admin;
    const char* committedServer;
    const char* committedAdmin;
};

// The dialog: the defaults for what the file lacks, and the pair it commits to the
// application object, from which Start and Stop take the programs they run.
class Settings : public kvtest::AppTest<> {
protected:
    void SetUp() override { CommitEarlierPaths(); }
    // What Start and Stop would run before the dialog commits its own.
    static void CommitEarlierPaths() {
        theApp.m_strServerPath = "committed-server";
        theApp.m_strAdminPath = "committed-admin";
    }
    void TearDown() override { SetFileDialogAnswerer(nullptr); }
    void CheckDialogLoad(const DialogLoadCase& c, const std::optional<passwd>& plantedBy);

    RecordedBoxes m_boxes;
};

// A click on a command button of a dialog without its window: the commands' own work only.
void Command(CPanelDlg& dialog, int id) {
    MessageArgs args;
    EXPECT_TRUE(dialog.Dispatch(WM_COMMAND, BN_CLICKED, id, args)) << id;
}

// The dialog made over the settings file of the case; with `plantedBy`, the file belongs to that
// user in a working folder every user may write, and Close Dialog must leave it alone.
void Settings::CheckDialogLoad(const DialogLoadCase& c, const std::optional<passwd>& plantedBy) {
    SCOPED_TRACE(c.name);
    CommitEarlierPaths();
    fs::remove(m_folder.File(kFile));
    if (c.onDisk != nullptr) {
        m_folder.Write(kFile, c.onDisk);
    }
    if (plantedBy &&
        (!Made(chown(m_folder.File(kFile).c_str(), plantedBy->pw_uid, plantedBy->pw_gid), kFile) ||
         !Made(chmod(m_folder.Path().c_str(), 01777), m_folder.Path()))) {
        return;
    }
    {
        CPanelDlg dialog;
        EXPECT_STREQ(dialog.m_strServerPath, c.server);
        EXPECT_STREQ(dialog.m_strAdminPath, c.admin);
        EXPECT_STREQ(theApp.m_strServerPath, c.committedServer);
        EXPECT_STREQ(theApp.m_strAdminPath, c.committedAdmin);
        EXPECT_EQ(m_folder.Exists(kFile), c.onDisk != nullptr) << "loading never creates the file";
        if (plantedBy) {
            dialog.m_strServerPath = "/mine/mysqld";
            Command(dialog, IDOK);  // Close Dialog
            EXPECT_EQ(m_folder.Read(kFile), c.onDisk);
            EXPECT_STREQ(theApp.m_strServerPath, "/mine/mysqld");
        }
    }
    chmod(m_folder.Path().c_str(), 0700);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Settings, DialogShowsDefaultsForWhatTheFileLacksAndCommitsWhatItRead) {
    const DialogLoadCase cases[] = {
        {"no file", nullptr, "/opt/db/bin/mysqld", "/opt/db/bin/mysqladmin", "committed-server",
         "committed-admin"},
        {"empty", "", "/opt/db/bin/mysqld", "/opt/db/bin/mysqladmin", "", ""},
        {"one line", "/a/mysqld\r\n", "/a/mysqld", "/opt/db/bin/mysqladmin", "/a/mysqld", ""},
        {"empty first line", "\r\n/b/admin\r\n", "/opt/db/bin/mysqld", "/b/admin", "", "/b/admin"},
    };
    for (const DialogLoadCase& c : cases) {
        CheckDialogLoad(c, std::nullopt);
    }
}

TEST_F(Settings, DialogNeitherReadsNorReplacesAnotherUsersFileInAFolderAllMayWrite) {
    const std::optional<passwd> other = OtherUser();
    if (!other) {
        GTEST_SKIP() << "needs root, to give the file to another user (nobody)";
    }
    CheckDialogLoad(
        {"another user's, in a folder all may write", "/x/mysqld\r\n/x/mysqladmin\r\n",
         "/opt/db/bin/mysqld", "/opt/db/bin/mysqladmin", "committed-server", "committed-admin"},
        other);
}

TEST_F(Settings, SaveCommitsAndAnEmptyPathReloadsAsTheDefault) {
    CPanelDlg dialog;
    dialog.m_strServerPath = "/srv/mysqld";
    dialog.m_strAdminPath = "";
    dialog.SaveSettings();
    EXPECT_STREQ(theApp.m_strServerPath, "/srv/mysqld");
    EXPECT_STREQ(theApp.m_strAdminPath, "");

    CPanelDlg reloaded;
    EXPECT_STREQ(reloaded.m_strServerPath, "/srv/mysqld");
    EXPECT_STREQ(reloaded.m_strAdminPath, "/opt/db/bin/mysqladmin");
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
    if (!m_folder.MountTmpfs(std::size_t{64} * 1024)) {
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

// A program picked with Browse whose name holds a line break: Start runs it, as the dialog
// shows it, and the settings file keeps its two lines.
TEST_F(Settings, APickedNameWithALineBreakRunsButIsNeverWritten) {
    const std::string before = "/old/mysqld\r\n/old/mysqladmin\r\n";
    m_folder.Write(kFile, before);
    const std::string picked = kvtest::WriteScript(m_folder.File("mysqld\nEVIL"),
                                                   "printf '%s' \"$0\" > \"${0%/*}/ran\"\n");
    SetFileDialogAnswerer([&](const FileDialogRequest&) { return FileDialogAnswer{true, picked}; });
    CPanelDlg dialog;
    Command(dialog, IDC_BROWSE_SERVER);
    Command(dialog, IDC_START_SERVER);

    EXPECT_STREQ(dialog.m_strServerPath, picked.c_str());
    EXPECT_STREQ(theApp.m_strServerPath, picked.c_str());
    EXPECT_TRUE(
        kvtest::PollUntil([&] { return m_folder.Exists("ran"); }, std::chrono::seconds(10)));
    EXPECT_EQ(m_folder.Read("ran"), picked);
    EXPECT_EQ(m_folder.Read(kFile), before);
    EXPECT_EQ(theApp.m_nServerRunning, 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A full disk fails the write after the file was opened: one file-error box, the command
// goes no further, and the old file is untouched.
TEST_F(Settings, FullDiskShowsOneBoxAndKeepsTheOldFile) {
    if (!m_folder.MountTmpfs(std::size_t{16} * 1024)) {
        GTEST_SKIP() << "needs root to mount a tiny tmpfs";
    }
    const std::string old = "/old/mysqld\r\n/old/mysqladmin\r\n";
    m_folder.Write(kFile, old);
    CPanelDlg dialog;
    dialog.m_strServerPath = std::string(std::size_t{64} * 1024, 'x');

    MessageArgs args;
    EXPECT_TRUE(DispatchToHandler(dialog, WM_COMMAND, BN_CLICKED, IDC_START_SERVER, args));

    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find(m_folder.File(kFile)), std::string::npos)
        << m_boxes.Boxes()[0].text;
    EXPECT_EQ(m_folder.Read(kFile), old);
    EXPECT_STREQ(theApp.m_strServerPath, "/old/mysqld");
    EXPECT_EQ(theApp.m_nServerRunning, 0) << "Start Server went on after the failed save";
    for (const auto& entry : fs::directory_iterator(m_folder.Path())) {
        EXPECT_EQ(entry.path().filename(), kFile) << "a temporary file was left behind";
    }
}

// A NUL byte read from the file stays in the path; written as text it would end the line early
// and put both paths on one line. Such a pair is not written, as with a line break.
TEST_F(SettingsFileTest, APathWithANulByteLeavesTheFileAsItIs) {
    using namespace std::string_literals;
    const std::string onDisk = "/bin/true\0junk\r\n/bin/false\r\n"s;
    const struct {
        const char* name;
        std::string server;
        std::string admin;
    } cases[] = {
        {"NUL in the server path", "/bin/true\0junk"s, "/bin/false"},
        {"NUL in the administration path", "/bin/true", "/bin/\0false"s},
        {"NUL alone", "\0"s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.Write(kFile, onDisk);
        SettingsFile settings(Path());
        const std::optional<ProgramPaths> loaded = settings.Load();
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->server.str(), "/bin/true\0junk"s);
        EXPECT_FALSE(settings.Save(*loaded));
        EXPECT_FALSE(settings.Save({CString(c.server), CString(c.admin)}));
        EXPECT_EQ(m_folder.Read(kFile), onDisk);
        EXPECT_TRUE(settings.Save({"/new/mysqld", "/new/mysqladmin"}));
        EXPECT_EQ(m_folder.Read(kFile), "/new/mysqld\r\n/new/mysqladmin\r\n");
    }
}

}  // namespace
