// The processors the calling thread may run on, narrowed for a scope and put back after it:
// the refresh reads its tables over as many connections as there are processors, so a test
// chooses how many by narrowing them (it cannot widen them beyond what it was given).
#pragma once

#include <sched.h>

class OnProcessors {
public:
    // The first `count` of those allowed now; all of them when fewer are allowed.
    explicit OnProcessors(int count);
    ~OnProcessors();
    OnProcessors(const OnProcessors&) = delete;
    OnProcessors& operator=(const OnProcessors&) = delete;

    // How many the thread may run on now.
    static int Allowed();

private:
    cpu_set_t m_before;
};
