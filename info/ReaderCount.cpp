#include "info/ReaderCount.h"

#include <sched.h>

#include <algorithm>

namespace {

// Beyond this the server's own work for one refresh is the limit, not the connections.
constexpr int kMostReaders = 8;

}  // namespace

int TableReadersWanted() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 1;
    }
    return std::clamp(CPU_COUNT(&allowed), 1, kMostReaders);
}
