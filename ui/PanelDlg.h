// CPanelDlg: the one window of the program. It shows the two program paths, the status line
// and the information tree, and runs the five commands. The tree members live in info/.
#pragma once

#include <mysql.h>

#include "platform/String.h"
#include "platform/TreeCtrl.h"
#include "platform/Window.h"
#include "ui/resource.h"

class CPanelDlg : public CDialog {
public:
    explicit CPanelDlg(CWnd* parent = nullptr);
    ~CPanelDlg() override;

    enum { IDD = IDD_PANEL_DIALOG };
    static constexpr int kMaxTreeLevels = 100;

    CTreeCtrl m_treeInfo;
    CString m_strServerPath;
    CString m_strAdminPath;
    CString m_strStatus;
    HTREEITEM m_hParent[kMaxTreeLevels];
    HICON m_hIcon;

    // Settings file.
    void LoadSettings();
    void SaveSettings();

    BOOL IsServerRunning();
    void UpdateStatus();

    // Information tree.
    void AddItemToTree(const char* text, int level, int hasChildren);
    void ClearTree();
    void ShowMySqlError(MYSQL* connection, const char* from, const char* when, const char* tryHint);
    void AddDbToTree(MYSQL* connection, int level);
    void AddDbInfoToTree(MYSQL* connection, const char* database, int level);
    void AddTableInfoToTree(MYSQL* connection, const char* table, int level);
    void AddMySqlProcessToTree(MYSQL* connection, int level);
    void AddMySqlStatusToTree(MYSQL* connection, int level);
    void AddOptionsInfoToTree(MYSQL* connection, int level);
    void AddNetInfoToTree(MYSQL* connection, int level);
    void PopulateTree();

    // Handlers (public so that tests can drive them exactly as a click would).
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnStartServer();
    afx_msg void OnStopServer();
    afx_msg void OnBrowseServer();
    afx_msg void OnBrowseAdmin();
    afx_msg void OnMinimizeDialog();
    afx_msg void OnShowInfo();
    afx_msg void OnTreeNotify(NMHDR* header, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

private:
    void SetParentItem(int level, HTREEITEM item);
    HTREEITEM ParentItem(int level) const;
    void BrowseFor(CString& path);
};

// Where the minimised window draws its icon: centred, rounding toward zero.
int CenteredIconOffset(int clientExtent, int iconExtent);
