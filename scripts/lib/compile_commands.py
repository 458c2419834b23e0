#!/usr/bin/env python3
"""One compile command per source, for a build that compiles its sources in unity batches.

The release and sanitizer presets build each target in batches (CMake's unity build): a batch
source includes several .cpp files and is compiled once, so the headers are read once per batch
instead of once per file. The build's compile_commands.json then names the batches, not the
files. Tools that look at each file alone (clang-tidy, the check that every source is built)
read this list instead: each file of a batch gets its batch's command, with the file in place
of the batch.

    scripts/lib/compile_commands.py BUILD_DIR OUT_DIR   writes OUT_DIR/compile_commands.json
"""
import json
import os
import re
import sys

BATCHED = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def batch_members(path):
    """The files a unity batch includes, or None when path is not a batch."""
    if os.path.basename(os.path.dirname(path)) != 'Unity' or not path.endswith('.cxx'):
        return None
    with open(path, encoding='utf-8') as batch:
        return BATCHED.findall(batch.read())


def per_source(entries):
    result = []
    for entry in entries:
        batch = os.path.join(entry['directory'], entry['file'])
        members = batch_members(batch)
        if members is None:
            result.append(entry)
            continue
        for member in members:
            own = dict(entry, file=member)
            if 'command' in own:
                own['command'] = own['command'].replace(entry['file'], member)
            else:
                own['arguments'] = [member if a == entry['file'] else a for a in own['arguments']]
            result.append(own)
    return result


def read(build_dir):
    with open(os.path.join(build_dir, 'compile_commands.json'), encoding='utf-8') as commands:
        return per_source(json.load(commands))


def main():
    build_dir, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, 'compile_commands.json')
    with open(target + '.new', 'w', encoding='utf-8') as out:
        json.dump(read(build_dir), out, indent=1)
    os.replace(target + '.new', target)


if __name__ == '__main__':
    main()
