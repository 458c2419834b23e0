#include "DisturbedRefresh.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/Command.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

bool ShowInfoDisturbedOnce(CPanelDlg& dialog, const std::function<bool()>& ready,
                           const std::function<void()>& disturb) {
    auto* showInfo = qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDC_SHOW_INFO));
    if (showInfo == nullptr) {
        ADD_FAILURE() << "no Show Info button";
        return false;
    }
    bool done = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!done && IsBusy() && ready()) {
            done = true;
            disturb();
        }
    });
    watcher.start(0);
    QTest::mouseClick(showInfo, Qt::LeftButton);
    watcher.stop();
    return done;
}

namespace {

template <typename Match>
std::size_t CountItems(const CTreeCtrl& tree, Match match) {
    const TreeStore& store = tree.Store();
    std::size_t count = 0;
    for (std::size_t id = 1; id <= store.ItemCount(); ++id) {
        count += match(store.Text(static_cast<TreeStore::ItemId>(id))) ? 1 : 0;
    }
    return count;
}

}  // namespace

std::size_t ItemsStartingWith(const CTreeCtrl& tree, std::string_view prefix) {
    return CountItems(tree, [prefix](std::string_view text) { return text.starts_with(prefix); });
}

bool HasItem(const CTreeCtrl& tree, std::string_view text) {
    return CountItems(tree, [text](std::string_view item) { return item == text; }) > 0;
}
