// While a command runs, no other command starts, whichever way the press arrives: some ways
// (a program's click(), an assistive technology's press action, a tree expanded by a call)
// carry no input event for the busy mode's input filter to hold off.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "LayerTestDialog.h"
#include "PendingEvents.h"
#include "Widgets.h"
#include "platform/Command.h"

namespace {

void PressThroughAccessibility(QWidget* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

bool HelpShown() {
    return !kvtest::HelpWindows().empty();
}

class CommandPressesTest : public OpenDialogTest {
protected:
    void SetUp() override {
        OpenDialogTest::SetUp();
        kvtest::Insert(dialog.m_tree, TVI_ROOT, "parent", true);
        QCoreApplication::processEvents();
        tree = ControlAs<QTreeView>(IDC_TREE);
    }

    // Every way to press, each of which reaches the dialog when nothing runs.
    std::vector<std::pair<std::string, std::function<void()>>> Presses() {
        return {
            {"click()", [this] { ControlAs<QPushButton>(IDC_MAPPED)->click(); }},
            {"animateClick()", [this] { ControlAs<QPushButton>(IDC_MAPPED)->animateClick(); }},
            {"press action", [this] { PressThroughAccessibility(Control(IDC_MAPPED)); }},
            {"accept()", [this] { Window()->accept(); }},
            {"reject()", [this] { Window()->reject(); }},
            {"expand()", [this] { tree->expand(tree->model()->index(0, 0)); }},
        };
    }
    int Reached() const {
        return dialog.mappedClicks + dialog.okCalls + dialog.cancelCalls +
               static_cast<int>(dialog.notifications.size());
    }

    // An animated click (a press action is one) goes through once its timer has released the
    // button; then what the click posted is handled.
    bool ClickWentThrough() {
        auto* button = ControlAs<QPushButton>(IDC_MAPPED);
        return QTest::qWaitFor([button] { return !button->isDown(); }) &&
               kvtest::RunPendingEvents();
    }

    QTreeView* tree = nullptr;
};

TEST_F(CommandPressesTest, PressesFromEveryWayAreDroppedNotQueued) {
    {
        BusyScope busy;
        for (const auto& [way, press] : Presses()) {
            press();
            EXPECT_TRUE(ClickWentThrough()) << way;
            EXPECT_EQ(Reached(), 0) << way;
        }
        QTest::keyClick(Control(IDC_NAME), Qt::Key_F1);
        EXPECT_TRUE(kvtest::RunPendingEvents());
        EXPECT_FALSE(HelpShown()) << "F1";
    }
    EXPECT_TRUE(kvtest::RunPendingEvents());
    EXPECT_EQ(Reached(), 0) << "a press held off during the command ran after it";
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    EXPECT_FALSE(HelpShown());

    ControlAs<QPushButton>(IDC_MAPPED)->click();
    PressThroughAccessibility(Control(IDC_MAPPED));
    EXPECT_TRUE(ClickWentThrough());
    EXPECT_EQ(dialog.mappedClicks, 2) << "presses after the command must work again";
}

// A dialog the running command opens itself is part of the command, like its message boxes.
TEST_F(CommandPressesTest, ADialogOpenedByTheCommandTakesItsPresses) {
    BusyScope busy;
    LayerTestDialog opened;
    ASSERT_TRUE(DialogTestAccess::Create(opened));
    qobject_cast<QPushButton*>(DialogTestAccess::Control(opened, IDC_MAPPED))->click();
    EXPECT_EQ(opened.mappedClicks, 1);
    ControlAs<QPushButton>(IDC_MAPPED)->click();
    EXPECT_EQ(dialog.mappedClicks, 0);
}

}  // namespace
