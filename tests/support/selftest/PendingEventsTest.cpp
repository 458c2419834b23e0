// The sentinel that "nothing happened" checks rely on: what was waiting for the window's
// thread before the call has been handled when it returns.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <thread>

#include "PendingEvents.h"

namespace {

TEST(PendingEvents, ATaskPostedByAnotherThreadHasRun) {
    bool ran = false;
    QObject receiver;
    std::thread([&] {
        QMetaObject::invokeMethod(
            &receiver, [&] { ran = true; }, Qt::QueuedConnection);
    }).join();
    EXPECT_TRUE(kvtest::RunPendingEvents());
    EXPECT_TRUE(ran);
}

// As a stop signal's handler makes its pipe ready before the window's thread looks.
TEST(PendingEvents, ADescriptorMadeReadyBeforeHasBeenHandled) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC | O_NONBLOCK), 0);
        int handled = 0;
        {
            QSocketNotifier notifier(pipe[0], QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
                char byte = 0;
                EXPECT_EQ(read(pipe[0], &byte, 1), 1);
                ++handled;
            });
            EXPECT_EQ(write(pipe[1], "x", 1), 1);
            EXPECT_TRUE(kvtest::RunPendingEvents());
        }
        EXPECT_EQ(handled, 1);
        close(pipe[0]);
        close(pipe[1]);
    }
}

}  // namespace
