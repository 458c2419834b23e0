#include "OneTestPerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace kvtest {

namespace {

// The filter is applied when the run starts, so the count is known here and not before.
class OneTestOnly : public ::testing::EmptyTestEventListener {
public:
    explicit OneTestOnly(std::string program) : m_program(std::move(program)) {}

    void OnTestProgramStart(const ::testing::UnitTest& unitTest) override {
        const int selected = unitTest.test_to_run_count();
        if (selected <= 1) {
            return;
        }
        std::fprintf(stderr,
                     "%s: %d tests selected, but each needs a process of its own (an end of "
                     "the session is for good). Run one with --gtest_filter=SUITE.NAME, or all "
                     "through ctest, which starts one process per test.\n",
                     m_program.c_str(), selected);
        std::fflush(stderr);
        std::_Exit(2);
    }

private:
    std::string m_program;
};

}  // namespace

void RequireOneTestPerProcess(const char* program) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OneTestOnly(program));
}

}  // namespace kvtest
