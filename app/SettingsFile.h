// The settings file: the server program's path on its first line and the administration
// program's on its second, each ended by CR LF. It knows nothing of the dialog or of the
// application object: it reads and writes a pair of paths at one path.
//
// A file that exists but could not be read, or that is no settings file (too big, not a plain
// file, another user's file or any link in a folder every user may write), is left as it is
// by every later save through the same object, so that the user's settings are never replaced
// by defaults they did not choose. Another program's lock is waited out for up to 2 s, in busy
// mode so that the window repaints meanwhile.
#pragma once

#include <optional>
#include <utility>

#include "platform/String.h"

struct ProgramPaths {
    CString server;
    CString admin;
};

class SettingsFile {
public:
    SettingsFile() = default;  // no path: nothing is read and nothing is written
    explicit SettingsFile(CString path) : m_path(std::move(path)) {}

    // The file's first two lines; a missing line is empty and further lines are ignored.
    // Nothing when there is no file yet, or when it is left alone (see above).
    std::optional<ProgramPaths> Load();

    // Replaces the file with the pair. Returns false, writing nothing, when the file is left
    // alone, cannot be opened (held by another program beyond a short wait, not writable), or
    // a path holds a line break, which would change the file's shape. A failure once the file
    // is open throws CFileException and keeps the old file whole.
    bool Save(const ProgramPaths& paths);

private:
    CString m_path;
    bool m_leaveAlone = false;
};
