// Files of the program's own state, under $XDG_STATE_HOME/<folder>/ (~/.local/state/<folder>/
// when that is not set): logs worth keeping between runs, but no settings.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Descriptor.h"
#include "platform/String.h"

// The path such a file has, whether it exists or not; empty when there is no home to put it in.
CString StateFilePath(const char* folder, const char* fileName);

// The state folder <folder> itself, made as needed, as an O_PATH descriptor; invalid when there
// is none that is private. It is used only when it is ours, not a link, and open to nobody
// else (mode 700), and so is every folder on its way that lies in a folder others may write
// (a state home in /tmp, say): another user's folder or link there could hand our files to
// them or lead our writes into theirs.
Descriptor OpenStateFolder(const char* folder);

// Makes the file afresh in that folder (an old one of ours is removed first), readable and
// writable by the user alone, never through a link. An invalid descriptor when it cannot be
// made.
Descriptor CreateStateFile(const char* folder, const char* fileName);

// The last `limit` bytes of an open file, or all of it when it is shorter.
std::string EndOfFile(int fd, std::size_t limit);
// The first `limit` bytes of an open file, read from its start whatever its offset.
std::string StartOfFile(int fd, std::size_t limit);
