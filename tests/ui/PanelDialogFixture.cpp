/*
 * Polls a program's log for up to ten seconds, then returns whatever lines it holds.
 */
#include "PanelDialogFixture.h"

#include "Poll.h"

std::vector<std::string> PanelDialogTest::WaitForRuns(const std::string& program,
                                                      std::size_t count) {
    kvtest::PollUntil([&] { return Runs(program).size() >= count; }, std::chrono::seconds(10));
    return Runs(program);
}
