// Show Info: rebuilds the whole information tree from the running server over one connection.
#include <string_view>

#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "info/LeftStatement.h"
#include "info/MySqlHandles.h"
#include "info/RefreshProgress.h"
#include "info/WaitingCalls.h"
#include "platform/BusyNote.h"
#include "platform/Command.h"
#include "platform/Wait.h"
#include "platform/WinApp.h"
#include "ui/PanelDlg.h"

namespace {

// Bounds on the waits of one refresh, so that a hung server or a table locked by another
// session costs a box instead of a refresh that never ends. Reads may take long: a table scan
// can be slow to send its first row.
constexpr unsigned int kConnectTimeoutSeconds = 10;
constexpr unsigned int kReadWriteTimeoutSeconds = 600;
constexpr std::string_view kLockWaitStatement = "SET SESSION lock_wait_timeout = 3";

void LimitWaits(MYSQL* connection) {
    mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    AllowWaiting(connection);
}

// Sent after connecting, not as the library's initial command: a server or proxy that does
// not know the variable would fail the whole connection there. Here a failure only leaves the
// server's own limit in place.
void LimitLockWaits(MYSQL* connection) {
    WaitingQuery(connection, kLockWaitStatement.data(), kLockWaitStatement.size());
}

}  // namespace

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
    LimitWaits(connection.get());
    if (WaitingConnect(connection.get(), nullptr, nullptr, nullptr, nullptr, kv::kServerPort,
                       nullptr, 0) == nullptr) {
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
    if (ConnectionLost(connection.get())) {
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
