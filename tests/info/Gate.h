// Views whose reading waits at a gate until the test opens it, so that a refresh is held
// inside chosen tables, on as many connections as read them, for as long as the test needs:
// no timing decides where it is. Each view takes a user lock (GET_LOCK) that the gate's own
// session holds until it opens; the reading session keeps the lock until it ends.
#pragma once

#include <string>
#include <vector>

#include "TestServer.h"
#include "info/MySqlHandles.h"

class Gate {
public:
    explicit Gate(const kvtest::TestServer& server);
    ~Gate();  // opened
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // Makes `db`.`view` a view whose one row waits at the gate, which is shut for it.
    void AddView(const std::string& db, const std::string& view);
    void Open();
    // Shut again for every view, once the sessions that read them through have ended.
    void Shut();
    // How many statements on the views wait at the gate now.
    int Waiting() const;
    // The server's session that reads the view, or "" when none does.
    std::string SessionReading(const std::string& view) const;

private:
    bool Hold(const std::string& view);

    const kvtest::TestServer& m_server;
    ConnectionPtr m_holder;  // holds the locks, and asks the many questions a wait asks
    std::vector<std::string> m_views;
};
