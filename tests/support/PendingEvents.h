// "Nothing happened" without a fixed wait: a sentinel that proves the window's thread has
// handled what was already waiting for it.
#pragma once

namespace kvtest {

// Posts a sentinel event behind every event already posted to this thread (a task handed over
// by another thread, a deferred call), makes a descriptor of its own ready behind any that
// already are (a stop signal's pipe), and handles events until both sentinels were seen; an
// event loop handles ready descriptors in one pass. Returns false when that took over ten
// seconds. What the handled events post in turn needs another call.
bool RunPendingEvents();

}  // namespace kvtest
