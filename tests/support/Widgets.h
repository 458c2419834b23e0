// What the widget tests look for and put in: the help window the application opened, and
// items in a tree control.
#pragma once

#include <QList>
#include <QWidget>

#include "TreeItems.h"

namespace kvtest {

// The visible help windows, at most one unless help opens a second by mistake.
QList<QWidget*> HelpWindows();

}  // namespace kvtest
