#include "platform/qt/HandlerGuard.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <new>

#include "platform/Command.h"
#include "platform/Files.h"
#include "platform/WinApp.h"

namespace {

// Runs `work`; on a failure shows `report(text, isFileError)` and returns false.
template <typename Report>
bool Reported(const std::function<void()>& work, Report&& report) {
    // With memory short, the report may fail in turn; that still must not end the program.
    const auto reportSafely = [&report](const CString& what, bool fileError) {
        try {
            report(what, fileError);
        } catch (...) {
            std::fputs("A failure could not be reported: out of memory\n", stderr);
        }
    };
    try {
        work();
        return true;
    } catch (const CFileException& e) {
        reportSafely(e.GetErrorMessage(), true);
    } catch (const std::bad_alloc&) {
        reportSafely(CString("out of memory"), false);
    } catch (const std::exception& e) {
        reportSafely(CString(e.what()), false);
    } catch (...) {
        reportSafely(CString("unknown error"), false);
    }
    return false;
}

}  // namespace

bool RunGuarded(const std::function<void()>& handler) {
    return Reported(handler, [](const CString& what, bool fileError) {
        if (fileError) {
            AfxMessageBox(what, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CString text;
        text.Format("The command could not be completed: %s", what.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    });
}

bool RunPress(const QWidget* window, const std::function<void()>& handler) {
    return MayStartCommand(window) && RunGuarded(handler);
}

void ReportLater(std::exception_ptr failure) {
    static bool waiting = false;
    if (waiting || QCoreApplication::instance() == nullptr) {
        return;
    }
    try {
        QTimer::singleShot(0, QCoreApplication::instance(), [failure] {
            waiting = false;
            RunGuarded([&failure] { std::rethrow_exception(failure); });
        });
        waiting = true;
    } catch (...) {
        std::fputs("A failure could not be reported: out of memory\n", stderr);
    }
}

bool DispatchToHandler(CCmdTarget& target, UINT message, int code, UINT id, MessageArgs& args,
                       LRESULT* handlerResult) {
    bool handled = true;
    RunGuarded([&] { handled = target.Dispatch(message, code, id, args, handlerResult); });
    return handled;
}

bool RunOutsideHandlers(CWinApp& app, const std::function<void()>& work) {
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
