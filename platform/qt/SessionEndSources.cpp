#include "platform/qt/SessionEndSources.h"

#include <QGuiApplication>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/qt/GnomeSession.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionManagerHold.h"
#include "platform/qt/StopSignals.h"
#include "platform/qt/XsmpClient.h"
#include "platform/qt/XsmpThroughQt.h"

namespace {

constexpr const char* kSessionManagerVariable = "SESSION_MANAGER";

bool g_prepared = false;
bool g_installed = false;
SessionFacts g_facts;
std::optional<std::string> g_hiddenSessionManager;

bool QtSpeaksXsmp() {
#if QT_CONFIG(sessionmanager) && defined(KV_HAVE_ICE)
    return QGuiApplication::platformName() == QLatin1String("xcb");
#else
    return false;
#endif
}

}  // namespace

SessionEndRoutes ChooseSessionEndRoutes(const SessionFacts& facts) {
    SessionEndRoutes routes;
    routes.gnome = facts.gnomeOnBus;
    routes.hideXsmpFromQt = facts.gnomeOnBus && facts.xsmpManagerNamed;
    if (!facts.xsmpManagerNamed || (facts.gnomeOnBus && facts.gnomeJoined)) {
        return routes;
    }
    // Qt cannot join a manager hidden from it; this program's own connection still can.
    routes.xsmp =
        facts.qtSpeaksXsmp && !routes.hideXsmpFromQt ? XsmpRoute::throughQt : XsmpRoute::ofOurOwn;
    return routes;
}

void PrepareSessionEndHandling() {
    if (g_prepared) {
        return;
    }
    g_prepared = true;
    g_facts.gnomeOnBus = GnomeSessionManagerOnBus();
    const char* named = std::getenv(kSessionManagerVariable);
    g_facts.xsmpManagerNamed = named != nullptr && *named != '\0';
    if (ChooseSessionEndRoutes(g_facts).hideXsmpFromQt) {
        g_hiddenSessionManager = named;
        unsetenv(kSessionManagerVariable);
    }
}

void InstallSessionEndHandling() {
    if (g_installed || QCoreApplication::instance() == nullptr) {
        return;
    }
    PrepareSessionEndHandling();
    if (g_hiddenSessionManager) {
        setenv(kSessionManagerVariable, g_hiddenSessionManager->c_str(), 1);
        g_hiddenSessionManager.reset();
    }
    g_installed = WatchStopSignals(&AnswerStopSignal);
    g_facts.qtSpeaksXsmp = QtSpeaksXsmp();
    if (ChooseSessionEndRoutes(g_facts).gnome) {
        g_facts.gnomeJoined =
            JoinGnomeSession(QGuiApplication::desktopFileName().toUtf8().constData());
    }
    switch (ChooseSessionEndRoutes(g_facts).xsmp) {
        case XsmpRoute::throughQt:
            WatchXsmpThroughQt();
            break;
        case XsmpRoute::ofOurOwn:
            JoinXsmpSessionManager();
            break;
        case XsmpRoute::none:
            break;
    }
}

bool LogOutWaitsForCommand() {
    return SessionManagerConnectionHeld() || XsmpLogOutOpen();
}

void FinishSessionEndHandling() {
    LeaveGnomeSession();
    LeaveXsmpSessionManager();
}
