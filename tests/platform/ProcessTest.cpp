#include "platform/Process.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CaseNames.h"
#include "IdleHook.h"
#include "ProcessTable.h"
#include "ScratchFiles.h"
#include "ScratchFolder.h"
#include "Starters.h"

namespace fs = std::filesystem;

namespace {

// What argv_recorder saw of its own start.
struct Record {
    std::set<int> fds;
    long pid = 0;
    long ppid = 0;
    long sid = 0;
    std::string stdinTarget;
    std::string cwd;
    std::vector<std::string> args;
};

Record ReadRecord(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    Record record;
    std::string key;
    while (in >> key) {
        if (key == "fd") {
            int fd;
            in >> fd;
            record.fds.insert(fd);
        } else if (key == "pid") {
            in >> record.pid;
        } else if (key == "ppid") {
            in >> record.ppid;
        } else if (key == "sid") {
            in >> record.sid;
        } else if (key == "stdin" || key == "cwd") {
            in.get();
            std::getline(in, key == "stdin" ? record.stdinTarget : record.cwd);
        } else if (key == "arg") {
            size_t length;
            in >> length;
            in.get();
            std::string argument(length, '\0');
            in.read(argument.data(), static_cast<std::streamsize>(length));
            record.args.push_back(argument);
        }
    }
    return record;
}

// A detached child reports in its own time; the bound only keeps a broken start from
// hanging the run.
bool WaitForFile(const fs::path& path) {
    return kvtest::WaitForFile(path, std::chrono::seconds(30));
}

class TempFolder : public testing::Test {
protected:
    void TearDown() override { unsetenv("KV_RECORD_FILE"); }
    kvtest::ScratchFolder m_scratch{"kv-process"};
    fs::path m_folder{m_scratch.Path()};
};

class StartTest : public TempFolder, public testing::WithParamInterface<Starter> {};

TEST_P(StartTest, ChildGetsArgumentsUnchangedInItsOwnSessionWithNothingInherited) {
    const fs::path recordFile = m_folder / "record";
    setenv("KV_RECORD_FILE", recordFile.c_str(), 1);
    // Descriptors without close-on-exec, as a careless library might leave them.
    const int stray = open("/dev/null", O_RDONLY);
    int strayPipe[2];
    ASSERT_EQ(pipe(strayPipe), 0);

    const std::vector<std::string> arguments = {KV_TOOL_argv_recorder,
                                                "two words",
                                                "\"double\" 'single'",
                                                "a;b",
                                                "$(touch pwned)",
                                                "`id`",
                                                "100% %s %n",
                                                "",
                                                "*",
                                                "line\nbreak"};
    const std::vector<CString> argv(arguments.begin(), arguments.end());
    EXPECT_TRUE(GetParam().start(KV_TOOL_argv_recorder, argv).started);
    close(stray);
    close(strayPipe[0]);
    close(strayPipe[1]);
    ASSERT_TRUE(WaitForFile(recordFile));

    const Record record = ReadRecord(recordFile);
    EXPECT_EQ(record.args, arguments);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_NE(record.sid, getsid(0));
    EXPECT_EQ(record.sid, record.pid) << "the child leads a session of its own";
    EXPECT_EQ(record.stdinTarget, "/dev/null");
    EXPECT_EQ(record.fds, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(record.cwd, fs::current_path().string());
    // That a detached child outlives us is shown by DetachedChildOutlivesTheProgramThatStartedIt.
}

TEST_P(StartTest, ProgramThatCannotRunIsReportedWithTheSystemsReason) {
    const fs::path notExecutable = m_folder / "plain.txt";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    chmod(notExecutable.c_str(), 0644);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {(m_folder / "missing").string(), ENOENT},
        {"", ENOENT},
        {notExecutable.string(), EACCES},
        {m_folder.string(), EACCES},
    };
    const std::size_t before = kvtest::OpenDescriptorCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Started start = GetParam().start(c.path, {c.path});
        EXPECT_FALSE(start.started);
        EXPECT_EQ(start.osError, c.error);
    }
    EXPECT_EQ(kvtest::OpenDescriptorCount(), before) << "a failed start must not leak descriptors";
    EXPECT_TRUE(kvtest::ChildStates().empty()) << "a failed start must leave no child behind";
}

