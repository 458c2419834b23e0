// Items put into a tree control by the tests, as the program's writers put them.
#pragma once

#include "platform/TreeCtrl.h"

namespace kvtest {

// Appends an item with `text` (copied by the tree) under `parent`, carrying the children flag
// when `children` is set; returns the new item.
inline HTREEITEM Insert(CTreeCtrl& tree, HTREEITEM parent, const char* text, bool children) {
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = text;
    insert.item.cChildren = children ? 1 : 0;
    return tree.InsertItem(&insert);
}

}  // namespace kvtest
