// Commands, keys and data exchange of a dialog built from its template.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "CaseNames.h"
#include "LayerTestDialog.h"
#include "RecordedBoxes.h"
#include "platform/Files.h"
#include "platform/WinApp.h"
#include "platform/qt/HandlerGuard.h"

namespace {

TEST_F(OpenDialogTest, ClicksReachTheirHandlersThroughTheMapChain) {
    EXPECT_EQ(dialog.initCalls, 1);
    ControlAs<QPushButton>(IDC_MAPPED)->click();
    ControlAs<QPushButton>(IDC_BASE_ONLY)->click();
    ControlAs<QPushButton>(IDC_BASE_ONLY)->click();
    ControlAs<QPushButton>(IDC_UNMAPPED)->click();

    EXPECT_EQ(dialog.mappedClicks, 1);
    EXPECT_EQ(dialog.baseOnlyClicks, 2);
    EXPECT_EQ(dialog.okCalls + dialog.cancelCalls, 0);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
}

TEST_F(OpenDialogTest, CloseButtonReachesOnOKWhichPullsTheControls) {
    ControlAs<QLineEdit>(IDC_NAME)->setText("typed");
    ControlAs<QPushButton>(IDOK)->click();

    EXPECT_EQ(dialog.okCalls, 1);
    EXPECT_EQ(dialog.m_strName, "typed");
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDOK);
    EXPECT_FALSE(Window()->isVisible());
}

// Every way a user can dismiss the window comes to OnCancel, which pulls nothing.
TEST(DialogCancel, EscapeCloseBoxAndRejectReachOnCancel) {
    const std::vector<std::pair<const char*, std::function<void(QDialog*)>>> ways = {
        {"Escape", [](QDialog* window) { QTest::keyClick(window, Qt::Key_Escape); }},
        {"close box", [](QDialog* window) { window->close(); }},
        {"reject", [](QDialog* window) { window->reject(); }},
        {"done", [](QDialog* window) { window->done(QDialog::Rejected); }},
    };
    for (const auto& [name, dismiss] : ways) {
        SCOPED_TRACE(name);
        LayerTestDialog dialog;
        if (!DialogTestAccess::Create(dialog)) {
            ADD_FAILURE() << "the dialog was not made";
            continue;
        }
        qobject_cast<QLineEdit*>(DialogTestAccess::Control(dialog, IDC_NAME))->setText("typed");
        dismiss(DialogTestAccess::Window(dialog));
        EXPECT_EQ(dialog.cancelCalls, 1);
        EXPECT_EQ(dialog.okCalls, 0);
        EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDCANCEL);
        EXPECT_TRUE(dialog.m_strName.IsEmpty());
    }
}

// A dialog whose OnCancel refuses stays open whatever Qt was asked to do.
class StubbornDialog : public LayerTestDialog {
protected:
    void OnCancel() override { ++cancelCalls; }
};

TEST(DialogCancel, QtCannotCloseTheDialogBehindOnCancel) {
    StubbornDialog dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    QDialog* window = DialogTestAccess::Window(dialog);
    window->close();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(dialog.cancelCalls, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
}

TEST_F(OpenDialogTest, EnterClicksTheDefaultButtonOrTheFocusedButton) {
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    auto* edit = ControlAs<QLineEdit>(IDC_NAME);
    auto* mapped = ControlAs<QPushButton>(IDC_MAPPED);

    // Even right after a push button had the focus, Enter in the edit box means the default.
    mapped->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(Control(IDC_TREE), Qt::Key_Return);
    EXPECT_EQ(dialog.defaultClicks, 3);
    EXPECT_EQ(dialog.mappedClicks, 0);

    mapped->setFocus();
    QTest::keyClick(mapped, Qt::Key_Return);
    EXPECT_EQ(dialog.mappedClicks, 1);
    EXPECT_EQ(dialog.defaultClicks, 3);
    EXPECT_EQ(dialog.okCalls, 0);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
}

TEST_F(OpenDialogTest, FirstTabStopHasTheFocusAndTabFollowsTemplateOrder) {
    Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    const std::vector<int> order = {IDC_NAME, IDC_MAPPED,  IDC_BASE_ONLY, IDC_UNMAPPED,
                                    IDC_TREE, IDC_DEFAULT, IDOK,          IDC_FAIL};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(QApplication::focusWidget(), Control(order[i])) << "stop " << i;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), Control(IDC_NAME));  // round again
}

TEST_F(OpenDialogTest, DataExchangeMovesAllTextsInTheAskedDirection) {
    dialog.m_strName = "server path";
    dialog.m_strStatus = "The server is <b>running</b> & well";
    EXPECT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(ControlAs<QLineEdit>(IDC_NAME)->text(), "server path");
    EXPECT_EQ(ControlAs<QLabel>(IDC_STATUS)->text(), "The server is <b>running</b> & well");
    EXPECT_EQ(ControlAs<QLabel>(IDC_STATUS)->textFormat(), Qt::PlainText);

    ControlAs<QLineEdit>(IDC_NAME)->setText(QString::fromUtf8("Grüße/ü"));
    ControlAs<QLabel>(IDC_STATUS)->setText("changed");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_strName,
              "Gr\xc3\xbc\xc3\x9f"
              "e/\xc3\xbc");
    EXPECT_EQ(dialog.m_strStatus, "changed");
}

