// Reader connections of their own, each on a thread of its own, reading the tables that a
// ReadSchedule hands out and handing the outcomes back to it. A reader connects like the
// refresh (through the given function), makes each table's database its own before the
// table's statement, and checks a database whose table was refused as missing at once, since
// the table it reads next may be of another database.
//
// The window's thread owns the readers: it starts them, waits for the first one to connect,
// and ends them. Ending them early (the user left, or the refresh ends at a lost connection)
// drops every connection at once and ends, on the server, the statements that were cut short
// (KILL QUERY, info/LeftStatement.h).
#pragma once

#include <mysql.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "info/ReadSchedule.h"
#include "info/WaitingCalls.h"
#include "platform/Descriptor.h"

class TableReaders {
public:
    // Sets up a fresh handle and connects it, on the reader's thread; false when it could not.
    using Connect = std::function<bool(MYSQL*)>;

    // Room for up to `wanted` readers: the descriptors their connections need are had now,
    // leaving a few for the window's own waits. Fewer when they cannot be had, maybe none.
    TableReaders(ReadSchedule& schedule, int wanted, Connect connect);
    // Readers still running are stopped as described above.
    ~TableReaders();
    TableReaders(const TableReaders&) = delete;
    TableReaders& operator=(const TableReaders&) = delete;

    int Room() const;
    void Start(int count);  // up to Room() more readers
    int Started() const { return static_cast<int>(m_readers.size()); }
    int Connected() const { return m_connected; }
    // Until one reader has connected, or every one started has failed to; as the window's
    // waits do, it lets the window paint and ends when the user leaves. How many connected.
    int WaitForFirst();
    // Once every table handed out has been taken: the readers close their connections and
    // end. The session ids their connections had on the server.
    std::vector<unsigned long> Close();
    // Ends them early: the sessions whose statements were cut short (and, when asked, all of
    // their sessions).
    std::vector<unsigned long> Stop(std::vector<unsigned long>* sessions = nullptr);

private:
    struct Reader {
        std::thread thread;
        std::atomic<unsigned long> session{0};
        std::atomic<bool> underWay{false};  // a statement of it runs on the server
    };

    void Run(Reader& reader, Descriptor placeholder);
    void ReadHandedOut(Reader& reader, MYSQL* connection);

    ReadSchedule& m_schedule;
    Connect m_connect;
    WaitStop m_stop;
    std::vector<Descriptor> m_room;  // one per reader that may start, closed as it connects
    std::vector<std::unique_ptr<Reader>> m_readers;
    std::atomic<int> m_connected{0};
    std::atomic<int> m_failed{0};
};
