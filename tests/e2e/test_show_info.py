"""A user starts the demo server with Korvander, presses Show Info and sees the information
tree: the server's status text, the three branches, and under "MySQL Databases" the demo
database with its tables, each table's row count first."""

import accessibility
import harness
from korvander import SHOW_INFO

BRANCHES = ("MySQL Databases", "MySQL Processes", "MySQL Status")
# Qt shows a tree view to the accessibility bus as a flat table of cells.
CELL = "table cell"


def cell(a11y, text, timeout=10):
    return accessibility.find(a11y, CELL, lambda said: said == text, f"{text!r}", timeout)


def open_row(scenario, a11y, node, key):
    """Selects a row with a click, then opens it with a key: Right opens one level, '*'
    everything under it. Only what is opened is shown to the bus, so little is opened."""
    dialog = accessibility.find(a11y, "dialog", lambda text: text == "Korvander", "'Korvander'")
    dx, dy, _, _ = dialog.extents()
    x, y, w, h = node.extents()
    scenario.desktop.click(scenario.app.window, x - dx + w // 2, y - dy + h // 2)
    scenario.desktop.press(scenario.app.window, key)


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()

    app.click(SHOW_INFO)
    for branch in BRANCHES:
        cell(a11y, branch, 30)
    scenario.check(True, "Show Info fills the tree with " + ", ".join(BRANCHES))
    status = accessibility.find(a11y, CELL, lambda text: text.startswith("Uptime: "),
                                "with the server's status text").says()
    scenario.check(True, f"the first item is the status text {status!r}")
    scenario.screenshot("tree")

    open_row(scenario, a11y, cell(a11y, "MySQL Databases"), "Right")
    open_row(scenario, a11y, cell(a11y, "korvander_demo"), "asterisk")
    for name in ("korvander_demo", "customers", "4 rows", "products", "3 rows", "orders"):
        cell(a11y, name)
    accessibility.find(a11y, CELL, lambda text: text.startswith("name: def: (null), type: 0xFD"),
                       "describing the column name")
    scenario.check(True, "the demo database shows its tables, row counts and columns")
    scenario.screenshot("databases")


if __name__ == "__main__":
    harness.run("show_info", body)
