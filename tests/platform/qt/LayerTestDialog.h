// The layer tests' dialog (template IDD_LAYER_TEST): it records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "platform/TreeCtrl.h"
#include "platform/Window.h"
#include "platform/qt/DialogTestAccess.h"
#include "testres.h"

// One handler lives in the base class's map, to show that maps chain.
class LayerTestBase : public CDialog {
public:
    explicit LayerTestBase(UINT templateId) : CDialog(templateId) {}
    afx_msg void OnBaseOnly() { ++baseOnlyClicks; }
    int baseOnlyClicks = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class LayerTestDialog : public LayerTestBase {
public:
    explicit LayerTestDialog(UINT templateId = IDD_LAYER_TEST) : LayerTestBase(templateId) {}

    CTreeCtrl m_tree;
    CString m_strName;
    CString m_strStatus;

    int initCalls = 0;
    int okCalls = 0;
    int cancelCalls = 0;
    int mappedClicks = 0;
    int defaultClicks = 0;
    int paints = 0;
    bool endInInit = false;
    bool attachTree = true;
    BOOL endSessionAnswer = TRUE;
    int endSessionQueries = 0;
    LRESULT expandingAnswer = 0;
    HICON paintIcon = nullptr;  // when set, OnPaint draws it at (4, 4) instead of Default()
    std::vector<NMHDR> notifications;

    afx_msg void OnMapped() { ++mappedClicks; }
    afx_msg void OnDefault() { ++defaultClicks; }
    afx_msg void OnFail();
    afx_msg void OnPaint();
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnTreeNotify(NMHDR* header, LRESULT* result);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};

// A dialog whose window is open (without a modal loop) for each test.
class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DialogTestAccess::Create(dialog)); }

    QWidget* Control(int id) const { return DialogTestAccess::Control(dialog, id); }
    template <typename Widget>
    Widget* ControlAs(int id) const {
        auto* widget = qobject_cast<Widget*>(Control(id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }
    QDialog* Window() const { return DialogTestAccess::Window(dialog); }

    LayerTestDialog dialog;
};
