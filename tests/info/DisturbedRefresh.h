// Show Info clicked on a shown dialog while the test changes the server from another session,
// at a chosen point of the refresh: the change runs from the window's events, which the
// refresh keeps serving while it waits.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "TreeRead.h"  // LastItemText

class CPanelDlg;
class CTreeCtrl;

// Clicks Show Info and runs `disturb` once, the first time `ready` holds while the refresh is
// busy. Returns whether it ran.
bool ShowInfoDisturbedOnce(CPanelDlg& dialog, const std::function<bool()>& ready,
                           const std::function<void()>& disturb);

// The items anywhere in the tree whose text begins with `prefix`, read from the store without
// walking the tree, so that checking from inside a refresh costs little.
std::size_t ItemsStartingWith(const CTreeCtrl& tree, std::string_view prefix);

// Whether an item has exactly this text, anywhere in the tree.
bool HasItem(const CTreeCtrl& tree, std::string_view text);
