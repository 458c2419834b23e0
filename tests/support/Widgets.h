// What the widget tests look for and put in: the help window the application opened, items in
// a tree control, and the texts a screen reader finds.
#pragma once

#include <QAbstractItemView>
#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "TreeItems.h"

namespace kvtest {

// The visible help windows, at most one unless help opens a second by mistake.
QList<QWidget*> HelpWindows();

// The item at the end of a path of texts from the top of `view`, as the view shows it; invalid
// when there is none.
QModelIndex ItemAt(const QAbstractItemView* view, const std::vector<const char*>& path);

// The shown static texts in `window`, at any depth, that contain `part`, as a screen reader
// finds them through the accessibility interfaces.
QStringList ReadableTexts(QWidget* window, const QString& part);

}  // namespace kvtest
