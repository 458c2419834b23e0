#include "TreeRead.h"

#include "platform/TreeCtrl.h"

namespace {

std::vector<TreeNode> ReadSiblings(const CTreeCtrl& tree, HTREEITEM first) {
    std::vector<TreeNode> nodes;
    for (HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        TreeNode node;
        node.text = tree.GetItemText(item).str();
        node.hasChildren = tree.ItemHasChildren(item) != FALSE;
        node.children = ReadSiblings(tree, tree.GetChildItem(item));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace

std::vector<TreeNode> ReadTree(const CTreeCtrl& tree) {
    return ReadSiblings(tree, tree.GetRootItem());
}

std::vector<std::string> Texts(const std::vector<TreeNode>& nodes) {
    std::vector<std::string> texts;
    texts.reserve(nodes.size());
    for (const TreeNode& node : nodes) {
        texts.push_back(node.text);
    }
    return texts;
}

const TreeNode* Find(const std::vector<TreeNode>& nodes, std::string_view text) {
    for (const TreeNode& node : nodes) {
        if (node.text == text) {
            return &node;
        }
    }
    return nullptr;
}

std::string Describe(const std::vector<TreeNode>& nodes, int depth) {
    std::string out;
    for (const TreeNode& node : nodes) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.text +
               (node.hasChildren ? " [+]" : "") + "\n";
        out += Describe(node.children, depth + 1);
    }
    return out;
}

std::string LastItemText(const CTreeCtrl& tree) {
    const TreeStore& store = tree.Store();
    const std::size_t count = store.ItemCount();
    return count == 0 ? std::string()
                      : std::string(store.Text(static_cast<TreeStore::ItemId>(count)));
}
