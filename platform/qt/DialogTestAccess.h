// For in-process GUI tests: a dialog's window without the modal loop, its controls by id,
// and how it ended. In a library of its own (korvander_dialog_test_access) that tests and
// benchmarks link; the program never does.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/Window.h"

namespace DialogTestAccess {

// Builds the window, shows it and runs OnInitDialog; false when the window cannot be built.
bool Create(CDialog& dialog);
QDialog* Window(const CDialog& dialog);
QWidget* Control(const CDialog& dialog, int id);
// The code given to EndDialog, or nothing while the dialog has not been ended.
std::optional<int> EndCode(const CDialog& dialog);
// Runs DoModal; `inside` runs once the modal loop has started.
INT_PTR RunModal(CDialog& dialog, std::function<void()> inside);

}  // namespace DialogTestAccess
