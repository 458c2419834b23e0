// Refusing a program that another user could have planted (platform/ProgramCheck.h).
#pragma once

#include "platform/String.h"

// True when `program` may be run. Otherwise one box says why ("The server program P was not
// started: ..." for kind "server program" and action "started"), and the caller runs nothing.
bool MayRunProgram(const CString& program, const char* kind, const char* action);
