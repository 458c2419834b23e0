// A session manager for end-to-end tests: it listens on a Unix socket at a path of the test's
// choosing, accepts XSMP clients and, on a line on its standard input, asks them to save
// themselves for the end of the session as a desktop's log-out does. Every message a client
// sends, and every step of its connection, is written to standard output, one line per event,
// so that a test can read what the client answered and in which order.
//
// Usage: korvander_test_session_manager SOCKET-PATH
// First line out: "listening ADDRESS", the value for the client's SESSION_MANAGER.
// Commands in (one per line): "logout" (SaveYourself: both, shutdown, interact any, not fast),
// "logout-local" (the same with save type local), "logout-silent" (the same with no
// interaction allowed), "checkpoint" (SaveYourself: both, no shutdown, interact any: a save
// while the session goes on), "quit".
// When every client has answered a shutdown that nobody cancelled, each is sent Die, as a
// desktop does before it ends the session; when every client has answered a checkpoint, each
// is sent SaveComplete ("checkpoint-complete"). "sync" reads whatever the clients have written
// so far, then records "synced": a test that knows a client has had its chance to answer sees
// every answer recorded before that line.
//
// No authentication: the socket lives in the test's private folder, and a client without
// authentication data (ICEAUTHORITY naming an empty or missing file) is let in by the
// host-based check below.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    std::string id;
    bool saving = false;
    bool cancelled = false;
    bool done = false;
    bool success = false;
};

std::vector<Client*> g_clients;
std::vector<IceConn> g_pending;  // accepted, still setting up
bool g_shutdown = false;
bool g_checkpoint = false;
bool g_shutdownCancelled = false;
using Clock = std::chrono::steady_clock;
constexpr auto kDieDelay = std::chrono::milliseconds(300);
bool g_dieDue = false;
Clock::time_point g_dieAt;

