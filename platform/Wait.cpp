#include "platform/Wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// As short as the hook's own interval (platform/qt/Busy.cpp), so a wait never makes it late.
constexpr int kSliceMs = 10;

WaitIdleHook g_idleHook = nullptr;

}  // namespace

void SetWaitIdleHook(WaitIdleHook hook) {
    g_idleHook = hook;
}

short WaitForDescriptor(int fd, short events, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = g_idleHook != nullptr ? kSliceMs : -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) {
                slice = 0;
            } else {
                slice = slice < 0 ? static_cast<int>(left)
                                  : std::min<int>(slice, static_cast<int>(left));
            }
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) {
            return entry.revents;
        }
        if (ready < 0 && errno != EINTR) {
            return POLLERR;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            return 0;
        }
        if (g_idleHook != nullptr) {
            g_idleHook();
        }
    }
}

void WaitForWork(const std::function<void()>& work) {
    const int done = eventfd(0, EFD_CLOEXEC);
    if (done < 0) {
        work();  // no descriptor to wait on: block rather than fail the command
        return;
    }
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(done, &one, sizeof one);
    });
    WaitForDescriptor(done, POLLIN);
    helper.join();
    close(done);
    if (failure) {
        std::rethrow_exception(failure);
    }
}
