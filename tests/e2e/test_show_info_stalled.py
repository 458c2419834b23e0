"""The server stops (SIGSTOP) while Show Info streams a large table. Meanwhile the window,
minimised and restored, is painted again; a press of Show Info through the accessibility bus,
F1 and a SIGTERM start nothing inside the refresh. Once the server goes on (SIGCONT) the
refresh finishes with one connection and one tree, and only then is the end of the session
asked about."""

import os
import signal
import subprocess
import time

import accessibility
import harness
from desktop import E2EError, wait_until
from korvander import CONFIRM_STOP, SHOW_INFO

DB = "a_stall"  # listed first, so the refresh reaches its tables at once
SMALL_TABLES = 60
BIG_ROWS = 150000  # about 150 MiB: far more than a socket holds, and a second or more to read
BIG_QUERY = "SELECT * FROM `big`"
CELL = "table cell"
ROOTS = ("MySQL Databases", "MySQL Processes", "MySQL Status")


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
        return int(self.rows("SHOW GLOBAL STATUS LIKE 'Connections'")[0][1])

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


def count(a11y, role, text):
    return sum(1 for node in accessibility.nodes(a11y) if node.role == role and node.says() == text)


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()

    client = Client(server.socket)
    make_tables(client)
    painted = scenario.brightness(app.window, "before")
    before = client.connections()

    app.click(SHOW_INFO)
    wait_until("the refresh to stream the big table",
               lambda: client.rows("SELECT ID FROM information_schema.PROCESSLIST "
                                   f"WHERE INFO = '{BIG_QUERY}'"), 30)
    pid = server.pid()
    os.kill(pid, signal.SIGSTOP)
    try:
        scenario.passed("the server is stopped in the middle of the big table")
        scenario.desktop.xdotool("windowminimize", "--sync", str(app.window))
        wait_until("the window to be minimised", lambda: scenario.desktop.is_iconic(app.window), 10)
        scenario.desktop.restore(app.window)
        wait_until("the window to be shown again",
                   lambda: not scenario.desktop.is_iconic(app.window), 10)
        time.sleep(1)
        stalled = scenario.brightness(app.window, "stalled")
        scenario.check(stalled > 0.5 and abs(stalled - painted) < 0.15,
                       f"shown again while the server is stopped, the window is painted "
                       f"(mean grey {stalled:.3f}, {painted:.3f} before)")

        button = accessibility.find(a11y, "push button", lambda text: text == "Show Info",
                                    "'Show Info'")
        button.accessible.queryAction().doAction(0)
        scenario.desktop.press(app.window, "F1")
        os.kill(app.process.pid, signal.SIGTERM)
        time.sleep(1.5)
        scenario.check(app.process.poll() is None, "Korvander still runs after the SIGTERM")
        scenario.check(len(scenario.desktop.visible_windows("Korvander")) == 1,
                       "neither help nor a box opened during the refresh")
    finally:
        os.kill(pid, signal.SIGCONT)

    # The question of the SIGTERM comes once the refresh has ended, with its tree whole.
    accessibility.wait_for_text(a11y, "label", lambda text: text == CONFIRM_STOP,
                                "asking whether to stop the server", 60)
    for root in ROOTS:
        scenario.check(count(a11y, CELL, root) == 1, f"{root!r} is in the tree once")
    scenario.screenshot("asked-after-refresh")
    cancel = accessibility.find(a11y, "push button", lambda text: text == "Cancel", "'Cancel'")
    cancel.accessible.queryAction().doAction(0)
    wait_until("the question to close", lambda: count(a11y, "label", CONFIRM_STOP) == 0, 15)
    scenario.check(app.process.poll() is None, "Cancel keeps Korvander running")
    connections = client.connections() - before
    scenario.check(connections == 1, f"the refresh made one connection to the server, "
                                     f"not {connections}")

    # The stalled database: every table once, the big one with all its rows.
    for name in ("MySQL Databases", DB):
        node = accessibility.find(a11y, CELL, lambda text, name=name: text == name, repr(name))
        scenario.open_row(a11y, node, "Right")
    accessibility.find(a11y, CELL, lambda text: text == f"t{SMALL_TABLES - 1:03d}",
                       "the last small table")
    cells = [node.says() for node in accessibility.nodes(a11y) if node.role == CELL]
    tables = ["big"] + [f"t{i:03d}" for i in range(SMALL_TABLES)]
    scenario.check(all(cells.count(table) == 1 for table in tables),
                   f"each of the {len(tables)} tables of {DB} is listed once")
    scenario.screenshot("tree")

    # F1 works again once nothing runs: it was dropped, not disabled.
    scenario.desktop.press(app.window, "F1")
    wait_until("help to open", lambda: len(scenario.desktop.visible_windows("Korvander")) == 2, 15)
    scenario.passed("F1 after the refresh opens help")
    client.close()
    app.process.kill()
    app.process.wait(10)


if __name__ == "__main__":
    harness.run("show_info_stalled", body)
