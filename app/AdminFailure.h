// The report of an administration program that could not stop the server.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Process.h"
#include "platform/String.h"

// The first `count` lines of a program's error output, counted from its first non-blank line,
// as a box can show them: escape sequences (colours, window titles, links) left out whole, and
// so are control characters other than newline and tab (a bell, a carriage return, a C1
// control as a byte or as a UTF-8 character, U+2028 and U+2029, the bidirectional controls);
// no line end at the end.
CString FirstErrorLines(const std::string& errorOutput, int count);

// The last `count` non-blank lines of what a program wrote, cleaned as above, in no more than
// about `limit` bytes (a longer last line shows its end after "..."). `fromItsStart` is false
// when the text is only the end of the output: its first line may then be the end of a line,
// and shows after "..." too.
CString LastOutputLines(const std::string& output, bool fromItsStart, int count, size_t limit);

// The administration program ran and ended with status 0, as a shutdown that went well does.
bool StoppedWell(const RunResult& run);

// One box with the program, how it ended and the first lines of its error output; or, for a
// program that never started, the box that says why.
void ReportAdminFailure(const CString& program, const RunResult& run);
