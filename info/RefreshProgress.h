// What the running refresh reads, for the band that tells the user and says how to leave
// (platform/BusyNote.h). The refresh sets plain variables as it goes; the text is made only
// when the band asks for it. One refresh runs at a time, on the window's thread.
#pragma once

#include <cstdint>

#include "platform/String.h"

struct RefreshProgress {
    CString database;        // empty outside the databases' branch
    CString table;           // empty between tables
    std::uint64_t rows = 0;  // read so far from `table`
};

RefreshProgress& CurrentRefresh();

// What the band says, without how to leave (the band adds that); names in isolates.
CString RefreshProgressText(const RefreshProgress& progress);
