"""Another session drops a database of a few hundred tables while Show Info reads it. One box
names the table the drop met; once it is answered the refresh skips the rest of that database
and ends with the whole tree, with no further box."""

import os
import signal

import accessibility
import harness
from desktop import E2EError, run, wait_until
from korvander import SHOW_INFO
from session import wait_for_box
from stalled import Client

DB = "kv_vanishing"
TABLES = 300
# A view listed among the tables, whose read waits at a gate (a user lock that the test holds):
# the refresh is caught reading it. Korvander is then held (SIGSTOP), the gate opened and the
# database dropped, so that the refresh meets a database that is gone rather than one still
# being dropped, whose tables would make it wait and give up on a lock, whatever the machine's
# speed.
SLOW = "vt_100_slow"
SLOW_QUERY = f"SELECT * FROM `{SLOW}`"
GATE = "kv_e2e_vanishing_gate"
CELL = "table cell"
ROOTS = ("MySQL Databases", "MySQL Processes", "MySQL Status")


def client(server, sql):
    return ["mariadb", "--no-defaults", f"--socket={server.socket}", "-u", "root", "--batch",
            "--skip-column-names", "-e", sql]


def make_tables(server):
    statements = [f"CREATE DATABASE {DB}",
                  f"CREATE VIEW {DB}.{SLOW} AS SELECT GET_LOCK('{GATE}', 3600) AS s"]
    statements += [f"CREATE TABLE {DB}.vt_{i:03d} (a INT) ENGINE=MyISAM" for i in range(TABLES)]
    run(client(server, "; ".join(statements)), timeout=60)


def missing_table_box(table):
    return (f"Error when Couldn't execute \u2068SELECT * FROM `{table}`\u2069 on the server !\n"
            " from AddTableInfoToTree: Unknown error 1146 (0x47A)")


def table_after_slow_view(scenario, server):
    """The table the refresh asks for after the view, in the server's own listing order."""
    listed = run(client(server, f"SHOW TABLES FROM {DB}")).split()
    after = listed[listed.index(SLOW) + 1:]
    scenario.check(len(after) >= 100, f"{len(after)} tables are listed after the slow view")
    return after[0]


def reading_slow_view(session):
    return session.rows("SELECT ID FROM information_schema.PROCESSLIST "
                        f"WHERE INFO = '{SLOW_QUERY}' AND STATE = 'User lock'")


def count(a11y, role, predicate):
    return sum(1 for node in accessibility.nodes(a11y)
               if node.role == role and predicate(node.says()))


def body(scenario):
    # One processor: Korvander reads each table on its own connection when it writes it, so
    # the drop meets the table after the view (readers of its own would be past it). The
    # program and the demo server it starts keep the one processor.
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    server, app, a11y = scenario.korvander_running_the_demo_server()
    make_tables(server)
    met = table_after_slow_view(scenario, server)

    gate = Client(server.socket)
    gate.rows(f"SELECT GET_LOCK('{GATE}', 0)")
    app.click(SHOW_INFO)
    wait_until("the refresh to wait at the slow view's gate", lambda: reading_slow_view(gate), 60)
    os.kill(app.process.pid, signal.SIGSTOP)
    try:
        gate.rows(f"SELECT RELEASE_LOCK('{GATE}')")  # the view's statement ends on the server
        run(client(server, f"DROP DATABASE {DB}"), timeout=60)
    finally:
        os.kill(app.process.pid, signal.SIGCONT)
    gate.close()
    scenario.passed(f"{DB} is dropped while the refresh reads it")

    box = wait_for_box(scenario, app.window, "the box for the dropped database", 30)
    accessibility.find(a11y, "label", lambda text: text == missing_table_box(met),
                       f"saying that {met} is missing")
    scenario.passed(f"the box says that {met}, the table after the view, is missing")
    scenario.screenshot("box")
    scenario.desktop.press(box, "Return")

    outcome = wait_until(
        "the refresh to end or another box",
        lambda: "box" if scenario.other_windows(app.window) else
        ("ended" if count(a11y, CELL, lambda text: text == ROOTS[-1]) else None), 30)
    if outcome == "box":
        labels = [node.says() for node in accessibility.nodes(a11y) if node.role == "label"]
        scenario.screenshot("second-box")
        raise E2EError(f"a second box after the one for the dropped database: {labels}")
    for root in ROOTS:
        scenario.check(count(a11y, CELL, lambda text, root=root: text == root) == 1,
                       f"{root!r} is in the tree once")
    scenario.check(not scenario.other_windows(app.window), "one box in all")
    scenario.screenshot("tree")

if __name__ == "__main__":
    harness.run("show_info_vanishing_db", body)
