// The dialog's command buttons. Start and Stop save the paths as the members hold them (not as
// typed), then refresh the status line, which also shows the members in the edit boxes again.
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "platform/FileDialog.h"
#include "ui/PanelDlg.h"

void CPanelDlg::OnStartServer() {
    SaveSettings();
    theApp.StartServer();
    UpdateStatus();
}

void CPanelDlg::OnStopServer() {
    SaveSettings();
    theApp.StopServer(TRUE);
    UpdateStatus();
}

void CPanelDlg::OnBrowseServer() {
    BrowseFor(m_strServerPath);
}

void CPanelDlg::OnBrowseAdmin() {
    BrowseFor(m_strAdminPath);
}

// Both browse buttons offer the server programs' pattern first.
void CPanelDlg::BrowseFor(CString& path) {
    UpdateData(TRUE);
    const CString pattern = kv::kProgramPattern;
    const CString filter =
        pattern + " Files (" + pattern + ")|" + pattern + "|" + kv::kAllFilesFilter;
    CFileDialog dialog(
        TRUE, pattern, path,
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
        nullptr);
    if (dialog.DoModal() == IDOK) {
        path = dialog.GetPathName();
        SaveSettings();
    }
    UpdateData(FALSE);
}

void CPanelDlg::OnMinimizeDialog() {
    WINDOWPLACEMENT placement;
    placement.length = sizeof(placement);
    GetWindowPlacement(&placement);
    placement.flags = 0;
    placement.showCmd = SW_MINIMIZE;
    SetWindowPlacement(&placement);
}

BOOL CPanelDlg::OnQueryEndSession() {
    return theApp.StopServer(TRUE) ? TRUE : FALSE;
}
