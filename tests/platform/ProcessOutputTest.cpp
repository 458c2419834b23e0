// Where a child's output goes, and the signals that could hide how it ended or end us: no
// child ever writes into a pipe of ours, so none dies of one that we closed or left.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "EnvironmentKept.h"
#include "IdleHook.h"
#include "ProcessTable.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"
#include "platform/Descriptor.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Puts the process's signal handling back as it was, whatever the test changed.
class SignalsRestored : public testing::Test {
protected:
    void SetUp() override {
        sigaction(SIGCHLD, nullptr, &m_child);
        sigaction(SIGPIPE, nullptr, &m_pipe);
    }
    void TearDown() override {
        sigaction(SIGCHLD, &m_child, nullptr);
        sigaction(SIGPIPE, &m_pipe, nullptr);
    }
    struct sigaction m_child {};
    struct sigaction m_pipe {};
    kvtest::ScratchFolder m_folder{"kv-process-output"};
};

// A launcher that ignored SIGCHLD would let the kernel reap our children unseen; a reader of
// our standard error that went away would end us at the next warning.
TEST_F(SignalsRestored, TheProgramsSignalsKeepChildEndsAndSurviveAClosedPipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, nullptr);
    signal(SIGPIPE, SIG_DFL);

    SetProcessSignals();

    std::promise<ChildEnd> ended;
    auto reported = ended.get_future();
    ASSERT_TRUE(
        SpawnDetached("/bin/sh", {"/bin/sh", "-c", "exit 7"}, [&ended](const ChildEnd& end) {
            ended.set_value(end);
        }).started);
    ASSERT_EQ(reported.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the end of the child was never seen";
    const ChildEnd end = reported.get();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 7);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1);  // with SIGPIPE at its default we would be gone
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

// A waited-for child's error output goes into a file of its own, handed back when it ends;
// its output goes nowhere, so that a banner on it never passes for a reason. No stream of it
// is a pipe.
TEST_F(SignalsRestored, AWaitedChildsErrorOutputIsAFileReadWhenItEnds) {
    const RunResult run =
        SpawnAndWait("/bin/sh", {"/bin/sh", "-c",
                                 "echo out; echo err >&2; shell=$$; "
                                 "(readlink /proc/$shell/fd/1 /proc/$shell/fd/2) >&2; exit 4"});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_EQ(run.errorOutput.substr(0, 14), "err\n/dev/null\n") << run.errorOutput;
    EXPECT_EQ(run.errorOutput.find("out"), std::string::npos) << run.errorOutput;
    EXPECT_EQ(run.errorOutput.find("pipe:"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("(deleted)"), std::string::npos)
        << "the file should have no name: " << run.errorOutput;
}

// The temporary folder cannot take the file: it is kept in our private state folder instead,
// and only when that cannot be had either is what the child wrote lost. It runs either way.
TEST_F(SignalsRestored, WithoutAUsableTemporaryFolderTheErrorOutputIsKeptInOurStateFolder) {
    const kvtest::EnvironmentKept environment({"TMPDIR", "XDG_STATE_HOME"});
    kvtest::ScratchFolder full("kv-full-tmp");
    const bool haveFull = full.MountTmpfs(4096);
    if (haveFull) {
        kvtest::WriteFile(full / "filler", std::string(4096, 'x'));
    }
    kvtest::WriteFile(m_folder / "a-file", "");
    const std::string state = m_folder / "state";
    const struct {
        const char* name;
        std::string temporary;
        const char* spare;   // the state folder's name, or none
        std::string keptIn;  // where the file lies, as /proc names it; empty: lost
    } cases[] = {
        {"a usable temporary folder", m_folder.Path(), "kv", m_folder.Path() + "/"},
        {"a missing temporary folder", m_folder / "missing", "kv", state + "/kv/"},
        {"a file as temporary folder", m_folder / "a-file", "kv", state + "/kv/"},
        {"a full temporary folder", full.Path(), "kv", state + "/kv/"},
        {"no spare folder", m_folder / "missing", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.temporary == full.Path() && !haveFull) {
            ADD_FAILURE() << "no tmpfs to fill: " << full.MountError();
            continue;
        }
        setenv("TMPDIR", c.temporary.c_str(), 1);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        WaitOptions options;
        options.spareFolder = c.spare;
        const RunResult run = SpawnAndWait(
            "/bin/sh", {"/bin/sh", "-c", "echo kept >&2; readlink /proc/self/fd/2 >&2; exit 5"},
            options);
        EXPECT_TRUE(run.started);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 5);
        if (c.keptIn.empty()) {
            EXPECT_EQ(run.errorOutput, "");
            continue;
        }
        EXPECT_EQ(run.errorOutput.substr(0, 5), "kept\n");
        EXPECT_EQ(run.errorOutput.substr(5, c.keptIn.size()), c.keptIn) << run.errorOutput;
        EXPECT_NE(run.errorOutput.find("(deleted)"), std::string::npos) << run.errorOutput;
    }
}

