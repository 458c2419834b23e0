// What may be run from a folder that every user may write: files, links and folders of
// another user, and bytes others may change, are refused there; elsewhere all passes. Needs
// root to make another user's files (CI runs as root).
#include "platform/ProgramCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "OtherUser.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"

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
        {"sticky/missing", ProgramTrust::trusted, nullptr},  // the start reports it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ProgramTrust trust = CheckProgram(Path(c.path));
        EXPECT_EQ(trust.verdict, c.verdict);
        if (c.entry != nullptr) {
            EXPECT_EQ(trust.entry.str(), Path(c.entry));
        }
    }
}

TEST_F(ProgramCheckTest, AFolderReachedThroughARelativePathIsJudgedToo) {
    const fs::path before = fs::current_path();
    fs::current_path(m_root);
    const ProgramTrust planted = CheckProgram("sticky/others");
    const ProgramTrust ours = CheckProgram("./sticky/ours");
    fs::current_path(before);
    EXPECT_EQ(planted.verdict, ProgramTrust::ownedByAnother);
    EXPECT_EQ(planted.entry.str(), "sticky/others");
    EXPECT_EQ(ours.verdict, ProgramTrust::trusted);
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

}  // namespace
