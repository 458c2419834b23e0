// Waiting on the window's thread without freezing the window. A command that blocks (on the
// server's socket, on a child program) waits here: the wait is cut into short slices and the
// idle hook, set by the window side (platform/Command.h), lets the windows paint between
// them. Without a hook (no window yet, or a test without one) these are plain blocking waits.
//
// A wait can also be left: once the user asks to leave the running command (Escape, the close
// box, the end of the session; see platform/Command.h), every wait returns at once until the
// command has ended. The command then checks LeaveRequested() and stops without reporting what
// the cut wait broke.
#pragma once

#include <functional>

// Waits until `fd` is ready for `events` (poll(2) flags) or `timeoutMs` has passed (negative:
// no limit). Returns the ready flags, or 0 when the time ran out or the wait was left.
short WaitForDescriptor(int fd, short events, int timeoutMs = -1);

// Sleeps for `ms` milliseconds, or until the wait is left.
void WaitMilliseconds(int ms);

// Runs `work` on a helper thread and waits for its end as above. For blocking calls that
// offer no descriptor to wait on; `work` must not touch the windows. When the wait is left,
// `abandon` (if given) is called once on this thread to cut the work short (closing the
// socket it blocks on, say); the work's end is still waited for, so `work` may use the
// caller's variables. When no descriptor is left for the wait's own use, it throws
// std::system_error before the work starts, rather than block the window's thread.
void WaitForWork(const std::function<void()>& work, const std::function<void()>& abandon = {});
