// The process branch of the information tree (CPanelDlg::AddMySqlProcessToTree in
// ProcessBranch.cpp) and its rows: one numbered item per row of a process-list-shaped result
// and under it one "name:  value" line per column. Any result will do, which is how tests
// reach every rule.
#pragma once

#include <mysql.h>

class CPanelDlg;

void AddProcessRows(CPanelDlg& dialog, MYSQL_RES* result, int level);
