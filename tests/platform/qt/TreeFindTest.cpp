// Finding an item anywhere in the tree from the find field, on the real view of the layer's test
// dialog: the tree's order through collapsed branches, wrapping, going back, no match, case
// folding beyond ASCII, the keys that must not reach the dialog, and a find meeting a command.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <string>
#include <variant>
#include <vector>

#include "LayerTestDialog.h"
#include "Widgets.h"
#include "platform/Command.h"

namespace {

using kvtest::Insert;
using Path = std::vector<const char*>;

const Path kUptime = {"Uptime: 42"};
const Path kOrders = {"MySQL Databases", "korvander_demo", "orders"};
const Path kCustomers = {"MySQL Databases", "korvander_demo", "customers"};
const Path kRows = {"MySQL Databases", "korvander_demo", "customers", "4 rows"};
const Path kMoved = {"MySQL Databases", "shop", "archive", "orders_moved: def: (null), type: 0x3"};
const Path kInfo = {"MySQL Processes", "Process #7", "Info: SELECT * FROM orders"};
const Path kUmlaut = {"MySQL Databases", "Ärzte", "ÄBC"};
const Path kGreek = {"MySQL Databases", "Ärzte", "ÄBC", "σίσυφος: def: (null), type: 0xFD"};
const Path kKelvin = {"MySQL Databases", "Ärzte", "ÄBC", "\u212Aelvin: def: 0, type: 0x3"};
const Path kJapanese = {"MySQL Databases", "日本語"};

class TreeFindTest : public OpenDialogTest {
protected:
    // The items are added out of the tree's order (branches filled after their later
    // siblings), as a search by item id would not find them.
    void SetUp() override {
        OpenDialogTest::SetUp();
        CTreeCtrl& tree = dialog.m_tree;
        Insert(tree, TVI_ROOT, "Uptime: 42", false);
        const HTREEITEM databases = Insert(tree, TVI_ROOT, "MySQL Databases", true);
        const HTREEITEM demo = Insert(tree, databases, "korvander_demo", true);
        const HTREEITEM doctors = Insert(tree, databases, "Ärzte", true);
        const HTREEITEM shop = Insert(tree, databases, "shop", true);
        Insert(tree, databases, "日本語", true);
        const HTREEITEM processes = Insert(tree, TVI_ROOT, "MySQL Processes", true);
        const HTREEITEM process = Insert(tree, processes, "Process #7", true);
        Insert(tree, process, "Info: SELECT * FROM orders", false);
        const HTREEITEM archive = Insert(tree, shop, "archive", true);
        Insert(tree, archive, "orders_moved: def: (null), type: 0x3", false);
        const HTREEITEM customers = Insert(tree, demo, "customers", true);
        Insert(tree, customers, "4 rows", false);
        Insert(tree, customers, "name: def: (null), type: 0xFD", false);
        const HTREEITEM orders = Insert(tree, demo, "orders", true);
        Insert(tree, orders, "3 rows", false);
        Insert(tree, orders, "customer_id: def: (null), type: 0x3", false);
        const HTREEITEM abc = Insert(tree, doctors, "ÄBC", true);
        Insert(tree, abc, "σίσυφος: def: (null), type: 0xFD", false);
        Insert(tree, abc, "\u212Aelvin: def: 0, type: 0x3", false);  // a Kelvin sign
        QCoreApplication::processEvents();

        view = ControlAs<QTreeView>(IDC_TREE);
        ASSERT_NE(view, nullptr);
        field = Window()->findChild<QLineEdit*>(QStringLiteral("treeFindField"));
        notFound = Window()->findChild<QLabel*>(QStringLiteral("treeFindNotFound"));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(notFound, nullptr);
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        view->setFocus();
    }

    QModelIndex At(const Path& path) const { return kvtest::ItemAt(view, path); }

