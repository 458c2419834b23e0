"""GNOME on X11: Korvander on the test display (Qt's xcb plugin) in the real gnome-session's
session. Its XSMP address is in SESSION_MANAGER, but Korvander joins over D-Bus alone. With
the server counted as running a log-out stays pending, with Korvander and its reason listed
for GNOME's dialog and no box of Korvander's own; the end that comes anyway (the manager
ended) runs the administration program once and ends Korvander with status 0, without a
box."""

import harness
from gnome_scenarios import nothing_else_open_on_x11, refused_then_forced


def show_window(app):
    app.wait_for_window(30)


def body(scenario):
    refused_then_forced(scenario, show_window, nothing_else_open_on_x11)


if __name__ == "__main__":
    harness.run("session_gnome", body)
