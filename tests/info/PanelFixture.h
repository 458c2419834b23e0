// A dialog that is never shown: its tree control holds items without a window, and the tests
// read them back. The server variant also finds the shared test server running. Both start
// from a reset application object.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "AppTest.h"
#include "SharedServer.h"
#include "TreeRead.h"
#include "ui/PanelDlg.h"

class PanelTest : public kvtest::AppTest<> {
protected:
    std::vector<TreeNode> Tree() const { return ReadTree(m_dialog.m_treeInfo); }

    CPanelDlg m_dialog;
};

class ServerPanelTest : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    std::vector<TreeNode> Tree() const { return ReadTree(m_dialog.m_treeInfo); }

    CPanelDlg m_dialog;
};
