// The two ways of starting a program (platform/Process.h), for tests that hold for both.
#pragma once

#include <functional>
#include <vector>

#include "platform/Process.h"

struct Started {
    bool started = false;
    int osError = 0;
    ProgramTrust trust;
};

struct Starter {
    const char* name;
    // Starts the program, waiting when this way of starting waits.
    std::function<Started(const CString&, const std::vector<CString>&)> start;
};

inline const Starter kStarters[] = {
    {"Detached",
     [](const CString& program, const std::vector<CString>& argv) {
         const SpawnResult result = SpawnDetached(program, argv);
         return Started{result.started, result.osError, result.trust};
     }},
    {"AndWait",
     [](const CString& program, const std::vector<CString>& argv) {
         const RunResult result = SpawnAndWait(program, argv);
         return Started{result.started, result.osError, result.trust};
     }},
};
