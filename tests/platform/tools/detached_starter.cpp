// Starts its arguments detached, as Korvander starts the server program, and ends at once:
//   detached_starter PROGRAM [ARGUMENTS...]
// Exits 0 when the start succeeded, else with the start's errno.
#include <vector>

#include "platform/Process.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 64;
    }
    const std::vector<CString> arguments(argv + 1, argv + argc);
    const SpawnResult result = SpawnDetached(arguments[0], arguments);
    return result.started ? 0 : result.osError;
}