INSTANTIATE_TEST_SUITE_P(Both, StartTest, testing::ValuesIn(kStarters), kvtest::CaseName());

TEST(SpawnAndWaitTest, HandsBackHowTheChildEndedAndTheStartOfItsErrorOutput) {
    const std::string longOutput = "first line\n" + std::string(200000, 'x');
    const struct {
        std::vector<CString> argv;
        bool exited;
        int status;
        std::string errorOutput;
    } cases[] = {
        {{KV_TOOL_child_behaviour, "exit", "0", ""}, true, 0, ""},
        {{KV_TOOL_child_behaviour, "exit", "3", "cannot connect\n"}, true, 3, "cannot connect\n"},
        // More than a pipe holds: the child must not block, and only the start is kept.
        {{KV_TOOL_child_behaviour, "exit", "1", "first line\n", "200000"},
         true,
         1,
         longOutput.substr(0, 4096)},
        {{KV_TOOL_child_behaviour, "signal", "15"}, false, SIGTERM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[1].str() + " " + c.argv[2].str());
        const RunResult result = SpawnAndWait(KV_TOOL_child_behaviour, c.argv);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exited, c.exited);
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.errorOutput, c.errorOutput);
    }
}

TEST(SpawnAndWaitTest, StatusSurvivesAnIgnoredChildSignal) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ignore, &previous);

    const RunResult result =
        SpawnAndWait(KV_TOOL_child_behaviour, {KV_TOOL_child_behaviour, "exit", "5", "why\n"});
    struct sigaction after {};
    sigaction(SIGCHLD, &previous, &after);

    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 5);
    EXPECT_EQ(result.errorOutput, "why\n");
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "our caller's choice is put back";
}

// A child that runs until `go` exists, then writes more to its error output than a pipe holds
// and leaves `finished`: its end comes only when the test lets it.
std::vector<CString> HeldChild(const fs::path& go, const fs::path& finished) {
    return {"/bin/sh", "-c",
            "while [ ! -e '" + go.string() +
                "' ]; do sleep 0.01; done; "
                "head -c 1048576 /dev/zero >&2 && touch '" +
                finished.string() + "'"};
}

// The user stops waiting while the child still runs: it is neither killed nor left blocked on
// a pipe nobody reads, and once it ends it is collected and its descriptors are closed.
TEST_F(TempFolder, ALeftWaitLetsTheChildEndOnItsOwnAndCollectsIt) {
    const fs::path go = m_folder / "go";
    const fs::path finished = m_folder / "finished";
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    RunResult result;
    {
        kvtest::IdleHook hook;
        hook.LeaveAt(3);
        result = SpawnAndWait("/bin/sh", HeldChild(go, finished));
    }

    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.left);
    kvtest::WriteFile(go, "");
    // It writes more than a pipe holds after the wait was left, and only then finishes.
    EXPECT_TRUE(WaitForFile(finished)) << "the child was blocked or killed by its error output";
    EXPECT_TRUE(
        kvtest::PollUntil([] { return kvtest::ChildStates().empty(); }, std::chrono::seconds(10)))
        << "the child was not collected";
    ASSERT_TRUE(result.left);
    EXPECT_TRUE(result.left->WaitUntilEnded());
    const std::optional<RunResult> outcome = result.left->Outcome();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->exited);
    EXPECT_EQ(outcome->exitStatus, 0);
    // What is left of it is the caller's handle, which goes with its last holder.
    result.left.reset();
    EXPECT_TRUE(
        kvtest::PollUntil([&] { return kvtest::OpenDescriptorCount() == descriptorsBefore; },
                          std::chrono::seconds(10)))
        << kvtest::OpenDescriptorCount() - descriptorsBefore << " descriptors are left open";
}

// As a kernel before 5.3, or a sandbox that refuses it, would: pidfd_open fails with ENOSYS
// in this process and its children from now on.
bool DenyPidfdOpen() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           syscall(SYS_pidfd_open, getpid(), 0) < 0 && errno == ENOSYS;
}

