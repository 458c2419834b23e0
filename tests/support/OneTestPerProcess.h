// For test programs whose tests each need a process of their own (an end of the session that
// was agreed to is for good): run with more than one test selected, the program says so and
// fails before any test runs, instead of failing the later tests for what an earlier one did.
// CTest runs each discovered test in a process of its own.
#pragma once

namespace kvtest {

// Call after ::testing::InitGoogleTest; `program` names the program in the message.
void RequireOneTestPerProcess(const char* program);

}  // namespace kvtest
