#include "Gate.h"

#include <gtest/gtest.h>

#include "Catalogue.h"
#include "ServerConnection.h"

namespace {

std::string LockName(const std::string& view) {
    return "kv_gate_" + view;
}

// One value of one row; empty for none (or a null).
std::string Value(MYSQL* connection, const std::string& query) {
    const ResultPtr rows = Select(connection, query);
    const MYSQL_ROW row = rows ? mysql_fetch_row(rows.get()) : nullptr;
    return row != nullptr && row[0] != nullptr ? row[0] : "";
}

}  // namespace

Gate::Gate(const kvtest::TestServer& server) : m_server(server), m_holder(Connect(server)) {}

Gate::~Gate() {
    Open();
}

bool Gate::Hold(const std::string& view) {
    return m_holder &&
           Value(m_holder.get(), "SELECT GET_LOCK('" + LockName(view) + "', 60)") == "1";
}

void Gate::AddView(const std::string& db, const std::string& view) {
    EXPECT_TRUE(Hold(view)) << "the gate for " << view << " could not be shut";
    m_server.Execute("CREATE VIEW " + catalogue::Quote(db) + "." + catalogue::Quote(view) +
                     " AS SELECT GET_LOCK('" + LockName(view) + "', 3600) AS g");
    m_views.push_back(view);
}

void Gate::Open() {
    if (m_holder) {
        Value(m_holder.get(), "SELECT RELEASE_ALL_LOCKS()");
    }
}

void Gate::Shut() {
    for (const std::string& view : m_views) {
        EXPECT_TRUE(Hold(view)) << "the gate for " << view << " could not be shut again";
    }
}

int Gate::Waiting() const {
    int waiting = 0;
    for (const std::string& view : m_views) {
        waiting += SessionReading(view).empty() ? 0 : 1;
    }
    return waiting;
}

std::string Gate::SessionReading(const std::string& view) const {
    if (!m_holder) {
        return "";
    }
    return Value(m_holder.get(),
                 "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO = "
                 "'SELECT * FROM " +
                     catalogue::Quote(view) + "'");
}
