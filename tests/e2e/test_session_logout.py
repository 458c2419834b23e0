"""The desktop's log-out with the server counted as running: Korvander asks, through its usual
box, whether to shut the server down. Cancel refuses the log-out: the session manager is told
to cancel the shutdown, the program and the server go on. The next log-out asks again; OK runs
the administration program once, the save is reported done and the program ends with
status 0."""

import harness
import accessibility
from session import start_with_server, admin_runs, wait_for_confirmation
from desktop import wait_until

CANCELLED = ["interact-request normal", "interact-sent", "interact-done cancel-shutdown=1",
             "shutdown-cancelled-sent", "save-yourself-done success=0",
             "shutdown-cancelled-complete"]
AGREED = ["interact-request normal", "interact-sent", "interact-done cancel-shutdown=0",
          "save-yourself-done success=1"]


def replies(events):
    """The session's messages after a log-out, without the client's identity."""
    return [event.split(" ")[0] if event.startswith(("shutdown-cancelled-sent", "die-sent"))
            else event for event in events]


def body(scenario):
    manager, app, window, runs = start_with_server(scenario)
    server = scenario.server
    a11y = accessibility.application("Korvander", 30)
    mark = len(manager.seen())
    manager.logout()
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.passed("the log-out asks to shut the server down")
    scenario.screenshot("logout-confirm")
    scenario.desktop.press(box, "Escape")
    manager.wait_for("shutdown-cancelled-complete")
    got = replies(manager.since(mark)[1:])
    scenario.check(got == CANCELLED, f"Cancel asks the manager to cancel the shutdown: {got}")
    scenario.check(app.process.poll() is None, "Korvander keeps running after Cancel")
    scenario.check(server.answers(), "the server is still up")
    scenario.check(admin_runs(runs) == [], "Cancel runs no administration program")
    scenario.check(not scenario.other_windows(window), "no box is left open")

    mark = len(manager.seen())
    manager.logout()
    box = wait_for_confirmation(scenario, a11y, window)
    scenario.passed("the next log-out asks again")
    scenario.desktop.press(box, "Return")
    scenario.check(app.wait_exit(60) == 0, "OK lets Korvander end with status 0")
    wait_until("the connection to close",
               lambda: manager.find("close-connection") or manager.find("connection-lost"),
               15)
    got = replies(manager.since(mark)[1:])
    scenario.check(got[:len(AGREED)] == AGREED, f"the save is reported done: {got}")
    scenario.check(manager.count("close-connection") == 1 and
                   not manager.find("connection-lost"),
                   "Korvander closed its connection to the session manager itself")
    scenario.check(admin_runs(runs) == ["-u root shutdown"],
                   f"the administration program ran once: {admin_runs(runs)}")
    wait_until("the demo server to stop", lambda: not server.running(), 60)
    scenario.passed("the server was shut down")


if __name__ == "__main__":
    harness.run("session_logout", body)
