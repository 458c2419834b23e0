// The items of a tree control: text, parent, order among siblings and the children flag.
// Append-only between clears; item ids are dense and stable until Clear. Items sit in deques,
// which never move what they hold when they grow, and texts are packed one after another in a
// monotonic arena that Clear drops at once, so an item costs a few dozen bytes beyond its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string_view>
#include <vector>

// What a view over the store hears; it knows nothing of windows, so the store can live
// without them.
class TreeStoreObserver {
public:
    virtual ~TreeStoreObserver() = default;
    virtual void ItemsAppended() = 0;  // may be called per item: coalesce
    virtual void AboutToClear() = 0;
    virtual void Cleared() = 0;
    // The store is being destroyed (still whole while this runs): forget it.
    virtual void StoreGoing() = 0;
};

class TreeStore {
public:
    using ItemId = std::uint32_t;
    static constexpr ItemId kTop = 0;  // the invisible parent of the top-level items

    TreeStore();
    ~TreeStore();
    TreeStore(const TreeStore&) = delete;
    TreeStore& operator=(const TreeStore&) = delete;

    // An unknown parent counts as kTop. Returns kTop only when the store is full. When memory
    // runs out it throws and leaves the store as it was.
    ItemId Append(ItemId parent, std::string_view text, bool childrenFlag);
    void Clear();

    bool IsItem(ItemId id) const { return id != kTop && id < m_items.size(); }
    std::size_t ItemCount() const { return m_items.size() - 1; }
    ItemId Parent(ItemId id) const { return m_items[id].parent; }
    std::uint32_t Row(ItemId id) const { return m_items[id].row; }
    std::size_t ChildCount(ItemId id) const;
    // The item's first children, those whose ids are below `end` (children are in id order).
    std::size_t ChildrenBelow(ItemId id, std::size_t end) const;
    ItemId Child(ItemId parent, std::size_t row) const;
    std::string_view Text(ItemId id) const;
    bool ChildrenFlag(ItemId id) const { return m_items[id].childrenFlag != 0; }

    // Counts the clears: a reader that lets other work run can tell its ids are gone.
    std::uint64_t Clears() const { return m_clears; }

    void SetObserver(TreeStoreObserver* observer) { m_observer = observer; }
    TreeStoreObserver* Observer() const { return m_observer; }

private:
    struct Item {
        const char* text;
        std::uint32_t textLength : 31;
        std::uint32_t childrenFlag : 1;
        ItemId parent;
        std::uint32_t row;
        std::uint32_t childList;  // 1-based index into m_childLists, 0 while it has none
    };

    const char* StoreText(std::string_view text);
    static void MakeRoomForOneMore(std::vector<ItemId>& list);
    void Reset();

    std::deque<Item> m_items;                      // index 0 is kTop
    std::deque<std::vector<ItemId>> m_childLists;  // only items that have children own one
    std::pmr::monotonic_buffer_resource m_texts;
    TreeStoreObserver* m_observer = nullptr;
    std::uint64_t m_clears = 0;
};
