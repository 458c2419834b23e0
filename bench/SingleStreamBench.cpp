// The single stream: the least a client can do to learn what Show Info shows of the databases,
// over one blocking connection, one table after another: every database selected and its
// tables listed, every table streamed whole (mysql_use_result), its rows counted and its
// greatest widths taken. It connects as the program does (null host, user and socket).
//   single_stream_bench [OUT]
// OUT, when given, receives the databases' branch as the tree shows it (one line per item,
// indented by depth), for comparing Show Info's output with; the figures go to stdout.
#include <inttypes.h>
#include <mysql.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ListedNames.h"
#include "ProcStatus.h"

namespace {

bool SameName(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(*a) != lower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// The table's lines as the tree writes them; nothing for a table that could not be read.
void Table(MYSQL* mysql, const std::string& table, std::FILE* out, std::uint64_t* totalRows) {
    const std::string query = "SELECT * FROM " + QuotedName(table);
    if (mysql_real_query(mysql, query.data(), query.size()) != 0) {
        return;
    }
    MYSQL_RES* result = mysql_use_result(mysql);
    if (result == nullptr) {
        return;
    }
    const unsigned int columns = mysql_num_fields(result);
    std::vector<unsigned long> widest(columns, 0);
    std::uint64_t rows = 0;
    while (mysql_fetch_row(result) != nullptr) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i) {
            widest[i] = lengths[i] > widest[i] ? lengths[i] : widest[i];
        }
        ++rows;
    }
    if (mysql_errno(mysql) == 0) {
        *totalRows += rows;
        if (out != nullptr) {
            std::fprintf(out, "      %" PRIu64 " rows\n", rows);
            for (unsigned int i = 0; const MYSQL_FIELD* field = mysql_fetch_field(result); ++i) {
                std::fprintf(
                    out,
                    "      %s: def: %s, type: 0x%X, len: %lu (mx: %lu), flags: 0x%X, dec: %d%s%s\n",
                    field->name, field->def != nullptr ? field->def : "(null)",
                    static_cast<unsigned int>(field->type), field->length, widest[i], field->flags,
                    static_cast<int>(field->decimals),
                    SameName(field->table, table.c_str()) ? "" : " table: ",
                    SameName(field->table, table.c_str()) ? "" : field->table);
            }
        }
    }
    mysql_free_result(result);
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : nullptr;
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql_real_connect(mysql, nullptr, nullptr, nullptr, nullptr, 3306, nullptr, 0) ==
        nullptr) {
        std::fprintf(stderr, "single_stream_bench: %s\n", mysql_error(mysql));
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t rows = 0;
    std::size_t tables = 0;
    for (const std::string& db : ListedNames(mysql_list_dbs(mysql, "%"))) {
        if (out != nullptr) {
            std::fprintf(out, "  %s\n", db.c_str());
        }
        if (mysql_select_db(mysql, db.c_str()) != 0) {
            continue;
        }
        for (const std::string& table : ListedNames(mysql_list_tables(mysql, "%"))) {
            if (out != nullptr) {
                std::fprintf(out, "    %s\n", table.c_str());
            }
            Table(mysql, table, out, &rows);
            ++tables;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("stream_seconds %.3f tables %zu rows %" PRIu64 "\n", took.count(), tables, rows);
    std::printf("stream_cpu_seconds %.3f\n", Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    std::printf("peak_rss_kib %ld\n", kvtest::StatusKiB("VmHWM"));
    mysql_close(mysql);
    if (out != nullptr) {
        std::fclose(out);
    }
    return 0;
}
