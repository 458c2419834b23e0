"""A demo server that stops answering in the middle of a row: a database listed first, with a
table far larger than a socket holds, read by Show Info while the server is stopped (SIGSTOP).
A client session kept open polls the server without adding connections of its own.

The table is a view whose rows wait at a gate, a user lock that the client session holds, a
little way into the stream: the refresh is caught there however fast or slow the machine
streams the rest, and the gate opens once the server goes on."""

import os
import signal
import subprocess

from desktop import E2EError, run, wait_until
from korvander import SHOW_INFO

DB = "a_stall"  # listed first, so the refresh reaches its tables at once
SMALL_TABLES = 60
BIG_ROWS = 150000  # about 150 MiB: far more than a socket holds, and a second or more to read
BIG_QUERY = "SELECT * FROM `big`"
GATE = "kv_e2e_gate"
GATE_ROW = 2000  # some 2 MiB in: more than a socket holds
CELL = "table cell"  # Qt shows a tree view to the accessibility bus as a flat table of cells


class Client:
    """One session of the command-line client, kept open, so that polling the server is quick
    and adds no connections of its own."""

    def __init__(self, socket):
        self.process = subprocess.Popen(
            ["mariadb", "--no-defaults", f"--socket={socket}", "-u", "root", "--batch",
             "--skip-column-names", "--unbuffered"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def rows(self, sql):
        self.process.stdin.write(f"{sql};\nSELECT '--end--';\n")
        self.process.stdin.flush()
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise E2EError(f"the client ended while running {sql!r}: {lines}")
            if line.strip() == "--end--":
                return lines
            lines.append(line.rstrip("\n").split("\t"))

    def connections(self):
        """How many connections the server has taken since it started."""
        return int(self.rows("SHOW GLOBAL STATUS LIKE 'Connections'")[0][1])

    def process_lists(self):
        """How many times the server was asked for its process list: once per refresh."""
        return int(self.rows("SHOW GLOBAL STATUS LIKE 'Com_show_processlist'")[0][1])

    def sessions_in_db(self):
        """The server's sessions that use the stalled database, other than this one."""
        return self.rows("SELECT ID FROM information_schema.PROCESSLIST "
                         f"WHERE DB = '{DB}' AND ID <> CONNECTION_ID()")

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


def make_tables(client):
    """The stalled database; its gate is closed before each Show Info that stops in it."""
    statements = [f"CREATE DATABASE {DB}",
                  f"CREATE VIEW {DB}.big AS SELECT seq AS id, REPEAT('a', 250) AS a, "
                  "REPEAT('b', 250) AS b, REPEAT('c', 250) AS c, REPEAT('d', 250) AS d, "
                  f"IF(seq = {GATE_ROW}, GET_LOCK('{GATE}', 3600), 0) AS gate "
                  f"FROM {DB}.seq_1_to_{BIG_ROWS}"]
    statements += [f"CREATE TABLE {DB}.t{i:03d} (v INT) ENGINE=MyISAM"
                   for i in range(SMALL_TABLES)]
    client.rows("; ".join(statements))


def unread_bytes(pid):
    """What the connections of a process have sent and their readers have not read yet
    (the send queue of a connected Unix socket; a listening one shows its backlog there)."""
    lines = run(["ss", "--unix", "--processes", "--no-header", "state", "connected"])
    # Netid, state, Recv-Q, Send-Q, ...
    return sum(int(line.split()[3]) for line in lines.splitlines() if f"pid={pid}," in line)


def stop_in_big_table(app, client, server):
    """Presses Show Info with the gate closed, waits until the refresh's stream of the big table
    has reached the gate, then stops the server, and returns once the refresh has read all that
    the server had sent: it then waits for rows that do not come. Returns the server's pid for
    go_on."""
    # The refresh of an earlier stop holds the gate until its connection ends.
    closed = client.rows(f"SELECT GET_LOCK('{GATE}', 60)")
    if closed != [["1"]]:
        raise E2EError(f"the gate could not be closed: {closed}")
    app.click(SHOW_INFO)
    wait_until("the refresh's stream of the big table to reach the gate",
               lambda: client.rows("SELECT ID FROM information_schema.PROCESSLIST "
                                   f"WHERE INFO = '{BIG_QUERY}' AND STATE = 'User lock'"), 60)
    pid = server.pid()
    os.kill(pid, signal.SIGSTOP)
    try:
        wait_until("the refresh to read all that the stopped server had sent",
                   lambda: unread_bytes(pid) == 0, 30)
    except BaseException:
        go_on(client, pid)
        raise
    return pid


def go_on(client, pid):
    """Lets the stopped server go on and opens the gate: a refresh still there streams on."""
    os.kill(pid, signal.SIGCONT)
    client.rows(f"SELECT RELEASE_LOCK('{GATE}')")

