// The tree's own commands: copying, expanding and collapsing everything, the context menu and
// finding an item by typing, on the real view of the layer's test dialog.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "LayerTestDialog.h"
#include "Widgets.h"

namespace {

using kvtest::Insert;

// Three levels below the top, texts in UTF-8 (the locale's encoding), and items that carry
// the children flag without any children.
constexpr const char* kBranch =
    "MySQL Databases\n"
    "  korvander_démo\n"
    "    Ärzte\n"
    "      3 rows\n"
    "      név: def: (null), type: 0xFD\n"
    "    leer\n"
    "  日本語";

class TreeActionsTest : public OpenDialogTest {
protected:
    void SetUp() override {
        OpenDialogTest::SetUp();
        CTreeCtrl& tree = dialog.m_tree;
        Insert(tree, TVI_ROOT, "Uptime: 42", false);
        const HTREEITEM databases = Insert(tree, TVI_ROOT, "MySQL Databases", true);
        const HTREEITEM demo = Insert(tree, databases, "korvander_démo", true);
        const HTREEITEM doctors = Insert(tree, demo, "Ärzte", true);
        Insert(tree, doctors, "3 rows", false);
        Insert(tree, doctors, "név: def: (null), type: 0xFD", false);
        Insert(tree, demo, "leer", true);
        Insert(tree, databases, "日本語", true);
        Insert(tree, TVI_ROOT, "MySQL Processes", true);
        QCoreApplication::processEvents();

        view = ControlAs<QTreeView>(IDC_TREE);
        ASSERT_NE(view, nullptr);
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        view->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        dialog.notifications.clear();
    }

    // The item at the end of a path of texts from the top, as the view shows it.
    QModelIndex At(std::initializer_list<const char*> path) const {
        QModelIndex index;
        for (const char* text : path) {
            const QModelIndex parent = index;
            index = {};
            for (int row = 0; row < view->model()->rowCount(parent); ++row) {
                const QModelIndex child = view->model()->index(row, 0, parent);
                if (child.data().toString() == QString::fromUtf8(text)) {
                    index = child;
                }
            }
        }
        return index;
    }

    void Select(const QModelIndex& index) {
        view->setCurrentIndex(index);
        ASSERT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{index});
    }

    void Trigger(const char* action) {
        auto* found = view->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    // The texts of the rows the view shows, top to bottom.
    QStringList VisibleRows() const {
        QStringList rows;
        for (QModelIndex index = view->model()->index(0, 0); index.isValid();
             index = view->indexBelow(index)) {
            rows << index.data().toString();
        }
        return rows;
    }

    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

    QTreeView* view = nullptr;
};

TEST_F(TreeActionsTest, CtrlCCopiesTheSelectedItemsTextAlone) {
    const struct {
        std::initializer_list<const char*> path;
        const char* text;
    } cases[] = {
        {{"Uptime: 42"}, "Uptime: 42"},
        {{"MySQL Databases"}, "MySQL Databases"},
        {{"MySQL Databases", "korvander_démo"}, "korvander_démo"},
        {{"MySQL Databases", "日本語"}, "日本語"},
    };
    view->expandAll();
    dialog.notifications.clear();
    for (const auto& item : cases) {
        Select(At(item.path));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keySequence(view, QKeySequence::Copy);
        EXPECT_EQ(Clipboard(), QString::fromUtf8(item.text));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), QString::fromUtf8(item.text)) << "Ctrl+Insert";
    }
    EXPECT_TRUE(dialog.notifications.empty());
}

TEST_F(TreeActionsTest, CopyWithContentsIsTheSameTextWhateverIsExpanded) {
    const QModelIndex databases = At({"MySQL Databases"});
    const std::pair<const char*, std::function<void()>> states[] = {
        {"all collapsed", [] {}},
        {"only the top open", [&] { view->expand(databases); }},
        {"all open", [&] { view->expandAll(); }},
    };
    for (const auto& [state, prepare] : states) {
        view->collapseAll();
        prepare();
        Select(databases);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Trigger("copyWithContents");
        EXPECT_EQ(Clipboard(), QString::fromUtf8(kBranch)) << state;
    }
}

TEST_F(TreeActionsTest, CopyWithContentsOfAnItemWithoutChildrenIsItsText) {
    for (const char* flagged : {"日本語", "leer"}) {
        view->expandAll();
        const QModelIndex item = flagged == std::string_view("leer")
                                     ? At({"MySQL Databases", "korvander_démo", "leer"})
                                     : At({"MySQL Databases", flagged});
        Select(item);
        Trigger("copyWithContents");
        EXPECT_EQ(Clipboard(), QString::fromUtf8(flagged));
    }
    Select(At({"MySQL Databases", "korvander_démo", "Ärzte"}));
    Trigger("copyWithContents");
    EXPECT_EQ(Clipboard(), QString::fromUtf8("Ärzte\n  3 rows\n  név: def: (null), type: 0xFD"));

    // An item without text still takes its line.
    const HTREEITEM untitled = Insert(dialog.m_tree, TVI_ROOT, "", true);
    Insert(dialog.m_tree, untitled, "", false);
    Insert(dialog.m_tree, untitled, "below", false);
    QCoreApplication::processEvents();
    Select(view->model()->index(3, 0));
    Trigger("copyWithContents");
    EXPECT_EQ(Clipboard(), "\n  \n  below");
}

