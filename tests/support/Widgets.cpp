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

HTREEITEM Insert(CTreeCtrl& tree, HTREEITEM parent, const char* text, bool children) {
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = text;
    insert.item.cChildren = children ? 1 : 0;
    return tree.InsertItem(&insert);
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
