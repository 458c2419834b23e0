// The tables that must be read with no reader connection of ours on the server, so that they
// show what they would show if the refresh read over its one connection: those whose rows
// describe the server's connections and threads (a reader would be among them), and those that
// describe the session reading them (a reader would describe itself). The refresh's own
// connection reads them before any reader connects.
//
// In information_schema, a list of such tables. All of performance_schema, whose tables
// nearly all describe threads, accounts or their events (the rest are small). All of sys, whose
// views read performance_schema or the lists above, except a few that read neither (the
// buffer pool's pages and the schema objects): these are slow on a large catalogue, and a
// view added by a later server is quiet until it is known here.
#pragma once

#include <string_view>

bool HoldsQuietTables(std::string_view database);
bool IsQuietTable(std::string_view database, std::string_view table);
