// The server's process list, read in one request and written by AddProcessRows.
#include "info/MySqlHandles.h"
#include "info/ProcessRows.h"
#include "info/WaitingCalls.h"
#include "platform/Command.h"
#include "ui/PanelDlg.h"

void CPanelDlg::AddMySqlProcessToTree(MYSQL* connection, int level) {
    const ResultPtr processes(WaitingListProcesses(connection));
    if (!processes) {
        ShowMySqlError(connection, "AddMySqlProcessToTree", "retrieving process list", nullptr);
        return;
    }
    AddProcessRows(m_treeBuilder, processes.get(), level, &KeepWindowAlive);
}
