// The rows of a process-list-shaped result: one numbered item per row and under it one
// "name:  value" line per column. Any result will do, which is how tests reach every rule.
#pragma once

#include <mysql.h>

class TreeBuilder;

void AddProcessRows(TreeBuilder& tree, MYSQL_RES* result, int level);
