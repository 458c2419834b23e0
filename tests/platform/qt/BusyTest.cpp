// The busy state of a long command, on real widgets.
#include "platform/Busy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {

Qt::CursorShape OverrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr ? cursor->shape() : Qt::BitmapCursor;
}

struct Window {
    Window() : button(new QPushButton("Go", &widget)) {
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.show();
    }
    QWidget widget;
    QPushButton* button;
    int clicks = 0;
};

TEST(Busy, WindowsOpenBeforeTakeNoInputAndShowTheWaitCursor) {
    Window window;
    {
        BusyScope busy;
        EXPECT_TRUE(IsBusy());
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClick(window.button, Qt::Key_Space);
        EXPECT_EQ(window.clicks, 0);
    }
    EXPECT_FALSE(IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.clicks, 1);
}

TEST(Busy, ADialogOpenedMeanwhileWorksWithTheNormalCursor) {
    Window window;
    BusyScope busy;
    QDialog box;
    auto* ok = new QPushButton("OK", &box);
    int answered = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++answered; });
    box.show();
    EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(answered, 1);
    box.hide();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.clicks, 0);
}

TEST(Busy, NestedScopesEndWithTheOutermost) {
    Window window;
    {
        BusyScope outer;
        { BusyScope inner; }
        EXPECT_TRUE(IsBusy());
        QTest::mouseClick(window.button, Qt::LeftButton);
        EXPECT_EQ(window.clicks, 0);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Pending events run from inside the command once some time has passed, and never outside.
TEST(Busy, KeepWindowAliveHandlesEventsOnlyWhileBusy) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    KeepWindowAlive();
    EXPECT_FALSE(ran);
    {
        BusyScope busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        KeepWindowAlive();
        EXPECT_TRUE(ran);
    }
}

TEST(Busy, RunWhenIdleWaitsForTheEndOfTheCommand) {
    int runs = 0;
    RunWhenIdle([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    {
        BusyScope busy;
        RunWhenIdle([&] {
            EXPECT_FALSE(IsBusy());
            ++runs;
        });
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 2);
}

}  // namespace
