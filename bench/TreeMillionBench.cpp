// A million AddItemToTree calls in the shape of a large refresh (4 levels), then the view
// brought up to date and painted, on the real dialog (offscreen). Reports the time and the
// resident memory per item above the empty tree. Then the tree's own commands on that
// million: Expand all, a find by typing that meets no item (it looks at every visible one)
// and one that meets the last item, and Collapse all, each until the view has painted.
// With "copy": the million under one top item, and Copy with contents of that item `runs`
// times: its time, the longest time the window went without handling its events, and the
// memory it took at its peak and kept afterwards, against the size of the text; then how soon
// Escape leaves a copy.
// With "find": the find field on the million plus one last item, each find from the first
// item: the one match being the last item, no match, and no match for a text beyond ASCII.
// With "refresh": the million cleared and built again `count` times, the resident memory after
// each build, to tell a leak from memory the allocator keeps.
//   tree_million_bench
//   tree_million_bench copy [runs]
//   tree_million_bench find [runs]
//   tree_million_bench refresh [count]
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "ProcStatus.h"
#include "app/PanelApp.h"
#include "platform/Command.h"
#include "platform/qt/DialogTestAccess.h"
#include "platform/qt/TreeSearch.h"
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

// `top` puts the whole million one level down, under one item.
long Fill(CPanelDlg& dialog, int top = 0) {
    Text text;
    long items = 0;
    if (top > 0) {
        dialog.AddItemToTree("MySQL Databases", 0, 1);
        ++items;
    }
    for (int a = 0; a < kRoots; ++a) {
        dialog.AddItemToTree(text.Make("Root ", a), top, 1);
        for (int b = 0; b < kChildren; ++b) {
            dialog.AddItemToTree(text.Make("database_", a, "_", b), top + 1, 1);
            for (int c = 0; c < kGrandchildren; ++c) {
                dialog.AddItemToTree(text.Make("table_", c), top + 2, 1);
                for (int d = 0; d < kLeaves; ++d) {
                    dialog.AddItemToTree(
                        text.Make("c", d, ": def: (null), type: 0xFD, len: 80 (mx: ", c,
                                  "), flags: 0x0, dec: 0"),
                        top + 3, 0);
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

// The kernel's peak resident size starts again from the current one.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Copy with contents of the top item, `runs` times, with the window's longest pause measured
// as in show_info_bench: a zero timer runs on every turn of the event loop.
int CopyWithContents(CPanelDlg& dialog, int runs) {
    QDialog* window = DialogTestAccess::Window(dialog);
    auto* view = window->findChild<QTreeView*>();
    const long items = Fill(dialog, 1);
    QCoreApplication::processEvents();
    window->repaint();
    view->setCurrentIndex(view->model()->index(0, 0));
    auto* copy = view->findChild<QAction*>(QStringLiteral("copyWithContents"));

    Clock::time_point lastTurn;
    Clock::duration longestPause{};
    bool copying = false;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (copying) {
            longestPause = std::max(longestPause, now - lastTurn);
        }
        lastTurn = now;
    });
    turns.start(0);
    std::printf("copy_items %ld\n", items);
    for (int run = 0; run < runs; ++run) {
        QCoreApplication::processEvents();
        malloc_trim(0);
        const long before = kvtest::StatusKiB("VmRSS");
        ResetPeakMemory();
        longestPause = {};
        copying = true;
        const Clock::time_point start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        lastTurn = start;
        copy->trigger();
        const Clock::time_point end = Clock::now();
        const std::clock_t cpuEnd = std::clock();
        copying = false;
        longestPause = std::max(longestPause, end - lastTurn);
        const long peak = kvtest::StatusKiB("VmHWM");
        malloc_trim(0);
        const long after = kvtest::StatusKiB("VmRSS");
        const QString text = QGuiApplication::clipboard()->text();
        const double mib = 1024.0 * 1024.0;
        std::printf("copy_seconds %.3f\n", std::chrono::duration<double>(end - start).count());
        std::printf("copy_cpu_seconds %.3f\n",
                    static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC);
        std::printf("copy_longest_pause_ms %.1f\n",
                    std::chrono::duration<double, std::milli>(longestPause).count());
        std::printf("copy_text_utf8_mib %.1f\n", static_cast<double>(text.toUtf8().size()) / mib);
        std::printf("copy_text_utf16_mib %.1f\n", static_cast<double>(text.size()) * 2 / mib);
        // Resident memory above the start of the copy: at its peak, and once it is over (the
        // clipboard's text then replaces the previous run's).
        std::printf("copy_peak_added_mib %.1f\n", static_cast<double>(peak - before) / 1024.0);
        std::printf("copy_kept_mib %.1f\n", static_cast<double>(after - before) / 1024.0);
        if (IsBusy()) {
            std::fprintf(stderr, "tree_million_bench: still busy after the copy\n");
            return 2;
        }
        if (text.count(QLatin1Char('\n')) + 1 != items) {
            std::fprintf(stderr, "tree_million_bench: the copy has the wrong number of lines\n");
            return 2;
        }
    }

    // Escape during a copy leaves it, and the clipboard keeps the last copy's text.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Clock::time_point pressed{};
    QTimer::singleShot(50, [&] {
        pressed = Clock::now();
        QCoreApplication::postEvent(
            view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    copy->trigger();
    const Clock::time_point left = Clock::now();
    if (pressed == Clock::time_point{}) {
        std::fprintf(stderr, "tree_million_bench: the copy ended before Escape came\n");
    } else {
        std::printf("copy_left_after_escape_ms %.1f\n",
                    std::chrono::duration<double, std::milli>(left - pressed).count());
    }
    if (QGuiApplication::clipboard()->text() != QStringLiteral("kept")) {
        std::fprintf(stderr, "tree_million_bench: a copy that was left reached the clipboard\n");
        return 2;
    }
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// F3 in the find field, from the first item, collapsed, until the view has painted: the
// median over the runs of the wall time and of the CPU time, and the search on the store
// alone (CPU time), in milliseconds.
void TimedFinds(const char* name, CPanelDlg& dialog, QTreeView* view, QLineEdit* field,
                const QString& text, int runs) {
    field->setText(text);
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> search;
    for (int run = 0; run < runs; ++run) {
        view->findChild<QAction*>(QStringLiteral("collapseAll"))->trigger();
        view->setCurrentIndex(view->model()->index(0, 0));
        QCoreApplication::processEvents();
        const std::clock_t cpuStart = std::clock();
        wall.push_back(1000.0 * Timed(view, [field] {
                           QKeyEvent press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
                           QApplication::sendEvent(field, &press);
                       }));
        cpu.push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        const TreeStore& store = dialog.m_treeInfo.Store();
        const std::clock_t searchStart = std::clock();
        FindItem(store, store.Child(TreeStore::kTop, 0), false, SearchDirection::forward,
                 TextMatcher(text));
        search.push_back(1000.0 * static_cast<double>(std::clock() - searchStart) / CLOCKS_PER_SEC);
    }
    std::printf("%s_ms %.1f\n", name, Median(wall));
    std::printf("%s_cpu_ms %.1f\n", name, Median(cpu));
    std::printf("%s_search_cpu_ms %.1f\n", name, Median(search));
}

int Find(CPanelDlg& dialog, int runs) {
    QDialog* window = DialogTestAccess::Window(dialog);
    auto* view = window->findChild<QTreeView*>();
    const long items = Fill(dialog) + 1;
    // Under the last table of the last database: the last item in the tree's order.
    dialog.AddItemToTree("customer_id_last: def: 0, type: 0x3", 3, 0);
    QCoreApplication::processEvents();
    window->repaint();
    view->findChild<QAction*>(QStringLiteral("find"))->trigger();
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("treeFindField"));
    auto* notFound = window->findChild<QLabel*>(QStringLiteral("treeFindNotFound"));
    std::printf("find_items %ld\n", items);
    TimedFinds("find_last_item", dialog, view, field, QStringLiteral("CUSTOMER_ID_LAST"), runs);
    if (view->currentIndex().data().toString() !=
        QLatin1String("customer_id_last: def: 0, type: 0x3")) {
        std::fprintf(stderr, "tree_million_bench: the find did not reach the last item\n");
        return 2;
    }
    TimedFinds("find_no_match", dialog, view, field, QStringLiteral("no such item"), runs);
    TimedFinds("find_no_match_beyond_ascii", dialog, view, field, QString::fromUtf8("ΣΊΣΥΦΟΣ"),
               runs);
    if (!notFound->isVisible() || view->currentIndex() != view->model()->index(0, 0)) {
        std::fprintf(stderr, "tree_million_bench: a find without a match moved or said nothing\n");
        return 2;
    }
    return 0;
}

// Show Info's refresh: the tree cleared and the million added again, `count` times, and used
// in between as a user would: everything expanded, an item found at the end, selected.
int Refreshes(CPanelDlg& dialog, int count) {
    QDialog* window = DialogTestAccess::Window(dialog);
    auto* view = window->findChild<QTreeView*>();
    const auto rssMiB = [] { return static_cast<double>(kvtest::StatusKiB("VmRSS")) / 1024.0; };
    const auto heapMiB = [] { return static_cast<double>(mallinfo2().uordblks) / 1048576.0; };
    for (int refresh = 0; refresh <= count; ++refresh) {
        const Clock::time_point clearStart = Clock::now();
        dialog.ClearTree();
        const double clearMs = 1000.0 * SecondsSince(clearStart);
        Fill(dialog);
        QCoreApplication::processEvents();
        window->repaint();
        view->findChild<QAction*>(QStringLiteral("expandAll"))->trigger();
        view->findChild<QAction*>(QStringLiteral("find"))->trigger();
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("treeFindField"));
        field->setText(QStringLiteral("C8: def: (null), type: 0xFD, len: 80 (mx: 99)"));
        QKeyEvent previous(QEvent::KeyPress, Qt::Key_F3, Qt::ShiftModifier);
        QApplication::sendEvent(field, &previous);
        QCoreApplication::processEvents();
        window->repaint();
        std::printf("refresh %d rss_mib %.1f heap_in_use_mib %.1f clear_ms %.1f\n", refresh,
                    rssMiB(), heapMiB(), clearMs);
        std::fflush(stdout);
    }
    return 0;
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
    if (argc > 1 && std::string_view(argv[1]) == "copy") {
        return CopyWithContents(dialog, argc > 2 ? std::atoi(argv[2]) : 3);
    }
    if (argc > 1 && std::string_view(argv[1]) == "find") {
        return Find(dialog, argc > 2 ? std::atoi(argv[2]) : 5);
    }
    if (argc > 1 && std::string_view(argv[1]) == "refresh") {
        return Refreshes(dialog, argc > 2 ? std::atoi(argv[2]) : 20);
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
