// A branch of a tree store as indented text, for the clipboard: the item and everything under
// it, one item a line, indented by two blanks a level. A line break inside an item's text is
// written as \n (and \r), so every item keeps to its line.
#pragma once

#include <QString>
#include <cstddef>

#include "platform/TreeStore.h"

// Only items with ids below `end` are taken (what the view has been shown). A million items
// make some hundred MB: the text is measured first and then written into one string of that
// size, and the window is kept alive on the way (run it in busy mode). Null when the user
// asked to leave the command, or the store was cleared, meanwhile.
QString IndentedText(const TreeStore& store, TreeStore::ItemId first, std::size_t end);
