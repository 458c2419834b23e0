"""A user looks for a table by its name in the information tree. Ctrl+F, the name typed in
capitals finds the table inside its database's branch, which was never opened; Escape goes back
to the tree with the table selected, and Ctrl+C copies its name. Typed again, F3 goes on to the
next match, a column line in another database. Escape in the find field never closes the
dialog."""

import accessibility
import harness
from accessibility import pyatspi
from desktop import E2EError, run, wait_until
from korvander import SHOW_INFO

CELL = "table cell"
TABLE = "customers"
# Listed after the demo database: its column line is the next match.
OTHER_DB = "warehouse"
COLUMN = "customers_seen"


def client(server, sql):
    return ["mariadb", "--no-defaults", f"--socket={server.socket}", "-u", "root", "--batch",
            "-e", sql]


def clipboard(scenario):
    return run(["xclip", "-o", "-selection", "clipboard"], scenario.desktop.env, check=False)


def selected_cells(a11y):
    return [node.says() for node in accessibility.nodes(a11y)
            if node.role == CELL and node.accessible.getState().contains(pyatspi.STATE_SELECTED)]


def find_field_showing(a11y):
    return any(node.name == "Find" and node.role != CELL and
               node.accessible.getState().contains(pyatspi.STATE_SHOWING)
               for node in accessibility.nodes(a11y))


def wait_selected(scenario, a11y, predicate, what):
    def selected():
        cells = selected_cells(a11y)
        return len(cells) == 1 and predicate(cells[0]) and cells[0]
    try:
        text = wait_until(what, selected, 15)
    except E2EError as error:
        raise E2EError(f"{error}; selected: {selected_cells(a11y)}") from error
    scenario.passed(f"{what}: {text!r} is selected, as the accessibility bus shows")
    return text


def escape_keeps_the_dialog(scenario, a11y):
    scenario.desktop.press(scenario.app.window, "Escape")
    wait_until("the find field to close", lambda: not find_field_showing(a11y), 10)
    scenario.check(scenario.app.process.poll() is None and
                   scenario.app.window in scenario.desktop.visible_windows("Korvander") and
                   not scenario.other_windows(scenario.app.window),
                   "Escape closed the find field, not the dialog")


def copied(scenario, predicate, what):
    scenario.desktop.press(scenario.app.window, "ctrl+c")
    text = wait_until(what, lambda: (lambda got: predicate(got) and got)(clipboard(scenario)), 10)
    scenario.passed(f"{what}: {text!r}")


def type_text(scenario, text):
    scenario.desktop.xdotool("windowactivate", "--sync", str(scenario.app.window))
    scenario.desktop.xdotool("type", "--delay", "40", text)


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()
    run(client(server, f"CREATE DATABASE {OTHER_DB}; "
                       f"CREATE TABLE {OTHER_DB}.moves ({COLUMN} INT, placed DATE)"))

    app.click(SHOW_INFO)
    uptime = accessibility.find(a11y, CELL, lambda text: text.startswith("Uptime: "),
                                "with the server's uptime", 30)
    accessibility.find(a11y, CELL, lambda text: text == "MySQL Status", "'MySQL Status'", 30)
    scenario.check(not any(node.says() == TABLE for node in accessibility.nodes(a11y)),
                   f"the table {TABLE!r} is not shown: its database's branch is closed")
    scenario.open_row(a11y, uptime, "Home")  # the tree has the focus, on its first row

    scenario.desktop.press(app.window, "ctrl+f")
    wait_until("the find field to show", lambda: find_field_showing(a11y), 10)
    type_text(scenario, TABLE.upper())
    wait_selected(scenario, a11y, lambda text: text == TABLE,
                  f"typing {TABLE.upper()!r} found the table inside its closed branch")
    scenario.screenshot("found-table")

    escape_keeps_the_dialog(scenario, a11y)
    copied(scenario, lambda text: text == TABLE, "Ctrl+C in the tree copied the table's name")

    scenario.desktop.press(app.window, "ctrl+f")
    wait_until("the find field to show again", lambda: find_field_showing(a11y), 10)
    type_text(scenario, TABLE)
    wait_selected(scenario, a11y, lambda text: text == TABLE, "typed again, it stays")
    scenario.desktop.press(app.window, "F3")
    wait_selected(scenario, a11y, lambda text: text.startswith(COLUMN + ": "),
                  f"F3 went on to the column line in {OTHER_DB}")
    scenario.screenshot("found-column")

    escape_keeps_the_dialog(scenario, a11y)
    copied(scenario, lambda text: text.startswith(COLUMN + ": "),
           "Ctrl+C copied the column line")


if __name__ == "__main__":
    harness.run("tree_find", body)
