#include "platform/ScriptedAnswers.h"

#include "platform/qt/ScriptedAnswers.h"

namespace {

MessageBoxAnswerer& MessageBoxSlot() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

FileDialogAnswerer& FileDialogSlot() {
    static FileDialogAnswerer answerer;
    return answerer;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    MessageBoxSlot() = std::move(answerer);
}
void SetFileDialogAnswerer(FileDialogAnswerer answerer) {
    FileDialogSlot() = std::move(answerer);
}

const MessageBoxAnswerer& CurrentMessageBoxAnswerer() {
    return MessageBoxSlot();
}
const FileDialogAnswerer& CurrentFileDialogAnswerer() {
    return FileDialogSlot();
}
