// Times Show Info in-process on the real dialog (offscreen) against the server that
// MYSQL_UNIX_PORT names, and reports the peak resident memory of the whole run and the
// longest time the window went without handling its events during a refresh.
//   show_info_bench [runs]
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ProcStatus.h"
#include "app/PanelApp.h"
#include "platform/Busy.h"
#include "platform/ScriptedAnswers.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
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
    // A zero timer runs on every turn of the event loop, so its gaps are the window's pauses.
    using Clock = std::chrono::steady_clock;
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
        const auto start = std::chrono::steady_clock::now();
        lastTurn = start;
        dialog.OnShowInfo();
        QCoreApplication::processEvents();  // the view takes in the new items
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("show_info_seconds %.3f items %u\n", took.count(),
                    dialog.m_treeInfo.GetCount());
    }
    std::printf("longest_pause_ms %.1f\n",
                std::chrono::duration<double, std::milli>(longestPause).count());
    std::printf("peak_rss_kib %ld\n", kvtest::StatusKiB("VmHWM"));
    std::printf("boxes %d\n", boxes);
    return boxes == 0 ? 0 : 2;
}