void Record(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

void Forget(Client* client) {
    for (auto it = g_clients.begin(); it != g_clients.end(); ++it) {
        if (*it == client) {
            g_clients.erase(it);
            break;
        }
    }
    delete client;
}

// A shutdown ends when every client has answered: the session goes on after a cancel, and
// otherwise every client is told to die, a moment later. A client that leaves on its own
// first is recorded as closing its connection rather than as one that a Die did not reach.
void FinishShutdownIfAnswered() {
    if (!g_shutdown && !g_checkpoint) {
        return;
    }
    for (Client* client : g_clients) {
        if (client->saving && !client->done) {
            return;
        }
    }
    for (Client* client : g_clients) {
        client->saving = false;
    }
    if (g_checkpoint) {
        g_checkpoint = false;
        for (Client* client : g_clients) {
            SmsSaveComplete(client->sms);
        }
        Record("checkpoint-complete");
        return;
    }
    g_shutdown = false;
    if (g_shutdownCancelled) {
        Record("shutdown-cancelled-complete");
        return;
    }
    g_dieDue = true;
    g_dieAt = Clock::now() + kDieDelay;
}

bool Readable(IceConn ice) {
    pollfd entry{IceConnectionNumber(ice), POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

void ConnectionLost(IceConn ice);

// What a read of a connection's messages leaves to do. A broken connection is dropped. One
// that closed meanwhile has been freed by libICE already (a client's close is handled by
// OnCloseConnection), so it is only forgotten, never touched again.
void AfterRead(IceConn ice, IceProcessMessagesStatus status) {
    if (status == IceProcessMessagesIOError) {
        ConnectionLost(ice);
    } else if (status == IceProcessMessagesConnectionClosed) {
        std::erase(g_pending, ice);
    }
}

void SendDie() {
    g_dieDue = false;
    for (Client* client : std::vector<Client*>(g_clients)) {
        IceConn ice = client->ice;
        // Whatever the client sent before is read first, so that a close is seen as one.
        if (Readable(ice)) {
            const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
            AfterRead(ice, status);
            if (status != IceProcessMessagesSuccess) {
                continue;
            }
        }
        if (std::find(g_clients.begin(), g_clients.end(), client) == g_clients.end()) {
            continue;
        }
        SmsDie(client->sms);
        Record("die-sent %s", client->id.c_str());
    }
}

Status OnRegisterClient(SmsConn sms, SmPointer data, char* previousId) {
    auto* client = static_cast<Client*>(data);
    char* id = SmsGenerateClientID(sms);
    client->id = id != nullptr ? id : "unnamed";
    std::free(id);
    std::free(previousId);
    SmsRegisterClientReply(sms, const_cast<char*>(client->id.c_str()));
    Record("registered %s", client->id.c_str());
    return 1;
}

void OnInteractRequest(SmsConn sms, SmPointer data, int dialogType) {
    auto* client = static_cast<Client*>(data);
    Record("interact-request %s", dialogType == SmDialogError ? "errors" : "normal");
    // One client at a time would wait its turn; here every client may interact at once.
    SmsInteract(client->sms);
    Record("interact-sent");
    (void)sms;
}

void OnInteractDone(SmsConn sms, SmPointer data, Bool cancelShutdown) {
    auto* client = static_cast<Client*>(data);
    (void)client;
    (void)sms;
    Record("interact-done cancel-shutdown=%d", cancelShutdown ? 1 : 0);
    if (cancelShutdown && g_shutdown && !g_shutdownCancelled) {
        g_shutdownCancelled = true;
        for (Client* other : g_clients) {
            SmsShutdownCancelled(other->sms);
            Record("shutdown-cancelled-sent %s", other->id.c_str());
        }
    }
}

void OnSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {
    Record("save-yourself-request");
}

void OnSaveYourselfPhase2Request(SmsConn sms, SmPointer) {
    Record("save-yourself-phase2-request");
    SmsSaveYourselfPhase2(sms);
}

void OnSaveYourselfDone(SmsConn sms, SmPointer data, Bool success) {
    auto* client = static_cast<Client*>(data);
    (void)sms;
    client->done = true;
    client->success = success != 0;
    Record("save-yourself-done success=%d", success ? 1 : 0);
    FinishShutdownIfAnswered();
}

void OnCloseConnection(SmsConn sms, SmPointer data, int count, char** reasons) {
    auto* client = static_cast<Client*>(data);
    Record("close-connection %s", client->id.c_str());
    SmFreeReasons(count, reasons);
    IceConn ice = client->ice;
    SmsCleanUp(sms);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Forget(client);
    FinishShutdownIfAnswered();
}

void OnSetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void OnDeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

void OnGetProperties(SmsConn sms, SmPointer) {
    SmsReturnProperties(sms, 0, nullptr);
}

Status OnNewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                   char** failureReason) {
    (void)failureReason;
    auto* client = new Client;
    client->sms = sms;
    client->ice = SmsGetIceConnection(sms);
    g_clients.push_back(client);
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
        if (*it == client->ice) {
            g_pending.erase(it);
            break;
        }
    }
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = OnRegisterClient;
    callbacks->register_client.manager_data = client;
    callbacks->interact_request.callback = OnInteractRequest;
    callbacks->interact_request.manager_data = client;
    callbacks->interact_done.callback = OnInteractDone;
    callbacks->interact_done.manager_data = client;
    callbacks->save_yourself_request.callback = OnSaveYourselfRequest;
    callbacks->save_yourself_request.manager_data = client;
    callbacks->save_yourself_phase2_request.callback = OnSaveYourselfPhase2Request;
    callbacks->save_yourself_phase2_request.manager_data = client;
    callbacks->save_yourself_done.callback = OnSaveYourselfDone;
    callbacks->save_yourself_done.manager_data = client;
    callbacks->close_connection.callback = OnCloseConnection;
    callbacks->close_connection.manager_data = client;
    callbacks->set_properties.callback = OnSetProperties;
    callbacks->set_properties.manager_data = client;
    callbacks->delete_properties.callback = OnDeleteProperties;
    callbacks->delete_properties.manager_data = client;
    callbacks->get_properties.callback = OnGetProperties;
    callbacks->get_properties.manager_data = client;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    Record("connected");
    return 1;
}

Bool AllowWithoutAuthentication(char* /*hostName*/) {
    return True;
}

// The library's own handler ends the process; here a lost client is only recorded.
void OnIoError(IceConn) {}

void SaveYourselfAll(int saveType, int interactStyle = SmInteractStyleAny, bool shutdown = true) {
    g_shutdown = shutdown;
    g_checkpoint = !shutdown;
    g_shutdownCancelled = false;
    for (Client* client : g_clients) {
        client->saving = true;
        client->done = false;
        SmsSaveYourself(client->sms, saveType, shutdown ? True : False, interactStyle, False);
    }
    Record("save-yourself-sent clients=%zu type=%s interact=%s shutdown=%d", g_clients.size(),
           saveType == SmSaveLocal ? "local" : "both",
           interactStyle == SmInteractStyleAny ? "any" : "none", shutdown ? 1 : 0);
}

// A client whose connection broke without a close: it died or was killed.
void ConnectionLost(IceConn ice) {
    for (Client* client : g_clients) {
        if (client->ice != ice) {
            continue;
        }
        Record("connection-lost %s", client->id.c_str());
        SmsCleanUp(client->sms);
        Forget(client);
        break;
    }
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
        if (*it == ice) {
            g_pending.erase(it);
            Record("connection-lost during set-up");
            break;
        }
    }
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    FinishShutdownIfAnswered();
}

