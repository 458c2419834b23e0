// Tests answer modal boxes and file dialogs through these hooks instead of a person.
// With no answerer installed the real dialog is shown.
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    UINT type = 0;  // buttons and icon, icon already completed by the application
};
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

struct FileDialogRequest {
    bool open = true;
    std::string defaultExt;
    std::string fileName;
    DWORD flags = 0;
    std::string filter;
};
struct FileDialogAnswer {
    bool accepted = false;
    std::string path;
};
using FileDialogAnswerer = std::function<FileDialogAnswer(const FileDialogRequest&)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);
