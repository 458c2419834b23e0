#include "info/QuietTables.h"

#include <algorithm>
#include <iterator>

#include "info/TableText.h"

namespace {

constexpr std::string_view kInformationSchema = "information_schema";
constexpr std::string_view kPerformanceSchema = "performance_schema";
constexpr std::string_view kSys = "sys";

// Connections, threads and their transactions and locks, or the reading session itself.
constexpr std::string_view kQuietInformationTables[] = {
    "CLIENT_STATISTICS",
    "GLOBAL_STATUS",  // Threads_connected and the like
    "INNODB_LOCKS",      "INNODB_LOCK_WAITS",  "INNODB_TRX",         "METADATA_LOCK_INFO",
    "OPTIMIZER_TRACE",   "PROCESSLIST",        "PROFILING",          "SESSION_STATUS",
    "SESSION_VARIABLES", "THREAD_POOL_GROUPS", "THREAD_POOL_QUEUES", "THREAD_POOL_STATS",
    "THREAD_POOL_WAITS", "USER_STATISTICS",    "USER_VARIABLES",
};

// Views of sys that read neither performance_schema nor the tables above, nor another view
// that does.
constexpr std::string_view kBusySysViews[] = {
    "innodb_buffer_stats_by_schema",
    "innodb_buffer_stats_by_table",
    "schema_auto_increment_columns",
    "schema_object_overview",
    "schema_redundant_indexes",
    "sys_config",
    "version",
    "x$innodb_buffer_stats_by_schema",
    "x$innodb_buffer_stats_by_table",
    "x$schema_flattened_keys",
};

// The server names these with letters of either case, as the file system holds them.
bool Among(std::string_view name, const auto& names) {
    return std::any_of(std::begin(names), std::end(names),
                       [name](std::string_view listed) { return SameTableName(name, listed); });
}

}  // namespace

bool HoldsQuietTables(std::string_view database) {
    return SameTableName(database, kInformationSchema) ||
           SameTableName(database, kPerformanceSchema) || SameTableName(database, kSys);
}

bool IsQuietTable(std::string_view database, std::string_view table) {
    if (SameTableName(database, kInformationSchema)) {
        return Among(table, kQuietInformationTables);
    }
    if (SameTableName(database, kPerformanceSchema)) {
        return true;
    }
    return SameTableName(database, kSys) && !Among(table, kBusySysViews);
}
