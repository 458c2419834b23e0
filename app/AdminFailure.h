// The report of an administration program that could not stop the server.
#pragma once

#include <string>

#include "platform/Process.h"
#include "platform/String.h"

// The first `count` non-blank lines onward of a program's error output, as they can be shown in
// a box: leading blank lines skipped, control characters other than newline and tab (a bell,
// a carriage return, escape sequences) left out, no line end at the end.
CString FirstErrorLines(const std::string& errorOutput, int count);

// One box with the program, how it ended and the first lines of its error output.
void ReportAdminFailure(const CString& program, const RunResult& run);
