#include "platform/qt/GnomeSession.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/GnomeEndSession.h"
#include "platform/qt/HandlerGuard.h"

namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kManagerInterface = QStringLiteral("org.gnome.SessionManager");
const QString kClientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

// The manager asks again ("Not responding") after a second, and waits 90 s in its end phase.
constexpr std::chrono::milliseconds kCallTimeout{2000};
constexpr std::chrono::seconds kEndLimit{80};

// Without an address libdbus would try to start a bus of its own (X11 autolaunch); a session
// without one has no session manager on it either.
bool SessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return !runtime.isEmpty() && stat((runtime + "/bus").constData(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

QDBusMessage ClientCall(const QString& path, const char* method) {
    return QDBusMessage::createMethodCall(kService, path, kClientInterface,
                                          QString::fromLatin1(method));
}

// The client object's signals, on the window's thread.
class GnomeClient : public QObject {
    Q_OBJECT

public:
    explicit GnomeClient(QString path)
        : m_path(std::move(path)),
          m_end([this](bool isOk, const std::string& reason) { Respond(isOk, reason); },
                kEndLimit) {}

    bool Connect() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bool all = true;
        all &= bus.connect(kService, m_path, kClientInterface, "QueryEndSession", this,
                           SLOT(QueryEndSession(uint)));
        all &= bus.connect(kService, m_path, kClientInterface, "EndSession", this,
                           SLOT(EndSession(uint)));
        all &= bus.connect(kService, m_path, kClientInterface, "CancelEndSession", this,
                           SLOT(CancelEndSession()));
        all &= bus.connect(kService, m_path, kClientInterface, "Stop", this, SLOT(Stop()));
        return all;
    }

    void Leave() {
        if (m_end.EndUnderWay()) {
            m_end.OnProgramEnd();
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath,
                                                           kManagerInterface, "UnregisterClient");
        call << QVariant::fromValue(QDBusObjectPath(m_path));
        QDBusConnection::sessionBus().call(call, QDBus::Block,
                                           static_cast<int>(kCallTimeout.count()));
    }

public slots:
    void QueryEndSession(uint flags) {
        RunGuarded([this, flags] { m_end.OnQueryEndSession(flags); });
    }
    void EndSession(uint flags) {
        RunGuarded([this, flags] { m_end.OnEndSession(flags); });
    }
    void CancelEndSession() {
        RunGuarded([this] { m_end.OnCancelEndSession(); });
    }
    void Stop() {
        RunGuarded([this] { m_end.OnStop(); });
    }

private:
    // The answer to the query goes out at once, without waiting for the manager's reply; the
    // end's answer is waited for, since the program may end right after it.
    void Respond(bool isOk, const std::string& reason) {
        QDBusMessage call = ClientCall(m_path, "EndSessionResponse");
        call << isOk << QString::fromStdString(reason);
        if (m_end.EndUnderWay()) {
            QDBusConnection::sessionBus().call(call, QDBus::Block,
                                               static_cast<int>(kCallTimeout.count()));
        } else {
            QDBusConnection::sessionBus().send(call);
        }
    }

    QString m_path;
    GnomeEndSession m_end;
};

GnomeClient* g_client = nullptr;

}  // namespace

bool GnomeSessionManagerOnBus() {
    if (!SessionBusNamed()) {
        return false;
    }
    const QString name = QStringLiteral("korvander-session-probe");
    bool owned = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (bus.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            ask << kService;
            const QDBusReply<bool> reply =
                bus.call(ask, QDBus::Block, static_cast<int>(kCallTimeout.count()));
            owned = reply.isValid() && reply.value();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return owned;
}

bool JoinGnomeSession(const char* appId) {
    if (g_client != nullptr || QCoreApplication::instance() == nullptr) {
        return g_client != nullptr;
    }
    const QString startupId = qEnvironmentVariable("DESKTOP_AUTOSTART_ID");
    // Meant for this program alone: a child given it would register in its place.
    unsetenv("DESKTOP_AUTOSTART_ID");
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("RegisterClient"));
    call << QString::fromUtf8(appId) << startupId;
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(
        call, QDBus::Block, static_cast<int>(kCallTimeout.count()));
    if (!reply.isValid()) {
        std::fprintf(stderr, "GNOME's session manager did not take this program as a client: %s\n",
                     qPrintable(reply.error().message()));
        return false;
    }
    auto client = std::make_unique<GnomeClient>(reply.value().path());
    if (!client->Connect()) {
        std::fprintf(stderr, "Cannot hear GNOME's session manager: %s\n",
                     qPrintable(QDBusConnection::sessionBus().lastError().message()));
        client->Leave();
        return false;
    }
    client->setParent(QCoreApplication::instance());
    g_client = client.release();
    return true;
}

void LeaveGnomeSession() {
    if (g_client != nullptr) {
        g_client->Leave();
        delete g_client;
        g_client = nullptr;
    }
}

#include "GnomeSession.moc"
