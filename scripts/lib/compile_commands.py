#!/usr/bin/env python3
"""Compile commands per source, and batches for clang-tidy, from a build's compile_commands.json.

The release preset builds each target in batches (CMake's unity build): a batch source includes
several .cpp files and is compiled once, so the headers are read once per batch instead of once
per file. The build's compile_commands.json then names the batches, not the files: per_source
gives each file of a batch its batch's command, for a look at one file at a time (the check that
every source is built).

    compile_commands.py BUILD_DIR OUT_DIR < SOURCES
        for the sources named on standard input (one per line, relative to the working folder),
        writes one file per build batch that includes those of its sources, and their commands,
        into OUT_DIR, and prints the files for clang-tidy, the biggest first. clang-tidy then reads
        Qt's and GoogleTest's headers once per batch instead of once per source: most of its time.
        A source that no batch compiles gets its own command. The build batches are the ones the
        compiler has read together already, so nothing in one batch clashes with another source.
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


def with_file(entry, file):
    """entry's command, compiling file instead of entry's own."""
    own = dict(entry, file=file)
    if 'command' in own:
        own['command'] = own['command'].replace(entry['file'], file)
    else:
        own['arguments'] = [file if a == entry['file'] else a for a in own['arguments']]
    return own


def read(build_dir):
    with open(os.path.join(build_dir, 'compile_commands.json'), encoding='utf-8') as commands:
        return json.load(commands)


def per_source(entries):
    result = []
    for entry in entries:
        members = batch_members(os.path.join(entry['directory'], entry['file']))
        result += [entry] if members is None else [with_file(entry, m) for m in members]
    return result


def write_commands(entries, out_dir):
    target = os.path.join(out_dir, 'compile_commands.json')
    with open(target + '.new', 'w', encoding='utf-8') as out:
        json.dump(entries, out, indent=1)
    os.replace(target + '.new', target)


def tidy_batches(entries, sources, out_dir):
    """The files clang-tidy reads for sources, biggest first, their commands, and the sources
    that no command compiles. A source in two targets is read once."""
    wanted = {os.path.realpath(s): s for s in sources}
    commands, files, seen = [], [], set()
    for entry in entries:
        path = os.path.join(entry['directory'], entry['file'])
        members = batch_members(path)
        chosen = [m for m in (members or [path])
                  if os.path.realpath(m) in wanted and os.path.realpath(m) not in seen]
        if not chosen:
            continue
        seen.update(os.path.realpath(m) for m in chosen)
        size = sum(os.path.getsize(m) for m in chosen)
        if members is None:
            commands.append(entry)
            files.append((size, wanted[os.path.realpath(path)]))
            continue
        name = os.path.join(os.path.abspath(out_dir), f'batch_{len(files)}.cpp')
        with open(name, 'w', encoding='utf-8') as out:
            out.write(f'// The sources of {path} that clang-tidy checks.\n')
            for member in chosen:
                out.write(f'#include "{member}"  // NOLINT(bugprone-suspicious-include)\n')
        commands.append(with_file(entry, name))
        files.append((size, name))
    missing = sorted(source for real, source in wanted.items() if real not in seen)
    return commands, [f for _, f in sorted(files, reverse=True)], missing


def main():
    build_dir, out_dir = sys.argv[1:3]
    os.makedirs(out_dir, exist_ok=True)
    for old in os.listdir(out_dir):
        if old.startswith('batch_'):
            os.remove(os.path.join(out_dir, old))
    sources = [line for line in sys.stdin.read().splitlines() if line]
    commands, files, missing = tidy_batches(read(build_dir), sources, out_dir)
    if missing:
        print('compile_commands.py: no compile command for', ' '.join(missing), file=sys.stderr)
        return 1
    write_commands(commands, out_dir)
    print('\n'.join(files))
    return 0


if __name__ == '__main__':
    sys.exit(main())
