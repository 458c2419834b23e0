#include "app/AdminFailure.h"

#include <cstring>

#include "platform/WinApp.h"

namespace {

constexpr int kErrorLinesShown = 5;

bool IsShown(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\n' || c == '\t' || (byte >= 0x20 && byte != 0x7f);
}

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

CString FirstErrorLines(const std::string& errorOutput, int count) {
    std::string shown;
    int lines = 0;
    std::string line;
    for (size_t start = 0; start < errorOutput.size() && lines < count;) {
        size_t end = errorOutput.find('\n', start);
        if (end == std::string::npos) {
            end = errorOutput.size();
        }
        line.clear();
        for (size_t i = start; i < end; ++i) {
            if (IsShown(errorOutput[i])) {
                line += errorOutput[i];
            }
        }
        start = end + 1;
        if (lines == 0 && IsBlank(line)) {
            continue;
        }
        shown += lines == 0 ? "" : "\n";
        shown += line;
        ++lines;
    }
    shown.erase(shown.find_last_not_of(" \t\n") + 1);
    return CString(std::move(shown));
}

void ReportAdminFailure(const CString& program, const RunResult& run) {
    CString message;
    if (!run.started) {
        message.Format("The administration program %s could not be run: %s.", program.c_str(),
                       std::strerror(run.osError));
    } else if (!run.exited) {
        message.Format("The administration program %s was ended by signal %d.", program.c_str(),
                       run.exitStatus);
    } else {
        message.Format("The administration program %s failed with exit status %d.", program.c_str(),
                       run.exitStatus);
    }
    const CString errorLines = FirstErrorLines(run.errorOutput, kErrorLinesShown);
    if (!errorLines.IsEmpty()) {
        message += "\n\n";
        message += errorLines;
    }
    AfxMessageBox(message);
}
