"""Leaving Show Info while the server has stopped (SIGSTOP) in the middle of a large table.
Escape ends the refresh with the server still stopped: the window stays, answers (F1 opens
help), shows no box and keeps the part of the tree read so far, and the refresh's connection
is gone from the server once it goes on. The window manager's close (the close box's request) during
a refresh ends it too, then closes the window as when idle: the exit question follows."""

import accessibility
import harness
from desktop import wait_until
from korvander import CONFIRM_STOP
from stalled import CELL, DB, Client, go_on, make_tables, stop_in_big_table


def cells(a11y, text):
    return sum(1 for node in accessibility.nodes(a11y) if node.role == CELL and node.says() == text)


def connection_dropped(scenario, client):
    wait_until("the refresh's connection to leave the server",
               lambda: not client.sessions_in_db(), 15)
    scenario.passed("the refresh's connection is gone from the server's process list")


def escape(scenario, server, app, a11y, client):
    pid = stop_in_big_table(app, client, server)
    try:
        scenario.desktop.press(app.window, "Escape")
        # F1 during a refresh is dropped: help opening shows the refresh has ended, with the
        # server still stopped and the read limit minutes away, so Escape ended it.
        others = app.open_help_once_idle(a11y)
        scenario.passed("Escape ended the refresh with the server still stopped; the window "
                        "answers F1")
        scenario.check(len(others) == 1, "no box after Escape, only help")
    finally:
        go_on(client, pid)
    connection_dropped(scenario, client)
    app.close_help(a11y, others[0])
    scenario.check(scenario.desktop.visible_windows("Korvander") == [app.window],
                   "the window is still open, alone")
    scenario.check(app.process.poll() is None, "Korvander still runs")

    # The tree read so far stays: the stalled database with its big table, cut, and nothing
    # after it.
    for name in ("MySQL Databases", DB, "big"):
        node = accessibility.find(a11y, CELL, lambda text, name=name: text == name, repr(name))
        scenario.open_row(a11y, node, "Right")
    # Help opening shows the last Right has been handled: keys are handled in order.
    help_window = app.open_help_once_idle(a11y)[0]
    scenario.check(cells(a11y, "big") == 1 and cells(a11y, "t000") == 0,
                   f"{DB} shows the big table, and no table after it")
    scenario.check(not any(node.says().endswith(" rows") for node in accessibility.nodes(a11y)
                           if node.role == CELL and node.says() != "big"),
                   "the big table has no row count: its step was cut")
    scenario.check(cells(a11y, "MySQL Processes") == 0 and cells(a11y, "MySQL Status") == 0,
                   "nothing after the cut step was read")
    app.close_help(a11y, help_window)
    scenario.screenshot("after-escape")


def close_box(scenario, server, app, a11y, client):
    pid = stop_in_big_table(app, client, server)
    try:
        # The window manager's Close sends what the close box sends.
        scenario.desktop.press(app.window, "alt+F4")
        accessibility.wait_for_text(a11y, "label", lambda text: text == CONFIRM_STOP,
                                    "the exit question after the refresh", 10)
        scenario.passed("the refresh ended with the server still stopped, then the window "
                        "closed as when idle: the exit question shows")
        scenario.screenshot("exit-question")
        box = scenario.other_windows(app.window)
        scenario.check(len(box) == 1, "one box")
        scenario.desktop.press(box[0], "Escape")
        scenario.check(app.wait_exit(30) == 0, "Cancel lets the program end with status 0")
    finally:
        go_on(client, pid)
    connection_dropped(scenario, client)
    scenario.check(server.answers(), "the server keeps running after Cancel")


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()
    client = Client(server.socket)
    make_tables(client)
    escape(scenario, server, app, a11y, client)
    close_box(scenario, server, app, a11y, client)
    client.close()


if __name__ == "__main__":
    harness.run("show_info_leave", body)
