// Files of the program's own state, under $XDG_STATE_HOME/<folder>/ (~/.local/state/<folder>/
// when that is not set): logs worth keeping between runs, but no settings.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Descriptor.h"
#include "platform/String.h"

// The path such a file has, whether it exists or not; empty when there is no home to put it in.
CString StateFilePath(const char* folder, const char* fileName);

// Makes the file afresh (an old one is removed first), readable and writable by the user
// alone, never through a link; its folders are made as needed, private to the user. An
// invalid descriptor when it cannot be made.
Descriptor CreateStateFile(const char* folder, const char* fileName);

// The last `limit` bytes of an open file, or all of it when it is shorter.
std::string EndOfFile(int fd, std::size_t limit);
