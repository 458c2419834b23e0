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

// A waited-for child writes into a file of its own: what it wrote to either stream is handed
// back, and no stream of its is a pipe.
TEST_F(SignalsRestored, AWaitedChildsOutputIsAFileReadWhenItEnds) {
    const RunResult run = SpawnAndWait(
        "/bin/sh", {"/bin/sh", "-c",
                    "echo out; echo err >&2; readlink /proc/self/fd/1 /proc/self/fd/2 >&2; "
                    "exit 4"});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_EQ(run.errorOutput.substr(0, 8), "out\nerr\n");
    EXPECT_EQ(run.errorOutput.find("pipe:"), std::string::npos) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("(deleted)"), std::string::npos)
        << "the file should have no name: " << run.errorOutput;
}

// No folder for the file: the program runs all the same, and what it wrote is lost.
TEST_F(SignalsRestored, WithoutATemporaryFolderTheChildStillRuns) {
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", (m_folder / "missing").c_str(), 1);
    const RunResult run = SpawnAndWait("/bin/sh", {"/bin/sh", "-c", "echo lost >&2; exit 5"});
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 5);
    EXPECT_EQ(run.errorOutput, "");
}

// The user stops waiting; the child writes on after our side of everything is closed, ends
// well, and its end is handed to the caller.
TEST_F(SignalsRestored, AChildWhoseWaitWasLeftWritesOnAndItsEndIsTold) {
    const std::string started = m_folder / "started";
    const std::string go = m_folder / "go";
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    std::promise<ChildEnd> ended;
    auto reported = ended.get_future();
    std::optional<kvtest::IdleHook> hook(std::in_place);
    hook->LeaveAt(2);
    const std::string script = "touch '" + started + "'; while [ ! -e '" + go +
                               "' ]; do sleep 0.01; done; "
                               "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2";
    const RunResult run = SpawnAndWait("/bin/sh", {"/bin/sh", "-c", script},
                                       [&ended](const ChildEnd& end) { ended.set_value(end); });
    hook.reset();  // and with it the leave request
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.left);
    ASSERT_TRUE(kvtest::WaitForFile(started));
    kvtest::WriteFile(go, "");

    ASSERT_EQ(reported.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const ChildEnd end = reported.get();
    EXPECT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, 0);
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
