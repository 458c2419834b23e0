#include "platform/TreeCtrl.h"

#include <cstdint>
#include <limits>

namespace {

// A text callback has no meaning here: such an item gets an empty text.
const char* const kTextCallback = reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));

}  // namespace

CTreeCtrl::CTreeCtrl() = default;

// A view showing the items hears from the store as it goes (TreeStoreObserver::StoreGoing).
CTreeCtrl::~CTreeCtrl() = default;

HTREEITEM CTreeCtrl::ToHandle(TreeStore::ItemId id) {
    return reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(id));
}

// TVI_ROOT, TVI_FIRST and TVI_LAST lie far outside the id range and come out as the top.
TreeStore::ItemId CTreeCtrl::ToId(HTREEITEM item) {
    const auto value = reinterpret_cast<std::uintptr_t>(item);
    if (value > std::numeric_limits<TreeStore::ItemId>::max()) {
        return TreeStore::kTop;
    }
    return static_cast<TreeStore::ItemId>(value);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert) {
    if (insert == nullptr) {
        return nullptr;
    }
    const TVITEMA& item = insert->item;
    const char* text = (item.mask & TVIF_TEXT) ? item.pszText : nullptr;
    if (text == nullptr || text == kTextCallback) {
        text = "";
    }
    const bool children = (item.mask & TVIF_CHILDREN) && item.cChildren != 0;
    const TreeStore::ItemId id = m_store.Append(ToId(insert->hParent), text, children);
    return id == TreeStore::kTop ? nullptr : ToHandle(id);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    if (item != TVI_ROOT && item != nullptr) {
        return FALSE;
    }
    m_store.Clear();
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    return GetChildItem(TVI_ROOT);
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    const TreeStore::ItemId id = ToId(item);
    if (id != TreeStore::kTop && !m_store.IsItem(id)) {
        return nullptr;
    }
    return m_store.ChildCount(id) ? ToHandle(m_store.Child(id, 0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    const TreeStore::ItemId id = ToId(item);
    if (!m_store.IsItem(id)) {
        return nullptr;
    }
    const TreeStore::ItemId parent = m_store.Parent(id);
    const std::size_t next = m_store.Row(id) + std::size_t{1};
    return next < m_store.ChildCount(parent) ? ToHandle(m_store.Child(parent, next)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    const TreeStore::ItemId id = ToId(item);
    if (!m_store.IsItem(id) || m_store.Parent(id) == TreeStore::kTop) {
        return nullptr;
    }
    return ToHandle(m_store.Parent(id));
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    const TreeStore::ItemId id = ToId(item);
    return m_store.IsItem(id) ? CString(m_store.Text(id)) : CString();
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    const TreeStore::ItemId id = ToId(item);
    return m_store.IsItem(id) && m_store.ChildrenFlag(id) ? TRUE : FALSE;
}

UINT CTreeCtrl::GetCount() const {
    return static_cast<UINT>(m_store.ItemCount());
}
