// Where the program's state files go, and how they are made and read back.
#include "platform/StateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
