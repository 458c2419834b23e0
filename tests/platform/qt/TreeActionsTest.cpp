// The tree's own commands: copying, expanding and collapsing everything, the context menu (its
// entry for the find field included) and finding an item by typing, on the real view of the
// layer's test dialog; what they do while another command runs and when memory runs out.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LayerTestDialog.h"
#include "RecordedBoxes.h"
#include "Widgets.h"
#include "platform/Command.h"

namespace {

using kvtest::Insert;

// Names a case of a table of plain strings, such as "right click" or "Shift+F10".
std::string LettersAndDigits(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
}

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
    QModelIndex At(const std::vector<const char*>& path) const {
        return kvtest::ItemAt(view, path);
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

// The view and Copy give an item's text as the server gave it; Copy with contents writes a
// line break inside it visibly, so that one item stays one line under its parent. Long texts
// are read in slices of 256 KiB: characters that straddle a slice's end stay whole.
TEST_F(TreeActionsTest, CopyWithContentsWritesALineBreakInsideAnItemVisibly) {
    const auto as = [](std::size_t count) { return std::string(count, 'a'); };
    const auto shownAs = [](std::size_t count, const std::string& rest) {
        return QString(static_cast<qsizetype>(count), QLatin1Char('a')) +
               QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
    };
    constexpr std::size_t kSlice = std::size_t{256} * 1024;
    const struct {
        const char* name;
        std::string text;
        QString shown;
        QString copied;
    } cases[] = {
        {"LF", "first\nsecond", "first\nsecond", "first\\nsecond"},
        {"CR LF", "a\r\nb", "a\r\nb", "a\\r\\nb"},
        {"a break alone", "\n", "\n", "\\n"},
        {"breaks at both ends", "\rmiddle\n\n", "\rmiddle\n\n", "\\rmiddle\\n\\n"},
        {"beside multibyte", "日本\n語", QString::fromUtf8("日本\n語"),
         QString::fromUtf8("日本\\n語")},
        {"a tab stays", "a\tb", "a\tb", "a\tb"},
        {"two bytes across a slice", as(kSlice - 1) + "é\nz", shownAs(kSlice - 1, "é\nz"),
         shownAs(kSlice - 1, "é\\nz")},
        {"three bytes across", as(kSlice - 2) + "€", shownAs(kSlice - 2, "€"),
         shownAs(kSlice - 2, "€")},
        {"four bytes across", as(kSlice - 1) + "😀", shownAs(kSlice - 1, "😀"),
         shownAs(kSlice - 1, "😀")},
        {"stray bytes across", as(kSlice - 2) + "\x80\x80\x80\x80\x80z",
         shownAs(kSlice - 2, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz"),
         shownAs(kSlice - 2, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz")},
        {"a break across", as(kSlice) + "\n" + as(kSlice), shownAs(kSlice, "\n" + as(kSlice)),
         shownAs(kSlice, "\\n" + as(kSlice))},
    };
    view->setAutoScroll(false);  // selecting would open each branch and paint its long text
    for (const auto& c : cases) {
        const HTREEITEM parent = Insert(dialog.m_tree, TVI_ROOT, c.name, true);
        Insert(dialog.m_tree, parent, c.text.c_str(), false);
        Insert(dialog.m_tree, parent, "next", false);
        QCoreApplication::processEvents();
        const QModelIndex branch = view->model()->index(view->model()->rowCount() - 1, 0);
        const QModelIndex item = view->model()->index(0, 0, branch);

        EXPECT_EQ(item.data().toString(), c.shown) << c.name;
        Select(item);
        Trigger("copy");
        EXPECT_EQ(Clipboard(), c.shown) << c.name;
        Select(branch);
        Trigger("copyWithContents");
        EXPECT_EQ(Clipboard(), QString::fromUtf8(c.name) + "\n  " + c.copied + "\n  next")
            << c.name;
    }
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

TEST_P(ContextMenuTest, OffersTheFiveCommandsAndRunsTheChosenOne) {
    view->expandAll();
    Select(At({"MySQL Databases", "korvander_démo", "Ärzte"}));
    const QStringList shown = OpenAndChoose(QStringLiteral("Copy with contents"));
    EXPECT_EQ(shown, (QStringList{"Copy", "Copy with contents", "Expand all", "Collapse all",
                                  QString::fromUtf8("Find…")}));
    EXPECT_EQ(Clipboard(), QString::fromUtf8("Ärzte\n  3 rows\n  név: def: (null), type: 0xFD"));

    EXPECT_EQ(OpenAndChoose(QStringLiteral("Collapse all")).size(), 5);
    EXPECT_EQ(VisibleRows(), (QStringList{"Uptime: 42", "MySQL Databases", "MySQL Processes"}));

    OpenAndChoose(QString::fromUtf8("Find…"));
    auto* field = Window()->findChild<QLineEdit*>(QStringLiteral("treeFindField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    // The offscreen platform leaves no window active once a popup has closed.
    EXPECT_EQ(Window()->focusWidget(), field);
}

INSTANTIATE_TEST_SUITE_P(Ways, ContextMenuTest,
                         ::testing::Values("right click", "Menu key", "Shift+F10"),
                         LettersAndDigits);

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

// A press can reach the tree while another command runs, from an assistive technology which
// the busy mode's input filter never sees: nothing starts inside the other command. Once it
// has ended, Copy with contents runs in a busy mode of its own, which ends with it.
TEST_F(TreeActionsTest, NoTreeCommandStartsInsideAnotherCommand) {
    Select(At({"MySQL Databases"}));
    {
        const BusyScope otherCommand;
        for (const char* action : {"copy", "copyWithContents", "expandAll"}) {
            Trigger(action);
        }
        EXPECT_EQ(Clipboard(), "before");
        EXPECT_EQ(VisibleRows(), (QStringList{"Uptime: 42", "MySQL Databases", "MySQL Processes"}));
    }
    Trigger("copyWithContents");
    EXPECT_EQ(Clipboard(), QString::fromUtf8(kBranch));
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Running out of memory in Qt's call into the tree: one box, and the program goes on. Each way
// runs in a child process whose address space is limited to a little above what it uses, so
// that the text of one large item can be neither copied nor shown.
class OutOfMemoryTest : public TreeActionsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer ends the program when an allocation fails";
#endif
        TreeActionsTest::SetUp();
        // Its text must take new address space: as UTF-16 it is larger than all the free memory
        // of the heap and than the 64 MiB a thread's heap of the allocator may hold in reserve.
        malloc_trim(0);
        const std::size_t size = std::max<std::size_t>(40 << 20, mallinfo2().fordblks + (1 << 20));
        const HTREEITEM large = Insert(dialog.m_tree, TVI_ROOT, "Large", true);
        Insert(dialog.m_tree, large, std::string(size, 'x').c_str(), false);
        QCoreApplication::processEvents();
    }

    static void LimitAddressSpace(std::size_t headroom) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + headroom;
        setrlimit(RLIMIT_AS, &limit);
    }

    // What the child found wrong, on its error output; its exit status says whether it did.
    std::vector<std::string> problems;
    void Check(bool ok, const std::string& what) {
        if (!ok) {
            problems.push_back(what);
        }
    }
    [[noreturn]] void Exit() {
        for (const std::string& problem : problems) {
            std::fprintf(stderr, "%s\n", problem.c_str());
        }
        std::fflush(stderr);
        _exit(problems.empty() ? 0 : 1);
    }
};

TEST_P(OutOfMemoryTest, ShowsOneBoxAndTheProgramGoesOn) {
    const std::string way = GetParam();
    const QModelIndex large = view->model()->index(view->model()->rowCount() - 1, 0);
    const QModelIndex largeItem = view->model()->index(0, 0, large);
    const auto run = [&] {
        RecordedBoxes boxes;
        LimitAddressSpace(16 << 20);
        if (way == "Copy with contents") {
            Select(large);
            Trigger("copyWithContents");
        } else if (way == "Copy") {
            Select(largeItem);
            Trigger("copy");
        } else {  // painting: the view asks for the text, and no box may open there
            view->expand(large);
            view->viewport()->repaint();
            Check(boxes.Boxes().empty(), "a box opened while the view painted");
            QCoreApplication::processEvents();
            view->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        Check(boxes.Texts() ==
                  std::vector<std::string>{"The command could not be completed: out of memory"},
              "not the one out-of-memory box; boxes: " + std::to_string(boxes.Boxes().size()));
        Check(Clipboard() == "before", "the clipboard changed");
        Check(!IsBusy() && QApplication::overrideCursor() == nullptr, "still busy");

        boxes.Clear();
        view->collapse(large);
        Select(At({"MySQL Databases"}));
        Trigger("copyWithContents");
        Check(Clipboard() == QString::fromUtf8(kBranch), "Copy with contents failed afterwards");
        Select(At({"Uptime: 42"}));
        Trigger("copy");
        Check(Clipboard() == "Uptime: 42", "Copy failed afterwards");
        Check(boxes.Boxes().empty(), "a box afterwards");
        Exit();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, OutOfMemoryTest,
                         ::testing::Values("Copy with contents", "Copy", "painting"),
                         LettersAndDigits);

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
