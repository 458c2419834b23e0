// Reading and writing whole files in tests, and the small shell scripts tests use as programs.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The file's lines without their line ends; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
// Replaces the file's content with `bytes`, silently doing nothing where it cannot be written
// (some tests write into folders that refuse it on purpose).
void WriteFile(const std::string& path, const std::string& bytes);
// Writes "#!/bin/sh\n" + body to `path`, executable by its owner and group, and returns the
// path. Throws when it cannot be written.
std::string WriteScript(const std::string& path, const std::string& body);

}  // namespace kvtest
