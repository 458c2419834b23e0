"""The server stops (SIGSTOP) while Show Info streams a large table. Meanwhile the window,
minimised and restored, is painted again; a press of Show Info through the accessibility bus
and F1 start nothing, inside the refresh or after it. Once the server goes on (SIGCONT) the
refresh finishes, once, with one tree."""

import accessibility
import harness
from desktop import wait_until
from stalled import (CELL, DB, SMALL_TABLES, Client, go_on, make_tables,
                     stop_in_big_table)

ROOTS = ("MySQL Databases", "MySQL Processes", "MySQL Status")


def count(a11y, role, text):
    return sum(1 for node in accessibility.nodes(a11y) if node.role == role and node.says() == text)


def painted_like(scenario, window, before):
    """The window's grey level when it looks as it did before (white dialog, not black)."""
    now = scenario.brightness(window, "stalled")
    return now if now > 0.5 and abs(now - before) < 0.15 else None


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()

    client = Client(server.socket)
    make_tables(client)
    painted = scenario.brightness(app.window, "before")
    before = client.process_lists()

    pid = stop_in_big_table(app, client, server)
    try:
        scenario.passed("the server is stopped in the middle of the big table")
        scenario.desktop.xdotool("windowminimize", "--sync", str(app.window))
        wait_until("the window to be minimised", lambda: scenario.desktop.is_iconic(app.window), 10)
        scenario.desktop.restore(app.window)
        wait_until("the window to be shown again",
                   lambda: not scenario.desktop.is_iconic(app.window), 10)
        # Black until the program paints it: nothing else draws a window mapped again.
        stalled = wait_until("the window to be painted again",
                             lambda: painted_like(scenario, app.window, painted), 15)
        scenario.passed(f"shown again while the server is stopped, the window is painted "
                        f"(mean grey {stalled:.3f}, {painted:.3f} before)")

        button = accessibility.find(a11y, "push button", lambda text: text == "Show Info",
                                    "'Show Info'")
        # The press action shows the button pressed and clicks it a moment later: once it looks
        # up again, the click has been handled, inside the refresh.
        button.accessible.queryAction().doAction(0)
        wait_until("the pressed button to be clicked", lambda: not button.pressed(), 10)
        scenario.desktop.press(app.window, "F1")
    finally:
        go_on(client, pid)

    accessibility.wait_for_text(a11y, CELL, lambda text: text == ROOTS[-1],
                                "the refresh to finish", 60)
    for root in ROOTS:
        scenario.check(count(a11y, CELL, root) == 1, f"{root!r} is in the tree once")
    scenario.screenshot("after-refresh")

    # The stalled database: every table once, the big one with all its rows.
    for name in ("MySQL Databases", DB):
        node = accessibility.find(a11y, CELL, lambda text, name=name: text == name, repr(name))
        scenario.open_row(a11y, node, "Right")
    accessibility.find(a11y, CELL, lambda text: text == f"t{SMALL_TABLES - 1:03d}",
                       "the last small table")
    # The keys are handled in order: the last Right has been, so F1 long before it too.
    scenario.check(scenario.desktop.visible_windows("Korvander") == [app.window],
                   "neither help nor a box opened for the presses during the refresh")
    # The tables are read over as many connections as there are processors; a refresh asks
    # for the process list once, at its end.
    refreshes = client.process_lists() - before
    scenario.check(refreshes == 1, f"one refresh ran, not {refreshes}")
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
