// The application's title when none is given: the executable's file name without extension.
#pragma once

#include "platform/String.h"

CString ExecutableTitle();
