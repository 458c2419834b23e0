// The application object's services: message boxes, the file dialog and the end of session.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include "LayerTestDialog.h"
#include "PendingEvents.h"
#include "RecordedBoxes.h"
#include "platform/Command.h"
#include "platform/FileDialog.h"
#include "platform/ScriptedAnswers.h"
#include "platform/Wait.h"
#include "platform/WinApp.h"
#include "platform/qt/FileFilter.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionEndSources.h"
#include "platform/qt/WindowHost.h"

// The layer finds the program's application object as it finds the real program's.
CWinApp testApp;

namespace {

TEST(WinApp, TitleIsTheExecutablesNameWithoutExtension) {
    EXPECT_EQ(AfxGetApp(), &testApp);
    EXPECT_STREQ(testApp.m_pszAppName, "platform_qt_tests");
    CWinApp named("Given Name");
    EXPECT_STREQ(named.m_pszAppName, "Given Name");
    EXPECT_EQ(AfxGetApp(), &testApp);  // the first one stays the application
}

TEST(MessageBoxes, OkAndOkCancelBoxesWithoutIconGetTheExclamation) {
    struct Case {
        UINT asked, shown;
    };
    const Case cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
        {MB_OKCANCEL | MB_ICONINFORMATION, MB_OKCANCEL | MB_ICONINFORMATION},
        {MB_OKCANCEL | MB_ICONQUESTION, MB_OKCANCEL | MB_ICONQUESTION},
        {0x4 /* yes/no */, 0x4},
    };
    for (const Case& c : cases) {
        RecordedBoxes boxes(IDCANCEL);
        EXPECT_EQ(AfxMessageBox("text", c.asked), IDCANCEL);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        if (boxes.Boxes().empty()) {
            continue;
        }
        EXPECT_EQ(boxes.Boxes()[0].type, c.shown) << "asked 0x" << std::hex << c.asked;
        EXPECT_EQ(boxes.Boxes()[0].caption, "platform_qt_tests");
        EXPECT_EQ(boxes.Boxes()[0].text, "text");
    }
}

TEST(FileFilter, BarSeparatedPairsBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"mysql* Files (mysql*)|mysql*|All Files (*)|*||",
         {"mysql* Files (mysql*)", "All Files (*)"}},
        {"Text|*.txt;*.log||", {"Text (*.txt *.log)"}},
        {"Programs|mysqld|Everything|*", {"Programs (mysqld)", "Everything (*)"}},
        {"Dangling|*.a|Description only||", {"Dangling (*.a)"}},
        {"No pattern||", {}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseFileFilter(c.filter), c.expected) << (c.filter ? c.filter : "(null)");
    }
}

TEST(FileDialog, TheAnswererGetsTheRequestAsPassed) {
    FileDialogRequest seen;
    SetFileDialogAnswerer([&](const FileDialogRequest& request) {
        seen = request;
        return FileDialogAnswer{true, "/usr/sbin/mysqld"};
    });
    const DWORD flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    CFileDialog dialog(TRUE, "mysql*", "/opt/my sql/mysqld", flags, "A|a*||");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/usr/sbin/mysqld");
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.defaultExt, "mysql*");
    EXPECT_EQ(seen.fileName, "/opt/my sql/mysqld");
    EXPECT_EQ(seen.flags, flags);
    EXPECT_EQ(seen.filter, "A|a*||");

    SetFileDialogAnswerer([](const FileDialogRequest&) { return FileDialogAnswer{}; });
    CFileDialog cancelled(TRUE, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPathName(), "");
}

// The real file dialog, driven as a user would: it opens on the given file's folder with the
// first filter chosen, and refuses nothing that exists.
TEST(FileDialog, TheQtDialogStartsAtTheGivenFileAndReturnsTheChoice) {
    SetFileDialogAnswerer(nullptr);
    const QString folder = QDir::temp().filePath("kv-file-dialog-test");
    QDir().mkpath(folder);
    QFile(folder + "/mysqld").open(QIODevice::WriteOnly);
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (shown == nullptr) {
            ADD_FAILURE() << "no file dialog";
            if (QWidget* other = QApplication::activeModalWidget()) {
                other->close();
            }
            return;
        }
        EXPECT_TRUE(shown->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(shown->directory().absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(shown->selectedNameFilter(), "mysql* Files (mysql*)");
        EXPECT_TRUE(shown->defaultSuffix().isEmpty());  // a pattern is no extension
        QMetaObject::invokeMethod(shown, "accept");
    });
    CFileDialog dialog(TRUE, "mysql*", (folder + "/mysqld").toLocal8Bit().constData(),
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST,
                       "mysql* Files (mysql*)|mysql*|All Files (*)|*||");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), CString((folder + "/mysqld").toLocal8Bit().toStdString()));
    QDir(folder).removeRecursively();
}

