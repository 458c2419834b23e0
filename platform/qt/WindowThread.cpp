#include "platform/WindowThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <utility>

#include "platform/qt/HandlerGuard.h"

namespace {

// The object the tasks are queued to. It lives as long as the application; posting goes
// through the lock, so a thread never queues to an object being destroyed.
std::mutex g_receiverLock;
QObject* g_receiver = nullptr;

class Receiver : public QObject {
public:
    using QObject::QObject;
    ~Receiver() override {
        const std::lock_guard lock(g_receiverLock);
        g_receiver = nullptr;
    }
};

void Post(std::function<void()> task) {
    const std::lock_guard lock(g_receiverLock);
    if (g_receiver == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        g_receiver, [task = std::move(task)] { RunGuarded(task); }, Qt::QueuedConnection);
}

}  // namespace

WindowThreadPost WindowThreadPoster() {
    const std::lock_guard lock(g_receiverLock);
    if (g_receiver == nullptr && QCoreApplication::instance() != nullptr) {
        g_receiver = new Receiver(QCoreApplication::instance());
    }
    return &Post;
}
