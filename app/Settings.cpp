// The settings file: the two program paths, one per line, in the start-up directory.
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "platform/Files.h"
#include "ui/PanelDlg.h"

namespace {

CString SettingsFilePath() {
    CString path;
    MakePath(theApp.m_strWorkDir, kv::kSettingsFileName, path);
    return path;
}

}  // namespace

void CPanelDlg::LoadSettings() {
    CStdioFile file;
    if (!file.Open(SettingsFilePath(), CFile::modeRead | CFile::shareExclusive | CFile::typeText)) {
        return;  // missing, unreadable or held by another Korvander: keep the defaults
    }
    CString line;
    if (file.ReadString(line)) {
        m_strServerPath = line;
    }
    if (file.ReadString(line)) {
        m_strAdminPath = line;
    }
    file.Close();
    theApp.m_strServerPath = m_strServerPath;
    theApp.m_strAdminPath = m_strAdminPath;
}

void CPanelDlg::SaveSettings() {
    CStdioFile file;
    if (!file.Open(SettingsFilePath(), CFile::modeCreate | CFile::modeWrite |
                                           CFile::shareExclusive | CFile::typeText)) {
        return;  // a read-only folder or a file in use: skipped without a word
    }
    CString line;
    line.Format("%s\n", m_strServerPath.c_str());
    file.WriteString(line);
    line.Format("%s\n", m_strAdminPath.c_str());
    file.WriteString(line);
    file.Close();
    theApp.m_strServerPath = m_strServerPath;
    theApp.m_strAdminPath = m_strAdminPath;
}
