// What may be run from a folder that every user may write: files, links and folders of
// another user, and bytes others may change, are refused there, and so is a name that is not
// there (it could be planted); elsewhere all that is there passes. The starts make the check
// themselves, in one step with the start: what another user does between the two is driven
// step by step through the start's hook. Needs root to make another user's files (CI runs as
// root).
#include "platform/ProgramCheck.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseNames.h"
#include "OtherUser.h"
#include "ProcessTable.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"
#include "Starters.h"
#include "platform/StartHook.h"

namespace fs = std::filesystem;

namespace {

// The other user's attempt to put a program of theirs in place of `program`.
std::string SwapScript(const std::string& program) {
    return "printf '#!/bin/sh\\necho planted\\n' > '" + program + ".new' && mv -f '" + program +
           ".new' '" + program + "'";
}

class ProgramCheckTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = kvtest::WhyNoOtherUser();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        ::chmod(m_root.c_str(), 0755);  // the other user must reach the folders below
        Folder("normal", 0755);
        Folder("sticky", 01777);
        Folder("plain", 0777);
        Folder("others-sticky", 01777, true);
        Folder("sticky/others-folder", 0755, true);
        for (const char* folder : {"normal", "sticky", "plain", "others-sticky"}) {
            Program(std::string(folder) + "/ours", 0755);
        }
        Program("normal/others", 0755, true);
        Program("normal/writable", 0777);
        Program("sticky/others", 0755, true);
        Program("sticky/group-writable", 0775);
        Program("sticky/others-writable", 0757);
        Program("sticky/others-folder/ours", 0755);
        Link("sticky/link-ours", "../normal/ours");
        Link("sticky/link-others", "../normal/ours", true);
        Link("sticky/link-absolute", m_root + "/normal/ours");
        Link("normal/link-to-planted", "../sticky/others");
        Link("sticky/link-chain", "link-ours");
        Link("sticky/link-to-missing", "missing");
    }

    void Folder(const std::string& name, mode_t mode, bool others = false) {
        fs::create_directory(Path(name));
        ::chmod(Path(name).c_str(), mode);
        if (others) {
            kvtest::GiveToOtherUser(Path(name));
        }
    }
    void Program(const std::string& name, mode_t mode, bool others = false) {
        kvtest::WriteScript(Path(name), "exit 0\n");
        ::chmod(Path(name).c_str(), mode);
        if (others) {
            kvtest::GiveToOtherUser(Path(name));
        }
    }
    void Link(const std::string& name, const std::string& target, bool others = false) {
        fs::create_symlink(target, Path(name));
        if (others) {
            kvtest::GiveToOtherUser(Path(name));
        }
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    kvtest::ScratchFolder m_scratch{"kv-program-check"};
    std::string m_root{m_scratch.Path()};
};

