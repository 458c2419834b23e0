// The band over the tree during a long refresh: read as a screen reader would, it names the
// table being read and says how to leave; it goes with the refresh, is never an item of the
// tree and never in a copy of it.
#include <gmock/gmock.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <optional>
#include <string>

#include "AppTest.h"
#include "BigTableServer.h"
#include "Catalogue.h"
#include "DisturbedRefresh.h"
#include "InIsolate.h"
#include "RecordedBoxes.h"
#include "TestServer.h"
#include "UserPresses.h"
#include "Widgets.h"
#include "platform/Command.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

namespace {

using testing::HasSubstr;

QStringList LeaveTexts(QWidget* window) {
    return kvtest::ReadableTexts(window, QStringLiteral("Esc"));
}

using RefreshBand = BigTableServer;

TEST_F(RefreshBand, NamesTheTableAndEscapeWhileTheRefreshWaitsThenGoesWithIt) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    ASSERT_GT(theApp.m_nServerRunning, 0) << "the dialog's probe did not find the server";
    QWidget* window = DialogTestAccess::Window(dialog);
    auto* showInfo = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDC_SHOW_INFO));
    ASSERT_NE(showInfo, nullptr);

    // The server stops inside the big table; the band is read once it names it, then Escape.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopped;
    std::optional<Clock::time_point> pressed;
    QStringList band;
    std::size_t itemsLikeTheBand = 0;
    QTimer actor;
    QObject::connect(&actor, &QTimer::timeout, [&] {
        if (!IsBusy()) {
            return;
        }
        if (!stopped && LastItemText(dialog.m_treeInfo) == "big") {
            s_server->Pause();
            stopped = Clock::now();
        } else if (stopped && !pressed) {
            // The band follows the refresh a few times a second; a band that never names the
            // table fails below.
            band = LeaveTexts(window);
            if (!band.isEmpty() && (band[0].contains(QStringLiteral("table \u2068big\u2069")) ||
                                    Clock::now() - *stopped > std::chrono::seconds(5))) {
                itemsLikeTheBand = ItemsStartingWith(dialog.m_treeInfo, "Reading");
                pressed = Clock::now();
                kvtest::PressEscape(*window);
            }
        } else if (pressed && Clock::now() - *pressed > std::chrono::seconds(20)) {
            s_server->Resume();  // the leave was missed: end the test, not wait for its limit
        }
    });
    actor.start(0);
    RecordedBoxes boxes;
    QTest::mouseClick(showInfo, Qt::LeftButton);
    actor.stop();
    s_server->Resume();

    ASSERT_TRUE(pressed) << "the band never showed while the refresh waited in the big table";
    ASSERT_EQ(band.size(), 1) << band.join(QLatin1Char('|')).toStdString();
    const std::string text = band[0].toStdString();
    EXPECT_THAT(text, HasSubstr("table " + kvtest::InIsolate("big")));
    EXPECT_THAT(text, HasSubstr("database " + kvtest::InIsolate(catalogue::kBigDb)));
    // The rows the connection reading the table has counted, whichever connection that is.
    EXPECT_THAT(text, testing::ContainsRegex(": [1-9][0-9]* rows so far"));
    EXPECT_THAT(text, HasSubstr("Press Esc to stop."));
    EXPECT_EQ(itemsLikeTheBand, 0u) << "the band is an item of the tree";

    EXPECT_THAT(boxes.Texts(), testing::IsEmpty());
    EXPECT_TRUE(LeaveTexts(window).isEmpty()) << "the band outlived the refresh";

    auto* view = window->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    view->setCurrentIndex(view->model()->index(1, 0));  // "MySQL Databases"
    auto* copyWithContents = view->findChild<QAction*>(QStringLiteral("copyWithContents"));
    ASSERT_NE(copyWithContents, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    copyWithContents->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("MySQL Databases"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QStringLiteral("Esc"))) << "the band is in the copy";
}

}  // namespace
