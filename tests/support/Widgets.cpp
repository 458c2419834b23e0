#include "Widgets.h"

#include <QAccessible>
#include <QApplication>

namespace kvtest {

QList<QWidget*> HelpWindows() {
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "KorvanderHelp" && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

QModelIndex ItemAt(const QAbstractItemView* view, const std::vector<const char*>& path) {
    QModelIndex index;
    for (const char* text : path) {
        const QModelIndex parent = index;
        index = {};
        for (int row = 0; row < view->model()->rowCount(parent); ++row) {
            const QModelIndex child = view->model()->index(row, 0, parent);
            if (child.data().toString() == QString::fromUtf8(text)) {
                index = child;
            }
        }
    }
    return index;
}

}  // namespace kvtest

namespace {

void CollectReadableTexts(QAccessibleInterface* node, const QString& part, QStringList& texts) {
    if (node == nullptr) {
        return;
    }
    const QString name = node->text(QAccessible::Name);
    if (node->role() == QAccessible::StaticText && !node->state().invisible &&
        name.contains(part)) {
        texts << name;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        CollectReadableTexts(node->child(i), part, texts);
    }
}

}  // namespace

namespace kvtest {

QStringList ReadableTexts(QWidget* window, const QString& part) {
    QStringList texts;
    CollectReadableTexts(QAccessible::queryAccessibleInterface(window), part, texts);
    return texts;
}

}  // namespace kvtest
