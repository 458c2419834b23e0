// Show Info: rebuilds the whole information tree from the running server. The refresh's own
// connection takes every step the tree shows, but for the tables' reads, which may run over
// connections of their own (info/CatalogueReads.h).
#include "app/PanelApp.h"
#include "info/DbBranch.h"
#include "info/LeftStatement.h"
#include "info/MySqlHandles.h"
#include "info/RefreshConnection.h"
#include "info/RefreshProgress.h"
#include "info/WaitingCalls.h"
#include "platform/BusyNote.h"
#include "platform/Command.h"
#include "platform/Wait.h"
#include "platform/WinApp.h"
#include "ui/PanelDlg.h"

void CPanelDlg::OnShowInfo() {
    if (theApp.m_nServerRunning > 0) {
        // Escape, the close box and the end of the session may cut the refresh short.
        BusyScope busy(Leaving::byUserOrEndOfSession);
        CurrentRefresh() = {};
        const BusyNote note(
            this, [] { return RefreshProgressText(CurrentRefresh()); }, "Press Esc to stop.");
        PopulateTree();
        return;
    }
    AfxMessageBox("You have to start SQL first...", MB_OK);
}

void CPanelDlg::PopulateTree() {
    ClearTree();
    const ConnectionPtr connection(mysql_init(nullptr));
    if (!connection) {
        AddItemToTree("mysql_init failed, try pressing the start button.", 0, 0);
        return;
    }
    LimitRefreshWaits(connection.get(), kRefreshConnectTimeoutSeconds);
    if (ConnectToServer(connection.get()) == nullptr) {
        ShowMySqlError(connection.get(), "PopulateTree", "mysql_real_connect failed",
                       "pressing the start button");
        return;
    }
    const KillStatementWhenLeft killWhenLeft(connection.get());
    LimitLockWaits(connection.get());
    const char* status = WaitingStat(connection.get());
    if (LeaveRequested()) {
        return;
    }
    AddItemToTree(status != nullptr ? status : "", 0, 0);

    AddItemToTree("MySQL Databases", 0, 1);
    AddDbToTree(connection.get(), 1);
    CurrentRefresh() = {};
    if (DatabasesEndedTheRefresh()) {
        return;
    }
    AddItemToTree("MySQL Processes", 0, 1);
    AddMySqlProcessToTree(connection.get(), 1);
    if (ConnectionLost(connection.get())) {
        return;
    }
    AddItemToTree("MySQL Status", 0, 1);
    AddMySqlStatusToTree(connection.get(), 1);
}
