// Where the program's state files go, and how they are made and read back.
#include "platform/StateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "OtherUser.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"

namespace {

class StateFileTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_STATE_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                setenv(name, value->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    kvtest::ScratchFolder m_folder{"kv-state-file"};
};

TEST_F(StateFileTest, LiesUnderTheStateHomeOrElseUnderTheHomeFolder) {
    const struct {
        const char* name;
        const char* stateHome;  // null: unset
        const char* home;
        std::string path;
    } cases[] = {
        {"state home set", "/somewhere/state", "/h", "/somewhere/state/kv/out.log"},
        {"state home unset", nullptr, "/h", "/h/.local/state/kv/out.log"},
        {"a relative state home is ignored", "relative/state", "/h", "/h/.local/state/kv/out.log"},
        {"no home at all", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.stateHome != nullptr ? setenv("XDG_STATE_HOME", c.stateHome, 1)
                               : unsetenv("XDG_STATE_HOME");
        c.home != nullptr ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(StateFilePath("kv", "out.log").str(), c.path);
    }
}

TEST_F(StateFileTest, IsMadePrivateInPrivateFoldersAndReadBackFromItsEnd) {
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", (m_folder / "home").c_str(), 1);
    const Descriptor file = CreateStateFile("kv", "out.log");
    ASSERT_TRUE(file.valid());
    const std::string path = m_folder / "home/.local/state/kv/out.log";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const char* folder : {"home/.local", "home/.local/state", "home/.local/state/kv"}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(stat((m_folder / folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    ASSERT_EQ(write(file.get(), "0123456789", 10), 10);
    EXPECT_EQ(EndOfFile(file.get(), 4), "6789");
    EXPECT_EQ(EndOfFile(file.get(), 100), "0123456789");
    EXPECT_EQ(EndOfFile(-1, 4), "");
}

namespace fs = std::filesystem;

// The state home of each case, and what must come of it.
struct FolderCase {
    const char* name;
    std::string stateHome;
    bool used;
};

// A folder with nothing that others may write on its way from the root, for the cases outside
// shared folders: the test's working folder (the build's), else none.
std::string FolderOutsideSharedOnes() {
    std::error_code error;
    for (fs::path folder = fs::current_path(error); !error && !folder.empty();) {
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IWOTH) != 0) {
            return "";
        }
        if (folder == folder.parent_path()) {
            return fs::current_path().string();
        }
        folder = folder.parent_path();
    }
    return "";
}

// The cases lie in a folder of their own outside shared folders, which holds a shared folder
// of its own: the scratch folders lie in one (/tmp), whose rule would hold for every case.
class StateFolderKinds : public StateFileTest {
protected:
    void SetUp() override {
        StateFileTest::SetUp();
        unsetenv("HOME");
        const std::string base = FolderOutsideSharedOnes();
        if (base.empty()) {
            GTEST_SKIP() << "no folder here outside folders that others may write";
        }
        m_root = base + "/kv-state-kinds." + std::to_string(getpid());
        Folder(m_root, 0755);
        Folder(Path("shared"), 01777);
    }
    void TearDown() override {
        if (!m_root.empty()) {
            std::error_code ignored;
            fs::remove_all(m_root, ignored);
        }
        StateFileTest::TearDown();
    }

    static void Folder(const std::string& path, mode_t mode) {
        fs::create_directories(path);
        ::chmod(path.c_str(), mode);
    }
    // A folder that stands for a third user's, with a file in it that must survive every case.
    static void Victim(const std::string& path) {
        Folder(path + "/kv", 0777);
        kvtest::WriteFile(path + "/kv/out.log", "theirs");
    }
    static bool VictimWhole(const std::string& path) {
        return kvtest::ReadFile(path + "/kv/out.log") == "theirs";
    }

    // The file is made, private, in the state home's folder "kv" and nowhere else.
    static void Check(const FolderCase& c) {
        SCOPED_TRACE(c.name);
        setenv("XDG_STATE_HOME", c.stateHome.c_str(), 1);
        const Descriptor file = CreateStateFile("kv", "out.log");
        EXPECT_EQ(file.valid(), c.used);
        if (!c.used || !file.valid()) {
            return;
        }
        struct stat info {};
        ASSERT_EQ(fstat(file.get(), &info), 0);
        struct stat there {};
        ASSERT_EQ(stat((c.stateHome + "/kv/out.log").c_str(), &there), 0);
        EXPECT_EQ(info.st_ino, there.st_ino);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(stat((c.stateHome + "/kv").c_str(), &there), 0);
        EXPECT_EQ(there.st_mode & 0777, 0700u);
    }

    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    std::string m_root;
};

// Under a folder that every user may write, every folder on the way must be a private one of
// ours, not a link.
TEST_F(StateFolderKinds, UnderASharedFolderOnlyPrivateFoldersOfOursAreUsed) {
    Folder(Path("shared/mine"), 0700);
    Folder(Path("shared/open"), 0755);
    Folder(Path("shared/mine-then-open/below"), 0755);
    ::chmod(Path("shared/mine-then-open").c_str(), 0700);
    Folder(Path("private"), 0700);
    fs::create_directory_symlink(Path("private"), Path("shared/our-link"));
    Victim(Path("victim"));
    Folder(Path("home-with-link"), 0700);
    fs::create_directory_symlink(Path("victim/kv"), Path("home-with-link/kv"));
    const FolderCase cases[] = {
        {"made in a shared folder", Path("shared/made"), true},
        {"a private folder of ours in a shared folder", Path("shared/mine"), true},
        {"a folder of ours open to others in a shared folder", Path("shared/open"), false},
        {"below a private folder, one open to others", Path("shared/mine-then-open/below"), false},
        {"a link of ours in a shared folder", Path("shared/our-link"), false},
        {"the state folder itself a link", Path("home-with-link"), false},
    };
    for (const FolderCase& c : cases) {
        Check(c);
    }
    EXPECT_TRUE(VictimWhole(Path("victim")));
}

// Elsewhere a link on the way is followed (a home reached through one is common); the state
// folder itself is still used only when it is a private folder of ours.
TEST_F(StateFolderKinds, OutsideSharedFoldersLinksOnTheWayAreFollowed) {
    const auto path = [this](const std::string& name) { return Path(name); };
    Folder(path("real-home"), 0755);
    fs::create_directory_symlink(path("real-home"), path("home-link"));
    Victim(path("victim"));
    Folder(path("home-with-link"), 0755);
    fs::create_directory_symlink(path("victim/kv"), path("home-with-link/kv"));
    Folder(path("home-open/kv"), 0755);
    const FolderCase cases[] = {
        {"made in a folder of ours", path("made/state"), true},
        {"a home reached through a link", path("home-link/state"), true},
        {"the state folder itself a link", path("home-with-link"), false},
        {"the state folder open to others", path("home-open"), false},
    };
    for (const FolderCase& c : cases) {
        Check(c);
    }
    EXPECT_TRUE(VictimWhole(path("victim")));
}

TEST_F(StateFolderKinds, NothingOfAnotherUsersIsUsedOrRemoved) {
    const std::string why = kvtest::WhyNoOtherUser();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    Folder(Path("shared/theirs"), 0700);
    kvtest::GiveToOtherUser(Path("shared/theirs"));
    Victim(Path("victim"));
    fs::create_directory_symlink(Path("victim"), Path("shared/their-link"));
    kvtest::GiveToOtherUser(Path("shared/their-link"));
    Folder(Path("home/kv"), 0700);
    kvtest::WriteFile(Path("home/kv/out.log"), "theirs");
    kvtest::GiveToOtherUser(Path("home/kv/out.log"));
    const FolderCase cases[] = {
        {"another user's folder in a shared folder", Path("shared/theirs"), false},
        {"another user's link to a folder of a third", Path("shared/their-link"), false},
        {"another user's old file in our folder", Path("home"), false},
    };
    for (const FolderCase& c : cases) {
        Check(c);
    }
    EXPECT_TRUE(VictimWhole(Path("victim"))) << "the file behind the link was replaced";
    EXPECT_EQ(kvtest::ReadFile(Path("home/kv/out.log")), "theirs")
        << "another user's file was removed";
}

}  // namespace
