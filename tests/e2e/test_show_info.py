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


def shown_rows(a11y):
    """The texts of the rows the tree shows, top to bottom."""
    return [node.says() for node in accessibility.nodes(a11y) if node.role == CELL]


def body(scenario):
    server, app, a11y = scenario.korvander_running_the_demo_server()

    app.click(SHOW_INFO)
    for branch in BRANCHES:
        cell(a11y, branch, 30)
    top = shown_rows(a11y)
    scenario.check(len(top) == 4 and top[0].startswith("Uptime: ") and top[1:] == list(BRANCHES),
                   f"Show Info shows the server's status text, then {', '.join(BRANCHES)}: {top}")
    scenario.screenshot("tree")

    scenario.open_row(a11y, cell(a11y, "MySQL Databases"), "Right")
    scenario.open_row(a11y, cell(a11y, "korvander_demo"), "asterisk")
    accessibility.find(a11y, CELL, lambda text: text.startswith("name: def: (null), type: 0xFD"),
                       "describing the column name")
    rows = shown_rows(a11y)
    demo = rows.index("korvander_demo")
    for table, count, columns in (("customers", "4 rows", ("id", "name", "city", "since")),
                                  ("orders", "3 rows", ("id", "customer_id", "sku", "quantity",
                                                        "placed", "note")),
                                  ("products", "3 rows", ("sku", "title", "price", "stock"))):
        scenario.check(table in rows[demo:], f"the demo database lists the table {table!r}")
        at = rows.index(table, demo)
        below = rows[at + 1:at + 2 + len(columns)]
        scenario.check(below[:1] == [count] and
                       [line.split(":", 1)[0] for line in below[1:]] == list(columns),
                       f"{table!r} shows {count!r} first, then its columns in order: {below}")
    scenario.screenshot("databases")


if __name__ == "__main__":
    harness.run("show_info", body)
