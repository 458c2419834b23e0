// The settings file: the two program paths, one per line, in the start-up directory.
#include <chrono>
#include <cstdint>
#include <thread>

#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "platform/Files.h"
#include "ui/PanelDlg.h"

namespace {

// Two paths; a bigger file is not ours to read or to replace.
constexpr std::uint64_t kMaxSettingsFileSize = 64 * 1024;
// Another Korvander holds the file only for the moment of a load or a save.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(50);

// Set while this run has met a settings file it could not read, or one that is no settings
// file: the user's file stays as it is rather than being replaced by the defaults.
bool g_leaveFileAlone = false;

CString SettingsFilePath() {
    CString path;
    MakePath(theApp.m_strWorkDir, kv::kSettingsFileName, path);
    return path;
}

BOOL OpenSettingsFile(CStdioFile& file, UINT flags, CFileException& error) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (!file.Open(SettingsFilePath(), flags, &error)) {
        if (error.m_cause != CFileException::sharingViolation ||
            std::chrono::steady_clock::now() >= deadline) {
            return FALSE;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    return TRUE;
}

}  // namespace

void CPanelDlg::LoadSettings() {
    CStdioFile file;
    CFileException error;
    if (!OpenSettingsFile(file, CFile::modeRead | CFile::shareExclusive | CFile::typeText, error)) {
        // Missing: the first save makes it. Otherwise (held, no access, no plain file) the
        // defaults are shown and the file is kept.
        g_leaveFileAlone = error.m_cause != CFileException::fileNotFound;
        return;
    }
    g_leaveFileAlone = true;  // until it has been read whole
    if (file.GetLength() > kMaxSettingsFileSize) {
        return;
    }
    CString line;
    if (file.ReadString(line)) {
        m_strServerPath = line;
    }
    if (file.ReadString(line)) {
        m_strAdminPath = line;
    }
    file.Close();
    g_leaveFileAlone = false;
    theApp.m_strServerPath = m_strServerPath;
    theApp.m_strAdminPath = m_strAdminPath;
}

void CPanelDlg::SaveSettings() {
    CStdioFile file;
    CFileException error;
    if (!g_leaveFileAlone &&
        OpenSettingsFile(
            file, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeText,
            error)) {
        CString line;
        line.Format("%s\n", m_strServerPath.c_str());
        file.WriteString(line);
        line.Format("%s\n", m_strAdminPath.c_str());
        file.WriteString(line);
        file.Close();
    }
    // A file that cannot be written is skipped without a word, but Start and Stop still run
    // the programs the dialog shows.
    theApp.m_strServerPath = m_strServerPath;
    theApp.m_strAdminPath = m_strAdminPath;
}
