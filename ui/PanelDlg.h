// CPanelDlg: the one window of the program. It shows the two program paths, the status line
// and the information tree, and runs the five commands. Its members are defined across ui/
// and info/; each group below names the file that defines it.
#pragma once

#include <mysql.h>

#include "info/TreeBuilder.h"
#include "platform/String.h"
#include "platform/TreeCtrl.h"
#include "platform/Window.h"
#include "ui/resource.h"

class CPanelDlg : public CDialog {
public:
    enum { IDD = IDD_PANEL_DIALOG };

    CTreeCtrl m_treeInfo;
    // Holds the parent stack; declared after the control it fills.
    TreeBuilder m_treeBuilder{m_treeInfo};
    CString m_strServerPath;
    CString m_strAdminPath;
    CString m_strStatus;
    HICON m_hIcon;

    // Handlers are public so that tests can drive them exactly as a click would.

    // ui/PanelDlg.cpp: construction, data exchange, the status line, tree notifications.
    explicit CPanelDlg(CWnd* parent = nullptr);
    ~CPanelDlg() override;
    BOOL IsServerRunning();
    // The status line, and the members pushed into the edit boxes (after Start and Stop).
    void UpdateStatus();
    // The status line alone: the edit boxes keep what the user typed.
    void UpdateStatusLine();
    afx_msg void OnTreeNotify(NMHDR* header, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

public:
    // ui/PanelCommands.cpp: the buttons and the end-of-session query.
    afx_msg void OnStartServer();
    afx_msg void OnStopServer();
    afx_msg void OnBrowseServer();
    afx_msg void OnBrowseAdmin();
    afx_msg void OnMinimizeDialog();
    afx_msg BOOL OnQueryEndSession();

private:
    void BrowseFor(CString& path);

public:
    // ui/PanelPaint.cpp: the minimised window's icon.
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();

    // ui/PanelSettings.cpp: the settings file (app/SettingsFile.h) and the committed pair.
    void LoadSettings();
    void SaveSettings();

    // info/ShowInfo.cpp: the Show Info command and the refresh it runs.
    afx_msg void OnShowInfo();
    void PopulateTree();

    // Items added by level under the parent stack (info/TreeBuilder.h).
    void AddItemToTree(const char* text, int level, int hasChildren) {
        m_treeBuilder.Add(text, level, hasChildren);
    }
    void ClearTree() { m_treeBuilder.Clear(); }

    // info/ErrorReport.cpp: one box per failed client-library call.
    void ShowMySqlError(MYSQL* connection, const char* from, const char* when, const char* tryHint);

    // info/DbBranch.cpp: databases, their tables, row counts and columns.
    void AddDbToTree(MYSQL* connection, int level);
    void AddDbInfoToTree(MYSQL* connection, const char* database, int level);
    void AddTableInfoToTree(MYSQL* connection, const char* table, int level);

    // info/ProcessBranch.cpp: the server's process list.
    void AddMySqlProcessToTree(MYSQL* connection, int level);

    // info/StatusBranch.cpp: the connection's record, its options and its network record.
    void AddMySqlStatusToTree(MYSQL* connection, int level);
    void AddOptionsInfoToTree(MYSQL* connection, int level);
    void AddNetInfoToTree(MYSQL* connection, int level);
};

// ui/PanelPaint.cpp: where the minimised window draws its icon: centred, rounding toward zero.
int CenteredIconOffset(int clientExtent, int iconExtent);
