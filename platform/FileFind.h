// Finding files: one exact path, and the folder the process runs in.
#pragma once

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
