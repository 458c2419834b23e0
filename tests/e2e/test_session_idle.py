"""A log-out while no server is counted as running asks nothing: no box, the save is reported
done at once and Korvander ends with status 0, running nothing."""

import harness
import accessibility
from session import start_with_server, admin_runs
from desktop import wait_until
from korvander import STATUS_PREFIX


def body(scenario):
    manager, app, window, runs = start_with_server(scenario, running=False)
    a11y = accessibility.application("Korvander", 30)
    accessibility.wait_for_text(a11y, "label",
                                lambda text: text == STATUS_PREFIX + "not running",
                                "saying the server is not running", 10)
    manager.logout()
    manager.wait_for("save-yourself-done")
    scenario.check(not scenario.other_windows(window), "no box was shown")
    scenario.check(manager.find("save-yourself-done success=1") is not None,
                   "the save is reported done")
    scenario.check(manager.find("interact-done cancel-shutdown=1") is None,
                   "the shutdown is not cancelled")
    scenario.check(app.wait_exit(30) == 0, "Korvander ends with status 0")
    wait_until("the connection to close", lambda: manager.find("close-connection"), 15)
    scenario.check(admin_runs(runs) == [], "nothing was run")


if __name__ == "__main__":
    harness.run("session_idle", body)
