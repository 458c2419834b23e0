// The dialog's side of the settings file in the start-up folder: its two paths come from the
// file and go back to it, and either way become the pair that Start and Stop run.
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/SettingsFile.h"
#include "ui/PanelDlg.h"

void CPanelDlg::LoadSettings() {
    CString path;
    MakePath(theApp.m_strWorkDir, kv::kSettingsFileName, path);
    theApp.m_settingsFile = SettingsFile(path);
    if (const std::optional<ProgramPaths> paths = theApp.m_settingsFile.Load()) {
        m_strServerPath = paths->server;
        m_strAdminPath = paths->admin;
        theApp.m_strServerPath = m_strServerPath;
        theApp.m_strAdminPath = m_strAdminPath;
    }
}

void CPanelDlg::SaveSettings() {
    theApp.m_settingsFile.Save({m_strServerPath, m_strAdminPath});
    // A file that cannot be written is skipped without a word, but Start and Stop still run
    // the programs the dialog shows.
    theApp.m_strServerPath = m_strServerPath;
    theApp.m_strAdminPath = m_strAdminPath;
}
