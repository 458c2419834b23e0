// One message box for a failed client-library call, from the error number it had: a table
// read on another connection, or earlier, keeps its own number until its box shows.
#pragma once

void ReportMySqlError(unsigned int number, const char* from, const char* when, const char* tryHint);
