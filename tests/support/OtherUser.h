// Another user's files and programs, for the tests of what Korvander refuses to trust: they
// need root (as CI runs) to hand a file to `nobody` and to run a command as `nobody`.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvtest {

// Why another user cannot be played here; empty when they can (root, and `nobody` exists).
std::string WhyNoOtherUser();
uid_t OtherUserId();
// Hands the file, or the link itself, to the other user.
void GiveToOtherUser(const std::string& path);
// Runs `script` with /bin/sh as the other user (setpriv); true when it exited with 0.
bool RunAsOtherUser(const std::string& script);

}  // namespace kvtest
