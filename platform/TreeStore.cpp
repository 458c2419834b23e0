#include "platform/TreeStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kTextChunk = 64 * 1024;
// Longer texts get a block of their own, so a chunk is never left mostly empty.
constexpr std::size_t kOwnBlockText = kTextChunk / 16;
constexpr std::size_t kMaxTextLength = (std::size_t{1} << 31) - 1;
constexpr std::size_t kMaxItems = std::numeric_limits<TreeStore::ItemId>::max();

}  // namespace

TreeStore::TreeStore() {
    m_items.PushBack(Item{"", 0, 0, kTop, 0, 0});
}

const char* TreeStore::StoreText(std::string_view text) {
    if (text.empty())
        return "";
    if (text.size() > kOwnBlockText) {
        auto block = std::make_unique_for_overwrite<char[]>(text.size());
        std::copy(text.begin(), text.end(), block.get());
        const char* stored = block.get();
        // Keep the chunk being filled last.
        auto at = m_textChunks.empty() ? m_textChunks.end() : m_textChunks.end() - 1;
        m_textChunks.insert(at, std::move(block));
        return stored;
    }
    if (m_textChunks.empty() || kTextChunk - m_textChunkUsed < text.size()) {
        m_textChunks.push_back(std::make_unique_for_overwrite<char[]>(kTextChunk));
        m_textChunkUsed = 0;
    }
    char* stored = m_textChunks.back().get() + m_textChunkUsed;
    std::copy(text.begin(), text.end(), stored);
    m_textChunkUsed += text.size();
    return stored;
}

std::vector<TreeStore::ItemId>& TreeStore::ChildrenOf(ItemId parent) {
    Item& item = m_items[parent];
    if (item.childList == 0) {
        m_childLists.PushBack({});
        item.childList = static_cast<std::uint32_t>(m_childLists.Size());
    }
    return m_childLists[item.childList - 1];
}

TreeStore::ItemId TreeStore::Append(ItemId parent, std::string_view text, bool childrenFlag) {
    if (m_items.Size() >= kMaxItems)
        return kTop;
    if (!IsItem(parent))
        parent = kTop;
    text = text.substr(0, std::min(text.size(), kMaxTextLength));

    const auto id = static_cast<ItemId>(m_items.Size());
    std::vector<ItemId>& siblings = ChildrenOf(parent);
    const auto row = static_cast<std::uint32_t>(siblings.size());
    siblings.push_back(id);
    m_items.PushBack(Item{StoreText(text), static_cast<std::uint32_t>(text.size()),
                          childrenFlag ? 1u : 0u, parent, row, 0});
    if (m_observer)
        m_observer->ItemsAppended();
    return id;
}

void TreeStore::Clear() {
    if (m_observer)
        m_observer->AboutToClear();
    m_items.Release();
    m_childLists.Release();
    decltype(m_textChunks)().swap(m_textChunks);
    m_textChunkUsed = 0;
    m_items.PushBack(Item{"", 0, 0, kTop, 0, 0});
    if (m_observer)
        m_observer->Cleared();
}

std::size_t TreeStore::ChildCount(ItemId id) const {
    const std::uint32_t list = m_items[id].childList;
    return list == 0 ? 0 : m_childLists[list - 1].size();
}

TreeStore::ItemId TreeStore::Child(ItemId parent, std::size_t row) const {
    return m_childLists[m_items[parent].childList - 1][row];
}

std::string_view TreeStore::Text(ItemId id) const {
    const Item& item = m_items[id];
    return {item.text, item.textLength};
}
