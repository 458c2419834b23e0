#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CaseNames.h"
#include "IdleHook.h"
#include "ProcessTable.h"
#include "ScratchFolder.h"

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

struct Starter {
    const char* name;
    // Starts the program and returns osError (0 when it started), waiting when the way of
    // starting waits.
    std::function<int(const CString&, const std::vector<CString>&)> start;
    bool detached;
};

const Starter kStarters[] = {
    {"Detached",
     [](const CString& program, const std::vector<CString>& argv) {
         const SpawnResult result = SpawnDetached(program, argv);
         return result.started ? 0 : result.osError;
     },
     true},
    {"AndWait",
     [](const CString& program, const std::vector<CString>& argv) {
         const RunResult result = SpawnAndWait(program, argv);
         return result.started ? 0 : result.osError;
     },
     false},
};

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
    EXPECT_EQ(GetParam().start(KV_TOOL_argv_recorder, argv), 0);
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
        EXPECT_EQ(GetParam().start(c.path, {c.path}), c.error);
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

// The user stops waiting while the child still runs: it is neither killed nor left blocked on
// a pipe nobody reads, and once it ends it is collected and its descriptors are closed.
TEST_F(TempFolder, ALeftWaitLetsTheChildEndOnItsOwnAndCollectsIt) {
    const fs::path finished = m_folder / "finished";
    const std::size_t descriptorsBefore = kvtest::OpenDescriptorCount();
    RunResult result;
    {
        kvtest::IdleHook hook;
        hook.LeaveAt(3);
        result = SpawnAndWait(KV_TOOL_child_behaviour,
                              {KV_TOOL_child_behaviour, "late", "500", finished.c_str()});
    }

    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.left);
    EXPECT_FALSE(fs::exists(finished)) << "the wait was not left before the child ended";
    // It writes more than a pipe holds after the wait was left, and only then finishes.
    EXPECT_TRUE(WaitForFile(finished)) << "the child was blocked or killed by its error output";
    EXPECT_TRUE(
        kvtest::PollUntil([] { return kvtest::ChildStates().empty(); }, std::chrono::seconds(10)))
        << "the child was not collected";
    EXPECT_TRUE(
        kvtest::PollUntil([&] { return kvtest::OpenDescriptorCount() == descriptorsBefore; },
                          std::chrono::seconds(10)))
        << kvtest::OpenDescriptorCount() - descriptorsBefore << " descriptors are left open";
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
