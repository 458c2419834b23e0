#include "SharedServer.h"

#include <memory>
#include <stdexcept>

namespace kvtest {

TestServer& SharedServer() {
    static std::unique_ptr<TestServer> server;
    static std::string failure;
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    if (!server) {
        try {
            auto fresh = std::make_unique<TestServer>();
            fresh->Start();
            server = std::move(fresh);
        } catch (const std::exception& error) {
            failure = error.what();
            throw;
        }
    }
    return *server;
}

void SharedServerTest::SetUp() {
    try {
        TestServer& server = SharedServer();
        ASSERT_TRUE(server.IsRunning()) << "a test stopped the shared server\n"
                                        << server.Diagnostics();
        server.PointClientHere();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

}  // namespace kvtest