// The user stops waiting; the child writes on after our side of everything is closed, ends
// well, and how it ended (its error output's start included) is handed to the caller and kept
// for a later look.
TEST_F(SignalsRestored, AChildWhoseWaitWasLeftWritesOnAndItsEndIsTold) {
    const std::string started = m_folder / "started";
    const std::string go = m_folder / "go";
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    std::promise<RunResult> ended;
    auto reported = ended.get_future();
    std::optional<kvtest::IdleHook> hook(std::in_place);
    hook->LeaveAt(2);
    const std::string script = "touch '" + started + "'; while [ ! -e '" + go +
                               "' ]; do sleep 0.01; done; "
                               "head -c 1000000 /dev/zero; echo why >&2; "
                               "head -c 1000000 /dev/zero >&2";
    WaitOptions options;
    options.whenLeftEnds = [&ended](const RunResult& end) { ended.set_value(end); };
    RunResult run = SpawnAndWait("/bin/sh", {"/bin/sh", "-c", script}, std::move(options));
    hook.reset();  // and with it the leave request
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.left);
    EXPECT_FALSE(run.left->Outcome()) << "an outcome while the child still runs";
    ASSERT_TRUE(kvtest::WaitForFile(started));
    kvtest::WriteFile(go, "");

    ASSERT_EQ(reported.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const RunResult end = reported.get();
    EXPECT_TRUE(end.exited) << "ended by signal " << end.exitStatus;
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(end.errorOutput.size(), 4096u);
    EXPECT_EQ(end.errorOutput.substr(0, 4), "why\n");
    const std::optional<RunResult> kept = run.left->Outcome();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->exitStatus, 0);
    EXPECT_EQ(kept->errorOutput, end.errorOutput);
    EXPECT_TRUE(run.left->WaitUntilEnded()) << "a wait on a child that has ended returns at once";
    run.left.reset();
    EXPECT_TRUE(
        kvtest::PollUntil([&] { return kvtest::OpenDescriptorCount() == descriptorsBefore; },
                          std::chrono::seconds(10)))
        << "the output file was not closed";
}

// A detached child writes where it is told, or nowhere: never into our own streams.
TEST_F(SignalsRestored, ADetachedChildsOutputGoesToTheGivenFileOrNowhere) {
    const std::string file = m_folder / "output";
    const Descriptor output(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(output.valid());
    const std::string script = "echo out; echo err >&2; readlink /proc/self/fd/1 /proc/self/fd/2";
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "to a file" : "nowhere");
        std::promise<ChildEnd> ended;
        auto reported = ended.get_future();
        ASSERT_TRUE(SpawnDetached(
                        "/bin/sh", {"/bin/sh", "-c", script},
                        [&ended](const ChildEnd& end) { ended.set_value(end); },
                        toFile ? output.get() : -1)
                        .started);
        ASSERT_EQ(reported.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    EXPECT_EQ(kvtest::ReadFile(file), "out\nerr\n" + file + "\n" + file + "\n");
}

}  // namespace
