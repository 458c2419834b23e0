#include "platform/qt/CommandFailure.h"

#include <exception>

#include "platform/Files.h"
#include "platform/WinApp.h"

namespace {

// Runs `work`; on a failure shows `report(text, isFileError)` and returns false.
template <typename Report>
bool Reported(const std::function<void()>& work, Report&& report) {
    try {
        work();
        return true;
    } catch (const CFileException& e) {
        report(e.GetErrorMessage(), true);
    } catch (const std::exception& e) {
        report(CString(e.what()), false);
    }
    return false;
}

}  // namespace

void RunCommand(const std::function<void()>& command) {
    Reported(command, [](const CString& what, bool fileError) {
        if (fileError) {
            AfxMessageBox(what, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CString text;
        text.Format("The command could not be completed: %s", what.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    });
}

bool DispatchCommand(CCmdTarget& target, UINT message, int code, UINT id, MessageArgs& args,
                     LRESULT* handlerResult) {
    bool handled = true;
    RunCommand([&] { handled = target.Dispatch(message, code, id, args, handlerResult); });
    return handled;
}

bool RunOutsideCommands(CWinApp& app, const std::function<void()>& work) {
    return Reported(work, [&app](const CString& what, bool fileError) {
        if (fileError) {
            app.DoMessageBox(what, MB_OK | MB_ICONSTOP, 0);
            return;
        }
        CString text;
        text.Format("%s cannot go on: %s", app.m_pszAppName, what.c_str());
        app.DoMessageBox(text, MB_OK | MB_ICONSTOP, 0);
    });
}
