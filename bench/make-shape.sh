#!/usr/bin/env bash
# Makes one of three catalogue shapes through the server that MYSQL_UNIX_PORT names (the
# Sequence engine generates the rows), for comparing Show Info with the single stream:
#   B  many real tables: 4 databases of 10 tables, 250,000 rows each, mixed column types
#   A  10 databases of 80 small tables (200 to 499 rows, 5 to 20 columns) and one table of
#      4,000,000 rows
#   C  many tiny tables: 10 databases of 1,000 tables of one row
#   make-shape.sh B|A|C        (made once: a server that holds the shape is left as it is)
set -euo pipefail

shape=${1:?usage: make-shape.sh B|A|C}
sql() { mysql --no-defaults --socket="$MYSQL_UNIX_PORT" --user=root --batch --skip-column-names "$@"; }

# Column types and value expressions of `seq`, for the table's c-th column.
column_type() {
    case $(($1 % 8)) in
        0) echo "INT" ;;
        1) echo "VARCHAR(40)" ;;
        2) echo "DECIMAL(12,2)" ;;
        3) echo "DATETIME" ;;
        4) echo "TEXT" ;;
        5) echo "DOUBLE" ;;
        6) echo "BIGINT UNSIGNED" ;;
        7) echo "DATE" ;;
    esac
}
column_value() {
    case $(($1 % 8)) in
        0) echo "seq * $2" ;;
        1) echo "CONCAT('value ', seq, ' of ', $2)" ;;
        2) echo "seq / 7" ;;
        3) echo "TIMESTAMP'2020-01-01 00:00:00' + INTERVAL seq MINUTE" ;;
        4) echo "REPEAT('t', seq % 60)" ;;
        5) echo "seq * 0.5" ;;
        6) echo "seq * 1000003" ;;
        7) echo "DATE'2000-01-01' + INTERVAL (seq % 9000) DAY" ;;
    esac
}

# table DB NAME COLUMNS ROWS
table() {
    local definition="id INT PRIMARY KEY" values="seq"
    for ((c = 1; c < $3; c++)); do
        definition+=", c$c $(column_type "$c")"
        values+=", $(column_value "$c" "$(($4 % 97))")"
    done
    echo "CREATE TABLE $1.$2 ($definition);"
    echo "INSERT INTO $1.$2 SELECT $values FROM $1.seq_1_to_$4;"
}

made() { [[ $(sql -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'shape_done'") == 1 ]]; }
if made; then
    exit 0
fi
echo "make-shape: $shape" >&2
case $shape in
    B)
        for d in 0 1 2 3; do
            echo "CREATE DATABASE shape_b$d;"
            for t in $(seq 0 9); do table "shape_b$d" "t$t" 9 250000; done
        done | sql
        ;;
    A)
        for d in $(seq 0 9); do
            echo "CREATE DATABASE shape_a$d;"
            for t in $(seq 0 79); do
                n=$((d * 80 + t))
                table "shape_a$d" "t$t" $((5 + n % 16)) $((200 + n * 37 % 300))
            done
        done | sql
        { echo "CREATE DATABASE shape_a_big;"; table shape_a_big big 6 4000000; } | sql
        ;;
    C)
        for d in $(seq 0 9); do
            echo "CREATE DATABASE shape_c$d;"
            for t in $(seq 0 999); do
                echo "CREATE TABLE shape_c$d.t$t (id INT PRIMARY KEY, v VARCHAR(20));"
                echo "INSERT INTO shape_c$d.t$t VALUES ($t, 'row of t$t');"
            done
        done | sql
        ;;
    *)
        echo "make-shape: no shape $shape" >&2
        exit 2
        ;;
esac
sql -e "CREATE DATABASE shape_done"
