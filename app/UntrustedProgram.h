// The boxes of a program that was not started: another user could have planted it
// (platform/ProgramCheck.h), or it could not be started at all.
#pragma once

#include "platform/ProgramCheck.h"
#include "platform/String.h"

// Which of the two programs, as its boxes name it and what is done with it.
struct ProgramKind {
    const char* name;    // "server program"
    const char* action;  // "started"
};
inline constexpr ProgramKind kServerProgram{"server program", "started"};
inline constexpr ProgramKind kAdminProgram{"administration program", "run"};

// True when the check lets `program` be started; otherwise one box says why ("The server
// program P was not started: ..."). A path that cannot be followed passes here: the start,
// which checks again, says why it could not start it. For a check before a question, so that
// a refusal is the command's one box.
bool MayRunProgram(const CString& program, const ProgramKind& kind);

// The one box of a start that did not happen: refused by its check, or failed with `osError`
// ("The server program P could not be started: No such file or directory.").
void ReportNotStarted(const CString& program, const ProgramKind& kind, const ProgramTrust& trust,
                      int osError);