TEST_F(ProgramCheckTest, RefusesWhatAnotherUserPlantedOrCanChangeInASharedFolder) {
    const struct {
        const char* path;
        ProgramTrust::Verdict verdict;
        const char* entry;  // relative to the scratch folder; null when trusted
    } cases[] = {
        {"normal/ours", ProgramTrust::trusted, nullptr},
        {"normal/missing", ProgramTrust::unreachable, "normal/missing"},
        {"normal/ours/below", ProgramTrust::unreachable, "normal/ours"},
        {"normal/others", ProgramTrust::trusted, nullptr},
        {"normal/writable", ProgramTrust::trusted, nullptr},
        {"sticky/ours", ProgramTrust::trusted, nullptr},
        {"sticky/others", ProgramTrust::ownedByAnother, "sticky/others"},
        {"sticky/group-writable", ProgramTrust::writableByOthers, "sticky/group-writable"},
        {"sticky/others-writable", ProgramTrust::writableByOthers, "sticky/others-writable"},
        {"plain/ours", ProgramTrust::replaceableFolder, "plain"},
        {"others-sticky/ours", ProgramTrust::replaceableFolder, "others-sticky"},
        {"sticky/others-folder/ours", ProgramTrust::ownedByAnother, "sticky/others-folder"},
        {"sticky/link-ours", ProgramTrust::trusted, nullptr},
        {"sticky/link-chain", ProgramTrust::trusted, nullptr},
        {"sticky/link-absolute", ProgramTrust::trusted, nullptr},
        {"sticky/link-others", ProgramTrust::ownedByAnother, "sticky/link-others"},
        {"normal/link-to-planted", ProgramTrust::ownedByAnother, "normal/../sticky/others"},
        {"sticky/./ours", ProgramTrust::trusted, nullptr},
        {"normal/../sticky/others", ProgramTrust::ownedByAnother, "normal/../sticky/others"},
        // Missing now, it could be planted before the start.
        {"sticky/missing", ProgramTrust::unreachable, "sticky/missing"},
        {"sticky/link-to-missing", ProgramTrust::unreachable, "sticky/missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramTrust trust = CheckProgram(Path(c.path));
        EXPECT_EQ(trust.verdict, c.verdict);
        if (c.entry != nullptr) {
            EXPECT_EQ(trust.entry.str(), Path(c.entry));
        }
        EXPECT_EQ(trust.Refused(),
                  c.verdict != ProgramTrust::trusted && c.verdict != ProgramTrust::unreachable);
        if (c.verdict == ProgramTrust::unreachable) {
            EXPECT_EQ(trust.osError, c.entry == std::string("normal/ours") ? ENOTDIR : ENOENT);
        }
    }
    EXPECT_EQ(CheckProgram("").verdict, ProgramTrust::unreachable);
}

// A relative path is judged as the absolute one it names: the folders above the working
// folder count, although the path never names them.
TEST_F(ProgramCheckTest, ARelativePathIsJudgedFromTheRoot) {
    const struct {
        const char* workingFolder;  // relative to the scratch folder
        const char* path;
        ProgramTrust::Verdict verdict;
        const char* entry;  // relative to the scratch folder; null when trusted
    } cases[] = {
        {"", "sticky/others", ProgramTrust::ownedByAnother, "sticky/others"},
        {"", "./sticky/ours", ProgramTrust::trusted, nullptr},
        {"normal", "../sticky/others", ProgramTrust::ownedByAnother, "normal/../sticky/others"},
        {"sticky/others-folder", "./ours", ProgramTrust::ownedByAnother, "sticky/others-folder"},
        {"sticky/others-folder", "ours", ProgramTrust::ownedByAnother, "sticky/others-folder"},
        {"plain", "./ours", ProgramTrust::replaceableFolder, "plain"},
        {"sticky", "missing", ProgramTrust::unreachable, "sticky/missing"},
    };
    const fs::path before = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.workingFolder) + ": " + c.path);
        fs::current_path(Path(c.workingFolder));
        const ProgramTrust trust = CheckProgram(c.path);
        fs::current_path(before);
        EXPECT_EQ(trust.verdict, c.verdict);
        if (c.entry != nullptr) {
            EXPECT_EQ(fs::path(trust.entry.str()).lexically_normal(),
                      fs::path(Path(c.entry)).lexically_normal())
                << trust.entry.str();
        }
    }
}

// The check and the start are two steps: whatever passes must be beyond the other user's
// reach in between, and what they could swap must not pass.
TEST_F(ProgramCheckTest, WhatPassesCannotBeSwappedAfterTheCheck) {
    for (const char* folder : {"normal", "sticky", "plain", "others-sticky"}) {
        SCOPED_TRACE(folder);
        const std::string program = Path(std::string(folder) + "/ours");
        const bool trusted = CheckProgram(program).verdict == ProgramTrust::trusted;
        const bool swapped = kvtest::RunAsOtherUser(SwapScript(program));
        EXPECT_NE(trusted, swapped) << "passed: " << trusted << ", swapped: " << swapped;
        EXPECT_EQ(kvtest::ReadFile(program) == "#!/bin/sh\nexit 0\n", !swapped);
    }
}

// The starts check and start in one step: whatever the other user does between the two (the
// start's hook stands for that moment), what runs is what passed, and what did not pass never
// runs. Every program leaves <its path>.ran when it runs.
class CheckedStartTest : public ProgramCheckTest, public testing::WithParamInterface<Starter> {
protected:
    void TearDown() override { SetBetweenCheckAndStart(nullptr); }

