// The tree is filled by depth: each item hangs under the last parent inserted one level up.
#include <algorithm>

#include "ui/PanelDlg.h"

namespace {

// Levels outside the parent stack are pulled to its nearest end, so a stray level still
// adds exactly one item and never reads or writes beyond the stack.
int ClampLevel(int level) {
    return std::clamp(level, 0, CPanelDlg::kMaxTreeLevels - 1);
}

}  // namespace

void CPanelDlg::AddItemToTree(const char* text, int level, int hasChildren) {
    level = ClampLevel(level);
    TVINSERTSTRUCT insert;
    insert.hParent = level == 0 ? TVI_ROOT : ParentItem(level - 1);
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_CHILDREN;
    insert.item.pszText = text;
    insert.item.cChildren = hasChildren != 0 ? 1 : 0;
    const HTREEITEM item = m_treeInfo.InsertItem(&insert);
    if (hasChildren != 0) {
        SetParentItem(level, item);
    }
}

// The stack is emptied too: a stale handle could name an item of the next build, since the
// store hands out the same ids again after a clear.
void CPanelDlg::ClearTree() {
    m_treeInfo.DeleteItem(TVI_ROOT);
    std::fill(std::begin(m_hParent), std::end(m_hParent), nullptr);
}

void CPanelDlg::SetParentItem(int level, HTREEITEM item) {
    m_hParent[ClampLevel(level)] = item;
}

HTREEITEM CPanelDlg::ParentItem(int level) const {
    return m_hParent[ClampLevel(level)];
}
