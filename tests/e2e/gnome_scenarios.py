"""The log-out under GNOME's real session manager, whose own end-session dialog asks the user:
the scenarios shared by Korvander on X11 (xcb on the test display) and on Wayland."""

import accessibility
from desktop import wait_until
from gnome import APP_ID, GnomeSession
from korvander import STATUS_PREFIX
from session import admin_runs, start_korvander, wait_for_node

REASON = "The MySQL server is running. Logging out stops it first."
# Slow enough for the exit's window to show while it runs.
SLOW_ADMIN = 'sleep 2; exec "$admin" "$@"'


def join(scenario, running, show_window, shell=False, admin_body='exec "$admin" "$@"'):
    """gnome-session (with its shell, if asked), then Korvander in its session (given its XSMP
    address, as GNOME gives it to every program it starts), with the demo server running or
    not. Returns the manager, the program, its accessible application and the administration
    program's run log."""
    gnome = GnomeSession(scenario.scratch, scenario.desktop,
                         shell_for=scenario.args.korvander if shell else None)
    scenario.session_manager = gnome
    scenario.desktop.env["SESSION_MANAGER"] = gnome.session_manager_address()
    app, runs = start_korvander(scenario, admin_body, running)
    show_window(app)
    a11y = accessibility.application("Korvander", 30)
    state = "running" if running else "not running"
    accessibility.wait_for_text(a11y, "label", lambda text: text == STATUS_PREFIX + state,
                                f"saying the server is {state}", 15)
    wait_until("Korvander to join GNOME's session",
               lambda: [c for c in gnome.clients() if c[1] == app.process.pid], 15)
    # Qt joins over XSMP, if at all, while its application starts, before the window shows.
    # The session's own components (GNOME started them: it knows their app ids) aside.
    ours = [c for c in gnome.clients()
            if c[1] == app.process.pid or (c[2] and not c[0].startswith("korvander-test-"))]
    scenario.check(ours == [(APP_ID, app.process.pid, False)],
                   f"Korvander is one client of GNOME's, on D-Bus only (no XSMP): {ours}")
    return gnome, app, a11y, runs


def nothing_else_open_on_x11(scenario, app, a11y):
    """Help opens only once no command runs and no box of ours is open, and after every event
    that came before the press: then the help is the only other window."""
    app.open_help_once_idle(a11y)
    # The window manager may map it a moment after it tells the accessibility bus.
    others = wait_until("the help window to show", lambda: scenario.other_windows(app.window), 15)
    scenario.check(len(others) == 1, f"no box of Korvander's own, only the help: {others}")
    app.close_help(a11y, others[0])


def refused_then_forced(scenario, show_window, nothing_else_open):
    """With the server counted as running a log-out stays pending, Korvander listed with its
    reason; the end that comes anyway stops the server without a box."""
    gnome, app, a11y, runs = join(scenario, True, show_window, admin_body=SLOW_ADMIN)
    server = scenario.server
    gnome.log_out(scenario.desktop.env)
    ours = wait_until("Korvander's refusal among the inhibitors",
                      lambda: [i for i in gnome.inhibitors() if i[0] == APP_ID], 15)
    scenario.check(ours == [(APP_ID, REASON)], f"refused with its reason: {ours}")
    nothing_else_open(scenario, app, a11y)
    scenario.check(app.process.poll() is None and server.answers(),
                   "the log-out is pending: Korvander and the server still run")
    scenario.check(admin_runs(runs) == [], "nothing was run")

    gnome.end()
    wait_for_node(a11y, "label", lambda text: "is waiting for the administration program" in text,
                  "saying what the exit waits for")
    scenario.passed("the exit's window says what it waits for")
    scenario.check(app.wait_exit(60) == 0,
                   "the forced end ends Korvander with status 0, without a box to answer")
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    wait_until("the demo server to stop", lambda: not server.running(), 60)
    scenario.passed("the server was shut down")
    scenario.check(gnome.wait_exit(30) == 0, "gnome-session ended the session")


def agreed_at_once(scenario, show_window):
    """With the counter at 0 a log-out goes through at once: nothing asked, nothing run."""
    gnome, app, _a11y, runs = join(scenario, False, show_window)
    gnome.log_out(scenario.desktop.env)
    scenario.check(app.wait_exit(30) == 0, "the log-out ends Korvander with status 0")
    scenario.check(gnome.wait_exit(30) == 0, "and the session ends, nobody refusing it")
    scenario.check(admin_runs(runs) == [], "nothing was run")
