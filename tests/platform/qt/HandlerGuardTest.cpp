// What a failure in the program's code shows: in a command the command ends with one box,
// outside any command the program ends; where no box may open, the box comes afterwards.
// Texts and icons per kind of failure.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cerrno>
#include <exception>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include "CaseNames.h"
#include "LayerTestDialog.h"
#include "RecordedBoxes.h"
#include "platform/Files.h"
#include "platform/WinApp.h"
#include "platform/qt/HandlerGuard.h"

namespace {

const CFileException kDiskFull(CFileException::diskFull, ENOSPC, "/nowhere/settings.txt");

struct FailureCase {
    const char* name;
    bool outsideCommands;
    std::function<void()> fail;
    std::string text;
    UINT type;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, ShowsOneBoxAndStopsTheWork) {
    const FailureCase& c = GetParam();
    CWinApp app("Tester");
    RecordedBoxes boxes;
    bool wentOn = false;
    const auto work = [&] {
        c.fail();
        wentOn = true;
    };
    if (c.outsideCommands) {
        EXPECT_FALSE(RunOutsideHandlers(app, work));
    } else {
        EXPECT_FALSE(RunGuarded(work));
    }

    EXPECT_FALSE(wentOn);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(boxes.Boxes()[0].type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Failure,
    ::testing::Values(
        FailureCase{"FileErrorInACommand", false, [] { throw kDiskFull; },
                    kDiskFull.GetErrorMessage().str(), MB_OK | MB_ICONEXCLAMATION},
        FailureCase{"OtherErrorInACommand", false,
                    [] { throw std::runtime_error("out of handles"); },
                    "The command could not be completed: out of handles", MB_OK | MB_ICONSTOP},
        FailureCase{"OutOfMemoryInACommand", false, [] { throw std::bad_alloc(); },
                    "The command could not be completed: out of memory", MB_OK | MB_ICONSTOP},
        FailureCase{"SomethingElseThrownInACommand", false, [] { throw 42; },
                    "The command could not be completed: unknown error", MB_OK | MB_ICONSTOP},
        FailureCase{"FileErrorAtStartUp", true, [] { throw kDiskFull; },
                    kDiskFull.GetErrorMessage().str(), MB_OK | MB_ICONSTOP},
        FailureCase{"OtherErrorAtStartUp", true, [] { throw std::runtime_error("out of handles"); },
                    "Tester cannot go on: out of handles", MB_OK | MB_ICONSTOP}),
    kvtest::CaseName());

TEST(FailureFree, WorkThatSucceedsShowsNothing) {
    CWinApp app("Tester");
    RecordedBoxes boxes;
    int runs = 0;
    EXPECT_TRUE(RunGuarded([&] { ++runs; }));
    EXPECT_TRUE(RunOutsideHandlers(app, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// With memory short even the box may fail: the command still ends, the program goes on.
TEST(FailureReport, ABoxThatFailsInTurnEndsOnlyTheCommand) {
    SetMessageBoxAnswerer([](const MessageBoxRequest&) -> int { throw std::bad_alloc(); });
    bool ran = true;
    EXPECT_NO_THROW(ran = RunGuarded([] { throw std::bad_alloc(); }));
    EXPECT_FALSE(ran);
}

// Painting and a model's answers to its view cannot open a box: their failure shows once the
// event loop is free, one box for a burst of them, and a later failure gets its own.
TEST(FailureReport, ReportedLaterShowsOneBoxWhenTheEventLoopRuns) {
    RecordedBoxes boxes;
    for (int item = 0; item < 3; ++item) {
        ReportLater(std::make_exception_ptr(std::bad_alloc()));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"The command could not be completed: out of memory"});

    boxes.Clear();
    ReportLater(std::make_exception_ptr(kDiskFull));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kDiskFull.GetErrorMessage().str()});
}
}  // namespace
