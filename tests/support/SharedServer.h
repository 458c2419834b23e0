// One server for a whole test program, for tests that do not disturb each other. Tests that
// start or stop a server make a TestServer of their own instead.
#pragma once

#include <gtest/gtest.h>

#include "TestServer.h"

namespace kvtest {

// Started on first use and removed at exit. A failed start is remembered, so that every
// later test fails at once with the same message instead of waiting again.
TestServer& SharedServer();

// A fixture whose tests find the shared server running and MYSQL_UNIX_PORT pointing at it.
class SharedServerTest : public testing::Test {
protected:
    void SetUp() override;
    TestServer& Server() { return SharedServer(); }
};

}  // namespace kvtest
