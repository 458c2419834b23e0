// What the running refresh reads, for the band that tells the user and says how to leave
// (platform/BusyNote.h). The refresh sets plain variables as it goes; the text is made only
// when the band asks for it. One refresh runs at a time, on the window's thread; the rows of
// the table it waits for are counted by whichever connection reads it, maybe on another thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/String.h"

struct RefreshProgress {
    CString database;  // empty outside the databases' branch
    CString table;     // the table the writing waits for; empty between tables
    const std::atomic<std::uint64_t>* rows = nullptr;  // read so far from `table`, when known

    std::uint64_t RowsSoFar() const {
        return rows != nullptr ? rows->load(std::memory_order_relaxed) : 0;
    }
};

RefreshProgress& CurrentRefresh();

// What the band says, without how to leave (the band adds that); names in isolates.
CString RefreshProgressText(const RefreshProgress& progress);
