// main() for the in-process widget tests: an offscreen QApplication unless a display was
// chosen, and no real modal box or file dialog, which would wait for a person for ever.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ScratchFolder.h"
#include "platform/ScriptedAnswers.h"

namespace {

// Installed before every test; a test that expects boxes installs its own answerer.
class NoUnexpectedDialogs : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
            ADD_FAILURE() << "unexpected message box: " << request.text;
            return (request.type & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
        });
        SetFileDialogAnswerer([](const FileDialogRequest& request) {
            ADD_FAILURE() << "unexpected file dialog for " << request.fileName;
            return FileDialogAnswer{};
        });
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // What a started server program writes is kept in the state folder: one of the run's own,
    // never the home folder of whoever runs the tests.
    const kvtest::ScratchFolder state("korvander-test-state");
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    QApplication application(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoUnexpectedDialogs);
    return RUN_ALL_TESTS();
}
