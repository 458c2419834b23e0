// mariadb-install-db runs once per build tree and server version; every test server starts
// from a copy of its result, which is much faster than installing afresh.
#pragma once

#include <string>

namespace kvtest {

// Options that the installed data directory and every server on a copy of it share.
const char* const kInnodbLogFileSize = "--innodb-log-file-size=16M";

// Copies a freshly installed data directory to target, which must not exist yet.
void CopyFreshDataDir(const std::string& target);

}  // namespace kvtest
