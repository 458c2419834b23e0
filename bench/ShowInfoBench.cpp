// Times Show Info in-process on the real dialog (offscreen) against the server that
// MYSQL_UNIX_PORT names, and reports the peak resident memory of the whole run and the
// longest time the window went without handling its events during a refresh.
//   show_info_bench [runs] [OUT]
// OUT, when given, receives the databases' branch of the last run as single_stream_bench
// writes it (one line per item, indented by depth), so that the two can be compared.
// With `leave`, times instead how long the refresh takes to end after Escape, pressed while it
// streams the table `many_rows` (listed first, millions of rows): once with the server sending,
// once with it stopped (SIGSTOP to SERVER_PID) in the middle of the table.
//   show_info_bench leave RUNS SERVER_PID
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "ProcStatus.h"
#include "app/PanelApp.h"
#include "platform/Command.h"
#include "platform/ScriptedAnswers.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The items under "MySQL Databases", two blanks of indent per level.
void WriteDatabases(const TreeStore& store, const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        return;
    }
    const std::function<void(TreeStore::ItemId, int)> write = [&](TreeStore::ItemId item,
                                                                  int depth) {
        for (std::size_t row = 0; row < store.ChildCount(item); ++row) {
            const TreeStore::ItemId child = store.Child(item, row);
            const std::string_view text = store.Text(child);
            std::fprintf(out, "%*s%.*s\n", depth * 2, "", static_cast<int>(text.size()),
                         text.data());
            write(child, depth + 1);
        }
    };
    for (std::size_t row = 0; row < store.ChildCount(TreeStore::kTop); ++row) {
        const TreeStore::ItemId root = store.Child(TreeStore::kTop, row);
        if (store.Text(root) == "MySQL Databases") {
            write(root, 1);
        }
    }
    std::fclose(out);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int TimeShowInfo(CPanelDlg& dialog, int runs, const char* treeOut) {
    // A zero timer runs on every turn of the event loop, so its gaps are the window's pauses.
    Clock::time_point lastTurn;
    Clock::duration longestPause{};
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        if (IsBusy()) {
            longestPause = std::max(longestPause, now - lastTurn);
        }
        lastTurn = now;
    });
    turns.start(0);
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        lastTurn = start;
        dialog.OnShowInfo();
        QCoreApplication::processEvents();  // the view takes in the new items
        const std::chrono::duration<double> took = Clock::now() - start;
        std::printf("show_info_seconds %.3f items %u\n", took.count(),
                    dialog.m_treeInfo.GetCount());
        std::printf("show_info_cpu_seconds %.3f\n", CpuSeconds() - cpuStart);
    }
    if (treeOut != nullptr) {
        WriteDatabases(dialog.m_treeInfo.Store(), treeOut);
    }
    std::printf("longest_pause_ms %.1f\n", Milliseconds(longestPause));
    std::printf("peak_rss_kib %ld\n", kvtest::StatusKiB("VmHWM"));
    return 0;
}

constexpr const char* kLeaveTable = "many_rows";
// Long enough for the refresh to be well inside the table, and for a stopped server's last
// rows to have been read, so the refresh waits for one that does not come.
constexpr auto kPressAfter = std::chrono::milliseconds(300);

std::string LastItemText(const CPanelDlg& dialog) {
    const TreeStore& store = dialog.m_treeInfo.Store();
    const std::size_t count = store.ItemCount();
    return count == 0 ? std::string()
                      : std::string(store.Text(static_cast<TreeStore::ItemId>(count)));
}

// Escape as the window gets it: queued, and handled when the busy refresh next handles its
// events, which then turn it into the leave request.
void PressEscape(QWidget* window) {
    QCoreApplication::postEvent(window,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(window,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
}

// Milliseconds from the press to the refresh's end; nothing when the refresh ended before
// the press came.
std::optional<double> TimeLeaving(CPanelDlg& dialog, pid_t stopServer) {
    std::optional<Clock::time_point> inTable;
    std::optional<Clock::time_point> pressed;
    QTimer actor;
    QObject::connect(&actor, &QTimer::timeout, [&] {
        if (!IsBusy() || pressed) {
            return;
        }
        if (!inTable && LastItemText(dialog) == kLeaveTable) {
            inTable = Clock::now();
            if (stopServer > 0) {
                kill(stopServer, SIGSTOP);
            }
        } else if (inTable && Clock::now() - *inTable >= kPressAfter) {
            pressed = Clock::now();
            PressEscape(DialogTestAccess::Window(dialog));
        }
    });
    actor.start(0);
    dialog.OnShowInfo();
    const Clock::time_point ended = Clock::now();
    if (stopServer > 0) {
        kill(stopServer, SIGCONT);
    }
    QCoreApplication::processEvents();
    if (!pressed || LastItemText(dialog) != kLeaveTable) {
        return std::nullopt;  // not cut in the table: the figure would mean nothing
    }
    return Milliseconds(ended - *pressed);
}

int TimeLeavingRuns(CPanelDlg& dialog, int runs, pid_t server) {
    for (int run = 0; run < runs; ++run) {
        for (const bool stalled : {false, true}) {
            const std::optional<double> ms = TimeLeaving(dialog, stalled ? server : 0);
            if (!ms) {
                std::fprintf(stderr, "show_info_bench: the refresh was not cut in `%s`\n",
                             kLeaveTable);
                return 2;
            }
            std::printf("leave_ms_%s %.2f\n", stalled ? "stalled" : "sending", *ms);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const bool leave = argc > 1 && std::strcmp(argv[1], "leave") == 0;
    const int runs = argc > 1 + leave ? std::atoi(argv[1 + leave]) : 1;
    const pid_t server = leave && argc > 3 ? static_cast<pid_t>(std::atol(argv[3])) : 0;
    if (leave && server <= 0) {
        std::fprintf(stderr, "usage: show_info_bench leave RUNS SERVER_PID\n");
        return 1;
    }
    QApplication application(argc, argv);
    int boxes = 0;
    SetMessageBoxAnswerer([&boxes](const MessageBoxRequest& request) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", request.text.c_str());
        return IDOK;
    });
    CPanelDlg dialog;
    if (!DialogTestAccess::Create(dialog) || theApp.m_nServerRunning <= 0) {
        std::fprintf(stderr, "show_info_bench: no window or no server\n");
        return 1;
    }
    const char* treeOut = !leave && argc > 2 ? argv[2] : nullptr;
    const int status =
        leave ? TimeLeavingRuns(dialog, runs, server) : TimeShowInfo(dialog, runs, treeOut);
    std::printf("boxes %d\n", boxes);
    return status != 0 ? status : boxes == 0 ? 0 : 2;
}
