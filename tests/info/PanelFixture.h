// A dialog that is never shown: its tree control holds items without a window, and the tests
// read them back. The server variant also finds the shared test server running.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SharedServer.h"
#include "TreeRead.h"
#include "ui/PanelDlg.h"

class PanelTest : public testing::Test {
protected:
    std::vector<TreeNode> Tree() const { return ReadTree(m_dialog.m_treeInfo); }

    CPanelDlg m_dialog;
};

class ServerPanelTest : public kvtest::SharedServerTest {
protected:
    std::vector<TreeNode> Tree() const { return ReadTree(m_dialog.m_treeInfo); }

    CPanelDlg m_dialog;
};
