// CTreeCtrl: the tree-view control over TreeStore. Items can be inserted before the control
// is attached to a window; attaching shows the store through a view. Insertion is O(1) and
// the view is told once per burst of insertions; deleting all items is one reset.
#pragma once

#include "platform/String.h"
#include "platform/TreeStore.h"
#include "platform/Window.h"

class CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;

    // Inserts under hParent (TVI_ROOT, a null handle or an unknown handle: the top level),
    // always last among its siblings. Uses item.pszText and item.cChildren (with TVIF_CHILDREN).
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    // Removes every item (TVI_ROOT) ; removing a single item is not needed here.
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }

    // Reading the tree back (tests and the view).
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    // The children flag the item was inserted with (cChildren != 0).
    BOOL ItemHasChildren(HTREEITEM item) const;
    UINT GetCount() const;

    TreeStore& Store() { return m_store; }
    const TreeStore& Store() const { return m_store; }

    static HTREEITEM ToHandle(TreeStore::ItemId id);
    static TreeStore::ItemId ToId(HTREEITEM item);

private:
    TreeStore m_store;
};
