// Show Info pressed in the real dialog window: while the refresh runs the window handles its
// events now and then, shows the busy cursor and takes no input, so no second refresh and no
// other command can start inside it.
#include <gmock/gmock.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "Catalogue.h"
#include "PanelFixture.h"
#include "RecordedBoxes.h"
#include "platform/Busy.h"
#include "platform/qt/DialogTestAccess.h"

namespace {

class ShowInfoWindow : public kvtest::AppTest<kvtest::SharedServerTest> {
protected:
    void SetUp() override {
        kvtest::SharedServerTest::SetUp();
        catalogue::Create(Server());
    }
};

TEST_F(ShowInfoWindow, TakesNoInputWhileTheRefreshRuns) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    auto* showInfo = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDC_SHOW_INFO));
    ASSERT_NE(showInfo, nullptr);

    int turns = 0;
    std::optional<Qt::CursorShape> cursor;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!IsBusy() || turns++ > 0) {
            return;
        }
        cursor = QApplication::overrideCursor()->shape();
        QTest::mouseClick(showInfo, Qt::LeftButton);
        QTest::keyClick(DialogTestAccess::Window(dialog), Qt::Key_Escape);
        // Presses that come with no input event: a program's, an assistive technology's.
        showInfo->click();
        QAccessible::queryAccessibleInterface(showInfo)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    });
    poke.start(0);
    RecordedBoxes boxes;
    QTest::mouseClick(showInfo, Qt::LeftButton);
    poke.stop();

    EXPECT_GT(turns, 0) << "no event was handled during the refresh";
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), std::nullopt) << "Escape reached the dialog";
    EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
    const std::vector<TreeNode> tree = ReadTree(dialog.m_treeInfo);
    ASSERT_EQ(tree.size(), 4u) << "a second refresh ran inside the first";
    catalogue::ExpectEveryDatabase(Server(), tree[1].children);
}

}  // namespace