// Every readable connection is read before the line, in the same loop as commands otherwise.
void Sync() {
    std::vector<IceConn> connections(g_pending);
    for (Client* client : g_clients) {
        connections.push_back(client->ice);
    }
    auto known = [](IceConn ice) {
        return std::find(g_pending.begin(), g_pending.end(), ice) != g_pending.end() ||
               std::any_of(g_clients.begin(), g_clients.end(),
                           [ice](const Client* client) { return client->ice == ice; });
    };
    for (IceConn ice : connections) {
        // A message may close the connection (a client's CloseConnection): it is then gone.
        while (known(ice) && Readable(ice)) {
            AfterRead(ice, IceProcessMessages(ice, nullptr, nullptr));
        }
    }
    Record("synced");
}

bool HandleCommand(const std::string& line) {
    if (line == "sync") {
        Sync();
    } else if (line == "logout") {
        SaveYourselfAll(SmSaveBoth);
    } else if (line == "logout-local") {
        SaveYourselfAll(SmSaveLocal);
    } else if (line == "logout-silent") {
        SaveYourselfAll(SmSaveBoth, SmInteractStyleNone);
    } else if (line == "checkpoint") {
        SaveYourselfAll(SmSaveBoth, SmInteractStyleAny, false);
    } else if (line == "quit") {
        return false;
    } else if (!line.empty()) {
        Record("unknown-command %s", line.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s ABSOLUTE-SOCKET-PATH\n", argv[0]);
        return 2;
    }
    char error[256] = "";
    if (!SmsInitialize(const_cast<char*>("korvander-tests"), const_cast<char*>("1.0"), OnNewClient,
                       nullptr, AllowWithoutAuthentication, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    IceSetIOErrorHandler(OnIoError);
    // A client may close its end before a message to it is written; that is recorded, not
    // fatal.
    signal(SIGPIPE, SIG_IGN);
    // A port that is an absolute path is the socket's path for the local transport; other
    // transports cannot use it and are left out.
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForWellKnownConnections(argv[1], &count, &listeners, sizeof error, error) ||
        count == 0) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", argv[1], error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AllowWithoutAuthentication);
        char* id = IceGetListenConnectionString(listeners[i]);
        if (id != nullptr && std::strncmp(id, "local/", 6) == 0) {
            local.push_back(listeners[i]);
            // Linux binds the abstract name too ("host:@/path"); clients are given the path.
            std::string address = id;
            const std::string::size_type at = address.find(":@/");
            if (at != std::string::npos) {
                address.erase(at + 1, 1);
            }
            Record("listening %s", address.c_str());
        }
        std::free(id);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local listener on %s\n", argv[1]);
        return 1;
    }

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : local) {
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        }
        std::vector<IceConn> connections(g_pending);
        for (Client* client : g_clients) {
            connections.push_back(client->ice);
        }
        for (IceConn ice : connections) {
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        }
        int timeout = -1;
        if (g_dieDue) {
            timeout = static_cast<int>(std::max<long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(g_dieAt - Clock::now())
                       .count()));
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready == 0 && g_dieDue) {
            SendDie();
            continue;
        }
        if (ready < 0) {
            continue;
        }

        if (fds[0].revents != 0) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            input.append(buffer, static_cast<size_t>(got));
            std::string::size_type end;
            bool goOn = true;
            while (goOn && (end = input.find('\n')) != std::string::npos) {
                goOn = HandleCommand(input.substr(0, end));
                input.erase(0, end + 1);
            }
            if (!goOn) {
                break;
            }
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (fds[1 + i].revents == 0) {
                continue;
            }
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(local[i], &status);
            if (ice != nullptr && status == IceAcceptSuccess) {
                g_pending.push_back(ice);
            }
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            if (fds[1 + local.size() + i].revents == 0) {
                continue;
            }
            IceConn ice = connections[i];
            AfterRead(ice, IceProcessMessages(ice, nullptr, nullptr));
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