TEST_F(TreeActionsTest, NothingSelectedCopiesNothing) {
    view->selectionModel()->clear();
    view->setCurrentIndex({});
    QTest::keySequence(view, QKeySequence::Copy);
    Trigger("copyWithContents");
    EXPECT_EQ(Clipboard(), "before");
}

// Opens the context menu the given way and chooses an entry by its text once it shows.
class ContextMenuTest : public TreeActionsTest, public ::testing::WithParamInterface<const char*> {
protected:
    QStringList OpenAndChoose(const QString& entry) {
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                if (action->isEnabled()) {
                    shown << action->text();
                }
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == entry) {
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const std::string way = GetParam();
        const QRect item = view->visualRect(view->currentIndex());
        if (way == "right click") {
            QContextMenuEvent event(QContextMenuEvent::Mouse, item.center(),
                                    view->viewport()->mapToGlobal(item.center()));
            QApplication::sendEvent(view->viewport(), &event);
        } else if (way == "Menu key") {
            QTest::keyClick(view, Qt::Key_Menu);
        } else {
            QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        }
        return shown;
    }
};

TEST_P(ContextMenuTest, OffersTheFourCommandsAndRunsTheChosenOne) {
    view->expandAll();
    Select(At({"MySQL Databases", "korvander_démo", "Ärzte"}));
    const QStringList shown = OpenAndChoose(QStringLiteral("Copy with contents"));
    EXPECT_EQ(shown, (QStringList{"Copy", "Copy with contents", "Expand all", "Collapse all"}));
    EXPECT_EQ(Clipboard(), QString::fromUtf8("Ärzte\n  3 rows\n  név: def: (null), type: 0xFD"));

    EXPECT_EQ(OpenAndChoose(QStringLiteral("Collapse all")).size(), 4);
    EXPECT_EQ(VisibleRows(), (QStringList{"Uptime: 42", "MySQL Databases", "MySQL Processes"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ContextMenuTest,
                         ::testing::Values("right click", "Menu key", "Shift+F10"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase_if(name, [](char c) { return !std::isalnum(c); });
                             return name;
                         });

TEST_F(TreeActionsTest, ExpandAllShowsEveryItemInOrderAndCollapseAllOnlyTheTop) {
    // A branch large enough that a per-item mistake shows, added after the first publish.
    const HTREEITEM processes = dialog.m_tree.GetNextSiblingItem(
        dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetRootItem()));
    QStringList expected = QString::fromUtf8(kBranch).split(QLatin1Char('\n'));
    for (QString& line : expected) {
        line = line.trimmed();
    }
    expected.prepend(QStringLiteral("Uptime: 42"));
    expected << QStringLiteral("MySQL Processes");
    for (int process = 0; process < 200; ++process) {
        const std::string name = "Process #" + std::to_string(process);
        const HTREEITEM item = Insert(dialog.m_tree, processes, name.c_str(), true);
        expected << QString::fromStdString(name);
        for (const char* column : {"Id", "User", "Info"}) {
            const std::string line = std::string(column) + ": " + std::to_string(process);
            Insert(dialog.m_tree, item, line.c_str(), false);
            expected << QString::fromStdString(line);
        }
    }
    QCoreApplication::processEvents();

    Trigger("expandAll");
    EXPECT_EQ(VisibleRows(), expected);
    Trigger("collapseAll");
    EXPECT_EQ(VisibleRows(), (QStringList{"Uptime: 42", "MySQL Databases", "MySQL Processes"}));
    Trigger("expandAll");
    EXPECT_EQ(VisibleRows().size(), expected.size());
    // Whole-tree commands do not reach the dialog item by item.
    EXPECT_TRUE(dialog.notifications.empty());
    // An item with the flag but no children still offers its button after Expand all.
    EXPECT_TRUE(view->model()->hasChildren(At({"MySQL Databases", "日本語"})));
}

TEST_F(TreeActionsTest, TypingTheFirstLettersOfAVisibleItemSelectsIt) {
    view->expand(At({"MySQL Databases"}));
    Select(At({"Uptime: 42"}));
    const struct {
        const char* typed;
        std::initializer_list<const char*> selected;
    } cases[] = {
        {"mysql p", {"MySQL Processes"}},
        {"kor", {"MySQL Databases", "korvander_démo"}},
        {"ä", {"MySQL Databases", "korvander_démo"}},  // Ärzte is hidden: nothing moves
        {"日", {"MySQL Databases", "日本語"}},
        {"MySQL D", {"MySQL Databases"}},
    };
    for (const auto& step : cases) {
        // Each search starts afresh: longer than the keyboard interval since the last one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        for (const QChar c : QString::fromUtf8(step.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(view, &press);
        }
        EXPECT_EQ(view->currentIndex(), At(step.selected)) << step.typed;
        EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{At(step.selected)})
            << step.typed;
    }
}

}  // namespace
