"""GNOME on X11 with no server counted as running: a log-out goes through at once, asking
nothing and running nothing, and Korvander ends with status 0."""

import harness
from gnome_scenarios import agreed_at_once


def body(scenario):
    agreed_at_once(scenario, lambda app: app.wait_for_window(30))


if __name__ == "__main__":
    harness.run("session_gnome_idle", body)
