"""A log-out during a command is answered when the command has ended, once, never in the middle
of it: while Stop Server's confirmation is open, and during Stop Server while the
administration program is slow. Show Info against a server that does not answer (stopped with
SIGSTOP) is ended by the log-out at once, which is then asked."""

import os
import signal

import harness
import accessibility
from session import start_with_server, admin_runs, answered_meanwhile, wait_for_command
from session import wait_for_confirmation
from desktop import wait_until
from korvander import SHOW_INFO, STOP_SERVER

SLOW_ADMIN = 'sleep 5; exec "$admin" "$@"'


def body(scenario):
    manager, app, window, runs = start_with_server(scenario, admin_body=SLOW_ADMIN)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    # Show Info waits for a server that is stopped; the log-out comes meanwhile, ends the
    # refresh and is asked while the server is still stopped.
    pid = server.pid()
    os.kill(pid, signal.SIGSTOP)
    try:
        app.click(SHOW_INFO)
        wait_for_command(a11y, "the refresh")
        manager.logout()
        box = wait_for_confirmation(scenario, a11y, window)
        scenario.passed("the log-out ends the refresh of the stopped server and is asked")
    finally:
        os.kill(pid, signal.SIGCONT)
    scenario.desktop.press(box, "Escape")
    manager.wait_for("shutdown-cancelled-complete")
    scenario.check(manager.count("interact-request") == 1, "the log-out was asked once")
    scenario.check(app.process.poll() is None and server.answers(),
                   "Cancel keeps Korvander and the server running")

    # Stop Server's confirmation is open when the log-out comes; the stop is declined.
    app.click(STOP_SERVER)
    box = wait_for_confirmation(scenario, a11y, window)
    mark = len(manager.seen())
    manager.logout()
    early = answered_meanwhile(manager, mark, a11y)
    scenario.check(early == [], f"nothing is answered while the box is open: {early}")
    scenario.check(scenario.other_windows(window) == [box], "no second box over the first")
    scenario.desktop.press(box, "Escape")
    wait_until("the confirmation box to close", lambda: box not in scenario.other_windows(window), 15)
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.passed("the log-out asks its own question once the stop was declined")
    scenario.desktop.press(box, "Escape")
    manager.wait_for("shutdown-cancelled-complete")
    scenario.check(manager.count("interact-request") == 2, "each log-out was asked once")
    scenario.check(admin_runs(runs) == [], "nothing was run")

    # Stop Server waits for a slow administration program; the log-out comes meanwhile.
    # The pointer is moved off first: xdotool's synchronous move to where it already is
    # would wait for ever.
    scenario.desktop.xdotool("mousemove", "--sync", "0", "0")
    app.click(STOP_SERVER)
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.desktop.press(box, "Return")
    wait_until("the administration program to start", lambda: admin_runs(runs), 15)
    mark = len(manager.seen())
    manager.logout()
    early = answered_meanwhile(manager, mark, a11y)
    scenario.check(early == [], f"nothing is answered while the stop runs: {early}")
    scenario.check(app.wait_exit(60) == 0,
                   "after the stop, the log-out ends Korvander with status 0")
    manager.sync()  # what Korvander wrote before it ended is read
    late = manager.since(mark)
    scenario.check("save-yourself-done success=1" in late, f"the save is reported done: {late}")
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    scenario.check(not server.answers(), "the server was shut down")


if __name__ == "__main__":
    harness.run("session_busy", body)
