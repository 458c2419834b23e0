// The rows of a process-list-shaped result: one numbered item per row and under it one
// "name:  value" line per column. Any result will do, which is how tests reach every rule.
#pragma once

#include <mysql.h>

class TreeBuilder;

// `afterEachRow` (when given) runs once a row is written: the caller's way of keeping the
// window alive through a long list, which leaves the writer knowing only the tree.
void AddProcessRows(TreeBuilder& tree, MYSQL_RES* result, int level, void (*afterEachRow)());
