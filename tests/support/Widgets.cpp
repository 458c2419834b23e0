#include "Widgets.h"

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