    // A program of the other user's at `path`, written aside and renamed into place.
    static std::string PlantScript(const std::string& path) {
        return "printf '#!/bin/sh\\ntouch \"$0.ran\"\\n' > '" + path + ".new' && chmod 755 '" +
               path + ".new' && mv -f '" + path + ".new' '" + path + "'";
    }
    static bool Ran(const std::string& path) { return fs::exists(path + ".ran"); }
};

TEST_P(CheckedStartTest, WhatRunsIsWhatPassedTheCheck) {
    kvtest::WriteScript(Path("sticky/marking"), "touch \"$0.ran\"\n");
    kvtest::WriteScript(Path("plain/marking"), "touch \"$0.ran\"\n");
    const struct {
        const char* name;
        const char* path;
        // What the other user does between the check and the start.
        std::string (*between)(const std::string& path);
        bool starts;
    } cases[] = {
        {"a missing name, planted after the check", "sticky/planted", PlantScript, false},
        {"another's program, renamed away after the check", "sticky/others",
         [](const std::string& path) { return "mv '" + path + "' '" + path + ".away'"; }, false},
        {"a program of ours, which the other user cannot swap", "sticky/marking", PlantScript,
         true},
        {"a program of ours in a plain shared folder, swapped", "plain/marking", PlantScript,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.path);
        bool between = false;
        SetBetweenCheckAndStart([&] {
            between = true;
            kvtest::RunAsOtherUser(c.between(path));
        });
        const Started start = GetParam().start(path, {path});
        SetBetweenCheckAndStart(nullptr);
        EXPECT_TRUE(between);
        EXPECT_EQ(start.started, c.starts);
        if (!c.starts) {
            EXPECT_TRUE(kvtest::ChildStates().empty()) << "a program was started";
            EXPECT_FALSE(Ran(path));
            continue;
        }
        EXPECT_TRUE(kvtest::WaitForFile(path + ".ran"));
        EXPECT_EQ(kvtest::ReadFile(path), "#!/bin/sh\ntouch \"$0.ran\"\n") << "swapped";
    }
}

// A check that cannot be made for want of descriptors refuses: the other user's program never
// runs, whatever few descriptors are left, and our own either runs or says why.
TEST_P(CheckedStartTest, ACheckWithoutDescriptorsRefuses) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check a call through a pipe of their own, which this test leaves no
    // descriptor for: they would report the call itself. The release build runs it.
    GTEST_SKIP() << "needs descriptors the sanitizers use";
#endif
    const std::string planted = Path("sticky/others");
    kvtest::WriteScript(planted, "touch \"$0.ran\"\n");
    kvtest::GiveToOtherUser(planted);
    const std::string ours = Path("sticky/ours");
    kvtest::WriteScript(ours, "touch \"$0.ran\"\n");
    struct Row {
        int free;
        Started planted;
        Started ours;
    };
    // A low limit keeps the filling quick.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit low{std::min<rlim_t>(limit.rlim_cur, kvtest::OpenDescriptorCount() + 64),
                     limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<Row> rows;
    for (int free = 0; free <= 12; ++free) {
        // Every descriptor taken but `free`; nothing in between may need one of its own.
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            taken.push_back(fd);
        }
        for (int i = 0; i < free && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
        Row row{free, GetParam().start(planted, {planted}), GetParam().start(ours, {ours})};
        for (const int fd : taken) {
            ::close(fd);
        }
        rows.push_back(row);
    }
    ::setrlimit(RLIMIT_NOFILE, &limit);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.free) + " descriptors free");
        EXPECT_FALSE(row.planted.started);
        EXPECT_TRUE(row.planted.trust.Refused() || row.planted.osError == EMFILE)
            << row.planted.osError;
        if (row.ours.started) {
            EXPECT_TRUE(kvtest::WaitForFile(ours + ".ran"));
        } else {
            EXPECT_EQ(row.ours.osError, EMFILE);
        }
    }
    EXPECT_TRUE(rows.back().ours.started) << "a start with room to spare failed";
    EXPECT_FALSE(Ran(planted));
}

INSTANTIATE_TEST_SUITE_P(Both, CheckedStartTest, testing::ValuesIn(kStarters), kvtest::CaseName());

}  // namespace
