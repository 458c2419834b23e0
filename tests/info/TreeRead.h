// Reads a tree control back through its public reading API, as plain values to compare.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class CTreeCtrl;

struct TreeNode {
    std::string text;
    bool hasChildren = false;
    std::vector<TreeNode> children;

    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

inline TreeNode Leaf(std::string text) {
    return {std::move(text), false, {}};
}

// The root items, each with everything under it.
std::vector<TreeNode> ReadTree(const CTreeCtrl& tree);

std::vector<std::string> Texts(const std::vector<TreeNode>& nodes);

// The text of the item inserted last, empty for an empty tree: where a refresh has got to.
std::string LastItemText(const CTreeCtrl& tree);

// The first node with this text, or null.
const TreeNode* Find(const std::vector<TreeNode>& nodes, std::string_view text);

// One line per item, indented by depth, "[+]" after an item with the children flag: for
// failure messages that show where two trees part.
std::string Describe(const std::vector<TreeNode>& nodes, int depth = 0);

inline void PrintTo(const TreeNode& node, std::ostream* out) {
    *out << "\n" << Describe({node});
}
