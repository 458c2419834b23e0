// The leave request and the waits' idle hook, apart from the busy mode: the waits and the
// process code read them without Qt.
#include "platform/Command.h"

#include <atomic>

namespace {

std::atomic<bool> g_leaveRequested = false;
WaitIdleHook g_idleHook = nullptr;

}  // namespace

void RequestLeave() {
    g_leaveRequested = true;
}

bool LeaveRequested() {
    return g_leaveRequested;
}

void ClearLeaveRequest() {
    g_leaveRequested = false;
}

void SetWaitIdleHook(WaitIdleHook hook) {
    g_idleHook = hook;
}

WaitIdleHook CurrentWaitIdleHook() {
    return g_idleHook;
}
