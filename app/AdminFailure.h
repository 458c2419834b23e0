// The report of an administration program that could not stop the server.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Process.h"
#include "platform/String.h"

// The first `count` lines of a program's error output, counted from its first non-blank line,
// as a box can show them: escape sequences (colours, window titles, links) left out whole, and
// so are control characters other than newline and tab (a bell, a carriage return, a C1
// control as a byte or as a UTF-8 character, the bidirectional controls); no line end at the
// end.
CString FirstErrorLines(const std::string& errorOutput, int count);

// The last `count` non-blank lines of what a program wrote, cleaned as above, in no more than
// about `limit` bytes (a longer last line shows its end). `fromItsStart` is false when the text
// is only the end of the output, so that its first line may be a part of a line.
CString LastOutputLines(const std::string& output, bool fromItsStart, int count, size_t limit);

// One box with the program, how it ended and the first lines of its error output.
void ReportAdminFailure(const CString& program, const RunResult& run);
