#include "platform/qt/DesktopAnswer.h"

namespace {

// Set while the exit routine runs after the desktop's OK: its one question is answered.
bool g_answerPending = false;

}  // namespace

int RunExitAnsweredByDesktop(const std::function<int()>& exitRoutine) {
    g_answerPending = true;
    const int status = exitRoutine();
    g_answerPending = false;
    return status;
}

std::optional<int> AnswerGivenByDesktop(UINT type) {
    if (!g_answerPending || (type & MB_TYPEMASK) != MB_OKCANCEL) {
        return std::nullopt;
    }
    g_answerPending = false;
    return IDOK;
}
