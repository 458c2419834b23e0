#include "platform/qt/DialogTestAccess.h"

#include <QTimer>
#include <utility>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/WindowHost.h"

namespace DialogTestAccess {

bool Create(CDialog& dialog) {
    CString error;
    WindowHost* host = WindowHost::Open(dialog, error);
    if (host == nullptr) {
        return false;
    }
    host->InitDialog();
    if (!host->HasEnded()) {
        host->Show();
    }
    return true;
}

QDialog* Window(const CDialog& dialog) {
    return dialog.Host() ? dialog.Host()->Widget() : nullptr;
}

QWidget* Control(const CDialog& dialog, int id) {
    return dialog.Host() ? dialog.Host()->Control(id) : nullptr;
}

std::optional<int> EndCode(const CDialog& dialog) {
    if (dialog.Host() == nullptr || !dialog.Host()->HasEnded()) {
        return std::nullopt;
    }
    return dialog.Host()->EndCode();
}

INT_PTR RunModal(CDialog& dialog, std::function<void()> inside) {
    QTimer::singleShot(0, std::move(inside));
    return dialog.DoModal();
}

}  // namespace DialogTestAccess
