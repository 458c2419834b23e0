#include "info/TreeBuilder.h"

#include <algorithm>

#include "platform/FreedMemory.h"

namespace {

// Levels outside the parent stack are pulled to its nearest end, so a stray level still
// adds exactly one item and never reads or writes beyond the stack.
int ClampLevel(int level) {
    return std::clamp(level, 0, TreeBuilder::kMaxTreeLevels - 1);
}

}  // namespace

void TreeBuilder::Add(const char* text, int level, int hasChildren) {
    level = ClampLevel(level);
    TVINSERTSTRUCT insert;
    insert.hParent = level == 0 ? TVI_ROOT : m_parents[level - 1];
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_CHILDREN;
    insert.item.pszText = text;
    insert.item.cChildren = hasChildren != 0 ? 1 : 0;
    const HTREEITEM item = m_tree.InsertItem(&insert);
    if (hasChildren != 0) {
        m_parents[level] = item;
    }
}

// The stack is emptied too: a stale handle could name an item of the next build, since the
// store hands out the same ids again after a clear. The old tree's memory goes back to the
// system, or each refresh of a large tree would leave the process a few megabytes larger.
void TreeBuilder::Clear() {
    m_tree.DeleteItem(TVI_ROOT);
    std::fill(std::begin(m_parents), std::end(m_parents), nullptr);
    ReturnFreedMemory();
}
