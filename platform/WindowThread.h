// Handing work from another thread (one that waits for a child program, say) to the window's
// thread, the only one that may touch the windows and the application's state.
#pragma once

#include <functional>

using WindowThreadPost = std::function<void(std::function<void()>)>;

// Call on the window's thread. Any thread may then call the result with a task: the task runs
// on the window's thread, from its event loop or the events a long command lets through, as a
// command (an exception shows one box). Tasks posted once the application has gone are dropped.
WindowThreadPost WindowThreadPoster();
