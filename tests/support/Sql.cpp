#include "Sql.h"

#include <stdexcept>

#include "info/MySqlHandles.h"

namespace kvtest {
namespace {

// Returns a null connection and the reason when the login fails.
ConnectionPtr Connect(const std::string& socket, unsigned long flags, std::string& error) {
    ConnectionPtr mysql(mysql_init(nullptr));
    if (!mysql) {
        error = "mysql_init failed";
        return nullptr;
    }
    unsigned int timeout = 5;
    mysql_options(mysql.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    if (!mysql_real_connect(mysql.get(), nullptr, "root", "", nullptr, 0, socket.c_str(), flags)) {
        error = mysql_error(mysql.get());
        return nullptr;
    }
    return mysql;
}

ConnectionPtr ConnectOrThrow(const std::string& socket, unsigned long flags) {
    std::string error;
    ConnectionPtr mysql = Connect(socket, flags, error);
    if (!mysql) {
        throw std::runtime_error("cannot log in as root through " + socket + ": " + error);
    }
    return mysql;
}

[[noreturn]] void ThrowSqlError(MYSQL* mysql, const std::string& sql) {
    throw std::runtime_error("SQL failed: " + sql + ": " + mysql_error(mysql));
}

}  // namespace

bool CanConnect(const std::string& socket, std::string* error) {
    std::string reason;
    bool ok = Connect(socket, 0, reason) != nullptr;
    if (error) {
        *error = reason;
    }
    return ok;
}

void ExecuteSql(const std::string& socket, const std::string& sql) {
    ConnectionPtr mysql = ConnectOrThrow(socket, CLIENT_MULTI_STATEMENTS);
    if (mysql_query(mysql.get(), sql.c_str()) != 0) {
        ThrowSqlError(mysql.get(), sql);
    }
    // Every statement's result must be consumed; an error in a later one shows up here.
    int more = 0;
    do {
        ResultPtr discarded(mysql_store_result(mysql.get()));
        more = mysql_next_result(mysql.get());
        if (more > 0) {
            ThrowSqlError(mysql.get(), sql);
        }
    } while (more == 0);
}

std::vector<SqlRow> QuerySql(const std::string& socket, const std::string& sql) {
    ConnectionPtr mysql = ConnectOrThrow(socket, 0);
    if (mysql_query(mysql.get(), sql.c_str()) != 0) {
        ThrowSqlError(mysql.get(), sql);
    }
    ResultPtr result(mysql_store_result(mysql.get()));
    std::vector<SqlRow> rows;
    if (!result) {
        return rows;
    }
    const unsigned int columns = mysql_num_fields(result.get());
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        SqlRow values;
        for (unsigned int i = 0; i < columns; ++i) {
            values.push_back(row[i] ? std::optional<std::string>(std::string(row[i], lengths[i]))
                                    : std::nullopt);
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

}  // namespace kvtest
