"""A demo server that stops answering in the middle of a row: a database listed first, with a
table far larger than a socket holds, read by Show Info while the server is stopped (SIGSTOP).
A client session kept open polls the server without adding connections of its own."""

import os
import signal
import subprocess

from desktop import E2EError, wait_until

DB = "a_stall"  # listed first, so the refresh reaches its tables at once
SMALL_TABLES = 60
BIG_ROWS = 150000  # about 150 MiB: far more than a socket holds, and a second or more to read
BIG_QUERY = "SELECT * FROM `big`"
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
    statements = [f"CREATE DATABASE {DB}",
                  f"CREATE TABLE {DB}.big (id INT, a CHAR(250), b CHAR(250), c CHAR(250), "
                  "d CHAR(250)) ENGINE=MyISAM",
                  f"INSERT INTO {DB}.big SELECT seq, REPEAT('a', 250), REPEAT('b', 250), "
                  f"REPEAT('c', 250), REPEAT('d', 250) FROM {DB}.seq_1_to_{BIG_ROWS}"]
    statements += [f"CREATE TABLE {DB}.t{i:03d} (v INT) ENGINE=MyISAM"
                   for i in range(SMALL_TABLES)]
    client.rows("; ".join(statements))


def stop_in_big_table(client, server):
    """Waits until the refresh streams the big table, then stops the server; returns its pid
    for the SIGCONT."""
    wait_until("the refresh to stream the big table",
               lambda: client.rows("SELECT ID FROM information_schema.PROCESSLIST "
                                   f"WHERE INFO = '{BIG_QUERY}'"), 30)
    pid = server.pid()
    os.kill(pid, signal.SIGSTOP)
    return pid

