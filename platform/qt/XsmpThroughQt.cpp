#include "platform/qt/XsmpThroughQt.h"

#include <QApplication>
#include <QEvent>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "platform/qt/HandlerGuard.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionManagerHold.h"

#if QT_CONFIG(sessionmanager)

namespace {

// The session manager's Die reaches the application as a Quit event, which ends every event
// loop, those of boxes opened later included. It comes after a log-out that allowed no
// question: the session is over, and the program leaves without its exit question, which
// could not be shown anyway.
class SessionDieWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Quit && target == QCoreApplication::instance()) {
            MarkSessionEnded();
        }
        return false;
    }
};

void OnCommitDataRequest(QSessionManager& manager) {
    if (CurrentSaveRequest() != SaveRequest::endOfSession || SessionHasEnded()) {
        return;  // nothing to ask: the save is reported done
    }
    // Asks the manager for its turn to show a box; refused (a log-out that allows no
    // questions), the session goes on without one and the server is left as it is.
    if (!manager.allowsInteraction()) {
        return;
    }
    if (QueryEndSession(CurrentSaveRequestArrival())) {
        manager.release();
        return;
    }
    // Not released: the plugin then ends the interaction itself, asking the manager to
    // cancel the shutdown, and reports the save as failed.
    manager.cancel();
}

}  // namespace

void WatchXsmpThroughQt() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    HoldSessionManagerDuringCommands();
    application->installEventFilter(new SessionDieWatch(application));
    QObject::connect(
        application, &QGuiApplication::commitDataRequest, application,
        [](QSessionManager& manager) { RunGuarded([&manager] { OnCommitDataRequest(manager); }); });
}

#else

void WatchXsmpThroughQt() {}

#endif
