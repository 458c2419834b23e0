// Show Info: rebuilds the whole information tree from the running server over one connection.
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "info/MySqlHandles.h"
#include "platform/Busy.h"
#include "platform/WinApp.h"
#include "ui/PanelDlg.h"

namespace {

// Bounds on the waits of one refresh, so that a hung server or a table locked by another
// session costs a box instead of a window that never answers again. Reads may take long:
// a table scan can be slow to send its first row.
constexpr unsigned int kConnectTimeoutSeconds = 10;
constexpr unsigned int kReadWriteTimeoutSeconds = 600;
constexpr const char* kLockWaitCommand = "SET SESSION lock_wait_timeout = 3";

void LimitWaits(MYSQL* connection) {
    mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(connection, MYSQL_INIT_COMMAND, kLockWaitCommand);
}

}  // namespace

void CPanelDlg::OnShowInfo() {
    if (theApp.m_nServerRunning > 0) {
        BusyScope busy;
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
    if (mysql_real_connect(connection.get(), nullptr, nullptr, nullptr, nullptr, kv::kServerPort,
                           nullptr, 0) == nullptr) {
        ShowMySqlError(connection.get(), "PopulateTree", "mysql_real_connect failed",
                       "pressing the start button");
        return;
    }
    const char* status = mysql_stat(connection.get());
    AddItemToTree(status != nullptr ? status : "", 0, 0);

    AddItemToTree("MySQL Databases", 0, 1);
    AddDbToTree(connection.get(), 1);
    AddItemToTree("MySQL Processes", 0, 1);
    AddMySqlProcessToTree(connection.get(), 1);
    AddItemToTree("MySQL Status", 0, 1);
    AddMySqlStatusToTree(connection.get(), 1);
}
