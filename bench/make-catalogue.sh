#!/usr/bin/env bash
# Makes the benchmark catalogue through the server itself (the Sequence engine generates the
# rows): DATABASES x TABLES small tables of a few hundred rows and 5 to 20 columns, made once,
# and one large table bench_big.big with exactly BIG_ROWS rows of about 1 KiB each.
#   make-catalogue.sh BIG_ROWS       (the server is the one MYSQL_UNIX_PORT names)
set -euo pipefail

big_rows=${1:?usage: make-catalogue.sh BIG_ROWS}
databases=${DATABASES:-20}
tables=${TABLES:-50}
sql() { mysql --no-defaults --socket="$MYSQL_UNIX_PORT" --user=root --batch --skip-column-names "$@"; }

column_type() {
    case $(($1 % 6)) in
        0) echo "INT" ;;
        1) echo "VARCHAR(40)" ;;
        2) echo "DECIMAL(10,2)" ;;
        3) echo "DATETIME" ;;
        4) echo "TEXT" ;;
        5) echo "DOUBLE" ;;
    esac
}

column_value() {
    case $(($1 % 6)) in
        0) echo "seq * $2" ;;
        1) echo "CONCAT('value ', seq, ' of ', $2)" ;;
        2) echo "seq / 7" ;;
        3) echo "TIMESTAMP'2020-01-01 00:00:00' + INTERVAL seq MINUTE" ;;
        4) echo "REPEAT('t', seq % 60)" ;;
        5) echo "seq * 0.5" ;;
    esac
}

small_table() {
    local db=$1 table=$2 n=$(($1 * tables + $2))
    local columns=$((5 + n % 16)) rows=$((200 + n * 37 % 300))
    local definition="id INT PRIMARY KEY" values="seq"
    for ((c = 1; c < columns; c++)); do
        definition+=", c$c $(column_type "$c")"
        values+=", $(column_value "$c" "$n")"
    done
    echo "CREATE TABLE bench_$db.t$table ($definition);"
    echo "INSERT INTO bench_$db.t$table SELECT $values FROM bench_$db.seq_1_to_$rows;"
}

if [[ $(sql -e "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE 'bench\\_%' AND SCHEMA_NAME <> 'bench_big'") != "$databases" ]]; then
    echo "make-catalogue: $databases databases of $tables tables" >&2
    for ((d = 0; d < databases; d++)); do
        echo "DROP DATABASE IF EXISTS bench_$d; CREATE DATABASE bench_$d;"
        for ((t = 0; t < tables; t++)); do
            small_table "$d" "$t"
        done
    done | sql
fi

# Fixed-width rows, so the size follows the row count: 4 x 255 bytes and an id.
sql -e "CREATE DATABASE IF NOT EXISTS bench_big;
        CREATE TABLE IF NOT EXISTS bench_big.big (id INT PRIMARY KEY, a CHAR(255), b CHAR(255),
            c CHAR(255), d CHAR(255)) ENGINE=MyISAM ROW_FORMAT=FIXED CHARACTER SET latin1"
if [[ $(sql -e "SELECT COUNT(*) FROM bench_big.big") != "$big_rows" ]]; then
    echo "make-catalogue: bench_big.big with $big_rows rows" >&2
    sql -e "TRUNCATE TABLE bench_big.big;
            INSERT INTO bench_big.big SELECT seq, LPAD(seq, 255, 'abcdefghij'),
                LPAD(seq * 3, 255, 'klmnopqrst'), LPAD(seq * 7, 255, 'uvwxyz'),
                LPAD(seq * 11, 255, '0123456789') FROM bench_big.seq_1_to_$big_rows"
fi
sql -e "SELECT CONCAT('large table: ', ROUND(DATA_LENGTH / 1048576), ' MiB, ', TABLE_ROWS, ' rows')
        FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'bench_big' AND TABLE_NAME = 'big'"
