#include "info/CatalogueReads.h"

#include <errmsg.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "info/MySqlHandles.h"
#include "info/QuietTables.h"
#include "info/RefreshConnection.h"
#include "info/RefreshProgress.h"
#include "info/WaitingCalls.h"
#include "platform/Command.h"
#include "platform/Wait.h"

namespace {

// A reader that cannot connect within this is not needed: the others, or the refresh's own
// connection, read instead.
constexpr unsigned int kReaderConnectTimeoutSeconds = 3;
// How far the listing runs ahead of the writing: enough to keep every reader busy across the
// end of a database, little enough to hold few names.
constexpr std::size_t kDatabasesAhead = 16;
constexpr std::size_t kTablesListedAhead = 4096;
// How long the end of the walk waits for closed readers to leave the server's process list;
// past it the refresh goes on (the server is slow to count them out, not gone).
constexpr auto kGoneWithin = std::chrono::seconds(5);
constexpr int kGonePollMs = 2;

bool ConnectReader(MYSQL* connection) {
    LimitRefreshWaits(connection, kReaderConnectTimeoutSeconds);
    if (ConnectToServer(connection) == nullptr) {
        return false;
    }
    LimitLockWaits(connection);
    return true;
}

std::vector<std::string> TableNames(MYSQL_RES* tables) {
    std::vector<std::string> names;
    names.reserve(mysql_num_rows(tables));
    while (const MYSQL_ROW row = mysql_fetch_row(tables)) {
        names.emplace_back(NameOrNull(row));
    }
    return names;
}

}  // namespace

CatalogueReads::CatalogueReads(MYSQL* connection, MYSQL_RES* databases, int readers)
    : m_connection(connection), m_readersWanted(readers) {
    while (const MYSQL_ROW row = mysql_fetch_row(databases)) {
        m_databases.emplace_back(NameOrNull(row));
    }
    mysql_data_seek(databases, 0);
    if (readers < 2) {
        return;
    }
    try {
        m_schedule = std::make_unique<ReadSchedule>();
    } catch (const std::system_error&) {
        return;
    }
    m_readers = std::make_unique<TableReaders>(*m_schedule, readers, &ConnectReader);
    if (m_readers->Room() == 0) {
        StopUsingReaders();
        return;
    }
    ReadQuietTablesFirst();
}

CatalogueReads::~CatalogueReads() {
    CurrentRefresh().rows = nullptr;
}

// Before the first reader connects. Their listings serve again when the walk reaches them.
void CatalogueReads::ReadQuietTablesFirst() {
    for (const std::string& database : m_databases) {
        if (!HoldsQuietTables(database)) {
            continue;
        }
        CurrentRefresh() = {database.c_str(), {}, nullptr};
        if (WaitingSelectDb(m_connection, database.c_str()) != 0) {
            if (ConnectionLost(m_connection)) {
                return;
            }
            continue;
        }
        const ResultPtr tables(WaitingListTables(m_connection, "%"));
        if (!tables) {
            if (ConnectionLost(m_connection)) {
                return;
            }
            continue;
        }
        const std::vector<std::string>& names = m_quietListings[database] =
            TableNames(tables.get());
        for (const std::string& table : names) {
            if (IsQuietTable(database, table)) {
                TableRead read = ReadOnConnection(database, table, true);
                const bool lost = read.Lost();
                m_kept.emplace(Key(database, table), std::move(read));
                if (lost) {
                    return;
                }
            }
        }
    }
}

CatalogueReads::Listing CatalogueReads::List(const std::string& database) {
    Listing listing;
    if (!m_ahead.empty()) {
        listing = std::move(m_ahead.front());
        m_ahead.pop_front();
    } else {
        listing = ListNow(m_listed < m_databases.size() ? m_databases[m_listed] : database);
        ++m_listed;
        Schedule(listing);
    }
    m_database = listing.database;
    m_readByReaders = listing.readByReaders;
    m_nextTable = 0;
    return listing;
}

CatalogueReads::Listing CatalogueReads::ListNow(const std::string& database) {
    Listing listing;
    listing.database = database;
    if (WaitingSelectDb(m_connection, database.c_str()) != 0) {
        listing.failed = Listing::Failed::select;
        listing.error = mysql_errno(m_connection);
        m_connectionLost = ConnectionLost(m_connection);
        return listing;
    }
    const auto quiet = m_quietListings.find(database);
    if (UsesReaders() && quiet != m_quietListings.end()) {
        listing.tables = quiet->second;
        return listing;
    }
    const ResultPtr tables(WaitingListTables(m_connection, "%"));
    if (!tables) {
        listing.failed = Listing::Failed::list;
        listing.error = mysql_errno(m_connection);
        m_connectionLost = ConnectionLost(m_connection);
        return listing;
    }
    listing.tables = TableNames(tables.get());
    return listing;
}

// Right after its listing, while the database is the refresh connection's own: a quiet table
// that was not read first (it came since) is read on that connection now.
void CatalogueReads::Schedule(Listing& listing) {
    listing.readByReaders.assign(listing.tables.size(), false);
    if (!UsesReaders() || listing.failed != Listing::Failed::nothing) {
        return;
    }
    std::size_t added = 0;
    for (std::size_t i = 0; i < listing.tables.size(); ++i) {
        const std::string& table = listing.tables[i];
        const Key key(listing.database, table);
        if (m_kept.count(key) != 0) {
            continue;
        }
        if (IsQuietTable(listing.database, table)) {
            const RefreshProgress progress = CurrentRefresh();
            m_kept.emplace(key, ReadOnConnection(listing.database, table, true));
            CurrentRefresh() = progress;
            continue;
        }
        m_schedule->Add(listing.database, table);
        listing.readByReaders[i] = true;
        ++added;
    }
    StartReaders(added, listing);
}

