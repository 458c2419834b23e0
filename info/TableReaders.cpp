#include "info/TableReaders.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>

#include <string>
#include <system_error>
#include <utility>

#include "info/LeftStatement.h"
#include "info/MySqlHandles.h"
#include "info/TableRead.h"
#include "platform/Wait.h"

namespace {

// Left to the window's thread beyond the readers' own: its waits make a descriptor or two of
// their own (platform/Wait.h), and a reader must never take their place.
constexpr int kSpareForTheWindow = 2;

// A reader's connection takes the table's database as its own first. One it cannot take
// (gone since it was listed, or no longer allowed) it asks for the table by its full name:
// the server then answers what the table's own statement gets on the refresh's connection,
// which took the database when it listed it, and the check tells a database that is gone.
TableRead ReadOne(MYSQL* connection, const ReadSchedule::Handout& handout, std::string& current) {
    const char* database = handout.database.c_str();
    const char* qualifier = nullptr;
    if (handout.database != current) {
        if (WaitingSelectDb(connection, database) == 0) {
            current = handout.database;
        } else if (ConnectionLost(connection)) {
            return TableRead::Failure(TableRead::Failed::select, connection->net.last_errno);
        } else {
            qualifier = database;
        }
    }
    TableRead read = ReadTable(connection, handout.table.c_str(), handout.rows, qualifier);
    if (NeedsDatabaseCheck(read)) {
        read.check = CheckDatabase(connection, database);
        read.checked = true;
        if (read.check.error == 0 && !read.check.gone) {
            current = handout.database;
        }
    }
    return read;
}

}  // namespace

TableReaders::TableReaders(ReadSchedule& schedule, int wanted, Connect connect)
    : m_schedule(schedule), m_connect(std::move(connect)) {
    if (!m_stop.valid()) {
        return;
    }
    for (int i = 0; i < wanted + kSpareForTheWindow; ++i) {
        Descriptor placeholder(fcntl(m_stop.Descriptor(), F_DUPFD_CLOEXEC, 0));
        if (!placeholder.valid()) {
            break;
        }
        m_room.push_back(std::move(placeholder));
    }
    m_room.resize(m_room.size() > kSpareForTheWindow ? m_room.size() - kSpareForTheWindow : 0);
}

TableReaders::~TableReaders() {
    const std::vector<unsigned long> cut = Stop();
    if (!cut.empty()) {
        KillStatementsInBackground(cut);
    }
}

int TableReaders::Room() const {
    return static_cast<int>(m_room.size());
}

// A reader that cannot have a thread is simply not there.
void TableReaders::Start(int count) {
    for (; count > 0 && !m_room.empty(); --count) {
        Descriptor placeholder = std::move(m_room.back());
        m_room.pop_back();
        auto reader = std::make_unique<Reader>();
        try {
            reader->thread =
                std::thread(&TableReaders::Run, this, std::ref(*reader), std::move(placeholder));
        } catch (const std::system_error&) {
            continue;
        }
        m_readers.push_back(std::move(reader));
    }
}

int TableReaders::WaitForFirst() {
    while (m_connected == 0 && m_failed < Started()) {
        if (!(WaitForDescriptor(m_schedule.ReadyDescriptor(), POLLIN) & POLLIN)) {
            break;  // left
        }
        m_schedule.Drain();
    }
    return m_connected;
}

// Nothing waits to be read by then, but a reader may still be connecting, or reading a table
// passed over meanwhile (a slow view of a database that went): it is cut like any other, so
// the window never waits for it.
std::vector<unsigned long> TableReaders::Close() {
    std::vector<unsigned long> sessions;
    const std::vector<unsigned long> cut = Stop(&sessions);
    if (!cut.empty()) {
        KillStatementsInBackground(cut);
    }
    return sessions;
}

std::vector<unsigned long> TableReaders::Stop(std::vector<unsigned long>* sessions) {
    m_stop.Request();
    m_schedule.Stop();
    std::vector<unsigned long> cut;
    for (const std::unique_ptr<Reader>& reader : m_readers) {
        if (reader->thread.joinable()) {
            reader->thread.join();
        }
        if (reader->session == 0) {
            continue;
        }
        if (sessions != nullptr) {
            sessions->push_back(reader->session);
        }
        if (reader->underWay) {
            cut.push_back(reader->session);
        }
    }
    m_readers.clear();
    return cut;
}

void TableReaders::Run(Reader& reader, Descriptor placeholder) {
    pthread_setname_np(pthread_self(), "kv-reader");  // for a look at the process from outside
    mysql_thread_init();
    {
        const WaitsOffTheWindow waits(m_stop);
        placeholder.Reset();  // the connection's socket takes its place
        const ConnectionPtr connection(mysql_init(nullptr));
        if (connection && m_connect(connection.get())) {
            reader.session = mysql_thread_id(connection.get());
            ++m_connected;
            m_schedule.Notify();
            ReadHandedOut(reader, connection.get());
        } else {
            ++m_failed;
            m_schedule.Notify();
        }
    }
    mysql_thread_end();
}

// A read cut short by the stop keeps its statement marked as under way; a lost connection
// reads nothing more.
void TableReaders::ReadHandedOut(Reader& reader, MYSQL* connection) {
    std::string current;
    while (const std::optional<ReadSchedule::Handout> handout = m_schedule.HandOut()) {
        reader.underWay = true;
        TableRead read = ReadOne(connection, *handout, current);
        if (m_stop.Requested()) {
            return;
        }
        reader.underWay = false;
        const bool lost = read.Lost();
        m_schedule.Done(handout->ticket, std::move(read));
        if (lost) {
            return;
        }
    }
}
