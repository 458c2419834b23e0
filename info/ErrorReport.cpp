// One message box per failed client-library call, with the text of info/ErrorText.h.
#include "info/ErrorReport.h"

#include "info/ErrorText.h"
#include "platform/Command.h"
#include "platform/WinApp.h"
#include "ui/PanelDlg.h"

void ReportMySqlError(unsigned int number, const char* from, const char* when,
                      const char* tryHint) {
    // A step the user cut short did not fail: the user stopped it.
    if (LeaveRequested()) {
        return;
    }
    // The number is read as the signed 32 bits the network record holds.
    AfxMessageBox(MySqlErrorText(static_cast<int>(number), from, when, tryHint), MB_OK, 0);
}

void CPanelDlg::ShowMySqlError(MYSQL* connection, const char* from, const char* when,
                               const char* tryHint) {
    ReportMySqlError(connection != nullptr ? connection->net.last_errno : 0, from, when, tryHint);
}
