// Builds a tree control by depth: each item hangs under the last item with the children flag
// inserted one level up. The branch writers add their items through it, so they need the tree
// control and nothing of the dialog. It does not read the tree back or delete single items.
#pragma once

#include "platform/TreeCtrl.h"

class TreeBuilder {
public:
    static constexpr int kMaxTreeLevels = 100;

    explicit TreeBuilder(CTreeCtrl& tree) : m_tree(tree) {}
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    // Levels outside 0 to kMaxTreeLevels - 1 are pulled to the nearest end. The text is copied.
    void Add(const char* text, int level, int hasChildren);
    // Removes every item and forgets every parent.
    void Clear();

private:
    CTreeCtrl& m_tree;
    HTREEITEM m_parents[kMaxTreeLevels] = {};
};