TEST_F(OpenDialogTest, UndecodableBytesSurviveAnUntouchedRoundTrip) {
    const CString bytes = "/opt/\xff\xfe/mysqld";
    dialog.m_strName = bytes;
    dialog.UpdateData(FALSE);
    EXPECT_TRUE(ControlAs<QLineEdit>(IDC_NAME)->text().contains(QChar::ReplacementCharacter));
    dialog.m_strName.Empty();
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_strName, bytes);
}

TEST_F(OpenDialogTest, EditBoxesTakeTextsLongerThanQtsDefaultLimit) {
    const std::string longPath(40000, 'x');
    dialog.m_strName = longPath;
    dialog.UpdateData(FALSE);
    ControlAs<QLineEdit>(IDC_NAME)->end(false);
    QTest::keyClicks(ControlAs<QLineEdit>(IDC_NAME), "yz");
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.m_strName, longPath + "yz");
}

// However the command arrives, a file error in its handler shows the one standard report, the
// command just stops, and the dialog stays open and answers the next command. Dispatch alone
// reports nothing: the error goes to its caller.
struct CommandWay {
    const char* name;
    enum { kClick, kSpaceOnTheButton, kDispatchToHandler } way;
};

class FileErrorInACommand : public OpenDialogTest,
                            public ::testing::WithParamInterface<CommandWay> {
protected:
    void Run(const CommandWay& c) {
        switch (c.way) {
            case CommandWay::kClick:
                QTest::mouseClick(ControlAs<QPushButton>(IDC_FAIL), Qt::LeftButton);
                break;
            case CommandWay::kSpaceOnTheButton:
                Control(IDC_FAIL)->setFocus();
                QTest::keyClick(Control(IDC_FAIL), Qt::Key_Space);
                break;
            case CommandWay::kDispatchToHandler: {
                MessageArgs args;
                // A handler that failed still counts as found; an unmapped id does not.
                EXPECT_TRUE(DispatchToHandler(dialog, WM_COMMAND, BN_CLICKED, IDC_FAIL, args));
                EXPECT_FALSE(DispatchToHandler(dialog, WM_COMMAND, BN_CLICKED, IDC_UNMAPPED, args));
                EXPECT_TRUE(DispatchToHandler(dialog, WM_COMMAND, BN_CLICKED, IDC_MAPPED, args));
                EXPECT_EQ(dialog.mappedClicks, 1);
                break;
            }
        }
    }
};

TEST_P(FileErrorInACommand, ShowsOneStandardReportAndTheDialogStays) {
    MessageArgs args;
    EXPECT_THROW(dialog.Dispatch(WM_COMMAND, BN_CLICKED, IDC_FAIL, args), CFileException);

    RecordedBoxes boxes;
    Run(GetParam());

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const CFileException expected(CFileException::diskFull, ENOSPC, "/nowhere/settings.txt");
    EXPECT_EQ(boxes.Boxes()[0].text, expected.GetErrorMessage().str());
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    EXPECT_TRUE(Window()->isVisible());
    const int clicksBefore = dialog.mappedClicks;
    QTest::mouseClick(ControlAs<QPushButton>(IDC_MAPPED), Qt::LeftButton);
    EXPECT_EQ(dialog.mappedClicks, clicksBefore + 1) << "the dialog stopped answering";
}

const CommandWay kCommandWays[] = {
    {"Click", CommandWay::kClick},
    {"SpaceOnTheButton", CommandWay::kSpaceOnTheButton},
    {"DispatchToHandler", CommandWay::kDispatchToHandler},
};

INSTANTIATE_TEST_SUITE_P(, FileErrorInACommand, ::testing::ValuesIn(kCommandWays),
                         kvtest::CaseName());

TEST(DialogModal, RunsTheLoopUntilEndDialogAndReturnsItsCode) {
    LayerTestDialog dialog;
    bool ranInside = false;
    const INT_PTR code = DialogTestAccess::RunModal(dialog, [&] {
        ranInside = DialogTestAccess::Window(dialog)->isVisible();
        qobject_cast<QPushButton*>(DialogTestAccess::Control(dialog, IDOK))->click();
    });
    EXPECT_TRUE(ranInside);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);  // the window went with the loop
    EXPECT_EQ(dialog.m_tree.GetSafeHwnd(), nullptr);
}

TEST(DialogModal, EndDialogDuringInitialisationSkipsTheLoop) {
    LayerTestDialog dialog;
    dialog.endInInit = true;
    bool loopRan = false;
    const INT_PTR code = DialogTestAccess::RunModal(dialog, [&] { loopRan = true; });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_FALSE(loopRan);
    QCoreApplication::processEvents();  // the callback that found no loop
}

TEST(DialogModal, AMissingTemplateIsReportedAndNothingIsShown) {
    RecordedBoxes boxes;
    LayerTestDialog dialog(IDD_NOT_THERE);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.initCalls, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("201"), std::string::npos);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
}

}  // namespace