TEST_F(OpenDialogTest, EndOfSessionRefusedKeepsTheDialogRunning) {
    dialog.endSessionAnswer = FALSE;
    EXPECT_FALSE(QueryEndSession());
    EXPECT_EQ(dialog.endSessionQueries, 1);
    EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
}

TEST_F(OpenDialogTest, EndOfSessionAllowedEndsTheDialogWithoutSaving) {
    dialog.m_strName = "kept";
    dialog.UpdateData(FALSE);
    DialogTestAccess::Control(dialog, IDC_NAME)->setProperty("text", "typed");
    EXPECT_TRUE(QueryEndSession());
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDCANCEL);
    EXPECT_EQ(dialog.m_strName, "kept");  // nothing pulled
    EXPECT_EQ(dialog.okCalls, 0);
    EXPECT_TRUE(SessionHasEnded());  // the program leaves without asking again on its way out
}

TEST(SessionEnd, AStopSignalAsksTheOpenDialog) {
    InstallSessionEndHandling();
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        LayerTestDialog refusing;
        refusing.endSessionAnswer = FALSE;
        if (!DialogTestAccess::Create(refusing)) {
            ADD_FAILURE() << "the dialog was not made";
            continue;
        }
        raise(signalNumber);
        EXPECT_TRUE(QTest::qWaitFor([&] { return refusing.endSessionQueries == 1; }));
        EXPECT_FALSE(DialogTestAccess::EndCode(refusing).has_value());

        LayerTestDialog agreeing;
        const INT_PTR code = DialogTestAccess::RunModal(agreeing, [&] { raise(signalNumber); });
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_EQ(agreeing.endSessionQueries, 1);
    }
}

TEST(SessionEnd, AStopSignalDuringALongCommandIsAnsweredWhenItEnds) {
    InstallSessionEndHandling();
    LayerTestDialog dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    {
        BusyScope busy;
        raise(SIGTERM);
        raise(SIGTERM);
        EXPECT_TRUE(kvtest::RunPendingEvents());  // the command lets events through
        EXPECT_EQ(dialog.endSessionQueries, 0);
        EXPECT_FALSE(DialogTestAccess::EndCode(dialog).has_value());
    }
    EXPECT_EQ(dialog.endSessionQueries, 0) << "asked before the handler of the command returned";
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.endSessionQueries == 1; }));
    EXPECT_EQ(DialogTestAccess::EndCode(dialog), IDCANCEL);
}

// A stop signal ends a wait that allows it at once, and only such a wait: the refresh, and the
// wait for the administration program at exit, when the dialog is already gone.
TEST(SessionEnd, AStopSignalEndsOnlyAWaitThatAllowsIt) {
    InstallSessionEndHandling();
    ASSERT_EQ(WindowHost::Newest(), nullptr) << "the dialog of the exit is gone";
    int never[2];
    ASSERT_EQ(pipe2(never, O_CLOEXEC), 0);
    struct Case {
        Leaving leaving;
        bool ends;
    };
    const Case cases[] = {
        {Leaving::byUserOrEndOfSession, true},
        {Leaving::byUser, false},
        {Leaving::never, false},
    };
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "signal " << signalNumber << " leaving "
                                            << static_cast<int>(c.leaving));
            {
                BusyScope busy(c.leaving);
                raise(signalNumber);
                if (c.ends) {
                    // Nothing ever comes: only a leave ends the wait before its limit.
                    EXPECT_EQ(WaitForDescriptor(never[0], POLLIN, 20000), 0);
                } else {
                    // Handled as a wait's slices would handle it; nothing else could leave.
                    EXPECT_TRUE(kvtest::RunPendingEvents());
                }
                EXPECT_EQ(LeaveRequested(), c.ends);
            }
            // The answer after the command: nobody is left to ask.
            EXPECT_TRUE(kvtest::RunPendingEvents());
        }
    }
    close(never[0]);
    close(never[1]);
}

}  // namespace
