// Where the databases' branch gets what it writes, in the catalogue's order: each database's
// listing (made the refresh connection's own, its tables listed) and each table's outcome.
//
// On one processor the refresh's own connection does it all when the branch asks, one step
// after another. With more, the tables are read over reader connections (info/TableReaders.h)
// in the order of info/ReadSchedule.h, while the refresh's connection lists the databases
// ahead of the writing; the tables that must be read with no reader connected
// (info/QuietTables.h) are read on the refresh's connection before the first reader connects.
// When no reader can connect, the refresh's connection reads as on one processor. The readers
// are closed, and gone from the server's process list, before the branch ends.
//
// The refresh's connection keeps what the branch's steps leave on it: every database is
// selected on it in the catalogue's order, so its current database at the end is the last one
// whose selection succeeded. Failures keep the error number they had, for the box that shows
// when the writing reaches them.
#pragma once

#include <mysql.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "info/ReadSchedule.h"
#include "info/TableRead.h"
#include "info/TableReaders.h"

class CatalogueReads {
public:
    struct Listing {
        enum class Failed { nothing, select, list };
        std::string database;
        Failed failed = Failed::nothing;
        unsigned int error = 0;  // the refresh connection's error number at the failure
        std::vector<std::string> tables;
        std::vector<bool> readByReaders;  // per table; the others are read on the refresh's own
    };

    // On the refresh's connection, with the listing of the databases (a stored result: it is
    // read once here and rewound). `readers` is how many may read at once (1: none).
    CatalogueReads(MYSQL* connection, MYSQL_RES* databases, int readers);
    ~CatalogueReads();
    CatalogueReads(const CatalogueReads&) = delete;
    CatalogueReads& operator=(const CatalogueReads&) = delete;

    // The next database's listing; `database` is its name, as the listing of the databases
    // gives it.
    Listing List(const std::string& database);
    // The outcome of the last listing's next table.
    TableRead Read(const std::string& table);
    // Makes the vanished-database check that a read refused as missing owes, when the reading
    // has not made it already.
    void Check(TableRead& read);
    // The last listing's remaining tables are not read (its database is gone).
    void SkipRestOfDatabase();
    // After the whole walk: the readers are closed and gone from the server.
    void Finish();

    bool UsesReaders() const { return m_readers != nullptr; }

private:
    using Key = std::pair<std::string, std::string>;  // database, table

    void ReadQuietTablesFirst();
    Listing ListNow(const std::string& database);
    void Schedule(Listing& listing);
    void StartReaders(std::size_t added, Listing& listing);
    void ListAhead();
    bool WantsListingAhead() const;
    TableRead ReadOnConnection(const std::string& database, const std::string& table,
                               bool checkNow);
    TableRead WaitForScheduled();
    void StopUsingReaders();
    void WaitUntilGone(const std::vector<unsigned long>& sessions);

    MYSQL* m_connection;
    std::vector<std::string> m_databases;
    std::size_t m_listed = 0;     // databases listed so far, in order
    std::deque<Listing> m_ahead;  // listed and not yet written
    std::map<std::string, std::vector<std::string>> m_quietListings;  // listed first
    std::map<Key, TableRead> m_kept;    // read on the refresh's connection before their turn
    std::string m_database;             // of the last listing given out
    std::vector<bool> m_readByReaders;  // of its tables
    std::size_t m_nextTable = 0;
    std::atomic<std::uint64_t> m_rows{0};  // of a table read on the refresh's connection
    bool m_connectionLost = false;         // in a listing: nothing more is listed
    std::unique_ptr<ReadSchedule> m_schedule;
    std::unique_ptr<TableReaders> m_readers;
    bool m_readersAwaited = false;
    std::size_t m_tablesScheduled = 0;
    int m_readersWanted = 1;
};
