// Whether a program may be run from where it lies: nothing that another user could have
// planted, or could change between the check and the start, is run. Only folders that every
// user may write (like /tmp) matter; elsewhere every program passes, as before.
#pragma once

#include "platform/String.h"

struct ProgramTrust {
    enum Verdict {
        trusted,
        ownedByAnother,     // the program, a link to it or a folder on its way is another user's
        writableByOthers,   // users other than its owner may change the program's bytes
        replaceableFolder,  // a folder on the way lets others rename or remove what lies in it
    };
    Verdict verdict = trusted;
    CString entry;  // what decided it, as reached from the path (links followed)
};

// Follows the path one name at a time, links included, and judges every name that lies in a
// folder every user may write. A path that cannot be followed (missing, not a folder, too many
// links) passes: starting it fails with the system's own reason.
ProgramTrust CheckProgram(const CString& path);
