// Finding an item by a part of its text, over the whole tree in its order (each item before
// its children, collapsed branches included), straight on the store: a million items are
// read in a few dozen milliseconds, without a model index or a text object per item.
#pragma once

#include <QString>
#include <QStringMatcher>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TreeStore.h"

// Whether a text (in the locale's encoding, as the store keeps it) contains a given text,
// case ignored by Unicode case folding (Ä and ä, Σ and ς and σ are alike).
class TextMatcher {
public:
    explicit TextMatcher(const QString& wanted);

    bool Matches(std::string_view text) const;

private:
    bool AsciiContains(std::string_view text) const;

    QString m_folded;
    QStringMatcher m_matcher;
    std::string m_ascii;  // the folded text, when it is all ASCII
    bool m_isAscii;
    // Whether a character beyond ASCII folds to one of the text's (the Kelvin sign to k).
    bool m_foldsFromBeyondAscii = false;
    std::array<std::uint8_t, 256> m_skip{};  // by folded byte, for a Horspool search
};

enum class SearchDirection { forward, backward };

// The first item that matches, going from `from` in the given direction and wrapping around
// at either end; `from` itself is looked at first when `fromIncluded`, else last. From kTop
// (no current item) the search starts at the first item, or at the last one going backward.
// kTop when no item matches.
TreeStore::ItemId FindItem(const TreeStore& store, TreeStore::ItemId from, bool fromIncluded,
                           SearchDirection direction, const TextMatcher& matcher);
