// A file without a name for what a waited-for child writes: nobody else can open it, it goes
// with its last descriptor, and unlike a pipe it never blocks the child nor kills it with
// SIGPIPE once we stop reading (a child whose wait was left, or that outlives us).
#pragma once

#include <cstddef>

#include "platform/Descriptor.h"

// In the temporary folder ($TMPDIR when it is an absolute path, else /tmp), with room for the
// first `reserved` bytes set aside at once where the file system allows it. When that folder
// cannot take it (missing, full, not a folder), in the private state folder `spareFolder`
// (platform/StateFile.h) if one is given. Invalid when neither can.
Descriptor OpenUnnamedOutput(std::size_t reserved, const char* spareFolder);
