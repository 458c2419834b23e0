// What a failure in the program's code shows: in a command the command ends with one box,
// outside any command the program ends. Texts and icons per kind of failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "CaseNames.h"
#include "LayerTestDialog.h"
#include "RecordedBoxes.h"
#include "platform/Files.h"
#include "platform/WinApp.h"
#include "platform/qt/CommandFailure.h"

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
        EXPECT_FALSE(RunOutsideCommands(app, work));
    } else {
        RunCommand(work);
    }

    EXPECT_FALSE(wentOn);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(boxes.Boxes()[0].type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Failure,
    ::testing::Values(FailureCase{"FileErrorInACommand", false, [] { throw kDiskFull; },
                                  kDiskFull.GetErrorMessage().str(), MB_OK | MB_ICONEXCLAMATION},
                      FailureCase{"OtherErrorInACommand", false,
                                  [] { throw std::runtime_error("out of handles"); },
                                  "The command could not be completed: out of handles",
                                  MB_OK | MB_ICONSTOP},
                      FailureCase{"FileErrorAtStartUp", true, [] { throw kDiskFull; },
                                  kDiskFull.GetErrorMessage().str(), MB_OK | MB_ICONSTOP},
                      FailureCase{"OtherErrorAtStartUp", true,
                                  [] { throw std::runtime_error("out of handles"); },
                                  "Tester cannot go on: out of handles", MB_OK | MB_ICONSTOP}),
    kvtest::CaseName());

TEST(FailureFree, WorkThatSucceedsShowsNothing) {
    CWinApp app("Tester");
    RecordedBoxes boxes;
    int runs = 0;
    RunCommand([&] { ++runs; });
    EXPECT_TRUE(RunOutsideCommands(app, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
