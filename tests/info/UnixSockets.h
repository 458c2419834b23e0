// The few socket calls of the tests' go-betweens, each returning -1 or false on failure.
#pragma once

#include <cstddef>
#include <string>

// Listens on `path` (removed first); throws with the reason when it cannot.
int ListenOnUnixSocket(const std::string& path);
int ConnectToUnixSocket(const std::string& path);
bool SendAll(int fd, const char* data, std::size_t size);
