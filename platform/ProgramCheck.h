// Whether a program may be run from where it lies: nothing that another user could have
// planted, or could change between the check and the start, is run. Only folders that every
// user may write (like /tmp) matter; elsewhere every program that is there passes, as before.
// The starts of platform/Process.h make this check themselves, as one step with the start.
#pragma once

#include "platform/String.h"

struct ProgramTrust {
    enum Verdict {
        trusted,
        ownedByAnother,     // the program, a link to it or a folder on its way is another user's
        writableByOthers,   // users other than its owner may change the program's bytes
        replaceableFolder,  // a folder on the way lets others rename or remove what lies in it
        unreachable,        // the path leads to nothing that could be judged: see `osError`
    };
    Verdict verdict = trusted;
    CString entry;    // what decided it, as reached from the path (links followed)
    int osError = 0;  // when unreachable: missing, not a folder, no descriptor left, ...

    // Another user could have planted it or could swap it: it must not run.
    bool Refused() const { return verdict != trusted && verdict != unreachable; }
};

// Follows the path one name at a time, links included, and judges every name that lies in a
// folder every user may write. A relative path is followed from the root through the current
// directory, so that the folders above it are judged too. A path that cannot be followed to
// its end (missing, not a folder, too many links, no descriptor left for the walk) is
// unreachable: a name that is missing now could be planted before the start, so nothing may
// run from it.
ProgramTrust CheckProgram(const CString& path);
