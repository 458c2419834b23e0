// Waiting on the window's thread without freezing the window. A command that blocks (on the
// server's socket, on a child program) waits here: the wait is cut into short slices and the
// idle hook, set by the window side, lets the windows paint between them. Without a hook (no
// window yet, or a test without one) these are plain blocking waits.
#pragma once

#include <functional>

// Called between wait slices; the window side installs one that handles pending events while
// a long command runs. Null removes it.
using WaitIdleHook = void (*)();
void SetWaitIdleHook(WaitIdleHook hook);

// Waits until `fd` is ready for `events` (poll(2) flags) or `timeoutMs` has passed (negative:
// no limit). Returns the ready flags, or 0 when the time ran out.
short WaitForDescriptor(int fd, short events, int timeoutMs = -1);

// Runs `work` on a helper thread and waits for its end as above. For blocking calls that
// offer no descriptor to wait on; `work` must not touch the windows.
void WaitForWork(const std::function<void()>& work);
