#include "ui/PanelDlg.h"

#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/ServerProbe.h"
#include "platform/WinApp.h"

BEGIN_MESSAGE_MAP(CPanelDlg, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_QUERYENDSESSION()
ON_BN_CLICKED(IDC_START_SERVER, OnStartServer)
ON_BN_CLICKED(IDC_BROWSE_SERVER, OnBrowseServer)
ON_BN_CLICKED(IDC_BROWSE_ADMIN, OnBrowseAdmin)
ON_BN_CLICKED(IDC_STOP_SERVER, OnStopServer)
ON_BN_CLICKED(IDC_MINIMIZE, OnMinimizeDialog)
ON_BN_CLICKED(IDC_SHOW_INFO, OnShowInfo)
ON_NOTIFY(TVN_ITEMEXPANDEDA, IDC_INFO_TREE, OnTreeNotify)
ON_NOTIFY(TVN_ITEMEXPANDINGA, IDC_INFO_TREE, OnTreeNotify)
ON_NOTIFY(NM_CLICK, IDC_INFO_TREE, OnTreeNotify)
ON_NOTIFY(NM_DBLCLK, IDC_INFO_TREE, OnTreeNotify)
END_MESSAGE_MAP()

CPanelDlg::CPanelDlg(CWnd* parent) : CDialog(IDD, parent), m_hIcon(nullptr) {
    LoadSettings();
    if (m_strServerPath.IsEmpty()) {
        MakePath(theApp.m_strBinDir, kv::kServerProgramName, m_strServerPath);
    }
    if (m_strAdminPath.IsEmpty()) {
        MakePath(theApp.m_strBinDir, kv::kAdminProgramName, m_strAdminPath);
    }
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

// The icon belongs to the application's resources and outlives the dialog.
CPanelDlg::~CPanelDlg() {
    theApp.m_updateStatusLine = nullptr;
}

void CPanelDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDC_INFO_TREE, m_treeInfo);
    DDX_Text(dx, IDC_SERVER_PATH, m_strServerPath);
    DDX_Text(dx, IDC_ADMIN_PATH, m_strAdminPath);
    DDX_Text(dx, IDC_STATUS, m_strStatus);
}

BOOL CPanelDlg::OnInitDialog() {
    // Probe before any control shows a value: the status line is right from the first paint.
    if (IsServerRunning()) {
        ++theApp.m_nServerRunning;
    }
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    UpdateStatus();
    theApp.m_updateStatusLine = [this] { UpdateStatusLine(); };
    return TRUE;
}

BOOL CPanelDlg::IsServerRunning() {
    return ProbeServer() ? TRUE : FALSE;
}

namespace {

void FormatStatus(CString& status) {
    status.Format("The MySql Server is %srunning", theApp.m_nServerRunning > 0 ? "" : "not ");
}

}  // namespace

void CPanelDlg::UpdateStatus() {
    FormatStatus(m_strStatus);
    UpdateData(FALSE);
}

void CPanelDlg::UpdateStatusLine() {
    FormatStatus(m_strStatus);
    CDataExchange toControls(this, FALSE);
    DDX_Text(&toControls, IDC_STATUS, m_strStatus);
}

void CPanelDlg::OnOK() {
    SaveSettings();
    CDialog::OnOK();
}

void CPanelDlg::OnTreeNotify(NMHDR* /*header*/, LRESULT* result) {
    // 0 for every notification: for an item about to expand or collapse it means "let it".
    *result = 0;
}
