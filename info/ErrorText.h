// The text of the box for a failed client-library call: the error's name, who reported it,
// what was being done and what the user may try. Absent (null) texts leave their part out.
#pragma once

#include "platform/String.h"

CString MySqlErrorText(int number, const char* from, const char* when, const char* tryHint);
