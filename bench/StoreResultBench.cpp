// Reads every table of every database the way a whole-result reading would (one
// mysql_store_result per table) and reports the peak resident memory, for comparison with
// Show Info's streaming. Connects like the program: null host, user and socket.
//   store_result_bench
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ListedNames.h"
#include "ProcStatus.h"

int main() {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql_real_connect(mysql, nullptr, nullptr, nullptr, nullptr, 3306, nullptr, 0) ==
        nullptr) {
        std::fprintf(stderr, "store_result_bench: %s\n", mysql_error(mysql));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    unsigned long long rows = 0;
    for (const std::string& db : ListedNames(mysql_list_dbs(mysql, "%"))) {
        if (mysql_select_db(mysql, db.c_str()) != 0) {
            continue;
        }
        for (const std::string& table : ListedNames(mysql_list_tables(mysql, "%"))) {
            const std::string query = "SELECT * FROM " + QuotedName(table);
            if (mysql_query(mysql, query.c_str()) != 0) {
                continue;
            }
            if (MYSQL_RES* result = mysql_store_result(mysql)) {
                rows += mysql_num_rows(result);
                mysql_free_result(result);
            }
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("store_result_seconds %.3f rows %llu\n", took.count(), rows);
    std::printf("peak_rss_kib %ld\n", kvtest::StatusKiB("VmHWM"));
    mysql_close(mysql);
    return 0;
}
