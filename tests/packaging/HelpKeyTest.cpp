// F1 in the main dialog gives the standard help: the manual page's text in a window of its
// own, titled with the application's title, usable while the dialog runs modally.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <ostream>
#include <string>
#include <vector>

#include "AppTest.h"
#include "CaseNames.h"
#include "ClientSocket.h"
#include "Widgets.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"
#include "ui/resource.h"

namespace {

using kvtest::HelpWindows;

void ExpectTheManual(QWidget* window) {
    EXPECT_EQ(window->windowTitle().toStdString(), std::string(theApp.m_pszAppName));
    auto* view = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(view, nullptr);
    const QString text = view->toPlainText();
    for (const char* part : {"Korvander - control panel for a MySQL-compatible server", "SYNOPSIS",
                             "MySqlSettings.txt", "MYSQL_UNIX_PORT", "EXIT STATUS"}) {
        EXPECT_TRUE(text.contains(QLatin1String(part))) << "the help lacks \"" << part << "\"";
    }
}

QPushButton* CloseButton(QWidget* window) {
    auto* buttons = window->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Close) : nullptr;
}

// Deletions that closing a window asked for.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HelpKeyTest : public kvtest::AppTest<> {
protected:
    void SetUp() override { kvtest::PointClientAt(m_folder / "no-server.sock"); }
    void TearDown() override {
        for (QWidget* window : HelpWindows()) {
            window->close();
        }
        Settle();
    }
};

struct HelpKeyCase {
    const char* name;
    std::vector<Qt::KeyboardModifier> presses;  // F1 with each of these, in turn
    bool opens;
};

void PrintTo(const HelpKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpKeys : public HelpKeyTest, public ::testing::WithParamInterface<HelpKeyCase> {};

// From every kind of control: plain F1 opens the manual, once; pressed again it brings back
// the window already open; with a modifier it is no help key. Close closes the window.
TEST_P(HelpKeys, OpenOneManualFromEveryKindOfControl) {
    const HelpKeyCase& c = GetParam();
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    for (int id : {IDC_SERVER_PATH, IDC_BROWSE_ADMIN, IDC_INFO_TREE, IDC_START_SERVER}) {
        SCOPED_TRACE("focus on control " + std::to_string(id));
        QWidget* control = DialogTestAccess::Control(dialog, id);
        if (control == nullptr) {
            ADD_FAILURE() << "no control";
            continue;
        }
        control->setFocus();
        QPointer<QWidget> first;
        for (Qt::KeyboardModifier modifier : c.presses) {
            QTest::keyClick(control, Qt::Key_F1, modifier);
            const auto windows = HelpWindows();
            if (!c.opens) {
                EXPECT_TRUE(windows.empty());
                continue;
            }
            EXPECT_EQ(windows.size(), 1);
            if (windows.empty()) {
                break;
            }
            if (first.isNull()) {
                first = windows.front();
            }
            EXPECT_EQ(windows.front(), first.data()) << "a second help window instead of the first";
        }
        if (!c.opens || first.isNull()) {
            continue;
        }
        ExpectTheManual(first);
        if (CloseButton(first) == nullptr) {
            ADD_FAILURE() << "the help window has no close button";
            continue;
        }
        QTest::mouseClick(CloseButton(first), Qt::LeftButton);
        Settle();
        EXPECT_TRUE(first.isNull()) << "Close left the help window behind";
    }
}

const HelpKeyCase kHelpKeys[] = {
    {"F1", {Qt::NoModifier}, true},          {"F1Again", {Qt::NoModifier, Qt::NoModifier}, true},
    {"ShiftF1", {Qt::ShiftModifier}, false}, {"CtrlF1", {Qt::ControlModifier}, false},
    {"AltF1", {Qt::AltModifier}, false},
};

INSTANTIATE_TEST_SUITE_P(, HelpKeys, ::testing::ValuesIn(kHelpKeys), kvtest::CaseName());

// The click goes through the window system, which drops input to windows that a modal
// dialog blocks: the help window must not be one of them.
TEST_F(HelpKeyTest, TheHelpWindowAnswersWhileTheDialogIsModal) {
    CPanelDlg dialog;
    bool opened = false;
    bool closed = false;
    DialogTestAccess::RunModal(dialog, [&] {
        QTest::keyClick(DialogTestAccess::Control(dialog, IDC_SERVER_PATH), Qt::Key_F1);
        const auto windows = HelpWindows();
        opened = windows.size() == 1;
        if (opened) {
            QPointer<QWidget> help = windows.front();
            QPushButton* close = CloseButton(help);
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              close->mapTo(help, close->rect().center()));
            Settle();
            closed = help.isNull();
        }
        QTest::keyClick(DialogTestAccess::Window(dialog), Qt::Key_Escape);
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed) << "the help window did not take a click while the dialog was modal";
}

}  // namespace