    // Ctrl+F on the tree, with the field emptied.
    void OpenField() {
        QTest::keySequence(view, QKeySequence::Find);
        ASSERT_TRUE(field->isVisible());
        ASSERT_TRUE(field->hasFocus());
        field->clear();
    }

    // Typed one character at a time, as a keyboard or an input method would.
    void Type(const char* text, QWidget* to = nullptr) {
        for (const QChar c : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to ? to : field, &press);
        }
    }

    void ExpectSelected(const Path& path, const std::string& step) const {
        const QModelIndex index = At(path);
        ASSERT_TRUE(index.isValid()) << step;
        EXPECT_EQ(view->currentIndex(), index) << step;
        EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{index}) << step;
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
            EXPECT_TRUE(view->isExpanded(parent)) << step << ": its branch is open";
        }
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(index)))
            << step << ": scrolled into view";
    }

    QTreeView* view = nullptr;
    QLineEdit* field = nullptr;
    QLabel* notFound = nullptr;
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
struct Step {
    std::variant<const char*, Key> input;  // typed text or a key
    Path selected;
    bool notFound = false;
};
struct FindCase {
    const char* name;
    Path start;  // empty: no current item
    std::vector<Step> steps;
};

const Key kEnter{Qt::Key_Return};
const Key kF3{Qt::Key_F3};
const Key kShiftEnter{Qt::Key_Return, Qt::ShiftModifier};
const Key kShiftF3{Qt::Key_F3, Qt::ShiftModifier};
const Key kBackspace{Qt::Key_Backspace};

TEST_F(TreeFindTest, FindsInTheTreesOrderThroughCollapsedBranches) {
    const FindCase cases[] = {
        {"the current item counts", kOrders, {{"ORD", kOrders}, {"ers", kOrders}}},
        {"no current item: from the top", {}, {{"orders", kOrders}}},
        {"Enter and F3 go on and wrap around",
         kUptime,
         {{"Orders", kOrders}, {kF3, kMoved}, {kEnter, kInfo}, {kF3, kOrders}}},
        {"typing wraps around", kInfo, {{"up", kUptime}, {"time: 42", kUptime}}},
        {"Shift goes back and wraps around",
         kUptime,
         {{"orders", kOrders}, {kShiftF3, kInfo}, {kShiftEnter, kMoved}, {kShiftEnter, kOrders}}},
        {"no match: nothing moves, the field says so",
         kCustomers,
         {{"jq", kCustomers, true},
          {kF3, kCustomers, true},
          {kBackspace, kCustomers, true},
          {kBackspace, kCustomers},
          {"4 R", kRows}}},
        {"inside a branch never expanded", kUptime, {{"ORDERS_M", kMoved}}},
        {"case folding beyond ASCII",
         kUptime,
         {{"äbc", kUmlaut},
          {kBackspace, kUmlaut},
          {kBackspace, kUmlaut},
          {kBackspace, kUmlaut},
          {"ΣΊΣΥΦΟΣ", kGreek}}},
        {"a Kelvin sign folds to k", kUptime, {{"KELVIN", kKelvin}}},
        {"multibyte text", kUptime, {{"本語", kJapanese}, {kF3, kJapanese}}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        view->collapseAll();
        if (c.start.empty()) {
            view->setCurrentIndex({});
        } else {
            view->setCurrentIndex(At(c.start));
        }
        view->setFocus();
        OpenField();
        for (const Step& step : c.steps) {
            std::string what;
            if (const auto* text = std::get_if<const char*>(&step.input)) {
                Type(*text);
                what = std::string("typed ") + *text;
            } else {
                const Key key = std::get<Key>(step.input);
                QTest::keyClick(field, key.key, key.modifiers);
                what = "key " + QKeySequence(key.key | key.modifiers).toString().toStdString();
            }
            ExpectSelected(step.selected, what);
            EXPECT_EQ(notFound->isVisible(), step.notFound) << what;
            EXPECT_EQ(field->accessibleDescription(),
                      step.notFound ? QStringLiteral("Not found") : QString())
                << what;
            EXPECT_TRUE(field->hasFocus()) << what;
        }
        QTest::keyClick(field, Qt::Key_Escape);
    }
    EXPECT_EQ(dialog.defaultClicks, 0);
    EXPECT_EQ(dialog.cancelCalls, 0);
}

// Escape leaves the found item selected and goes back to the tree; only a later Escape is the
// dialog's. F3 then goes on from the tree with the last text. Like the tree's other actions,
// a find sends the dialog no notifications, though it opens branches.
TEST_F(TreeFindTest, EscapeClosesTheFieldAndF3GoesOnFromTheTree) {
    view->setCurrentIndex(At(kUptime));
    dialog.notifications.clear();
    OpenField();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Find");

    Type("orders");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(view->hasFocus());
    ExpectSelected(kOrders, "after Escape");
    EXPECT_EQ(dialog.cancelCalls, 0);
    EXPECT_TRUE(Window()->isVisible());

    const std::pair<Key, Path> presses[] = {
        {kF3, kMoved}, {kF3, kInfo}, {kShiftF3, kMoved}, {kShiftF3, kOrders}, {kShiftF3, kInfo}};
    for (const auto& [key, selected] : presses) {
        QTest::keyClick(view, key.key, key.modifiers);
        ExpectSelected(selected, "F3 on the tree");
        EXPECT_FALSE(field->isVisible());
    }

    // Opened again, the field offers the last text, selected, and moves nothing yet.
    QTest::keySequence(view, QKeySequence::Find);
    EXPECT_EQ(field->selectedText(), "orders");
    ExpectSelected(kInfo, "reopened");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(dialog.notifications.empty());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancelCalls, 1);
}

