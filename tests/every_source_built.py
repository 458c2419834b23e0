#!/usr/bin/python3
"""every_source_built.py SOURCE_DIR COMPILE_COMMANDS FOLDER...

The CMake lists name their sources one by one, so a .cpp file that no list names would simply
not be built (a test file among them would never run). Fails naming every .cpp file under the
given folders of SOURCE_DIR that no compile command compiles, alone or in a unity batch.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts", "lib"))
from compile_commands import per_source  # noqa: E402  (the folder is added just above)


def main():
    source_dir, commands_file, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(commands_file, encoding="utf-8") as f:
        commands = per_source(json.load(f))
    compiled = {os.path.realpath(os.path.join(c["directory"], c["file"])) for c in commands}
    missing = []
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(source_dir, folder)):
            missing += [
                os.path.relpath(os.path.join(dirpath, name), source_dir)
                for name in names
                if name.endswith(".cpp") and os.path.realpath(os.path.join(dirpath, name)) not in compiled
            ]
    if missing:
        print("not built by any target (add them to their folder's CMakeLists.txt):")
        print("\n".join("  " + path for path in sorted(missing)))
        return 1
    print("every .cpp file under", ", ".join(folders), "is built")
    return 0


if __name__ == "__main__":
    sys.exit(main())
