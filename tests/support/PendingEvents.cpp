#include "PendingEvents.h"

#include <fcntl.h>
#include <unistd.h>

#include <QtCore/qtestsupport_core.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

namespace kvtest {

bool RunPendingEvents() {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    bool posted = false;
    bool notified = false;
    {
        QObject sentinel;  // its events go with it, should the wait give up
        QSocketNotifier notifier(pipe[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &sentinel, [&] {
            notified = true;
            notifier.setEnabled(false);
        });
        QMetaObject::invokeMethod(
            &sentinel, [&] { posted = true; }, Qt::QueuedConnection);
        const char byte = 0;
        if (write(pipe[1], &byte, 1) == 1) {
            static_cast<void>(QTest::qWaitFor([&] { return posted && notified; }, 10000));
        }
    }
    close(pipe[0]);
    close(pipe[1]);
    return posted && notified;
}

}  // namespace kvtest
