// The platform-dependent constants of the program, in one place.
#pragma once

namespace kv {

// MakePath joins with this and only this character.
constexpr char kPathSeparator = '/';
// Where a binary distribution of the server is usually unpacked.
constexpr const char* kConventionalBinDir = "/usr/local/mysql/bin";
constexpr const char* kServerProgramName = "mysqld";
constexpr const char* kAdminProgramName = "mysqladmin";
constexpr const char* kSettingsFileName = "MySqlSettings.txt";
// What the server program wrote at its last start: <state folder>/korvander/server-output.log,
// the state folder being $XDG_STATE_HOME or ~/.local/state.
constexpr const char* kStateFolderName = "korvander";
constexpr const char* kServerOutputFileName = "server-output.log";
// The browse dialogs' pattern; the filter is built from it.
constexpr const char* kProgramPattern = "mysql*";
constexpr const char* kAllFilesFilter = "All Files (*)|*||";
constexpr unsigned int kServerPort = 3306;
// How long the running probe waits for a server that accepts the connection but does not
// answer; the library's own default is minutes.
constexpr unsigned int kProbeTimeoutSeconds = 3;

}  // namespace kv
