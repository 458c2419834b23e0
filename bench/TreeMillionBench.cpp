// A million AddItemToTree calls in the shape of a large refresh (4 levels), then the view
// brought up to date and painted, on the real dialog (offscreen). Reports the time and the
// resident memory per item above the empty tree. Then the tree's own commands on that
// million: Expand all, a find by typing that meets no item (it looks at every visible one)
// and one that meets the last item, and Collapse all, each until the view has painted.
//   tree_million_bench
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTreeView>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "ProcStatus.h"
#include "app/PanelApp.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

// 10 roots, 100 children each, 100 grandchildren each, 9 leaves under each grandchild:
// 1,001,010 items, most of them leaves with a column line's length of text.
constexpr int kRoots = 10;
constexpr int kChildren = 100;
constexpr int kGrandchildren = 100;
constexpr int kLeaves = 9;

// Texts are put together without printf, so that the figures are the tree's, not the
// formatting's; they have the lengths of a refresh's texts.
class Text {
public:
    const char* Make(std::string_view prefix, int a, std::string_view middle = {}, int b = -1,
                     std::string_view suffix = {}) {
        m_end = m_text;
        Append(prefix);
        Append(a);
        if (b >= 0) {
            Append(middle);
            Append(b);
            Append(suffix);
        }
        *m_end = '\0';
        return m_text;
    }

private:
    void Append(std::string_view part) { m_end = std::copy(part.begin(), part.end(), m_end); }
    void Append(int value) { m_end = std::to_chars(m_end, m_text + sizeof m_text - 1, value).ptr; }

    char m_text[128];
    char* m_end = m_text;
};

long Fill(CPanelDlg& dialog) {
    Text text;
    long items = 0;
    for (int a = 0; a < kRoots; ++a) {
        dialog.AddItemToTree(text.Make("Root ", a), 0, 1);
        for (int b = 0; b < kChildren; ++b) {
            dialog.AddItemToTree(text.Make("database_", a, "_", b), 1, 1);
            for (int c = 0; c < kGrandchildren; ++c) {
                dialog.AddItemToTree(text.Make("table_", c), 2, 1);
                for (int d = 0; d < kLeaves; ++d) {
                    dialog.AddItemToTree(
                        text.Make("c", d, ": def: (null), type: 0xFD, len: 80 (mx: ", c,
                                  "), flags: 0x0, dec: 0"),
                        3, 0);
                }
                items += 1 + kLeaves;
            }
            ++items;
        }
        ++items;
    }
    return items;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a command of the tree and waits until the view has painted its result.
template <typename Command>
double Timed(QTreeView* view, Command&& command) {
    const auto start = Clock::now();
    command();
    QCoreApplication::processEvents();
    view->repaint();
    return SecondsSince(start);
}

void TreeCommands(QTreeView* view) {
    auto trigger = [view](const char* name) {
        return [view, name] { view->findChild<QAction*>(QLatin1String(name))->trigger(); };
    };
    std::printf("expand_all_seconds %.3f\n", Timed(view, trigger("expandAll")));
    view->setCurrentIndex(view->model()->index(0, 0));
    std::printf("find_no_match_seconds %.3f\n",
                Timed(view, [view] { view->keyboardSearch(QStringLiteral("zz")); }));
    // Each search is new: longer than the keyboard interval since the last one.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(QApplication::keyboardInputInterval() + 50));
    std::printf(
        "find_last_item_seconds %.3f\n", Timed(view, [view] {
            view->keyboardSearch(QStringLiteral("c8: def: (null), type: 0xFD, len: 80 (mx: 99)"));
        }));
    std::printf("collapse_all_seconds %.3f\n", Timed(view, trigger("collapseAll")));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    CPanelDlg dialog;
    if (!DialogTestAccess::Create(dialog)) {
        std::fprintf(stderr, "tree_million_bench: no window\n");
        return 1;
    }
    QDialog* window = DialogTestAccess::Window(dialog);
    QCoreApplication::processEvents();
    window->repaint();
    malloc_trim(0);
    const long rssBefore = kvtest::StatusKiB("VmRSS");
    const std::size_t heapBefore = mallinfo2().uordblks;

    const auto start = std::chrono::steady_clock::now();
    const long items = Fill(dialog);
    const std::chrono::duration<double> filled = std::chrono::steady_clock::now() - start;
    QCoreApplication::processEvents();
    window->repaint();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    const long rssAfter = kvtest::StatusKiB("VmRSS");
    const std::size_t heapAfter = mallinfo2().uordblks;
    std::printf("tree_items %ld\n", items);
    std::printf("tree_seconds %.3f\n", took.count());
    std::printf("tree_insert_seconds %.3f\n", filled.count());
    std::printf("tree_rss_bytes_per_item %.1f\n",
                static_cast<double>(rssAfter - rssBefore) * 1024.0 / static_cast<double>(items));
    std::printf("tree_heap_bytes_per_item %.1f\n",
                static_cast<double>(heapAfter - heapBefore) / static_cast<double>(items));
    if (dialog.m_treeInfo.GetCount() != static_cast<UINT>(items)) {
        return 2;
    }
    TreeCommands(window->findChild<QTreeView*>());
    return 0;
}
