#include "app/SettingsFile.h"

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/Command.h"
#include "platform/Files.h"
#include "platform/Wait.h"

namespace {

// Two paths; a bigger file is not ours to read or to replace.
constexpr std::uint64_t kMaxSettingsFileSize = std::uint64_t{64} * 1024;
// Another Korvander holds the file only for the moment of a load or a save.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr int kLockRetryMs = 50;

constexpr UINT kRead = CFile::modeRead | CFile::shareExclusive | CFile::typeText;
constexpr UINT kWrite =
    CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeText;

// Each path is one line: a CR or LF inside one would add lines or move the second path, and a
// NUL would end the line early and join both paths on one.
bool HasLineBreak(const CString& path) {
    constexpr std::string_view kBreaks("\r\n\0", 3);
    return path.str().find_first_of(kBreaks) != std::string::npos;
}

// Opens the file, waiting a moment when another Korvander holds it. Only a wait that is met
// puts the window in busy mode, where it repaints while the lock is retried; an open that
// succeeds at once stays instant.
bool OpenWaitingForLock(CStdioFile& file, const CString& path, UINT flags, CFileException& error) {
    if (file.Open(path, flags, &error)) {
        return true;
    }
    if (error.m_cause != CFileException::sharingViolation) {
        return false;
    }
    BusyScope busy;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (std::chrono::steady_clock::now() < deadline) {
        WaitMilliseconds(kLockRetryMs);
        if (LeaveRequested()) {
            return false;  // within a command being left, whose waits no longer wait
        }
        if (file.Open(path, flags, &error)) {
            return true;
        }
        if (error.m_cause != CFileException::sharingViolation) {
            return false;
        }
    }
    return false;
}

}  // namespace

std::optional<ProgramPaths> SettingsFile::Load() {
    CStdioFile file;
    CFileException error;
    if (!OpenWaitingForLock(file, m_path, kRead, error)) {
        // Missing: the first save makes it. Otherwise (held, no access, no plain file, planted
        // by another user) the file is kept.
        m_leaveAlone = error.m_cause != CFileException::fileNotFound;
        return std::nullopt;
    }
    m_leaveAlone = true;  // until it has been read whole
    if (file.GetLength() > kMaxSettingsFileSize) {
        return std::nullopt;
    }
    ProgramPaths paths;
    CString line;
    if (file.ReadString(line)) {
        paths.server = line;
    }
    if (file.ReadString(line)) {
        paths.admin = line;
    }
    file.Close();
    m_leaveAlone = false;
    return paths;
}

bool SettingsFile::Save(const ProgramPaths& paths) {
    if (m_leaveAlone || HasLineBreak(paths.server) || HasLineBreak(paths.admin)) {
        return false;
    }
    CStdioFile file;
    CFileException error;
    if (!OpenWaitingForLock(file, m_path, kWrite, error)) {
        return false;
    }
    file.WriteString(paths.server + "\n");
    file.WriteString(paths.admin + "\n");
    file.Close();
    return true;
}
