#include "Processors.h"

#include <gtest/gtest.h>

OnProcessors::OnProcessors(int count) {
    CPU_ZERO(&m_before);
    EXPECT_EQ(sched_getaffinity(0, sizeof m_before, &m_before), 0);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &m_before)) {
            CPU_SET(cpu, &narrowed);
            ++taken;
        }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
}

OnProcessors::~OnProcessors() {
    sched_setaffinity(0, sizeof m_before, &m_before);
}

int OnProcessors::Allowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}
