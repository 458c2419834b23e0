"""GNOME's own end-session dialog (headless gnome-shell in the real gnome-session's session),
with Korvander on X11 and the server counted as running. A log-out opens the dialog, which
lists Korvander with its reason, and no box of Korvander's own opens. Cancel in it (Escape)
keeps the session, the server and Korvander. Log Out in it stops the server first, without a
box, and Korvander ends with status 0."""

import accessibility
import harness
from desktop import wait_until
from gnome import APP_ID, KEY_ESCAPE, shell_nodes
from gnome_scenarios import REASON, join, nothing_else_open_on_x11
from session import admin_runs


def dialog_lists_korvander(scenario, gnome, shell):
    gnome.log_out(scenario.desktop.env)
    wait_until("GNOME's dialog to list Korvander with its reason",
               lambda: {"Korvander", REASON} <= {node.says() for node in shell_nodes(shell)},
               30)
    scenario.passed("GNOME's dialog lists Korvander with its reason")


def body(scenario):
    gnome, app, a11y, runs = join(scenario, True, lambda app: app.wait_for_window(30),
                                  shell=True)
    server = scenario.server
    shell = accessibility.application("gnome-shell", 30)

    dialog_lists_korvander(scenario, gnome, shell)
    nothing_else_open_on_x11(scenario, app, a11y)
    gnome.press(KEY_ESCAPE)
    wait_until("the session to go on", gnome.session_running, 30)
    scenario.check(not [i for i in gnome.inhibitors() if i[0] == APP_ID],
                   "Cancel in GNOME's dialog: the session goes on")
    nothing_else_open_on_x11(scenario, app, a11y)
    scenario.check(app.process.poll() is None and server.answers(),
                   "and so do Korvander and the server")
    scenario.check(admin_runs(runs) == [], "nothing was run")

    dialog_lists_korvander(scenario, gnome, shell)
    gnome.press_button(shell, "Log Out")
    scenario.check(app.wait_exit(60) == 0,
                   "Log Out in GNOME's dialog ends Korvander with status 0, without a box")
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    scenario.check(not server.running(), "the server was stopped first")
    scenario.check(gnome.wait_exit(30) == 0, "and the session ended")


if __name__ == "__main__":
    harness.run("session_gnome_shell", body)
