"""A log-out that allows no questions (a forced one): Korvander asks nothing, reports its save
done and, told to die, ends with status 0 without its exit question; the server it counted as
running is left running, and nothing was run."""

import harness
import accessibility
from session import start_with_server, admin_runs
from desktop import wait_until


def body(scenario):
    manager, app, window, runs = start_with_server(scenario)
    accessibility.application("Korvander", 30)
    manager.logout(interact=False)
    manager.wait_for("save-yourself-done")
    scenario.check(manager.find("interact-request") is None, "no interaction was asked for")
    scenario.check(manager.find("save-yourself-done success=1") is not None,
                   "the save is reported done")
    manager.wait_for("die-sent")
    ended = wait_until("Korvander to end or show a box",
                       lambda: app.process.poll() is not None or scenario.other_windows(window),
                       30)
    scenario.check(app.process.poll() is not None and ended,
                   "the Die ends Korvander without a box")
    scenario.check(app.wait_exit(5) == 0, "with status 0")
    scenario.check(admin_runs(runs) == [], "nothing was run")
    scenario.check(scenario.server.answers(), "the server is left running")


if __name__ == "__main__":
    harness.run("session_silent", body)
