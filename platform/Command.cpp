// The leave request, apart from the busy mode: the waits and the process code read it without
// Qt.
#include "platform/Command.h"

#include <atomic>

namespace {

std::atomic<bool> g_leaveRequested = false;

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
