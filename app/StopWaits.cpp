#include "app/StopWaits.h"

#include <cstring>

#include "app/ServerProbe.h"
#include "platform/Command.h"
#include "platform/Isolate.h"
#include "platform/Wait.h"

namespace {

CString BandText(const CString& program) {
    const char* slash = std::strrchr(program, '/');
    CString text;
    text.Format("Waiting for %s to shut down the server.",
                Isolated(slash != nullptr ? slash + 1 : program.c_str()).c_str());
    return text;
}

CString WindowText(const char* appName, const CString& program) {
    CString text;
    text.Format("%s is waiting for the administration program %s to shut down the MySQL server.",
                appName, Isolated(program).c_str());
    return text;
}

}  // namespace

DialogWaitBand::DialogWaitBand(const CString& program)
    : m_band(BandText(program), "Press Esc to stop waiting.") {}

ExitWaitWindow::ExitWaitWindow(const char* appName, const CString& program)
    : m_window(WindowText(appName, program)) {}

int ProbedCount() {
    BusyScope busy;
    bool answers = false;
    WaitForWork([&answers] { answers = ProbeServer(); });
    return answers ? 1 : 0;
}
