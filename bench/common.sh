# What the bench scripts share, to be sourced: a benchmark's own MariaDB server, on a data
# directory kept between runs and reached only through its socket, and the figures' helpers.
# Before sourcing, set `data` (the folder) and `server_options` (more options for mariadbd,
# may be empty); MYSQL_UNIX_PORT is set here.
#   start_server      installs the data directory when missing, starts, waits for an answer
#   stop_server       clean shutdown (registered to run at exit)
#   client PROGRAM ARGS...   a client program on this server, as root, reading no option file
#   median, calc EXPR, field KEY (the value after KEY in `KEY value` lines), now
export MYSQL_UNIX_PORT=$data/sock
client() { "$1" --no-defaults --socket="$MYSQL_UNIX_PORT" --user=root "${@:2}"; }

server_pid=
start_server() {
    if client mysqladmin ping >/dev/null 2>&1; then
        echo "$0: a server already answers on $MYSQL_UNIX_PORT; is another run going?" >&2
        exit 1
    fi
    if [[ ! -d $data/data ]]; then
        mkdir -p "$data"
        mariadb-install-db --no-defaults --datadir="$data/data" \
            --auth-root-authentication-method=normal >"$data/install.log" 2>&1
    fi
    local options=(--no-defaults --datadir="$data/data" --socket="$MYSQL_UNIX_PORT"
        --skip-networking --pid-file="$data/pid" --log-error="$data/error.log" --tmpdir="$data"
        ${server_options:-})
    ((EUID == 0)) && options+=(--user=root)
    mariadbd "${options[@]}" &
    server_pid=$!
    for _ in $(seq 120); do
        client mysqladmin ping >/dev/null 2>&1 && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.5
    done
    if ! client mysqladmin ping >/dev/null 2>&1; then
        echo "$0: the server did not come up; see $data/error.log" >&2
        tail -n 20 "$data/error.log" >&2
        exit 1
    fi
    # The program logs in as the operating-system user.
    if ((EUID != 0)); then
        client mysql -e "CREATE USER IF NOT EXISTS '$(id -un)'@'localhost';
            GRANT ALL ON *.* TO '$(id -un)'@'localhost'"
    fi
}
stop_server() {
    if [[ -n $server_pid ]]; then
        client mysqladmin shutdown >/dev/null 2>&1 || kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
trap stop_server EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }
field() { awk -v key="$1" '$1 == key { print $2 }'; }
