// The items of a tree control: text, parent, order among siblings and the children flag.
// Append-only between clears; item ids are dense and stable until Clear. Items and texts live
// in fixed-size chunks that never move, so growing never copies what is already stored and an
// item costs a few dozen bytes beyond its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

    // An unknown parent counts as kTop. Returns kTop only when the store is full.
    ItemId Append(ItemId parent, std::string_view text, bool childrenFlag);
    void Clear();

    bool IsItem(ItemId id) const { return id != kTop && id < m_items.Size(); }
    std::size_t ItemCount() const { return m_items.Size() - 1; }
    ItemId Parent(ItemId id) const { return m_items[id].parent; }
    std::uint32_t Row(ItemId id) const { return m_items[id].row; }
    std::size_t ChildCount(ItemId id) const;
    ItemId Child(ItemId parent, std::size_t row) const;
    std::string_view Text(ItemId id) const;
    bool ChildrenFlag(ItemId id) const { return m_items[id].childrenFlag != 0; }

    void SetObserver(TreeStoreObserver* observer) { m_observer = observer; }
    TreeStoreObserver* Observer() const { return m_observer; }

private:
    // A growable array of fixed-size blocks: appending never moves stored elements.
    template <typename T>
    class Chunked {
    public:
        static constexpr std::size_t kChunk = 4096;
        std::size_t Size() const { return m_size; }
        T& operator[](std::size_t i) { return m_chunks[i / kChunk][i % kChunk]; }
        const T& operator[](std::size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }
        T& PushBack(T value) {
            if (m_size % kChunk == 0)
                m_chunks.push_back(std::make_unique<T[]>(kChunk));
            T& slot = (*this)[m_size++];
            slot = std::move(value);
            return slot;
        }
        void Release() {
            decltype(m_chunks)().swap(m_chunks);
            m_size = 0;
        }

    private:
        std::vector<std::unique_ptr<T[]>> m_chunks;
        std::size_t m_size = 0;
    };

    struct Item {
        const char* text;
        std::uint32_t textLength : 31;
        std::uint32_t childrenFlag : 1;
        ItemId parent;
        std::uint32_t row;
        std::uint32_t childList;  // 1-based index into m_childLists, 0 while it has none
    };

    const char* StoreText(std::string_view text);
    std::vector<ItemId>& ChildrenOf(ItemId parent);

    Chunked<Item> m_items;                      // index 0 is kTop
    Chunked<std::vector<ItemId>> m_childLists;  // only items that have children own one
    std::vector<std::unique_ptr<char[]>> m_textChunks;
    std::size_t m_textChunkUsed = 0;  // bytes used in the last of m_textChunks
    TreeStoreObserver* m_observer = nullptr;
};
