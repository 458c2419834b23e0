"""GNOME on Wayland (Debian's default session): Korvander shown natively on Wayland (weston,
Qt's wayland plugin) in the real gnome-session's session. As on X11, a log-out with the server
counted as running stays pending with Korvander and its reason listed and no box of its own,
and the end that comes anyway stops the server once and ends Korvander with status 0."""

import harness
from gnome_scenarios import refused_then_forced
from korvander import SHOW_INFO
from session import wait_for_node
from wayland import Weston, dialogs, press


def nothing_else_open(scenario, _app, a11y):
    # Show Info runs only once no command runs and no box is open, and its press is handled
    # after every earlier event.
    press(a11y, SHOW_INFO[0], "to show the server's information")
    wait_for_node(a11y, "table cell", lambda text: text == "MySQL Databases",
                  "of the refreshed tree")
    windows = dialogs(a11y)
    scenario.check(windows == [("dialog", "Korvander")], f"no box of Korvander's own: {windows}")


def body(scenario):
    Weston(scenario.scratch, scenario.desktop)
    refused_then_forced(scenario, lambda _app: None, nothing_else_open)


if __name__ == "__main__":
    harness.run("session_gnome_wayland", body)
