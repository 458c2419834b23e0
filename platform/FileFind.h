// Finding files: one exact path, the folder the process runs in, and whether a folder is one
// that every user may write.
#pragma once

#include <sys/types.h>

#include <deque>
#include <string>

#include "platform/String.h"
#include "platform/WinTypes.h"

// Looks up one exact path (no wildcards are needed here).
class CFileFind {
public:
    BOOL FindFile(const char* fileName);
    BOOL FindNextFile() { return FALSE; }
    void Close() {}
    CString GetFilePath() const { return m_path; }

private:
    CString m_path;
};

// The process's current directory; empty when it cannot be told (removed, say).
CString GetCurrentDirectoryPath();

// Any user may put a file or a link into such a folder (/tmp, with or without the sticky bit),
// so what lies there is only trusted when it is ours. Takes a stat mode.
bool IsWritableByAll(mode_t folderMode);
// The same for a folder by its path; one that cannot be looked at counts as one.
bool IsSharedFolder(const char* folder);

// For walks that follow a path one name at a time, links included, as the kernel would.
constexpr int kMaxLinksFollowed = 40;  // the kernel's own limit
// Puts the names of `path` (without "" between slashes) before those in `names`.
void PushPathNamesInFront(const std::string& path, std::deque<std::string>& names);
