// Resource ids of the program: shared by the resource script and the dialog code.
#pragma once

#define IDD_PANEL_DIALOG 102
#define IDR_MAINFRAME 128

// A plain number, as the resource script reads it.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define IDC_STATIC -1

#define IDC_SERVER_PATH 1000
#define IDC_BROWSE_SERVER 1001
#define IDC_START_SERVER 1002
#define IDC_ADMIN_PATH 1003
#define IDC_BROWSE_ADMIN 1004
#define IDC_STOP_SERVER 1005
#define IDC_INFO_TREE 1006
#define IDC_SHOW_INFO 1007
#define IDC_MINIMIZE 1008
#define IDC_STATUS 1009
