// The items of a tree control: text, parent, order among siblings and the children flag.
// Append-only between clears; item ids are dense and stable until Clear. Text lives in one
// arena, so an item costs a few dozen bytes whatever its text's length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TreeStoreObserver {
public:
    virtual ~TreeStoreObserver() = default;
    virtual void ItemsAppended() = 0;  // may be called per item: coalesce
    virtual void AboutToClear() = 0;
    virtual void Cleared() = 0;
};

class TreeStore {
public:
    using ItemId = std::uint32_t;
    static constexpr ItemId kTop = 0;  // the invisible parent of the top-level items

    TreeStore();

    ItemId Append(ItemId parent, std::string_view text, bool childrenFlag);
    void Clear();

    bool IsItem(ItemId id) const { return id != kTop && id < m_items.size(); }
    std::size_t ItemCount() const { return m_items.size() - 1; }
    ItemId Parent(ItemId id) const { return m_items[id].parent; }
    std::uint32_t Row(ItemId id) const { return m_items[id].row; }
    std::size_t ChildCount(ItemId id) const { return m_children[id].size(); }
    ItemId Child(ItemId parent, std::size_t row) const { return m_children[parent][row]; }
    std::string_view Text(ItemId id) const;
    bool ChildrenFlag(ItemId id) const { return m_items[id].childrenFlag; }

    void SetObserver(TreeStoreObserver* observer) { m_observer = observer; }

private:
    struct Item {
        std::uint64_t textOffset;
        std::uint32_t textLength;
        ItemId parent;
        std::uint32_t row;
        bool childrenFlag;
    };

    std::vector<Item> m_items;                   // index 0 is kTop
    std::vector<std::vector<ItemId>> m_children;  // per item, in order
    std::vector<char> m_text;                     // all texts, back to back
    TreeStoreObserver* m_observer = nullptr;
};
