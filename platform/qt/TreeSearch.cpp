#include "platform/qt/TreeSearch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

using ItemId = TreeStore::ItemId;

constexpr std::array<unsigned char, 256> MakeAsciiFold() {
    std::array<unsigned char, 256> fold{};
    for (std::size_t byte = 0; byte < fold.size(); ++byte) {
        fold[byte] = static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
    }
    return fold;
}

constexpr std::array<unsigned char, 256> kAsciiFold = MakeAsciiFold();

bool IsAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// Written to be vectorised: most texts are short and all ASCII.
bool HasNonAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) {
        any |= static_cast<unsigned char>(c);
    }
    return (any & 0x80) != 0;
}

// The ASCII characters that some character beyond ASCII folds to, found once from Qt's tables.
const std::array<bool, 128>& FoldedFromBeyondAscii() {
    static const std::array<bool, 128> folded = [] {
        std::array<bool, 128> found{};
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            const char32_t to = QChar::toCaseFolded(c);
            if (to < 0x80) {
                found[to] = true;
            }
        }
        return found;
    }();
    return folded;
}

// The tree's order: an item, then its children's branches in turn. kTop stands between the
// last item and the first. Going forward keeps the path of parents with their child counts, so
// that a step reads the store only for the item it comes to.
class ForwardWalk {
public:
    ForwardWalk(const TreeStore& store, ItemId from) : m_store(store), m_current(from) {
        for (ItemId at = from; at != TreeStore::kTop; at = store.Parent(at)) {
            const ItemId parent = store.Parent(at);
            m_path.push_back({parent, store.Row(at), store.ChildCount(parent)});
        }
        std::reverse(m_path.begin(), m_path.end());
    }

    ItemId Next() {
        const std::size_t children = m_store.ChildCount(m_current);
        if (children > 0) {
            m_path.push_back({m_current, 0, children});
            return m_current = m_store.Child(m_current, 0);
        }
        while (!m_path.empty()) {
            Level& level = m_path.back();
            if (++level.row < level.count) {
                return m_current = m_store.Child(level.parent, level.row);
            }
            m_path.pop_back();
        }
        return m_current = TreeStore::kTop;
    }

private:
    struct Level {
        ItemId parent;
        std::size_t row;
        std::size_t count;
    };

    const TreeStore& m_store;
    ItemId m_current;
    std::vector<Level> m_path;
};

ItemId LastInBranch(const TreeStore& store, ItemId id) {
    for (std::size_t count = store.ChildCount(id); count > 0; count = store.ChildCount(id)) {
        id = store.Child(id, count - 1);
    }
    return id;
}

ItemId Before(const TreeStore& store, ItemId id) {
    if (id == TreeStore::kTop) {
        return LastInBranch(store, TreeStore::kTop);
    }
    const ItemId parent = store.Parent(id);
    const std::uint32_t row = store.Row(id);
    return row > 0 ? LastInBranch(store, store.Child(parent, row - 1)) : parent;
}

}  // namespace

TextMatcher::TextMatcher(const QString& wanted)
    : m_folded(wanted.toCaseFolded()),
      m_matcher(m_folded, Qt::CaseSensitive),
      m_isAscii(IsAscii(m_folded)) {
    if (!m_isAscii || m_folded.isEmpty()) {
        return;
    }
    m_ascii = m_folded.toStdString();
    for (const char c : m_ascii) {
        m_foldsFromBeyondAscii |= FoldedFromBeyondAscii()[static_cast<unsigned char>(c)];
    }
    // How far the window may move when its last byte is a given one.
    const std::size_t last = m_ascii.size() - 1;
    m_skip.fill(static_cast<std::uint8_t>(std::min<std::size_t>(m_ascii.size(), 255)));
    for (std::size_t at = 0; at < last; ++at) {
        m_skip[static_cast<unsigned char>(m_ascii[at])] =
            static_cast<std::uint8_t>(std::min<std::size_t>(last - at, 255));
    }
}

// The folded text is ASCII; a byte of a multibyte character never is, so a match found byte by
// byte is a match of characters.
bool TextMatcher::AsciiContains(std::string_view text) const {
    const std::size_t size = m_ascii.size();
    const std::size_t last = size - 1;
    const auto lastByte = static_cast<unsigned char>(m_ascii[last]);
    for (std::size_t at = 0; at + size <= text.size();) {
        const unsigned char byte = kAsciiFold[static_cast<unsigned char>(text[at + last])];
        if (byte == lastByte) {
            std::size_t same = 0;
            while (same < last && kAsciiFold[static_cast<unsigned char>(text[at + same])] ==
                                      static_cast<unsigned char>(m_ascii[same])) {
                ++same;
            }
            if (same == last) {
                return true;
            }
        }
        at += m_skip[byte];
    }
    return false;
}

bool TextMatcher::Matches(std::string_view text) const {
    if (m_folded.isEmpty()) {
        return true;
    }
    // Most items are ASCII: they are settled byte by byte. A text with other characters is
    // decoded and folded only when those could match.
    if (m_isAscii) {
        if (AsciiContains(text)) {
            return true;
        }
        if (!m_foldsFromBeyondAscii || !HasNonAscii(text)) {
            return false;
        }
    } else if (!HasNonAscii(text)) {
        return false;
    }
    const QString folded =
        QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    return m_matcher.indexIn(folded) >= 0;
}

ItemId FindItem(const TreeStore& store, ItemId from, bool fromIncluded, SearchDirection direction,
                const TextMatcher& matcher) {
    if (!store.IsItem(from)) {
        from = TreeStore::kTop;
    }
    ForwardWalk forward(store, from);
    const auto step = [&](ItemId id) {
        return direction == SearchDirection::forward ? forward.Next() : Before(store, id);
    };
    ItemId id = fromIncluded && from != TreeStore::kTop ? from : step(from);
    for (std::size_t looked = 0; looked < store.ItemCount();) {
        if (id == TreeStore::kTop) {  // wrapped around
            id = step(id);
            continue;
        }
        if (matcher.Matches(store.Text(id))) {
            return id;
        }
        ++looked;
        id = step(id);
    }
    return TreeStore::kTop;
}
