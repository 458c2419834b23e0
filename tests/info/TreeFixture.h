// A tree control with its builder and nothing else: for the tree writers, which need no
// dialog. The server variant also finds the shared test server running.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SharedServer.h"
#include "TreeRead.h"
#include "info/TreeBuilder.h"
#include "platform/TreeCtrl.h"

template <typename Base = testing::Test>
class TreeFixture : public Base {
protected:
    std::vector<TreeNode> Tree() const { return ReadTree(m_tree); }

    CTreeCtrl m_tree;
    TreeBuilder m_builder{m_tree};
};

using TreeTest = TreeFixture<>;
using ServerTreeTest = TreeFixture<kvtest::SharedServerTest>;
