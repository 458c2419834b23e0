// What the widget tests look for and put in: the help window the application opened, items in
// a tree control, and the texts a screen reader finds.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "TreeItems.h"

namespace kvtest {

// The visible help windows, at most one unless help opens a second by mistake.
QList<QWidget*> HelpWindows();

// The shown static texts in `window`, at any depth, that contain `part`, as a screen reader
// finds them through the accessibility interfaces.
QStringList ReadableTexts(QWidget* window, const QString& part);

}  // namespace kvtest
