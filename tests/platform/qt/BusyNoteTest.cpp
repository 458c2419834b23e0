// The band that says what a long command does and how to leave it: it shows only once the
// command has run for about a second, over the bottom of the dialog's tree, as a label that
// assistive technology reads, and it goes with the command.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <optional>

#include "LayerTestDialog.h"
#include "platform/BusyNote.h"
#include "platform/Command.h"

namespace {

constexpr const char* kWhat = "Waiting for mysqladmin.";
constexpr const char* kHowToLeave = "Press Esc to stop waiting.";
constexpr const char* kText = "Waiting for mysqladmin. Press Esc to stop waiting.";

std::function<CString()> Fixed(const char* text) {
    return [text] { return CString(text); };
}

QLabel* Band(QWidget* window) {
    return window->findChild<QLabel*>(QStringLiteral("busyNote"));
}

// Handles what is pending now and what that posts, without waiting for any time to pass.
void HandlePendingEvents() {
    bool sentinel = false;
    QTimer::singleShot(0, [&sentinel] { sentinel = true; });
    while (!sentinel) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class BusyNoteTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DialogTestAccess::Create(dialog));
        window = DialogTestAccess::Window(dialog);
        ASSERT_NE(window, nullptr);
    }

    LayerTestDialog dialog;
    QWidget* window = nullptr;
};

TEST_F(BusyNoteTest, ALongCommandShowsItsTextOverTheTreeAsAnAccessibleLabelUntilItEnds) {
    {
        const BusyNote note(&dialog, Fixed(kWhat), kHowToLeave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Band(window) && Band(window)->isVisible(); }))
            << "the band never showed";
        QLabel* band = Band(window);
        EXPECT_EQ(band->text(), kText);
        EXPECT_EQ(band->textFormat(), Qt::PlainText);
        QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(band);
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->role(), QAccessible::StaticText);
        EXPECT_EQ(readable->text(QAccessible::Name), kText);
        EXPECT_FALSE(readable->text(QAccessible::Description).isEmpty());
        // Over the bottom of the tree, in the dialog, not inside the tree's view.
        const auto* tree = window->findChild<QTreeView*>();
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(band->parentWidget(), window);
        EXPECT_EQ(band->geometry().bottom(), tree->geometry().bottom());
        EXPECT_TRUE(tree->geometry().contains(band->geometry()));
    }
    EXPECT_EQ(Band(window), nullptr) << "the band outlived its command";
}

TEST_F(BusyNoteTest, ACommandShorterThanTheDelayShowsNothing) {
    bool shown = false;
    {
        const BusyNote note(&dialog, Fixed(kWhat), kHowToLeave);
        QLabel* band = Band(window);
        ASSERT_NE(band, nullptr);
        HandlePendingEvents();
        shown = band->isVisible();
    }
    HandlePendingEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Band(window), nullptr);
}

TEST_F(BusyNoteTest, TheTextFollowsWhatTheCommandReports) {
    int step = 0;
    const BusyNote note(
        &dialog,
        [&step] {
            CString text;
            text.Format("Step %d.", step);
            return text;
        },
        "Press Esc to stop.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Band(window) && Band(window)->isVisible(); }));
    EXPECT_EQ(Band(window)->text(), "Step 0. Press Esc to stop.");
    step = 7;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Band(window)->text() == "Step 7. Press Esc to stop."; }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Band(window))->text(QAccessible::Name),
              "Step 7. Press Esc to stop.");
}

// While a box of the command's own is open, nothing is read and Escape answers the box: the
// band says what the command was doing, and nothing about Escape until the box has closed.
TEST_F(BusyNoteTest, SaysNothingAboutEscapeWhileABoxOfOursIsOpen) {
    const BusyNote note(&dialog, Fixed(kWhat), kHowToLeave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Band(window) && Band(window)->isVisible(); }));
    QLabel* band = Band(window);
    EXPECT_EQ(band->text(), kText);
    {
        const BoxScope box;
        EXPECT_TRUE(QTest::qWaitFor([&] { return band->text() == kWhat; }))
            << band->text().toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(band)->text(QAccessible::Name), kWhat);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return band->text() == kText; }))
        << band->text().toStdString();
}

TEST_F(BusyNoteTest, NoWindowNoBand) {
    const BusyNote note(nullptr, Fixed(kWhat), kHowToLeave);
    HandlePendingEvents();
    EXPECT_TRUE(window->findChildren<QLabel*>(QStringLiteral("busyNote")).isEmpty());
}

}  // namespace