// Without pidfd_open the wait for a child keeps its way out: it is left at once, and the
// child is still collected when it ends. In a process of its own, which the filter is for.
TEST_F(TempFolder, WithoutPidfdsTheWaitCanStillBeLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path go = m_folder / "go";
    const fs::path finished = m_folder / "finished";
    EXPECT_EXIT(
        {
            if (!DenyPidfdOpen()) {
                std::_Exit(2);
            }
            RunResult result;
            {
                kvtest::IdleHook hook;
                hook.LeaveAt(3);
                result = SpawnAndWait("/bin/sh", HeldChild(go, finished));
            }
            if (!result.left) {
                std::_Exit(3);
            }
            kvtest::WriteFile(go, "");
            const bool collected = result.left->WaitUntilEnded() && result.left->Outcome() &&
                                   result.left->Outcome()->exited && fs::exists(finished);
            std::_Exit(collected ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SpawnDetachedTest, HandsHowTheChildEndedToItsCollectingThread) {
    const struct {
        std::vector<CString> argv;
        bool exited;
        int status;
    } cases[] = {
        {{KV_TOOL_child_behaviour, "exit", "0", ""}, true, 0},
        {{KV_TOOL_child_behaviour, "exit", "1", ""}, true, 1},
        {{KV_TOOL_child_behaviour, "signal", "9"}, false, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[1].str() + " " + c.argv[2].str());
        std::promise<std::pair<ChildEnd, std::thread::id>> ended;
        auto reported = ended.get_future();
        EXPECT_TRUE(SpawnDetached(KV_TOOL_child_behaviour, c.argv, [&ended](const ChildEnd& end) {
                        ended.set_value({end, std::this_thread::get_id()});
                    }).started);
        if (reported.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the end was not reported";
            continue;
        }
        const auto [end, thread] = reported.get();
        EXPECT_EQ(end.exited, c.exited);
        EXPECT_EQ(end.status, c.status);
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST_F(TempFolder, SpawnAndWaitReturnsWhenAGrandchildKeepsTheErrorPipeOpen) {
    const fs::path pidFile = m_folder / "grandchild.pid";
    const RunResult result =
        SpawnAndWait(KV_TOOL_child_behaviour, {KV_TOOL_child_behaviour, "linger", pidFile.c_str()});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.errorOutput, "leaving\n");

    ASSERT_TRUE(WaitForFile(pidFile));
    const pid_t grandchild = kvtest::ReadPidFile(pidFile);
    ASSERT_GT(grandchild, 1);
    kill(grandchild, SIGKILL);
}

// The program that starts the child ends at once; the child runs on, in its own session.
TEST_F(TempFolder, DetachedChildOutlivesTheProgramThatStartedIt) {
    const fs::path pidFile = m_folder / "detached.pid";
    const RunResult starter =
        SpawnAndWait(KV_TOOL_detached_starter,
                     {KV_TOOL_detached_starter, KV_TOOL_child_behaviour, "pause", pidFile.c_str()});
    ASSERT_TRUE(starter.exited);
    ASSERT_EQ(starter.exitStatus, 0);

    ASSERT_TRUE(WaitForFile(pidFile));
    const pid_t child = kvtest::ReadPidFile(pidFile);
    ASSERT_GT(child, 1);
    EXPECT_EQ(kill(child, 0), 0) << "the child ended with the program that started it";
    EXPECT_EQ(getsid(child), child) << "the child leads a session of its own";
    EXPECT_NE(getsid(child), getsid(0));
    kill(child, SIGKILL);
}

TEST_F(TempFolder, DetachedStartsLeaveNoZombie) {
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    std::vector<fs::path> records;
    for (int i = 0; i < 20; ++i) {
        records.push_back(m_folder / ("record" + std::to_string(i)));
        setenv("KV_RECORD_FILE", records.back().c_str(), 1);
        ASSERT_TRUE(SpawnDetached(KV_TOOL_argv_recorder, {KV_TOOL_argv_recorder}).started);
    }
    for (const fs::path& record : records) {
        ASSERT_TRUE(WaitForFile(record));
    }
    // Any child of ours still alive is about to end, and an ended one is about to be collected
    // (the children are ours, so each is a zombie for the moment between); none may stay.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<char> states = kvtest::ChildStates();
    while (!states.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        states = kvtest::ChildStates();
    }
    EXPECT_TRUE(states.empty()) << states.size() << " children of ours are left";
    EXPECT_EQ(kvtest::OpenDescriptorCount(), descriptorsBefore);
}

}  // namespace
