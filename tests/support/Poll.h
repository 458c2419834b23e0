// Polling with a deadline, for conditions that another process makes true.
#pragma once

#include <chrono>
#include <functional>

namespace kvtest {

// Calls the condition every few milliseconds until it holds or the time is up; returns
// whether it held. The condition is checked once more at the deadline.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace kvtest
