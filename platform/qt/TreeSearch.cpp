#include "platform/qt/TreeSearch.h"

#include <array>
#include <cstddef>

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

// `wanted` is folded ASCII. A byte of a multibyte character is never ASCII, so a match found
// byte by byte is a match of characters. `sawNonAscii` tells whether the text had any such byte.
bool AsciiContains(std::string_view text, std::string_view wanted, bool& sawNonAscii) {
    const auto first = static_cast<unsigned char>(wanted.front());
    const std::size_t size = text.size();
    for (std::size_t at = 0; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        sawNonAscii |= byte >= 0x80;
        if (kAsciiFold[byte] != first || size - at < wanted.size()) {
            continue;
        }
        std::size_t same = 1;
        while (same < wanted.size() && kAsciiFold[static_cast<unsigned char>(text[at + same])] ==
                                           static_cast<unsigned char>(wanted[same])) {
            ++same;
        }
        if (same == wanted.size()) {
            return true;
        }
    }
    return false;
}

bool HasNonAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// The tree's order: an item, then its children's branches in turn. kTop stands between the
// last item and the first.
ItemId After(const TreeStore& store, ItemId id) {
    if (store.ChildCount(id) > 0) {
        return store.Child(id, 0);
    }
    while (id != TreeStore::kTop) {
        const ItemId parent = store.Parent(id);
        const std::size_t next = store.Row(id) + std::size_t{1};
        if (next < store.ChildCount(parent)) {
            return store.Child(parent, next);
        }
        id = parent;
    }
    return TreeStore::kTop;
}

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
    if (m_isAscii) {
        m_ascii = m_folded.toStdString();
    }
}

bool TextMatcher::Matches(std::string_view text) const {
    if (m_folded.isEmpty()) {
        return true;
    }
    // Most items are ASCII: they are settled byte by byte. Only a text with other characters
    // is decoded and folded, since some of those fold to ASCII (the Kelvin sign to k).
    if (m_isAscii) {
        bool sawNonAscii = false;
        if (AsciiContains(text, m_ascii, sawNonAscii)) {
            return true;
        }
        if (!sawNonAscii) {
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
    const auto step = [&](ItemId id) {
        return direction == SearchDirection::forward ? After(store, id) : Before(store, id);
    };
    if (!store.IsItem(from)) {
        from = TreeStore::kTop;
    }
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
