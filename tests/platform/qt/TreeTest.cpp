// The tree control: its items, the model a view sees, and its notifications.
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <algorithm>

#include "LayerTestDialog.h"
#include "Widgets.h"
#include "platform/qt/TreeModel.h"

namespace {

using kvtest::Insert;

TEST(TreeCtrl, InsertsInOrderUnderTheGivenParentOrAtTheTop) {
    CTreeCtrl tree;  // items may come before any window
    const HTREEITEM a = Insert(tree, TVI_ROOT, "A", true);
    const HTREEITEM a1 = Insert(tree, a, "A1", false);
    const HTREEITEM b = Insert(tree, nullptr, "B", true);
    const HTREEITEM stale = reinterpret_cast<HTREEITEM>(std::uintptr_t{12345});
    const HTREEITEM c = Insert(tree, stale, "C", false);
    const HTREEITEM a2 = Insert(tree, a, "A2", false);

    EXPECT_EQ(tree.GetCount(), 5u);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetNextSiblingItem(b), c);
    EXPECT_EQ(tree.GetNextSiblingItem(c), nullptr);
    EXPECT_EQ(tree.GetChildItem(a), a1);
    EXPECT_EQ(tree.GetNextSiblingItem(a1), a2);
    EXPECT_EQ(tree.GetParentItem(a2), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_EQ(tree.GetChildItem(b), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(b));
    EXPECT_FALSE(tree.ItemHasChildren(a1));
    EXPECT_EQ(tree.GetItemText(a2), "A2");
}

TEST(TreeCtrl, HonoursTheMask) {
    CTreeCtrl tree;
    TVINSERTSTRUCT noText;
    noText.hParent = TVI_ROOT;
    noText.item.mask = TVIF_CHILDREN;
    noText.item.pszText = "ignored";
    noText.item.cChildren = 1;
    const HTREEITEM bare = tree.InsertItem(&noText);
    EXPECT_EQ(tree.GetItemText(bare), "");
    EXPECT_TRUE(tree.ItemHasChildren(bare));
    EXPECT_EQ(tree.InsertItem(nullptr), nullptr);
}

TEST(TreeCtrl, DeleteAllEmptiesAndOnlyTheRootCanBeDeleted) {
    CTreeCtrl tree;
    const HTREEITEM a = Insert(tree, TVI_ROOT, "A", false);
    EXPECT_FALSE(tree.DeleteItem(a));
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_TRUE(tree.DeleteItem(TVI_ROOT));
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

class TreeViewTest : public OpenDialogTest {
protected:
    void SetUp() override {
        OpenDialogTest::SetUp();
        view = ControlAs<QTreeView>(IDC_TREE);
        model = view ? view->model() : nullptr;
        ASSERT_NE(model, nullptr);  // the first exchange attached the tree
    }

    QModelIndex Row(int row, const QModelIndex& parent = {}) {
        return model->index(row, 0, parent);
    }

    QTreeView* view = nullptr;
    QAbstractItemModel* model = nullptr;
};

TEST_F(TreeViewTest, AnItemWithTheChildrenFlagOffersAnExpandButtonWithoutChildren) {
    Insert(dialog.m_tree, TVI_ROOT, "empty database", true);
    Insert(dialog.m_tree, TVI_ROOT, "leaf", false);
    QCoreApplication::processEvents();

    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->hasChildren(Row(0)));
    EXPECT_EQ(model->rowCount(Row(0)), 0);
    EXPECT_FALSE(model->hasChildren(Row(1)));
    EXPECT_EQ(Row(1).data().toString(), "leaf");
}

TEST_F(TreeViewTest, TheViewShowsTheStructureInInsertionOrder) {
    const HTREEITEM db = Insert(dialog.m_tree, TVI_ROOT, "MySQL Databases", true);
    const HTREEITEM t = Insert(dialog.m_tree, db, "table", true);
    Insert(dialog.m_tree, t, "rows: 3", false);
    Insert(dialog.m_tree, db, "other", false);
    Insert(dialog.m_tree, TVI_ROOT, "MySQL Processes", false);
    QCoreApplication::processEvents();

    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(Row(0).data().toString(), "MySQL Databases");
    EXPECT_EQ(Row(1).data().toString(), "MySQL Processes");
    ASSERT_EQ(model->rowCount(Row(0)), 2);
    EXPECT_EQ(Row(1, Row(0)).data().toString(), "other");
    const QModelIndex rows = Row(0, Row(0, Row(0)));
    EXPECT_EQ(rows.data().toString(), "rows: 3");
    EXPECT_EQ(model->parent(rows), Row(0, Row(0)));
    EXPECT_EQ(model->parent(Row(0)), QModelIndex());
    EXPECT_EQ(model->flags(Row(0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    EXPECT_EQ(model->flags(Row(0)) & Qt::ItemIsDragEnabled, Qt::NoItemFlags);
}

TEST_F(TreeViewTest, ABurstOfInsertionsReachesTheViewAsOneReset) {
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    const HTREEITEM top = Insert(dialog.m_tree, TVI_ROOT, "top", true);
    for (int i = 0; i < 100000; ++i) {
        Insert(dialog.m_tree, i % 2 ? top : TVI_ROOT, "item", false);
    }
    // Until the view has been told, it sees the structure it knew.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(model->rowCount(), 50001);
    EXPECT_EQ(model->rowCount(Row(0)), 50000);

    // A second burst onto a shown tree keeps what the user expanded.
    view->expand(Row(0));
    for (int i = 0; i < 1000; ++i) {
        Insert(dialog.m_tree, top, "more", false);
    }
    EXPECT_EQ(model->rowCount(Row(0)), 50000);
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(Row(0)), 51000);
    EXPECT_TRUE(view->isExpanded(Row(0)));
}

TEST_F(TreeViewTest, ALeafThatLaterGetsChildrenCanBeExpanded) {
    const HTREEITEM leaf = Insert(dialog.m_tree, TVI_ROOT, "leaf for now", false);
    QCoreApplication::processEvents();
    view->expandAll();
    // A leaf tells the view it never has children, so expanding everything skips it...
    EXPECT_TRUE(model->flags(Row(0)) & Qt::ItemNeverHasChildren);
    Insert(dialog.m_tree, leaf, "late child", false);
    QCoreApplication::processEvents();
    // ...until a burst gives it some: the view asks again and can open it.
    EXPECT_FALSE(model->flags(Row(0)) & Qt::ItemNeverHasChildren);
    view->expandAll();
    EXPECT_EQ(view->indexBelow(Row(0)).data().toString(), "late child");
}

TEST_F(TreeViewTest, DeletingAllItemsIsOneResetEvenWithInsertionsPending) {
    for (int i = 0; i < 10; ++i) {
        Insert(dialog.m_tree, TVI_ROOT, "item", false);
    }
    QCoreApplication::processEvents();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    Insert(dialog.m_tree, TVI_ROOT, "not yet shown", false);
    dialog.m_tree.DeleteAllItems();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(TreeViewTest, ItemsInsertedBeforeTheWindowExistedAreShown) {
    LayerTestDialog other;
    Insert(other.m_tree, TVI_ROOT, "early", false);
    ASSERT_TRUE(DialogTestAccess::Create(other));
    auto* otherView = qobject_cast<QTreeView*>(DialogTestAccess::Control(other, IDC_TREE));
    ASSERT_EQ(otherView->model()->rowCount(), 1);
    EXPECT_EQ(otherView->model()->index(0, 0).data().toString(), "early");
}

TEST(TreeLifetime, TheViewLetsGoOfAControlThatGoesFirst) {
    LayerTestDialog dialog;
    dialog.attachTree = false;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    auto* view = qobject_cast<QTreeView*>(DialogTestAccess::Control(dialog, IDC_TREE));
    auto control = std::make_unique<CTreeCtrl>();
    CDataExchange exchange(&dialog, FALSE);
    DDX_Control(&exchange, IDC_TREE, *control);
    EXPECT_EQ(control->GetSafeHwnd(), static_cast<void*>(view));
    Insert(*control, TVI_ROOT, "soon gone", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 1);

    control.reset();
    EXPECT_EQ(view->model()->rowCount(), 0);
    view->grab();  // painting after the control went is harmless
}

TEST_F(TreeViewTest, NotificationsReachTheMapWithTheTreesIdAndTheirResult) {
    const HTREEITEM parent = Insert(dialog.m_tree, TVI_ROOT, "parent", true);
    Insert(dialog.m_tree, parent, "child", false);
    QCoreApplication::processEvents();

    view->expand(Row(0));
    view->collapse(Row(0));
    std::vector<int> codes;
    codes.reserve(dialog.notifications.size());
    for (const NMHDR& header : dialog.notifications) {
        codes.push_back(header.code);
        EXPECT_EQ(header.idFrom, std::uintptr_t{IDC_TREE});
        EXPECT_EQ(header.hwndFrom, static_cast<void*>(view));
    }
    EXPECT_EQ(codes, (std::vector<int>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA, TVN_ITEMEXPANDINGA,
                                       TVN_ITEMEXPANDEDA}));

    // A non-zero answer to ITEMEXPANDING refuses the change.
    dialog.notifications.clear();
    dialog.expandingAnswer = 1;
    view->expand(Row(0));
    EXPECT_FALSE(view->isExpanded(Row(0)));
    ASSERT_EQ(dialog.notifications.size(), 1u);
    EXPECT_EQ(dialog.notifications[0].code, TVN_ITEMEXPANDINGA);
}

TEST_F(TreeViewTest, ClicksAndDoubleClicksAreNotified) {
    Insert(dialog.m_tree, TVI_ROOT, "item", false);
    QCoreApplication::processEvents();
    const QPoint centre = view->visualRect(Row(0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    dialog.notifications.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(std::any_of(dialog.notifications.begin(), dialog.notifications.end(),
                            [](const NMHDR& header) { return header.code == NM_DBLCLK; }));

    dialog.notifications.clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // not part of a double click
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(dialog.notifications.size(), 1u);
    EXPECT_EQ(dialog.notifications[0].code, NM_CLICK);
}

}  // namespace