// As many as there is work and room for. The first time, the walk waits for one to connect:
// when none can, the refresh's connection reads this listing's tables itself (it has just
// selected their database) and all that follow.
void CatalogueReads::StartReaders(std::size_t added, Listing& listing) {
    m_tablesScheduled += added;
    const auto wanted = static_cast<std::size_t>(m_readersWanted);
    const auto started = static_cast<std::size_t>(m_readers->Started());
    const std::size_t more = std::min(wanted, m_tablesScheduled) - std::min(wanted, started);
    m_readers->Start(static_cast<int>(more));
    if (m_readersAwaited || added == 0) {
        return;
    }
    m_readersAwaited = true;
    if (m_readers->WaitForFirst() == 0) {
        StopUsingReaders();
        listing.readByReaders.assign(listing.tables.size(), false);
    }
}

void CatalogueReads::StopUsingReaders() {
    m_readers.reset();
    m_schedule.reset();
}

bool CatalogueReads::WantsListingAhead() const {
    if (!UsesReaders() || !m_readersAwaited || m_connectionLost || LeaveRequested() ||
        m_listed >= m_databases.size() || m_ahead.size() >= kDatabasesAhead) {
        return false;
    }
    std::size_t tables = 0;
    for (const Listing& listing : m_ahead) {
        tables += listing.tables.size();
    }
    const std::size_t busy = 2 * static_cast<std::size_t>(m_readers->Started()) + 16;
    return tables < kTablesListedAhead && m_schedule->Unstarted() < busy;
}

void CatalogueReads::ListAhead() {
    while (WantsListingAhead()) {
        const RefreshProgress progress = CurrentRefresh();
        Listing listing = ListNow(m_databases[m_listed++]);
        Schedule(listing);
        m_ahead.push_back(std::move(listing));
        CurrentRefresh() = progress;
    }
}

TableRead CatalogueReads::Read(const std::string& table) {
    const std::size_t index = m_nextTable++;
    const auto kept = m_kept.find(Key(m_database, table));
    if (kept != m_kept.end()) {
        TableRead read = std::move(kept->second);
        m_kept.erase(kept);
        return read;
    }
    if (UsesReaders() && index < m_readByReaders.size() && m_readByReaders[index]) {
        return WaitForScheduled();
    }
    return ReadOnConnection(m_database, table, false);
}

// While it waits, the listing runs ahead: each finished table wakes the wait.
TableRead CatalogueReads::WaitForScheduled() {
    for (;;) {
        if (LeaveRequested()) {
            CurrentRefresh().rows = nullptr;
            // Lost, as a left wait is, so the walk ends; the leave shows no box.
            return TableRead::Failure(TableRead::Failed::result, CR_SERVER_LOST);
        }
        if (m_schedule->NextReady()) {
            CurrentRefresh().rows = nullptr;
            return m_schedule->Take();
        }
        CurrentRefresh().rows = m_schedule->NextRows();
        ListAhead();
        // Outcomes of later tables may keep the wait from ever running out.
        KeepWindowAlive();
        if (!m_schedule->NextReady() &&
            (WaitForDescriptor(m_schedule->ReadyDescriptor(), POLLIN) & POLLIN)) {
            m_schedule->Drain();
        }
    }
}

TableRead CatalogueReads::ReadOnConnection(const std::string& database, const std::string& table,
                                           bool checkNow) {
    RefreshProgress& progress = CurrentRefresh();
    progress.table = table.c_str();
    m_rows = 0;
    progress.rows = &m_rows;
    TableRead read = ReadTable(m_connection, table.c_str(), &m_rows);
    progress.rows = nullptr;
    if (checkNow && NeedsDatabaseCheck(read)) {
        read.check = CheckDatabase(m_connection, database.c_str());
        read.checked = true;
    }
    return read;
}

// The refresh's connection makes the check after the box: as on one connection, nothing is
// asked of the server while the box is open.
void CatalogueReads::Check(TableRead& read) {
    if (!read.checked && NeedsDatabaseCheck(read)) {
        read.check = CheckDatabase(m_connection, m_database.c_str());
        read.checked = true;
    }
}

void CatalogueReads::SkipRestOfDatabase() {
    if (UsesReaders()) {
        m_schedule->PassOver(m_database);
    }
    std::erase_if(m_kept, [this](const auto& kept) { return kept.first.first == m_database; });
    m_readByReaders.clear();
}

void CatalogueReads::Finish() {
    if (!UsesReaders()) {
        return;
    }
    const std::vector<unsigned long> sessions = m_readers->Close();
    StopUsingReaders();
    WaitUntilGone(sessions);
}

// A closed connection leaves the server's list a moment later, on the server's own time.
void CatalogueReads::WaitUntilGone(const std::vector<unsigned long>& sessions) {
    if (sessions.empty()) {
        return;
    }
    std::string query = "SELECT ID FROM information_schema.PROCESSLIST WHERE ID IN (";
    for (const unsigned long session : sessions) {
        query += std::to_string(session);
        query += ',';
    }
    query.back() = ')';
    const auto deadline = std::chrono::steady_clock::now() + kGoneWithin;
    while (!LeaveRequested() && std::chrono::steady_clock::now() < deadline) {
        if (WaitingQuery(m_connection, query.data(), query.size()) != 0) {
            return;
        }
        const ResultPtr rows(mysql_use_result(m_connection));
        if (!rows) {
            return;
        }
        bool listed = false;
        while (WaitingFetchRow(rows.get()) != nullptr) {
            listed = true;
        }
        if (!listed || mysql_errno(m_connection) != 0) {
            return;
        }
        WaitMilliseconds(kGonePollMs);
    }
}
