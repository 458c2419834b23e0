#include "platform/TreeStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kMaxTextLength = (std::size_t{1} << 31) - 1;
constexpr std::size_t kMaxItems = std::numeric_limits<TreeStore::ItemId>::max();

}  // namespace

TreeStore::TreeStore() {
    Reset();
}

// The view hears of it first, so that it never reads a store that has gone.
TreeStore::~TreeStore() {
    if (m_observer) {
        m_observer->StoreGoing();
    }
}

void TreeStore::Reset() {
    // Swapping with empty containers hands their blocks back; clear() would keep the deques' maps.
    decltype(m_items)().swap(m_items);
    decltype(m_childLists)().swap(m_childLists);
    m_texts.release();
    m_items.push_back(Item{"", 0, 0, kTop, 0, 0});
}

const char* TreeStore::StoreText(std::string_view text) {
    if (text.empty()) {
        return "";
    }
    auto* stored = static_cast<char*>(m_texts.allocate(text.size(), 1));
    std::copy(text.begin(), text.end(), stored);
    return stored;
}

// Grows as push_back would, so that the push_back that follows cannot fail.
void TreeStore::MakeRoomForOneMore(std::vector<ItemId>& list) {
    if (list.size() == list.capacity()) {
        list.reserve(list.size() + std::max<std::size_t>(list.size(), 1));
    }
}

// Whatever can run out of memory is done before the item is linked to its parent, and what
// was made for it is undone when a later step fails: a reader never meets a child id without
// its item, and the arena's few lost bytes go with the next Clear.
TreeStore::ItemId TreeStore::Append(ItemId parent, std::string_view text, bool childrenFlag) {
    if (m_items.size() >= kMaxItems) {
        return kTop;
    }
    if (!IsItem(parent)) {
        parent = kTop;
    }
    text = text.substr(0, std::min(text.size(), kMaxTextLength));

    const auto id = static_cast<ItemId>(m_items.size());
    const char* stored = StoreText(text);
    const bool firstChild = m_items[parent].childList == 0;
    if (firstChild) {
        m_childLists.emplace_back();
    }
    std::vector<ItemId>& siblings =
        firstChild ? m_childLists.back() : m_childLists[m_items[parent].childList - 1];
    try {
        MakeRoomForOneMore(siblings);
        m_items.push_back(Item{stored, static_cast<std::uint32_t>(text.size()),
                               childrenFlag ? 1u : 0u, parent,
                               static_cast<std::uint32_t>(siblings.size()), 0});
    } catch (...) {
        if (firstChild) {
            m_childLists.pop_back();
        }
        throw;
    }
    siblings.push_back(id);
    if (firstChild) {
        m_items[parent].childList = static_cast<std::uint32_t>(m_childLists.size());
    }
    if (m_observer) {
        m_observer->ItemsAppended();
    }
    return id;
}

void TreeStore::Clear() {
    if (m_observer) {
        m_observer->AboutToClear();
    }
    Reset();
    ++m_clears;
    if (m_observer) {
        m_observer->Cleared();
    }
}

std::size_t TreeStore::ChildCount(ItemId id) const {
    const std::uint32_t list = m_items[id].childList;
    return list == 0 ? 0 : m_childLists[list - 1].size();
}

std::size_t TreeStore::ChildrenBelow(ItemId id, std::size_t end) const {
    if (id >= end) {
        return 0;
    }
    const std::size_t count = ChildCount(id);
    if (end > ItemCount()) {
        return count;
    }
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (Child(id, middle) < end) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

TreeStore::ItemId TreeStore::Child(ItemId parent, std::size_t row) const {
    return m_childLists[m_items[parent].childList - 1][row];
}

std::string_view TreeStore::Text(ItemId id) const {
    const Item& item = m_items[id];
    return {item.text, item.textLength};
}
