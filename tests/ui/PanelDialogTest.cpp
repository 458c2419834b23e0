// The main dialog driven through its real widgets, as a user would.
#include <QAccessible>
#include <QDialog>
#include <QTreeView>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "PanelDialogFixture.h"
#include "SharedServer.h"

namespace {

// SetUp has already pointed the client at a socket path in the scratch folder where no server
// listens, so the first dialog finds none.
TEST_F(PanelDialogTest, StatusLineFollowsTheProbeAtStartUp) {
    Open();
    EXPECT_EQ(StatusLine(), "The MySql Server is not running");
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    // The first dialog goes before the client is pointed elsewhere, so the second status comes
    // from a fresh start-up.
    m_dialog.reset();

    kvtest::SharedServer().PointClientHere();
    Open();
    EXPECT_EQ(StatusLine(), "The MySql Server is running");
    EXPECT_EQ(theApp.m_nServerRunning, 1);
}

TEST_F(PanelDialogTest, EditBoxesShowLoadedOrDefaultPaths) {
    Open();
    EXPECT_EQ(Shown(IDC_SERVER_PATH), "/opt/db/bin/mysqld");
    EXPECT_EQ(Shown(IDC_ADMIN_PATH), "/opt/db/bin/mysqladmin");
    // Showing the default paths must not create the settings file.
    EXPECT_FALSE(SettingsExist());
    m_dialog.reset();

    // The blank in the folder name shows that each path is read as a whole line, not cut at the
    // space.
    WriteSettings("/srv/a b/mysqld", "/srv/a b/mysqladmin");
    Open();
    EXPECT_EQ(Shown(IDC_SERVER_PATH), "/srv/a b/mysqld");
    EXPECT_EQ(Shown(IDC_ADMIN_PATH), "/srv/a b/mysqladmin");
}

// A screen reader names each control of the panel: the buttons by their text, the path boxes
// by the labels on their left.
TEST_F(PanelDialogTest, AScreenReaderHearsEveryControlByName) {
    Open();
    const std::pair<int, const char*> names[] = {
        {IDC_BROWSE_SERVER, "Browse (server)"},
        {IDC_SERVER_PATH, "Path of SQL Server:"},
        {IDC_BROWSE_ADMIN, "Browse (admin)"},
        {IDC_ADMIN_PATH, "Path of admin program:"},
        {IDC_INFO_TREE, "Tree view"},
        {IDC_START_SERVER, "Start Server"},
        {IDC_STOP_SERVER, "Stop Server"},
        {IDC_SHOW_INFO, "Show Info"},
        {IDC_MINIMIZE, "Minimize Dialog"},
        {IDOK, "Close Dialog"},
        {IDC_STATUS, "The MySql Server is not running"},
    };
    for (const auto& [id, name] : names) {
        QWidget* control = DialogTestAccess::Control(*m_dialog, id);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        EXPECT_NE(accessible, nullptr) << "control " << id;
        // A missing interface fails the expectation above but must not be dereferenced; the loop
        // then goes on to the other controls.
        if (accessible != nullptr) {
            EXPECT_EQ(accessible->text(QAccessible::Name), name) << "control " << id;
        }
    }
}

// Start Server works with the members, not with what was typed since the last pull.
TEST_F(PanelDialogTest, StartServerUsesTheShownPathNotTheTypedOne) {
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    // Typing changes the edit box alone; the dialog's member still holds the path loaded from the
    // settings file.
    Type(IDC_SERVER_PATH, m_otherServerProgram);
    Click(IDC_START_SERVER);

    EXPECT_EQ(Settings(), m_serverProgram + "\r\n" + m_adminProgram + "\r\n");
    // The recorder logs "$0 $*", so a start without arguments leaves the path followed by one
    // blank.
    EXPECT_EQ(WaitForRuns(m_serverProgram, 1), std::vector<std::string>{m_serverProgram + " "});
    EXPECT_TRUE(Runs(m_otherServerProgram).empty());
    // Starting writes the members back to the boxes, which discards the typed path.
    EXPECT_EQ(Shown(IDC_SERVER_PATH), m_serverProgram);
    // The recorder is no server and the client still points at the dead socket, so this text
    // follows from the start itself, not from a successful probe.
    EXPECT_EQ(StatusLine(), "The MySql Server is running");
}

TEST_F(PanelDialogTest, BrowseThenCancelKeepsTypedTextUntilStartSavesIt) {
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    Type(IDC_SERVER_PATH, m_otherServerProgram);
    AnswerFileDialogs({false, ""});
    Click(IDC_BROWSE_SERVER);

    ASSERT_EQ(m_fileDialogs.size(), 1u);
    const FileDialogRequest& request = m_fileDialogs[0];
    EXPECT_TRUE(request.open);
    // The file dialog is offered the typed path, so Browse pulls the boxes into the members before
    // it asks.
    EXPECT_EQ(request.fileName, m_otherServerProgram);
    EXPECT_EQ(request.defaultExt, "mysql*");
    EXPECT_EQ(request.filter, "mysql* Files (mysql*)|mysql*|All Files (*)|*||");
    EXPECT_EQ(request.flags, 0x1806u);
    EXPECT_EQ(Shown(IDC_SERVER_PATH), m_otherServerProgram);
    // Cancelling leaves the file as it was, although the members already hold the typed path.
    EXPECT_EQ(Settings(), m_serverProgram + "\r\n" + m_adminProgram + "\r\n");

    Click(IDC_START_SERVER);
    // Start does not read the boxes itself, so the new path in the file proves that the pull made
    // by Browse outlives the cancel.
    EXPECT_EQ(Settings(), m_otherServerProgram + "\r\n" + m_adminProgram + "\r\n");
    EXPECT_EQ(WaitForRuns(m_otherServerProgram, 1).size(), 1u);
    EXPECT_TRUE(Runs(m_serverProgram).empty());
}

TEST_F(PanelDialogTest, BrowseAndChooseSavesTheChoiceAndTheTypedOtherPath) {
    Open();
    // Typed before browsing for the other program: the pull takes in both boxes, so this path is
    // saved along with the choice.
    Type(IDC_ADMIN_PATH, "/typed/admin");
    AnswerFileDialogs({true, m_otherServerProgram});
    Click(IDC_BROWSE_SERVER);
    EXPECT_EQ(Settings(), m_otherServerProgram + "\r\n/typed/admin\r\n");
    EXPECT_EQ(Shown(IDC_SERVER_PATH), m_otherServerProgram);
    EXPECT_EQ(Shown(IDC_ADMIN_PATH), "/typed/admin");

    Click(IDC_BROWSE_ADMIN);  // the admin browser offers the same pattern and its own path
    ASSERT_EQ(m_fileDialogs.size(), 2u);
    EXPECT_EQ(m_fileDialogs[1].fileName, "/typed/admin");
    EXPECT_EQ(m_fileDialogs[1].filter, m_fileDialogs[0].filter);
    // The answerer set above is still installed and gives the same path again, so both lines of
    // the file end up equal.
    EXPECT_EQ(Settings(), m_otherServerProgram + "\r\n" + m_otherServerProgram + "\r\n");
}

TEST_F(PanelDialogTest, CloseDialogSavesTheMembersEscapeAndCloseBoxDoNot) {
    Open();
    Type(IDC_SERVER_PATH, "/typed/never/saved");
    Click(IDOK);
    EXPECT_EQ(DialogTestAccess::EndCode(*m_dialog), IDOK);
    // The defaults are saved, not the typed path: closing with the button writes the members
    // without pulling the boxes first.
    EXPECT_EQ(Settings(), "/opt/db/bin/mysqld\r\n/opt/db/bin/mysqladmin\r\n");
    // Removed so that the check at the end can tell whether Escape or the close box wrote the file
    // again.
    std::filesystem::remove(m_folder / "MySqlSettings.txt");

    // Open builds the new dialog before the assignment destroys the old one, so the two exist
    // together for a moment.
    Open();
    QTest::keyClick(DialogTestAccess::Window(*m_dialog), Qt::Key_Escape);
    EXPECT_EQ(DialogTestAccess::EndCode(*m_dialog), IDCANCEL);

    Open();
    DialogTestAccess::Window(*m_dialog)->close();
    EXPECT_EQ(DialogTestAccess::EndCode(*m_dialog), IDCANCEL);
    EXPECT_FALSE(SettingsExist());
}

TEST_F(PanelDialogTest, EnterInAnEditBoxRunsStartServer) {
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    Type(IDC_ADMIN_PATH, "/typed/admin");
    QTest::keyClick(Edit(IDC_ADMIN_PATH), Qt::Key_Return);
    EXPECT_EQ(WaitForRuns(m_serverProgram, 1).size(), 1u);
    EXPECT_EQ(StatusLine(), "The MySql Server is running");
    // As with a click on Start Server, the typed text gives way to the member.
    EXPECT_EQ(Shown(IDC_ADMIN_PATH), m_adminProgram);
    // No end code yet means the dialog is still open: Enter did not reach Close Dialog.
    EXPECT_FALSE(DialogTestAccess::EndCode(*m_dialog).has_value());
}

TEST_F(PanelDialogTest, MinimizeDialogMinimisesAndRestoringKeepsPlaceAndSize) {
    Open();
    QDialog* window = DialogTestAccess::Window(*m_dialog);
    const QRect before = window->geometry();
    Click(IDC_MINIMIZE);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(m_dialog->IsIconic());

    WINDOWPLACEMENT placement;
    // The structure's size has to be filled in before the call, as the Windows convention for this
    // type requires.
    placement.length = sizeof(placement);
    m_dialog->GetWindowPlacement(&placement);
    // Only the show command changes; the position goes back just as it was read, so the geometry
    // must match the one taken before minimising.
    placement.showCmd = SW_RESTORE;
    m_dialog->SetWindowPlacement(&placement);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(PanelDialogTest, EndOfSessionAsksOnlyWhenTheServerCounts) {
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    // With the count at 0 the session may end without a question.
    EXPECT_EQ(m_dialog->OnQueryEndSession(), TRUE);
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // The count is set by hand, as no server runs here; UpdateStatus then brings the status line
    // in step with it.
    theApp.m_nServerRunning = 1;
    m_dialog->UpdateStatus();
    m_boxes.Answer(IDCANCEL);
    EXPECT_EQ(m_dialog->OnQueryEndSession(), FALSE);
    // Cancel refuses the end of the session and leaves the server alone: no shutdown command, and
    // the count stays at 1.
    EXPECT_TRUE(Runs(m_adminProgram).empty());
    EXPECT_EQ(theApp.m_nServerRunning, 1);

    m_boxes.Answer(IDOK);
    EXPECT_EQ(m_dialog->OnQueryEndSession(), TRUE);
    // Read without waiting, unlike the detached server starts: the shutdown command must have
    // finished before OnQueryEndSession returns.
    EXPECT_EQ(Runs(m_adminProgram), std::vector<std::string>{m_adminProgram + " -u root shutdown"});
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(theApp.m_nServerRunning, 0);
    // The count is 0 by now, but the label keeps its old text; the message appears only if that
    // text has changed.
    EXPECT_EQ(StatusLine(), "The MySql Server is running") << "the status line was refreshed";
}

TEST_F(PanelDialogTest, ExitDeclinedKeepsTheServerAndEndsWithZero) {
    WriteSettings(m_serverProgram, m_adminProgram);
    Open();
    // The dialog is gone before ExitInstance runs, so the question has to work without it.
    m_dialog.reset();
    theApp.m_nServerRunning = 1;
    m_boxes.Answer(IDCANCEL);
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_TRUE(Runs(m_adminProgram).empty());
    EXPECT_EQ(theApp.m_nServerRunning, 1);
}

// The dialog hears of every open, close and click in its tree and refuses none: a row opens
// and closes by key and by double-click and stays as the user left it.
TEST_F(PanelDialogTest, TreeRowsOpenAndCloseAsTheUserAsks) {
    CPanelDlg& dialog = Open();
    dialog.AddItemToTree("MySQL Databases", 0, 1);
    dialog.AddItemToTree("korvander_demo", 1, 0);
    QCoreApplication::processEvents();
    auto* tree = qobject_cast<QTreeView*>(DialogTestAccess::Control(dialog, IDC_INFO_TREE));
    ASSERT_NE(tree, nullptr);
    // A plain QModelIndex holds only while the model's rows stay unchanged, so both items are
    // added before it is taken.
    const QModelIndex branch = tree->model()->index(0, 0);
    tree->setFocus();
    tree->setCurrentIndex(branch);

    // The steps run in order and each starts from the state the last one left: closed, opened by
    // Right, closed by Left, opened by the double-click, and still open after a single click.
    const struct {
        const char* how;
        std::function<void()> act;
        bool open;
    } steps[] = {
        {"Right", [&] { QTest::keyClick(tree, Qt::Key_Right); }, true},
        {"Left", [&] { QTest::keyClick(tree, Qt::Key_Left); }, false},
        {"double-click",
         [&] {
             // As a double-click arrives: a click, then the second press as a double-click.
             const QPoint row = tree->visualRect(branch).center();
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row);
             QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row);
         },
         true},
        {"click",
         [&] {
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                               tree->visualRect(branch).center());
         },
         true},
    };
    for (const auto& step : steps) {
        step.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(tree->isExpanded(branch), step.open) << step.how;
        EXPECT_EQ(tree->currentIndex(), branch) << step.how;
    }
}

// The expected values match (extent - 32 + 1) / 2 in integer division: 35 gives 4 / 2 = 2, 30
// gives -1 / 2 = 0 and 0 gives -31 / 2 = -15. Rounding down instead would turn the last two into
// -1 and -16.
TEST(CenteredIconOffset, RoundsTowardZero) {
    const struct {
        int extent;
        int offset;
    } cases[] = {{36, 2}, {35, 2}, {34, 1}, {33, 1}, {32, 0}, {31, 0}, {30, 0}, {29, -1}, {0, -15}};
    for (const auto& c : cases) {
        EXPECT_EQ(CenteredIconOffset(c.extent, 32), c.offset) << "extent " << c.extent;
    }
}

}  // namespace
