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

#include "AppTest.h"
#include "ClientSocket.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"
#include "ui/resource.h"

namespace {

QList<QWidget*> HelpWindows() {
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "KorvanderHelp" && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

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

TEST_F(HelpKeyTest, F1FromEveryKindOfControlOpensTheManual) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    for (int id : {IDC_SERVER_PATH, IDC_BROWSE_ADMIN, IDC_INFO_TREE, IDC_START_SERVER}) {
        SCOPED_TRACE("focus on control " + std::to_string(id));
        QWidget* control = DialogTestAccess::Control(dialog, id);
        ASSERT_NE(control, nullptr);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);

        const auto windows = HelpWindows();
        ASSERT_EQ(windows.size(), 1);
        ExpectTheManual(windows.front());

        QPointer<QWidget> help = windows.front();
        ASSERT_NE(CloseButton(help), nullptr);
        QTest::mouseClick(CloseButton(help), Qt::LeftButton);
        Settle();
        EXPECT_TRUE(help.isNull()) << "Close left the help window behind";
    }
}

TEST_F(HelpKeyTest, F1AgainBringsBackTheOpenWindowInsteadOfASecond) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    QWidget* edit = DialogTestAccess::Control(dialog, IDC_SERVER_PATH);
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(HelpWindows().size(), 1);
}

TEST_F(HelpKeyTest, F1WithAModifierIsNotHelp) {
    CPanelDlg dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    QWidget* edit = DialogTestAccess::Control(dialog, IDC_SERVER_PATH);
    for (Qt::KeyboardModifier modifier :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(edit, Qt::Key_F1, modifier);
    }
    EXPECT_TRUE(HelpWindows().empty());
}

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
