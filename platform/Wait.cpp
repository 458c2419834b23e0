#include "platform/Wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/Command.h"
#include "platform/Descriptor.h"

namespace {

using Clock = std::chrono::steady_clock;

// As short as the hook's own interval (platform/qt/Command.cpp), so a wait never makes it late.
constexpr int kSliceMs = 10;

// The next slice: the hook's interval while there is a hook, else all the time that is left.
int SliceMs(int timeoutMs, Clock::time_point deadline) {
    int slice = CurrentWaitIdleHook() != nullptr ? kSliceMs : -1;
    if (timeoutMs < 0) {
        return slice;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return slice < 0 ? static_cast<int>(left) : std::min<int>(slice, static_cast<int>(left));
}

}  // namespace

namespace {

short WaitReady(int fd, short events, int timeoutMs, bool leavable) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (leavable && LeaveRequested()) {
            return 0;
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, fd >= 0 ? 1 : 0, SliceMs(timeoutMs, deadline));
        if (ready > 0) {
            return entry.revents;
        }
        if (ready < 0 && errno != EINTR) {
            return POLLERR;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            return 0;
        }
        if (const WaitIdleHook hook = CurrentWaitIdleHook()) {
            hook();
        }
    }
}

}  // namespace

short WaitForDescriptor(int fd, short events, int timeoutMs) {
    return WaitReady(fd, events, timeoutMs, true);
}

void WaitMilliseconds(int ms) {
    WaitForDescriptor(-1, 0, std::max(ms, 0));
}

void WaitForWork(const std::function<void()>& work, const std::function<void()>& abandon) {
    const Descriptor done(eventfd(0, EFD_CLOEXEC));
    if (!done.valid()) {
        // Blocking instead would freeze the window with no way out: the step fails with its box.
        throw std::system_error(errno, std::generic_category(),
                                "No descriptor is left for the wait");
    }
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(done.get(), &one, sizeof one);
    });
    if (!(WaitForDescriptor(done.get(), POLLIN) & POLLIN)) {
        // Left. The work cannot be dropped while it may use the caller's variables: it is cut
        // short where that is possible, and its end is still waited for.
        if (LeaveRequested() && abandon) {
            abandon();
        }
        WaitReady(done.get(), POLLIN, -1, false);
    }
    helper.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}
