#include "platform/Wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "IdleHook.h"
#include "platform/Command.h"

namespace {

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(m_pipe), 0); }
    void TearDown() override {
        close(m_pipe[0]);
        if (m_pipe[1] >= 0) {
            close(m_pipe[1]);
        }
    }
    int m_pipe[2] = {-1, -1};
};

TEST_F(WaitTest, TimesOutWithZeroAndCallsTheHookMeanwhile) {
    kvtest::IdleHook hook;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForDescriptor(m_pipe[0], POLLIN, 200), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    // One call per slice: a window waiting here is painted many times, not once at the end.
    EXPECT_GE(hook.Calls(), 5);
}

TEST_F(WaitTest, ReturnsTheReadyFlagsOnceWritten) {
    kvtest::IdleHook hook;
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(m_pipe[1], "x", 1), 1);
    });
    EXPECT_TRUE(WaitForDescriptor(m_pipe[0], POLLIN) & POLLIN);
    writer.join();
    EXPECT_GT(hook.Calls(), 0);
}

TEST_F(WaitTest, WorkRunsOnAnotherThreadWhileTheHookRuns) {
    kvtest::IdleHook hook;
    std::thread::id worker;
    WaitForWork([&] {
        worker = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_GT(hook.Calls(), 0);
}

TEST_F(WaitTest, AnExceptionOfTheWorkReachesTheCaller) {
    EXPECT_THROW(WaitForWork([] { throw std::runtime_error("failed"); }), std::runtime_error);
}

TEST_F(WaitTest, SleepsTheWholeTimeUnlessLeft) {
    kvtest::IdleHook hook;
    auto start = std::chrono::steady_clock::now();
    WaitMilliseconds(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_GE(hook.Calls(), 3);

    // The user leaves the command at the third slice, as Escape would from the window's events.
    hook.Restart();
    hook.LeaveAt(3);
    start = std::chrono::steady_clock::now();
    WaitMilliseconds(10000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Once left, every wait of the command returns at once, whatever it waits for.
TEST_F(WaitTest, ALeftWaitReturnsZeroAndSoDoTheNextOnes) {
    kvtest::IdleHook hook;
    hook.LeaveAt(3);
    EXPECT_EQ(WaitForDescriptor(m_pipe[0], POLLIN), 0);
    EXPECT_EQ(hook.Calls(), 3);
    EXPECT_EQ(WaitForDescriptor(m_pipe[0], POLLIN, 5000), 0);
    EXPECT_EQ(hook.Calls(), 3);
    ClearLeaveRequest();
    ASSERT_EQ(write(m_pipe[1], "x", 1), 1);
    EXPECT_TRUE(WaitForDescriptor(m_pipe[0], POLLIN) & POLLIN);
}

// The work blocks on a pipe nobody writes to; leaving closes its writing end, which ends the
// blocking read, and the work's end is still waited for.
TEST_F(WaitTest, LeavingAbandonsTheWorkAndWaitsForItsEnd) {
    kvtest::IdleHook hook;
    hook.LeaveAt(3);
    int abandons = 0;
    bool workEnded = false;
    WaitForWork(
        [&] {
            char byte = 0;
            EXPECT_EQ(read(m_pipe[0], &byte, 1), 0);
            workEnded = true;
        },
        [&] {
            ++abandons;
            close(m_pipe[1]);
            m_pipe[1] = -1;
        });
    EXPECT_EQ(abandons, 1);
    EXPECT_TRUE(workEnded);
}

// With no descriptor left for its own use, the wait fails before the work starts, with an error
// that says so, rather than block the window's thread with no way out.
TEST_F(WaitTest, WithoutADescriptorLeftTheWorkFailsBeforeItStarts) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check an exception's type through a pipe of their own, which this test
    // leaves no descriptor for: they would report the throw itself. The release build runs it.
    GTEST_SKIP() << "needs descriptors the sanitizers use";
#endif
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    bool ran = false;
    std::string error;
    try {
        WaitForWork([&] { ran = true; });
    } catch (const std::system_error& e) {
        error = e.what();
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(ran);
    EXPECT_NE(error.find("No descriptor is left for the wait"), std::string::npos) << error;
}

}  // namespace