// A screen reader finds the field, and the button that clears it once it holds a text, by name.
TEST_F(TreeFindTest, TheFieldsClearButtonHasAName) {
    OpenField();
    Type("orders");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    QStringList buttons;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child != nullptr && child->role() == QAccessible::Button && !child->state().invisible) {
            buttons << child->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Clear")});
}

// With nothing to look for, or nothing found, F3 on the tree opens the field, which says why.
TEST_F(TreeFindTest, F3OnTheTreeOpensTheFieldWhenItHasNothingToShow) {
    view->setCurrentIndex(At(kCustomers));
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(notFound->isVisible());

    Type("jq");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(notFound->isVisible());
    ExpectSelected(kCustomers, "nothing found");
    EXPECT_EQ(dialog.cancelCalls, 0);
}

// Input to the field is held off like all input to the window while a command runs, and a
// find that comes without an input event (the menu's action, an assistive technology) does
// not start inside it. Once it has ended the find goes on as before.
TEST_F(TreeFindTest, AFindMeetingACommandWaitsForItsEnd) {
    view->setCurrentIndex(At(kUptime));
    OpenField();
    Type("ord");
    ExpectSelected(kOrders, "before the command");
    QTest::keyClick(field, Qt::Key_Escape);
    {
        const BusyScope command;
        for (const Key key : {kF3, kShiftF3}) {
            QTest::keyClick(view, key.key, key.modifiers);
        }
        QTest::keySequence(view, QKeySequence::Find);
        view->findChild<QAction*>(QStringLiteral("find"))->trigger();
        EXPECT_FALSE(field->isVisible());

        field->parentWidget()->show();  // as if the field had been open when the command began
        Type("ers_m");
        for (const Key key : {kEnter, kF3, kShiftF3, kShiftEnter}) {
            QTest::keyClick(field, key.key, key.modifiers);
        }
        EXPECT_EQ(field->text(), "ord");
        ExpectSelected(kOrders, "during the command");
    }
    field->setFocus();
    Type("ers_m");
    ExpectSelected(kMoved, "after the command");
    EXPECT_EQ(dialog.cancelCalls, 0);
}

}  // namespace
