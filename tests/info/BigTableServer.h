// A server of the test suite's own holding the catalogue's large table, for tests that stop it
// (SIGSTOP) while a refresh streams that table; it is resumed after every test.
#pragma once

#include "AppTest.h"
#include "Catalogue.h"
#include "TestServer.h"

class BigTableServer : public kvtest::AppTest<> {
protected:
    static void SetUpTestSuite() {
        s_server = new kvtest::TestServer;
        s_server->Start();
        catalogue::CreateBig(*s_server);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { s_server->PointClientHere(); }
    void TearDown() override { s_server->Resume(); }

    static inline kvtest::TestServer* s_server = nullptr;
};
